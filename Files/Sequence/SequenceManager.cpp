#include "Files/Sequence/SequenceManager.h"

#include <algorithm>
#include <cstring>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Collector.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Sequence/Sequence_Main.h"

namespace {

constexpr uint32_t REFTYPE_TAG_SEQUENCE = 0x1000009;

std::vector<CSequence*> g_sequences;
std::vector<CSequenceInstance*> g_instances;
int32_t g_sequenceCount = 0;
int32_t g_instanceCount = 0;

// Places an object in the lowest free slot, growing the table first.
template <typename T>
bool Place(std::vector<T*>& table, int32_t& count, T* object)
{
    if (count == int32_t(table.size())) table.resize(table.empty() ? 1 : table.size() * 2, nullptr);
    auto slot = std::find(table.begin(), table.end(), nullptr);
    if (slot == table.end()) {
        delete object;
        return false;
    }
    *slot = object;
    object->index = int32_t(slot - table.begin());
    ++count;
    GC_RootIfCollecting(object);
    return true;
}

void Release(VQObjectBase* object) { GC_ReleaseOrDelete(object); }

template <typename T>
void Remove(std::vector<T*>& table, int32_t& count, T* object)
{
    if (object == nullptr) return;
    auto slot = std::find(table.begin(), table.end(), object);
    if (slot == table.end()) return;
    *slot = nullptr;
    --count;
    Release(object);
}

template <typename T>
T* At(const std::vector<T*>& table, int32_t index)
{
    return index >= 0 && index < int32_t(table.size()) ? table[size_t(index)] : nullptr;
}

}  // namespace

namespace SequenceManager {

CSequence* GetSequence(int32_t index) { return At(g_sequences, index); }
CSequenceInstance* GetInstance(int32_t index) { return At(g_instances, index); }

CSequence* FindSequenceByName(const char* name)
{
    if (name == nullptr) return nullptr;
    for (CSequence* s : g_sequences)
        if (s != nullptr && s->name != nullptr && std::strcmp(s->name, name) == 0) return s;
    return nullptr;
}

CSequence* CreateSequence()
{
    auto* sequence = new CSequence();
    return Place(g_sequences, g_sequenceCount, sequence) ? sequence : nullptr;
}

void DestroySequence(CSequence* sequence) { Remove(g_sequences, g_sequenceCount, sequence); }

CSequenceInstance* CreateInstance()
{
    auto* instance = new CSequenceInstance();
    return Place(g_instances, g_instanceCount, instance) ? instance : nullptr;
}

void DestroyInstance(CSequenceInstance* instance)
{
    if (instance == nullptr) return;
    instance->ReleaseInstances();
    instance->ReleaseSounds();
    instance->DestroyParticleSystems();
    Remove(g_instances, g_instanceCount, instance);
}

bool Contains(const CSequence* sequence)
{
    return sequence != nullptr && std::find(g_sequences.begin(), g_sequences.end(), sequence) != g_sequences.end();
}

int32_t SequenceCount() { return g_sequenceCount; }
int32_t SequenceCapacity() { return int32_t(g_sequences.size()); }
int32_t InstanceCount() { return g_instanceCount; }
int32_t InstanceCapacity() { return int32_t(g_instances.size()); }

void FreeAll()
{
    std::vector<CSequence*> sequences;
    std::vector<CSequenceInstance*> instances;
    sequences.swap(g_sequences);
    instances.swap(g_instances);
    g_sequenceCount = g_instanceCount = 0;
    for (CSequence* s : sequences)
        if (s != nullptr) Release(s);
    for (CSequenceInstance* i : instances)
        if (i != nullptr) Release(i);
}

void AddRoomSequences(CRoom* room, int32_t count, const uint8_t* indices)
{
    if (room == nullptr || indices == nullptr || count <= 0) return;
    CLayer* layer = CRoom_CreateLayer(room, 0, "Sequence", 1);
    if (layer == nullptr) return;
    if (layer->id > Layer_LoadedIdFloor()) Layer_SetLoadedIdFloor(layer->id);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = int32_t(ReadLE32(indices + 4 * size_t(i)));
        if (index < 0 || index >= g_sequenceCount || GetSequence(index) == nullptr) continue;
        CLayerSequenceElement* element = LayerElementPool_NewSequence();
        element->seq_id = index;
        element->sequenceInstance = -1;
        element->x = element->y = 0.0f;
        CRoom_AddLayerElement(room, layer, element, false);
    }
}

}  // namespace SequenceManager

CSequence* GetSequenceFromValue(const RValue* value)
{
    switch (RValue_Kind(value)) {
        case VALUE_OBJECT:
            return value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_SEQUENCE ? static_cast<CSequence*>(value->obj)
                                                                                       : nullptr;
        case VALUE_STRING:
            return SequenceManager::FindSequenceByName(RValue_StringText(value));
        default: {
            const int32_t index = ArgAsRefIndexBounded(value, 0, REFTYPE_TAG_SEQUENCE, SequenceManager::SequenceCapacity(),
                                                       nullptr, false, false);
            return SequenceManager::GetSequence(index);
        }
    }
}

namespace {

void CollectInstanceObjects(CSequenceBaseTrack* track, std::vector<int32_t>& out, std::vector<CSequence*>& walked);

void CollectSequence(CSequence* sequence, std::vector<int32_t>& out, std::vector<CSequence*>& walked)
{
    // A nested sequence that leads back to one being walked adds nothing new.
    if (std::find(walked.begin(), walked.end(), sequence) != walked.end()) return;
    walked.push_back(sequence);
    CollectInstanceObjects(sequence->tracks, out, walked);
}

void CollectInstanceObjects(CSequenceBaseTrack* track, std::vector<int32_t>& out, std::vector<CSequence*>& walked)
{
    for (; track != nullptr; track = track->next) {
        IKeyframeStore* store = track->GetKeyframeStore();
        if (store != nullptr && (track->type == TrackType_Instance || track->type == TrackType_Sequence)) {
            for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) {
                store->At(i)->channels->ForEach([&](int32_t, void* value) {
                    if (track->type == TrackType_Instance) {
                        const int32_t object = static_cast<CInstanceTrackKey*>(value)->objectIndex;
                        if (object != -1 && std::find(out.begin(), out.end(), object) == out.end())
                            out.push_back(object);
                    } else if (CSequence* nested =
                                   SequenceManager::GetSequence(static_cast<CSequenceTrackKey*>(value)->sequence)) {
                        CollectSequence(nested, out, walked);
                    }
                });
            }
        }
        CollectInstanceObjects(track->subTracks, out, walked);
    }
}

}  // namespace

std::vector<int32_t> Sequence_GetInstanceTrackObjects(CSequence* sequence)
{
    std::vector<int32_t> out;
    std::vector<CSequence*> walked;
    if (sequence != nullptr) CollectSequence(sequence, out, walked);
    return out;
}

void Sequence_FreeTables()
{
    SequenceManager::FreeAll();
    AnimCurveManager::FreeAll();
}

// ---- Asset names.

bool Sequence_IndexExists(int32_t index) { return SequenceManager::GetSequence(index) != nullptr; }

int32_t Sequence_FindByName(const char* name)
{
    CSequence* s = SequenceManager::FindSequenceByName(name);
    return s != nullptr ? s->index : -1;
}

const char* Sequence_GetName(int32_t index)
{
    CSequence* s = SequenceManager::GetSequence(index);
    return s != nullptr ? s->name : nullptr;
}

void Sequence_ListIds(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < g_sequences.size(); ++i)
        if (g_sequences[i] != nullptr) out.push_back(int32_t(i));
}

// ---- The room and layer side.

int32_t SequenceManager_NewInstance(int32_t sequence, float headPosition, float speedScale)
{
    CSequenceInstance* instance = SequenceManager::CreateInstance();
    if (instance == nullptr) return -1;
    instance->sequenceIndex = sequence;
    instance->headPosition = headPosition;
    if (SequenceManager::GetSequence(sequence) != nullptr) instance->speedScale = speedScale;
    return instance->index;
}

void SequenceManager_FreeInstance(int32_t instance)
{
    SequenceManager::DestroyInstance(SequenceManager::GetInstance(instance));
}

void SequenceManager_AddRoomSequences(CRoom* room, int32_t count, const uint8_t* indices)
{
    SequenceManager::AddRoomSequences(room, count, indices);
}

void SequenceManager_DispatchSequenceEvent(int32_t instance, int32_t kind)
{
    SequenceManager::DispatchSequenceEvent(SequenceManager::GetInstance(instance), kind, 0);
}

void Sequences_PlayEventTracks(int32_t type, int32_t subType)
{
    SequenceManager::DispatchRoomEvent(Room_Current(), type, subType);
}

void SequenceManager_UpdateInstances() { SequenceManager::Step(Room_Current()); }

void SequenceManager_UpdateForDraw(CLayerSequenceElement* element) { SequenceManager::UpdateElement(element, true); }

void SpriteSequence_QueueMessages()
{
    Sequence_DispatchSpriteMessageEvents();
    Sequence_ClearSpriteMessageQueue();
}

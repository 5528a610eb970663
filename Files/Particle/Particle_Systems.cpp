// The particle system table, systems on room layers, the pending depth list
// and the room-change hooks.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"

namespace {

std::vector<ParticleSystem*> g_systems;
std::vector<int32_t> g_pendingDepths;
// One entry per system slot between a room's end and the next room's start.
std::vector<std::optional<std::string>> g_savedNames;

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

int32_t Truncate(float depth)
{
    if (!(depth > -2147483648.0f)) return INT32_MIN;
    if (depth >= 2147483647.0f) return INT32_MAX;
    return int32_t(depth);
}

CLayerParticleSystemElement* NewElement(int32_t index)
{
    CLayerParticleSystemElement* element = LayerElementPool_NewParticleSystem();
    if (element != nullptr) element->systemInstance = index;
    return element;
}

// Adds the element at the depth (an automatic layer of the current room);
// the element goes back to its pool when it cannot be placed. The new id or -1.
int32_t PlaceAtDepth(CLayerParticleSystemElement* element, int32_t depth)
{
    if (element == nullptr) return -1;
    const int32_t id = CRoom_AddLayerElementAtDepth(Room_Current(), depth, element, false, true);
    if (id == -1) LayerElementPool_Return(element);
    return id;
}

void RemoveElement(const ParticleSystem* system)
{
    if (system->elementId != -1) CRoom_RemoveLayerElement(Room_Current(), system->elementId, true, false);
}

void ResetFields(ParticleSystem* s)
{
    s->assetId = -1;
    s->oldToNew = true;
    s->depth = 0.0f;
    s->x = s->y = 0.0f;
    s->automaticUpdate = s->automaticDraw = true;
    s->colour = 0xFFFFFF;
    s->alpha = 1.0f;
    s->angle = 0.0f;
    s->globalSpace = false;
    std::memcpy(s->matrix, kIdentity, sizeof(kIdentity));
}

}  // namespace

ParticleSystem* ParticleSystem_Get(int32_t index)
{
    if (index < 0 || index >= int32_t(g_systems.size())) return nullptr;
    return g_systems[size_t(index)];
}

bool ParticleSystem_Exists(int32_t index) { return ParticleSystem_Get(index) != nullptr; }
int32_t ParticleSystem_Count() { return int32_t(g_systems.size()); }

int32_t ParticleSystem_CountUsed(int32_t* highest, int32_t* allocated)
{
    return Particle_CountLiveSlots(g_systems, highest, allocated);
}

int32_t ParticleSystem_Create(int32_t layerId, bool persistent)
{
    CLayerParticleSystemElement* element = NewElement(-1);
    if (layerId == -1) {
        // Without a room to show it yet, the next room start places it.
        if (PlaceAtDepth(element, 0) == -1) element = nullptr;
        return ParticleSystem_Alloc(-1, persistent, element);
    }
    if (element == nullptr) return -1;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = room != nullptr ? CRoom_FindLayer(room, layerId) : nullptr;
    if (layer == nullptr) {
        LayerElementPool_Return(element);
        return -1;
    }
    if (room != Room_Current()) {
        if (PlaceAtDepth(element, 0) == -1) element = nullptr;
        return ParticleSystem_Alloc(-1, persistent, element);
    }
    if (CRoom_AddLayerElement(room, layer, element, false) == -1) {
        LayerElementPool_Return(element);
        return -1;
    }
    return ParticleSystem_Alloc(layerId, persistent, element);
}

int32_t ParticleSystem_Alloc(int32_t layerId, bool persistent, CLayerParticleSystemElement* element)
{
    size_t slot = 0;
    while (slot < g_systems.size() && g_systems[slot] != nullptr) ++slot;
    if (slot == g_systems.size()) g_systems.push_back(nullptr);
    auto* system = new ParticleSystem();
    g_systems[slot] = system;
    const int32_t index = int32_t(slot);
    ParticleSystem_Reset(index, false);
    if (element != nullptr) {
        element->systemInstance = index;
        system->elementId = element->id;
    }
    system->destroyAtRoomEnd = !persistent;
    if (layerId != -1 && element != nullptr && element->layer != nullptr)
        system->depth = float(element->layer->depth);
    return index;
}

void ParticleSystem_Reset(int32_t index, bool moveToDepthZero)
{
    ParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr) return;
    ParticleSystem_ClearParticles(index);
    ParticleSystem_DestroyEmitters(index);
    ResetFields(s);
    if (!moveToDepthZero) return;
    CLayer* layer = nullptr;
    CRoom_FindLayerElement(Room_Current(), s->elementId, &layer);
    if (layer != nullptr && layer->depth == 0) return;
    RemoveElement(s);
    s->elementId = PlaceAtDepth(NewElement(index), 0);
}

void ParticleSystem_Destroy(int32_t index)
{
    ParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr) return;
    ParticleSystem_Reset(index, false);
    RemoveElement(s);
    delete s;
    g_systems[size_t(index)] = nullptr;
    // A later system in this slot must not take this one's depth change.
    g_pendingDepths.erase(std::remove(g_pendingDepths.begin(), g_pendingDepths.end(), index), g_pendingDepths.end());
}

void ParticleSystem_DestroyAll()
{
    for (size_t i = 0; i < g_systems.size(); ++i) ParticleSystem_Destroy(int32_t(i));
    g_systems.clear();
    g_systems.shrink_to_fit();
    g_pendingDepths.clear();
    g_savedNames.clear();
}

void ParticleSystem_SetDepth(int32_t index, float depth)
{
    ParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr) return;
    s->depth = depth;
    if (std::find(g_pendingDepths.begin(), g_pendingDepths.end(), index) != g_pendingDepths.end()) return;
    if (g_pendingDepths.capacity() == 0) g_pendingDepths.reserve(32);
    g_pendingDepths.push_back(index);
}

void ParticleSystem_ApplyDepthChange(int32_t index)
{
    ParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr) return;
    RemoveElement(s);
    s->elementId = PlaceAtDepth(NewElement(index), Truncate(s->depth));
}

void ParticleSystem_ApplyPendingDepths()
{
    // Applying may not add to the list, but read the count at every entry all the same.
    for (size_t i = 0; i < g_pendingDepths.size(); ++i) ParticleSystem_ApplyDepthChange(g_pendingDepths[i]);
    g_pendingDepths.clear();
}

const std::vector<int32_t>& ParticleSystem_PendingDepths() { return g_pendingDepths; }

void ParticleSystem_SetLayer(int32_t index, int32_t layerId)
{
    ParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr) return;
    RemoveElement(s);
    s->elementId = -1;
    CLayerParticleSystemElement* element = NewElement(index);
    if (element == nullptr) return;
    CRoom* target = Layer_GetTargetRoom();
    CRoom* current = Room_Current();
    if (target != nullptr && target == current) {
        if (CLayer* layer = CRoom_FindLayer(current, layerId)) {
            const int32_t id = CRoom_AddLayerElement(current, layer, element, false);
            if (id != -1) {
                s->elementId = id;
                s->depth = float(layer->depth);
                return;
            }
        }
    }
    // A layer that cannot take it: the system stays visible at its depth
    // rather than being left with no element at all.
    s->elementId = PlaceAtDepth(element, Truncate(s->depth));
}

int32_t ParticleSystem_GetLayer(int32_t index)
{
    ParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr) return -1;
    CLayer* layer = nullptr;
    if (CRoom_FindLayerElement(Room_Current(), s->elementId, &layer) == nullptr || layer == nullptr) return -1;
    return layer->id;
}

#define WITH_SYSTEM                          \
    ParticleSystem* s = ParticleSystem_Get(index); \
    if (s == nullptr) return

void ParticleSystem_SetPosition(int32_t index, float x, float y)
{
    WITH_SYSTEM;
    s->x = x;
    s->y = y;
}

void ParticleSystem_SetAngle(int32_t index, float angle)
{
    WITH_SYSTEM;
    s->angle = angle;
}

void ParticleSystem_SetColour(int32_t index, uint32_t colour, float alpha)
{
    WITH_SYSTEM;
    s->colour = colour;
    s->alpha = alpha;
}

void ParticleSystem_SetDrawOrder(int32_t index, bool oldToNew)
{
    WITH_SYSTEM;
    s->oldToNew = oldToNew;
}

void ParticleSystem_SetAutomaticDraw(int32_t index, bool on)
{
    WITH_SYSTEM;
    s->automaticDraw = on;
}

void ParticleSystem_SetAutomaticUpdate(int32_t index, bool on)
{
    WITH_SYSTEM;
    s->automaticUpdate = on;
}

void ParticleSystem_SetGlobalSpace(int32_t index, bool on)
{
    WITH_SYSTEM;
    s->globalSpace = on;
}

void ParticleSystem_SetMatrix(int32_t index, const float matrix[16])
{
    WITH_SYSTEM;
    std::memcpy(s->matrix, matrix, sizeof(s->matrix));
}

// ---- Room change.

void ParticleSystems_RoomEnd()
{
    CRoom* room = Room_Current();
    g_savedNames.assign(g_systems.size(), std::nullopt);
    for (size_t i = 0; i < g_systems.size(); ++i) {
        ParticleSystem* s = g_systems[i];
        if (s == nullptr) continue;
        CLayer* layer = nullptr;
        CLayerElement* element = CRoom_FindLayerElement(room, s->elementId, &layer);
        if (s->destroyAtRoomEnd) {
            if (element != nullptr && layer != nullptr && layer->automatic == 0) {
                // The room keeps its own element (a persistent room shows a new
                // system there when it is entered again).
                static_cast<CLayerParticleSystemElement*>(element)->systemInstance = -1;
                s->elementId = -1;
            }
            ParticleSystem_Destroy(int32_t(i));
            continue;
        }
        if (layer != nullptr && layer->name != nullptr && layer->automatic == 0)
            g_savedNames[i] = std::string(layer->name);
        RemoveElement(s);
        s->elementId = -1;
    }
}

void ParticleSystems_RoomStart()
{
    CRoom* room = Room_Current();
    if (g_savedNames.size() < g_systems.size()) g_savedNames.resize(g_systems.size());
    for (size_t i = 0; i < g_systems.size(); ++i) {
        ParticleSystem* s = g_systems[i];
        if (s == nullptr || s->elementId != -1) continue;
        CLayerParticleSystemElement* element = NewElement(int32_t(i));
        if (element == nullptr) continue;
        if (g_savedNames[i] && room != nullptr) {
            CLayer* layer = CRoom_FindLayerByName(room, g_savedNames[i]->c_str());
            if (layer == nullptr)
                layer = CRoom_CreateLayer(room, Truncate(s->depth), g_savedNames[i]->c_str(), LAYER_TYPE_ROOM);
            const int32_t id = CRoom_AddLayerElement(room, layer, element, false);
            if (id != -1) {
                s->elementId = id;
                continue;
            }
        }
        s->elementId = PlaceAtDepth(element, Truncate(s->depth));
    }
    g_savedNames.clear();
}

void Particles_Reset()
{
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    // The next data file brings its own assets (their types are gone).
    ParticleAssets_Free();
}

void Particles_Shutdown()
{
    for (size_t i = 0; i < g_systems.size(); ++i) {
        if (g_systems[i] == nullptr) continue;
        ParticleSystem_ClearParticles(int32_t(i));
        ParticleSystem_DestroyEmitters(int32_t(i));
    }
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    ParticleShapes_Free();
    ParticleAssets_Free();
}

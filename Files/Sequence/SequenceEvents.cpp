// Sequence events: message keys broadcast to the game, moment keys run as
// methods of the sequence instance, sprite messages of sprites that are
// sequences, and the event methods ("event_step", ...) of sequence structs.
#include <vector>

#include "Files/Code/Method.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/Value.h"
#include "Files/Network/Network_Variables.h"
#include "Files/Object/Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/EventPassWalk.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequencePlayer.h"
#include "Files/Support/DS_Map.h"

namespace {

struct QueuedKey {
    KeyframeBase* keyframe;
    int32_t id;                    // element id, or the sequence instance's index for sprite messages
    CSequenceInstance* instance;  // moments only
};

std::vector<QueuedKey> g_messages;
std::vector<QueuedKey> g_moments;
std::vector<QueuedKey> g_spriteMessages;

constexpr int32_t EVENT_TYPE_CREATE = 0;
constexpr int32_t EVENT_TYPE_DESTROY = 1;
constexpr int32_t EVENT_TYPE_STEP = 3;
constexpr int32_t EVENT_TYPE_OTHER = 7;
constexpr int32_t EVENT_TYPE_CLEANUP = 12;
constexpr int32_t OTHER_ASYNC_SYSTEM = 75;
constexpr int32_t OTHER_BROADCAST_MESSAGE = 76;

// The crossed keyframes of a store as the head moved, in the order the head met them.
template <typename Fn>
void ForEachCrossed(IKeyframeStore* store, int32_t mode, float step, float length, float from, float to, float direction,
                    bool wrapped, Fn&& fn)
{
    if (store == nullptr || store->GetKeyframeCount() == 0) return;
    int32_t first[2], last[2];
    const float inverse = step != 0.0f ? 1.0f / step : 0.0f;
    if (!store->GetKeyframesInRange(mode, inverse, length, from, to, direction, first, last, true, wrapped)) return;
    const int32_t runs = first[1] != -1 ? 2 : 1;
    for (int32_t r = 0; r < runs; ++r) {
        if (first[r] == -1) continue;
        const int32_t stepBy = first[r] <= last[r] ? 1 : -1;
        for (int32_t i = first[r];; i += stepBy) {
            if (i >= 0 && i < store->GetKeyframeCount()) fn(store->At(i));
            if (i == last[r]) break;
        }
    }
}

void QueueInstanceKeys(std::vector<QueuedKey>& queue, IKeyframeStore* store, CSequenceInstance* instance,
                       CSequence* sequence, int32_t elementId, double gameSpeed, bool moments)
{
    if (instance == nullptr || sequence == nullptr) return;
    float g = sequence->playbackSpeedType == SpeedType_FramesPerSecond ? float(double(sequence->playbackSpeed) / gameSpeed)
                                                                       : sequence->playbackSpeed;
    if (instance->speedScale != 0.0f) g *= instance->speedScale;
    float d = instance->headDirection;
    if (g < 0.0f) {
        g = -g;
        d = -d;
    }
    ForEachCrossed(store, sequence->loopmode, g, sequence->length, instance->previousHeadPosition,
                   instance->headPosition, d, instance->wrappedThisUpdate, [&](KeyframeBase* k) {
                       queue.push_back(QueuedKey{k, elementId, moments ? instance : nullptr});
                   });
}

// Calls the method held by a member, running it with the sequence instance as self.
void CallMember(VQObjectBase* holder, const char* name, CSequenceInstance* self)
{
    RValue* member = holder->FindProperty(name);
    if (member == nullptr || RValue_Kind(member) != VALUE_OBJECT || member->obj == nullptr ||
        member->obj->m_kind != OBJECT_KIND_SCRIPTREF)
        return;
    auto* method = static_cast<CScriptRef*>(member->obj);
    RValue_Release(&method->m_boundSelf);
    RValue_InitReal(&method->m_boundSelf, 0.0);
    RValue result;
    RValue_InitUnset(&result);
    Method_CallIfCallable(self, &result, member, 0, nullptr);
    RValue_Release(&result);
}

const char* EventMethodName(int32_t type, int32_t number)
{
    switch (type) {
        case EVENT_TYPE_CREATE: return "event_create";
        case EVENT_TYPE_DESTROY: return "event_destroy";
        case EVENT_TYPE_CLEANUP: return "event_clean_up";
        case EVENT_TYPE_STEP:
            return number == 0 ? "event_step" : number == 1 ? "event_step_begin" : number == 2 ? "event_step_end" : nullptr;
        default: return nullptr;
    }
}

void Broadcast(std::vector<QueuedKey>& queue, const char* eventType)
{
    // Items appended while dispatching are dispatched too.
    for (size_t i = 0; i < queue.size(); ++i) {
        KeyframeBase* keyframe = queue[i].keyframe;
        const int32_t id = queue[i].id;
        if (keyframe == nullptr) continue;
        auto* key = static_cast<CMessageEventKey*>(keyframe->FirstKey());
        if (key == nullptr) continue;
        for (int32_t m = 0; m < key->eventCount; ++m) {
            const char* message = key->events[m] != nullptr ? key->events[m] : "";
            const int32_t map = CreateDsMap(3, "event_type", 0.0, eventType, "element_id", double(id), nullptr,
                                            "message", 0.0, message);
            g_AsyncEventMaps.eventData = map;
            SequenceManager::DispatchRoomEvent(Room_Current(), EVENT_TYPE_OTHER, OTHER_BROADCAST_MESSAGE);
            // Instances made by this message's events wait for the next one.
            const int64_t pass = TakePassValue();
            ForEachInPass(EVENT_OTHER, OTHER_BROADCAST_MESSAGE, pass, INSTANCE_GONE, [&](CInstance* instance) {
                PerformEventSafe(instance, instance, EVENT_OTHER, OTHER_BROADCAST_MESSAGE);
            });
            if (g_AsyncEventMaps.eventData >= 0) DsMapDestroyIfExists(g_AsyncEventMaps.eventData);
            g_AsyncEventMaps.eventData = -1;
        }
    }
}

}  // namespace

float Keyframe_EffectiveLength(const IKeyframeStore* store, int32_t index, float length)
{
    if (store == nullptr || index < 0 || index >= store->GetKeyframeCount()) return 0.0f;
    const KeyframeBase* k = store->At(index);
    if (!k->stretch) return k->length;
    const float end = index + 1 < store->GetKeyframeCount() ? store->At(index + 1)->frame : length;
    return end - k->frame - 1.0f;
}

void CSequenceInstance_QueueMessageEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId,
                                          double gameSpeed)
{
    if (sequence == nullptr) return;
    QueueInstanceKeys(g_messages, sequence->messageEventKeyframes, instance, sequence, elementId, gameSpeed, false);
}

void CSequenceInstance_QueueMomentEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId,
                                         double gameSpeed)
{
    if (sequence == nullptr) return;
    QueueInstanceKeys(g_moments, sequence->momentKeyframes, instance, sequence, elementId, gameSpeed, true);
}

void Sequence_QueueCrossedEventKeys(CSequence* sequence, int32_t id, double stepsPerSecond, float speedScale,
                                    float direction, float previousHead, float head)
{
    if (sequence == nullptr) return;
    float g = sequence->playbackSpeedType == SpeedType_FramesPerSecond
                  ? float(double(sequence->playbackSpeed) / stepsPerSecond)
                  : sequence->playbackSpeed;
    if (speedScale != 0.0f) g *= speedScale;
    float d = direction;
    if (g < 0.0f) {
        g = -g;
        d = -d;
    }
    ForEachCrossed(sequence->messageEventKeyframes, sequence->loopmode, g, sequence->length, previousHead, head, d,
                   false, [&](KeyframeBase* k) { g_spriteMessages.push_back(QueuedKey{k, id, nullptr}); });
}

void Sequence_DispatchMessageEvents() { Broadcast(g_messages, "sequence event"); }
void Sequence_DispatchSpriteMessageEvents() { Broadcast(g_spriteMessages, "sprite event"); }
void Sequence_ClearSpriteMessageQueue() { g_spriteMessages.clear(); }

void Sequence_DispatchMomentEvents()
{
    for (size_t i = 0; i < g_moments.size(); ++i) {
        const QueuedKey item = g_moments[i];
        if (item.keyframe == nullptr || item.instance == nullptr) continue;
        CTrackKeyBase* key = item.keyframe->FirstKey();
        if (key != nullptr) CallMember(key, "event", item.instance);
    }
}

void Sequence_ClearEventQueues()
{
    g_messages.clear();
    g_moments.clear();
}

int32_t Sequence_QueuedMessageCount() { return int32_t(g_messages.size()); }
int32_t Sequence_QueuedMomentCount() { return int32_t(g_moments.size()); }

namespace SequenceManager {

void DispatchSequenceEvent(CSequenceInstance* instance, int32_t type, int32_t number)
{
    const char* name = EventMethodName(type, number);
    if (name == nullptr || instance == nullptr) return;
    CSequence* s = GetSequence(instance->sequenceIndex);
    if (s != nullptr) CallMember(s, name, instance);
}

void DispatchRoomEvent(CRoom* room, int32_t type, int32_t number)
{
    const char* name = nullptr;
    if (type == EVENT_TYPE_STEP) name = EventMethodName(type, number);
    else if (type == EVENT_TYPE_OTHER && number == OTHER_ASYNC_SYSTEM) name = "event_async_system";
    else if (type == EVENT_TYPE_OTHER && number == OTHER_BROADCAST_MESSAGE) name = "event_broadcast_message";
    if (name == nullptr || room == nullptr) return;
    const std::vector<int32_t> ids(room->sequenceElementIds.items,
                                   room->sequenceElementIds.items + room->sequenceElementIds.count);
    for (int32_t id : ids) {
        CLayerElement* e = CRoom_FindLayerElement(room, id);
        if (e == nullptr || e->type != LAYER_ELEMENT_SEQUENCE) continue;
        CSequenceInstance* instance = GetInstance(static_cast<CLayerSequenceElement*>(e)->sequenceInstance);
        if (instance == nullptr || instance->paused || instance->finished) continue;
        CSequence* s = GetSequence(instance->sequenceIndex);
        if (s != nullptr) CallMember(s, name, instance);
    }
}

}  // namespace SequenceManager

#include "Files/Run/EventPasses.h"
#include "Files/Run/EventPassWalk.h"

#include <cmath>
#include <mutex>

#include "Files/Code/InstanceList.h"
#include "Files/Debug/Debugger_Main.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Support/Camera.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/IO/Http.h"
#include "Files/Network/Network_Main.h"
#include "Files/Network/Network_Variables.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Frame.h"
#include "Files/Run/RunnerState.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Files/Time/TimeLine.h"
#include "Files/Time/TimeSource_Main.h"

namespace {

// Instances on a layer that is not a room layer: left out of the boundary
// and view passes.
constexpr uint32_t INSTANCE_ON_NON_ROOM_LAYER = 0x2000000;

using ProfileScope = ProfileSectionScope;

// ---- Timelines.

void StepTimeline(CInstance* instance)
{
    InstanceMotionState* state = instance->pPath;
    const int32_t index = state->i_timelineindex;
    const CTimeLine* timeLine = TimeLine_Find(index);
    if (timeLine == nullptr || timeLine->GetMomentCount() <= 0) return;
    const uint64_t serial = timeLine->Serial();
    const float pos = state->i_timelineposition;
    const float prev = state->i_timelineprevposition;
    const float speed = state->i_timelinespeed;
    const float next = pos + speed;

    // A moment may destroy the instance, or delete or clear the timeline;
    // each moment is looked up again through the index the walk started
    // with, and the walk ends once that index names another timeline or none.
    auto raise = [&](int32_t moment) {
        const CTimeLine* current = TimeLine_Find(index);
        if (current == nullptr || current->Serial() != serial) return false;
        PerformTimelineMoment(instance, instance, index, moment);
        return true;
    };
    if (speed == 0.0f) {
        const int32_t end = timeLine->FirstMomentAtOrAfter(next);
        for (int32_t m = timeLine->FirstMomentAtOrAfter(prev); m < end && raise(m); ++m) {}
    } else if (speed > 0.0f) {
        const int32_t end = timeLine->FirstMomentAtOrAfter(next);
        for (int32_t m = timeLine->FirstMomentAtOrAfter(pos); m < end && raise(m); ++m) {}
    } else {
        // Backwards: the moments in (pos + speed, pos], highest first - the
        // mirror of the forward walk over [pos, pos + speed).
        const int32_t stop = timeLine->LastMomentAtOrBefore(next);
        for (int32_t m = timeLine->LastMomentAtOrBefore(pos); m > stop && raise(m); --m) {}
    }

    // The moments ran code that may have freed the timeline: look it up again.
    state = instance->pPath;
    if (state == nullptr) return;
    if (state->i_timelineposition == pos) instance->SetTimelinePosition(next);
    instance->SetTimelinePrevPosition(pos);
    if ((instance->m_Instflags & INSTANCE_TIMELINE_LOOPS) == 0) return;
    timeLine = TimeLine_Find(state->i_timelineindex);
    if (timeLine == nullptr || timeLine->GetMomentCount() <= 0) return;
    const float lastTime = float(timeLine->GetMomentTime(timeLine->GetMomentCount() - 1));
    if (state->i_timelinespeed >= 0.0f) {
        if (state->i_timelineposition > lastTime) instance->SetTimelinePosition(0.0f);
    } else if (state->i_timelineposition < 0.0f) {
        instance->SetTimelinePosition(lastTime);
    }
}

// ---- Outside room, boundary and views.

struct Box {
    float left, top, right, bottom;
};

struct Corners {
    float x[4];
    float y[4];
};

struct ViewArea {
    bool visible = false;
    bool hasCamera = false;
    Box box{0.0f, 0.0f, 0.0f, 0.0f};
    Corners corners{};
};

bool HasShape(const CInstance* instance)
{
    return Sprite_Exists(instance->i_spriteindex) || Sprite_Exists(instance->i_maskindex);
}

// The instance's box; a point box for an instance without sprite or mask.
Box ShapeOf(CInstance* instance, bool shaped)
{
    if (!shaped) return {instance->i_x, instance->i_y, instance->i_x, instance->i_y};
    if ((instance->m_Instflags & INSTANCE_BBOX_DIRTY) != 0) instance->ComputeBoundingBox(true);
    return {instance->i_bbox[0], instance->i_bbox[1], instance->i_bbox[2], instance->i_bbox[3]};
}

bool WhollyOutside(const Box& a, const Box& area)
{
    return a.right < area.left || a.left > area.right || a.bottom < area.top || a.top > area.bottom;
}

// Which side of edge k (corner k to corner k+1) the point lies on, scaled so
// that the inside of the view's quadrilateral is positive whatever its winding.
float EdgeSide(const Corners& c, float orientation, int32_t k, float px, float py)
{
    const int32_t n = (k + 1) & 3;
    const float ex = c.x[n] - c.x[k];
    const float ey = c.y[n] - c.y[k];
    return ((px - c.x[k]) * ey - (py - c.y[k]) * ex) * orientation;
}

float Orientation(const Corners& c)
{
    // The side the quadrilateral's centre lies on; a degenerate one has none.
    const float cx = (c.x[0] + c.x[1] + c.x[2] + c.x[3]) * 0.25f;
    const float cy = (c.y[0] + c.y[1] + c.y[2] + c.y[3]) * 0.25f;
    const float side = EdgeSide(c, 1.0f, 0, cx, cy);
    return side > 0.0f ? 1.0f : (side < 0.0f ? -1.0f : 0.0f);
}

// How a box (or point) lies against the view's quadrilateral: separated by an
// edge (every box corner outside that one edge), wholly inside (every corner
// strictly inside every edge), or meeting it.
enum class QuadRelation { Outside, Inside, Meets };

QuadRelation RelateToQuad(const Corners& c, const Box& b)
{
    const float orientation = Orientation(c);
    if (orientation == 0.0f) return QuadRelation::Outside;
    const float px[4] = {b.left, b.right, b.right, b.left};
    const float py[4] = {b.top, b.top, b.bottom, b.bottom};
    bool allInside = true;
    for (int32_t k = 0; k < 4; ++k) {
        int32_t outsideCount = 0;
        for (int32_t p = 0; p < 4; ++p) {
            const float side = EdgeSide(c, orientation, k, px[p], py[p]);
            if (side < 0.0f) ++outsideCount;
            if (side <= 0.0f) allInside = false;
        }
        if (outsideCount == 4) return QuadRelation::Outside;
    }
    return allInside ? QuadRelation::Inside : QuadRelation::Meets;
}

ViewArea ViewAreaOf(const CView* view)
{
    ViewArea area;
    area.visible = view != nullptr && view->visible != 0;
    if (!area.visible) return area;
    CCamera* camera = g_CameraManager.GetCamera(view->cameraID);
    if (camera == nullptr) return area;
    area.hasCamera = true;
    if (camera->IsViewDriven()) camera->Update();
    const Matrix44 inv = camera->GetInverseViewProjMat();
    const float cx = inv[12], cy = inv[13];
    const float ax = inv[0], ay = inv[1];  // first row
    const float bx = inv[4], by = inv[5];  // second row
    Corners& c = area.corners;
    c.x[0] = cx + bx - ax, c.y[0] = cy + by - ay;
    c.x[1] = cx + bx + ax, c.y[1] = cy + by + ay;
    c.x[2] = cx - bx + ax, c.y[2] = cy - by + ay;
    c.x[3] = cx - bx - ax, c.y[3] = cy - by - ay;
    float left = c.x[0], right = c.x[0], top = c.y[0], bottom = c.y[0];
    for (int32_t k = 1; k < 4; ++k) {
        left = std::fmin(left, c.x[k]);
        right = std::fmax(right, c.x[k]);
        top = std::fmin(top, c.y[k]);
        bottom = std::fmax(bottom, c.y[k]);
    }
    area.box = {std::trunc(left), std::trunc(top), std::trunc(right), std::trunc(bottom)};
    return area;
}

void OutsideRoomPass(float w, float h)
{
    const int64_t pass = TakePassValue();
    ForEachInPass(EVENT_OTHER, OTHER_OUTSIDE_ROOM, pass, INSTANCE_GONE, [&](CInstance* instance) {
        const Box b = ShapeOf(instance, HasShape(instance));
        const bool inside = b.right >= 0.0f && b.left <= w && b.bottom >= 0.0f && b.top <= h;
        if (inside) {
            instance->m_Instflags &= ~INSTANCE_OUTSIDE_ROOM;
            return;
        }
        if ((instance->m_Instflags & INSTANCE_OUTSIDE_ROOM) != 0) return;
        PerformEventSafe(instance, instance, EVENT_OTHER, OTHER_OUTSIDE_ROOM);
        instance->m_Instflags |= INSTANCE_OUTSIDE_ROOM;
    });
}

void BoundaryPass(float w, float h)
{
    const int64_t pass = TakePassValue();
    ForEachInPass(EVENT_OTHER, OTHER_INTERSECT_BOUNDARY, pass, INSTANCE_GONE | INSTANCE_ON_NON_ROOM_LAYER,
                  [&](CInstance* instance) {
                      const Box b = ShapeOf(instance, HasShape(instance));
                      if (b.left < 0.0f || b.right > w || b.top < 0.0f || b.bottom > h)
                          PerformEventSafe(instance, instance, EVENT_OTHER, OTHER_INTERSECT_BOUNDARY);
                  });
}

void OutsideViewPass(int32_t viewIndex, const ViewArea& area)
{
    const int32_t subType = OTHER_OUTSIDE_VIEW0 + viewIndex;
    const int64_t pass = TakePassValue();
    ForEachInPass(EVENT_OTHER, subType, pass, INSTANCE_GONE | INSTANCE_ON_NON_ROOM_LAYER, [&](CInstance* instance) {
        const Box b = ShapeOf(instance, HasShape(instance));
        bool outside = WhollyOutside(b, area.box);
        if (!outside && area.hasCamera) outside = RelateToQuad(area.corners, b) == QuadRelation::Outside;
        if (outside) PerformEventSafe(instance, instance, EVENT_OTHER, subType);
    });
}

void ViewBoundaryPass(int32_t viewIndex, const ViewArea& area)
{
    const int32_t subType = OTHER_BOUNDARY_VIEW0 + viewIndex;
    const int64_t pass = TakePassValue();
    ForEachInPass(EVENT_OTHER, subType, pass, INSTANCE_GONE | INSTANCE_ON_NON_ROOM_LAYER, [&](CInstance* instance) {
        if (!HasShape(instance)) return;
        const Box b = ShapeOf(instance, true);
        if (WhollyOutside(b, area.box)) return;
        bool crosses;
        if (area.hasCamera) {
            crosses = RelateToQuad(area.corners, b) == QuadRelation::Meets;
        } else {
            const Box& v = area.box;
            crosses = !(v.right > b.right && b.left > v.left && v.bottom > b.bottom && b.top > v.top);
        }
        if (crosses) PerformEventSafe(instance, instance, EVENT_OTHER, subType);
    });
}

// ---- Asynchronous requests.

void SetAsyncLoad(int32_t index)
{
    g_AsyncLoadMapIndex = index;
}

void DestroyAsyncLoad()
{
    if (g_AsyncLoadMapIndex >= 0) DsMapDestroyIfExists(g_AsyncLoadMapIndex);
    SetAsyncLoad(-1);
}

// ---- Legacy joysticks.

constexpr uint32_t JOYSTICK_REDETECT = 0x10000;
constexpr uint32_t JOYSTICK_PRESENT1 = 0x1;
constexpr uint32_t JOYSTICK_PRESENT2 = 0x2;

LegacyJoystickQuery g_joystickQuery = nullptr;
uint32_t g_joystickBits = JOYSTICK_REDETECT;
int32_t g_joystickEventsKnown = -1;  // -1 not yet worked out, 0 none, 1 some

bool QueryJoystick(int32_t device, LegacyJoystickState* out)
{
    return g_joystickQuery != nullptr && g_joystickQuery(device, out);
}

void DetectJoysticks()
{
    LegacyJoystickState ignored;
    g_joystickBits &= ~(JOYSTICK_PRESENT1 | JOYSTICK_PRESENT2);
    if (QueryJoystick(0, &ignored)) g_joystickBits |= JOYSTICK_PRESENT1;
    if (QueryJoystick(1, &ignored)) g_joystickBits |= JOYSTICK_PRESENT2;
}

bool IsJoystickSubType(int32_t subType)
{
    return (subType >= 16 && subType <= 19) || (subType >= 21 && subType <= 28) || (subType >= 31 && subType <= 34) ||
           (subType >= 36 && subType <= 43);
}

bool AnyJoystickEvent()
{
    for (int32_t subType = 16; subType <= 43; ++subType) {
        if (!IsJoystickSubType(subType)) continue;
        const EventObjectList* list = EventObjectList_Get(EVENT_MOUSE, subType);
        if (list != nullptr && list->count > 0) return true;
    }
    return false;
}

void JoystickPass(int32_t device)
{
    LegacyJoystickState state;
    if (!QueryJoystick(device, &state)) return;
    const int32_t base = device == 0 ? 16 : 31;
    if (state.x < 20000) RaiseOnEvery(EVENT_MOUSE, base);
    if (state.x > 44000) RaiseOnEvery(EVENT_MOUSE, base + 1);
    if (state.y < 20000) RaiseOnEvery(EVENT_MOUSE, base + 2);
    if (state.y > 44000) RaiseOnEvery(EVENT_MOUSE, base + 3);
    // Buttons 1 to 8 of the pad raise the eight button events in order.
    for (int32_t button = 0; button < 8; ++button)
        if ((state.buttons & (1u << button)) != 0) RaiseOnEvery(EVENT_MOUSE, base + 5 + button);
}

}  // namespace

void HandleStepEvents(int32_t subType)
{
    ProfileScope profile(PROFILE_HandleStep);
    // One walk ahead for each of the begin, normal and end step passes.
    static PassWalkAhead ahead[3];
    RaiseOnEvery(EVENT_STEP, subType, INSTANCE_GONE, uint32_t(subType) < 3u ? &ahead[subType] : nullptr);
}

void HandleAlarms()
{
    ProfileScope profile(PROFILE_HandleAlarm);
    const int64_t pass = TakePassValue();
    for (int32_t alarm = 0; alarm < 12; ++alarm) {
        ForEachInPass(EVENT_ALARM, alarm, pass, INSTANCE_GONE, [&](CInstance* instance) {
            const int32_t value = instance->GetAlarm(alarm);
            if (value >= 0) instance->SetAlarm(alarm, value - 1);
            if (instance->GetAlarm(alarm) == 0) PerformEventSafe(instance, instance, EVENT_ALARM, alarm);
        });
    }
}

void HandleTimelines()
{
    const int64_t pass = TakePassValue();
    for (CInstance* instance = g_RoomLink.exists ? g_RoomLink.activeHead : nullptr; instance != nullptr;) {
        CInstance* next = instance->next;
        if (TakesPart(instance, pass, INSTANCE_GONE) && (instance->m_Instflags & INSTANCE_TIMELINE_RUNNING) != 0 &&
            instance->pPath != nullptr && instance->pPath->i_timelineindex >= 0)
            StepTimeline(instance);
        instance = next;
    }
}

void HandleTimeSources() { TimeSources_Update(g_DeltaTime); }

void HandleOutsideEvents()
{
    ProfileScope profile(PROFILE_HandleOther);
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    const float w = float(room->width);
    const float h = float(room->height);
    OutsideRoomPass(w, h);
    BoundaryPass(w, h);
    if (room->enableViews == 0) return;
    ViewArea areas[ROOM_VIEW_COUNT];
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) areas[i] = ViewAreaOf(room->View(i));
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i)
        if (areas[i].visible) OutsideViewPass(i, areas[i]);
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i)
        if (areas[i].visible) ViewBoundaryPass(i, areas[i]);
}

void HandleCollisionEvents() { Collision_EventStep(); }

void HandleAsyncEvents()
{
    HTTP_ReapThreads();
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    DebugView_RunQueuedCallbacks();
    for (HTTP_REQ_CONTEXT* context = HTTP_ListHead(); context != nullptr;) {
        if (!context->enabled) {
            context = context->next;
            continue;
        }
        if (context->poll != nullptr) context->poll(context);
        const int32_t status = context->status.load();
        if (status == HTTP_STATUS_RECEIVING && context->process != nullptr) {
            SetAsyncLoad(CreateDsMap(5, "id", double(context->id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                                     context->url != nullptr ? context->url : "", "contentLength",
                                     double(context->contentLength.load()), nullptr, "sizeDownloaded",
                                     double(context->size.load()), nullptr));
            PerformAsyncEvent(ASYNC_EVENT_HTTP);
            DestroyAsyncLoad();
            context = context->next;
        } else if (status == HTTP_STATUS_FINISHED) {
            HTTP_UnlinkContext(context);
            SetAsyncLoad(-1);
            if (context->process != nullptr) {
                const int32_t subType = context->process(context, context->userData, &g_AsyncLoadMapIndex);
                if (subType >= 60) PerformAsyncEvent(subType);
            }
            DestroyAsyncLoad();
            if (context->cleanup != nullptr) context->cleanup(context);
            delete context;
            // Events may have posted or finished other contexts: start over.
            context = HTTP_ListHead();
        } else {
            context = context->next;
        }
    }
}

void PerformAsyncEvent(int32_t subType)
{
    if (subType < 60 || subType > 80 || subType == 65 || (subType >= 76 && subType <= 79)) return;
    Sequences_PlayEventTracks(EVENT_OTHER, subType);
    const int64_t pass = TakePassValue();
    ForEachInPass(EVENT_OTHER, subType, pass, INSTANCE_GONE, [&](CInstance* instance) {
        PerformEventAsync(instance, instance, instance->i_objectindex, EVENT_OTHER, subType);
    });
}

void HandleJoystickEvents()
{
    if (g_RunOptions.noDirectInput) return;
    if (g_joystickEventsKnown < 0) g_joystickEventsKnown = AnyJoystickEvent() ? 1 : 0;
    if (g_joystickEventsKnown == 0) return;
    if ((g_joystickBits & JOYSTICK_REDETECT) != 0) {
        g_joystickBits &= ~JOYSTICK_REDETECT;
        DetectJoysticks();
    }
    if ((g_joystickBits & JOYSTICK_PRESENT1) != 0) JoystickPass(0);
    if ((g_joystickBits & JOYSTICK_PRESENT2) != 0) JoystickPass(1);
}

void Joystick_Detect()
{
    if (g_joystickEventsKnown == 1) DetectJoysticks();
}

void Joystick_SetQuery(LegacyJoystickQuery query) { g_joystickQuery = query; }

void Joystick_Reset()
{
    g_joystickBits = JOYSTICK_REDETECT;
    g_joystickEventsKnown = -1;
}

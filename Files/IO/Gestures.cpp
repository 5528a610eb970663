#include "Files/IO/Gestures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Files/Function/PlatformServices.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Run/InputEvents.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Timing.h"

GestureSettings g_GestureSettings{};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.295776;
constexpr int32_t kRingSize = 64;

int64_t (*g_clock)() = nullptr;
int64_t Now() { return g_clock != nullptr ? g_clock() : Timing_NowMicros(); }

// The display's pixels per inch, read once per update.
float g_dpiX = 96.0f, g_dpiY = 96.0f;

double Inches(double dx, double dy)
{
    const double x = dx / g_dpiX, y = dy / g_dpiY;
    return std::sqrt(x * x + y * y);
}

bool ContactDown(int32_t device) { return IO_MouseButtonDown(1, device); }

// Brings an angle difference into -pi..pi.
double WrapAngle(double a)
{
    while (a > kPi) a -= 2.0 * kPi;
    while (a < -kPi) a += 2.0 * kPi;
    return a;
}

// The angle of the vector (dx, dy) measured from +y, 0..2pi; `last` when the
// vector has no length (two coinciding contacts have no direction).
double VectorAngle(double dx, double dy, double last)
{
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0)) return last;
    const double theta = std::acos(std::clamp(dy / length, -1.0, 1.0));
    return dx < 0.0 ? 2.0 * kPi - theta : theta;
}

// ---- Positions in the three spaces.

struct Spaces {
    double roomX, roomY;
    double guiX, guiY;
};

Spaces ToSpaces(int32_t x, int32_t y, int32_t view)
{
    Spaces s{};
    int32_t rx = 0, ry = 0;
    if (view < 0 || !View_WindowToRoom(view, x, y, &rx, &ry)) IO_WindowToRoom(x, y, &rx, &ry);
    s.roomX = rx;
    s.roomY = ry;
    float gx = 0, gy = 0;
    WindowToGUI(float(x), float(y), &gx, &gy);
    s.guiX = gx;
    s.guiY = gy;
    return s;
}

void Put(int32_t map, const char* key, double value) { DsMap_AddRealChecked(map, key, value); }

// ---- Touch trackers.

struct TrackerSample {
    int64_t time = 0;
    int32_t x = 0, y = 0;
    float xInches = 0, yInches = 0;
    float vx = 0, vy = 0;
};

struct TouchTracker {
    int32_t device = 0;
    int32_t id = 0;
    TrackerSample first;
    TrackerSample ring[kRingSize];
    int32_t head = 0;   // slot of the oldest sample
    int32_t count = 0;  // samples in the ring
    bool ended = false;
    int64_t endTime = 0;

    // i = 0 the newest, 1 the one before, ...
    const TrackerSample& Back(int32_t i) const { return ring[(head + count - 1 - i) % kRingSize]; }
    const TrackerSample& Latest() const { return Back(0); }

    void AddSample(int64_t now)
    {
        TrackerSample s;
        s.time = now;
        s.x = DeviceMouseRawX(device);
        s.y = DeviceMouseRawY(device);
        s.xInches = float(s.x / double(g_dpiX));
        s.yInches = float(s.y / double(g_dpiY));
        if (count > 0) {
            const TrackerSample& prev = Latest();
            const int64_t dt = now - prev.time;
            if (dt != 0) {
                s.vx = float((s.xInches - prev.xInches) / (double(dt) / 1e6));
                s.vy = float((s.yInches - prev.yInches) / (double(dt) / 1e6));
            }
        }
        if (count == kRingSize) {
            ring[head] = s;
            head = (head + 1) % kRingSize;
        } else {
            ring[(head + count) % kRingSize] = s;
            ++count;
        }
    }
};

std::vector<std::unique_ptr<TouchTracker>> g_trackers;
int32_t g_nextTrackerId = 0;

TouchTracker* FindTracker(int32_t id)
{
    for (auto& t : g_trackers)
        if (t->id == id) return t.get();
    return nullptr;
}

void TouchTrackers_Update(int64_t now)
{
    std::erase_if(g_trackers, [](const std::unique_ptr<TouchTracker>& t) { return t->ended; });
    for (auto& t : g_trackers) {
        if (ContactDown(t->device)) {
            t->AddSample(now);
        } else {
            t->ended = true;
            t->endTime = now;
        }
    }
    for (int32_t d = 0; d < IO_DEVICE_COUNT; ++d) {
        if (!ContactDown(d)) continue;
        const bool tracked = std::any_of(g_trackers.begin(), g_trackers.end(),
                                         [d](const std::unique_ptr<TouchTracker>& t) { return t->device == d; });
        if (tracked) continue;
        auto t = std::make_unique<TouchTracker>();
        t->device = d;
        t->id = g_nextTrackerId++;
        t->AddSample(now);
        t->first = t->Latest();
        g_trackers.push_back(std::move(t));
    }
}

// ---- Queued records and their instance lists.

std::vector<GestureEventRecord> g_records;
int32_t g_gestureObjectCount = -1;  // -1: not counted yet

// Adds to `list` the instances of the objects having gesture event `number`
// whose mask holds the window position (x, y) in their collision space.
void CollectInstances(std::vector<int32_t>& list, int32_t number, int32_t x, int32_t y)
{
    const EventObjectList* objects = EventObjectList_Get(EVENT_GESTURE, number);
    if (objects == nullptr) return;
    const int64_t pass = g_InstancePassCounter;
    int32_t rx = 0, ry = 0;
    IO_WindowToRoom(x, y, &rx, &ry);
    const int32_t mouseX = DeviceMouseRawX(0), mouseY = DeviceMouseRawY(0);
    float guiX = 0, guiY = 0;
    WindowToGUI(float(mouseX), float(mouseY), &guiX, &guiY);
    for (int32_t i = 0; i < objects->count; ++i) {
        CObject* object = Object_Get(objects->indices[i]);
        if (object == nullptr) continue;
        for (InstanceListNode* node = object->instances.head; node != nullptr; node = node->next) {
            CInstance* instance = node->instance;
            if ((instance->m_Instflags & INSTANCE_GONE) != 0 || instance->passStamp > pass) continue;
            if (std::find(list.begin(), list.end(), instance->id) != list.end()) continue;
            float px = float(rx), py = float(ry);
            if ((instance->m_Instflags & INSTANCE_COLLISION_SPACE2) != 0) {
                px = guiX;
                py = guiY;
            } else if ((instance->m_Instflags & INSTANCE_COLLISION_SPACE1) != 0) {
                px = float(mouseX);
                py = float(mouseY);
            }
            if (instance->CollisionPoint(px, py, true)) list.push_back(instance->id);
        }
    }
}

std::vector<int32_t> InstancesAt(std::initializer_list<int32_t> numbers, int32_t x, int32_t y)
{
    std::vector<int32_t> list;
    for (int32_t number : numbers) CollectInstances(list, number, x, y);
    return list;
}

void Queue(int32_t kind, int32_t map, std::vector<int32_t> instances)
{
    g_records.push_back(GestureEventRecord{kind, map, std::move(instances)});
}

void FreeRecords()
{
    DsLock lock;
    for (const GestureEventRecord& r : g_records) DS_DestroyMap(r.map);
    g_records.clear();
}

// ---- The gesture class tree.

enum GestureKind : int32_t { KIND_UNKNOWN = 0, KIND_TAP, KIND_DOUBLE_TAP, KIND_DRAG, KIND_PINCH, KIND_ROTATE };
constexpr int32_t STATE_FINISHED = -1;

class CGesture;
std::vector<std::unique_ptr<CGesture>> g_gestures;
// Gestures made while the list runs: they join it after the pass.
std::vector<std::unique_ptr<CGesture>> g_born;
int32_t g_nextGestureId = 0;

class CGesture {
public:
    CGesture(int32_t kind, int64_t now) : id(g_nextGestureId++), kind(kind), stateTime(now), lastUpdate(now) {}
    virtual ~CGesture() = default;
    virtual void Process(int64_t now) = 0;
    virtual bool UsesDevice(int32_t device) const = 0;
    virtual bool UsesTracker(int32_t trackerId) const = 0;
    virtual int32_t FingerCount() const = 0;

    int32_t id;
    int32_t kind;
    std::vector<int32_t> instances;
    int32_t state = 0;
    int64_t stateTime;
    int64_t lastUpdate;
};

template <typename T, typename... Args>
T* Spawn(Args&&... args)
{
    auto gesture = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = gesture.get();
    g_born.push_back(std::move(gesture));
    return raw;
}

class CSingleFingerGesture : public CGesture {
public:
    CSingleFingerGesture(int32_t kind, int64_t now, int32_t device, int32_t x, int32_t y, int32_t startX,
                         int32_t startY)
        : CGesture(kind, now), device(device), x(x), y(y), prevX(x), prevY(y), startX(startX), startY(startY)
    {
    }
    bool UsesDevice(int32_t d) const override { return d == device; }
    bool UsesTracker(int32_t) const override { return false; }
    int32_t FingerCount() const override { return 1; }

    void UpdateMotion(int64_t now)
    {
        if (!ContactDown(device)) return;
        prevX = x;
        prevY = y;
        x = DeviceMouseRawX(device);
        y = DeviceMouseRawY(device);
        moveX = x - prevX;
        moveY = y - prevY;
        if (now - lastUpdate > 0) speed = float(Inches(moveX, moveY) / (double(now - lastUpdate) / 1e6));
        if (viewIndex == -1) viewIndex = View_FindAtWindowPos(x, y);
    }

    // Held past the drag limits: long enough, or moved far enough this frame.
    bool PastDragLimits(int64_t now) const
    {
        return now - stateTime > g_GestureSettings.dragTime ||
               Inches(moveX, moveY) > double(g_GestureSettings.dragDistance);
    }

    int32_t MakeEventData(int32_t px, int32_t py, int32_t pprevX, int32_t pprevY) const
    {
        const int32_t map = CreateDsMap(0);
        const Spaces now = ToSpaces(px, py, viewIndex);
        const Spaces prev = ToSpaces(pprevX, pprevY, viewIndex);
        const Spaces start = ToSpaces(startX, startY, viewIndex);
        Put(map, "gesture", id);
        Put(map, "touch", device);
        Put(map, "posX", now.roomX);
        Put(map, "posY", now.roomY);
        Put(map, "rawposX", px);
        Put(map, "rawposY", py);
        Put(map, "guiposX", now.guiX);
        Put(map, "guiposY", now.guiY);
        Put(map, "diffX", now.roomX - prev.roomX);
        Put(map, "diffY", now.roomY - prev.roomY);
        Put(map, "rawdiffX", px - pprevX);
        Put(map, "rawdiffY", py - pprevY);
        Put(map, "guidiffX", now.guiX - prev.guiX);
        Put(map, "guidiffY", now.guiY - prev.guiY);
        Put(map, "rawstartposX", startX);
        Put(map, "rawstartposY", startY);
        Put(map, "guistartposX", start.guiX);
        Put(map, "guistartposY", start.guiY);
        Put(map, "viewstartposX", start.roomX);
        Put(map, "viewstartposY", start.roomY);
        return map;
    }

    int32_t device;
    int32_t viewIndex = -1;
    int32_t x, y, prevX, prevY, startX, startY;
    int32_t moveX = 0, moveY = 0;
    float speed = 0.0f;
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap(int64_t now, int32_t device, int32_t x, int32_t y, int32_t startX, int32_t startY,
                int32_t kind = KIND_TAP)
        : CSingleFingerGesture(kind, now, device, x, y, startX, startY)
    {
    }
    void Process(int64_t now) override;

    // A tap (0) at (px, py) with its tap count.
    void EmitTap(int32_t count, int32_t px, int32_t py)
    {
        const int32_t map = MakeEventData(px, py, px, py);
        Put(map, "tapcount", count);
        Queue(GESTURE_TAP, map, InstancesAt({GESTURE_TAP}, px, py));
    }

    int32_t tapCount = 0;
};

class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap(int64_t now, int32_t device, int32_t x, int32_t y)
        : CGestureTap(now, device, x, y, x, y, KIND_DOUBLE_TAP)
    {
    }
    void Process(int64_t now) override;
};

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag(int64_t now, int32_t device, int32_t startX, int32_t startY)
        : CSingleFingerGesture(KIND_DRAG, now, device, startX, startY, startX, startY)
    {
    }
    void Process(int64_t now) override;
};

class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown(int64_t now, int32_t device, int32_t x, int32_t y)
        : CSingleFingerGesture(KIND_UNKNOWN, now, device, x, y, x, y)
    {
    }
    void Process(int64_t now) override
    {
        UpdateMotion(now);
        if (ContactDown(device)) {
            if (!PastDragLimits(now)) return;
            CGestureDrag* drag = Spawn<CGestureDrag>(now, device, startX, startY);
            drag->viewIndex = viewIndex;
        } else {
            CGestureTap* tap = Spawn<CGestureTap>(now, device, x, y, startX, startY);
            tap->viewIndex = viewIndex;
        }
        state = STATE_FINISHED;
    }
};

void CGestureTap::Process(int64_t now)
{
    UpdateMotion(now);
    const bool down = ContactDown(device);
    const GestureSettings& g = g_GestureSettings;
    const bool nearStart = Inches(x - startX, y - startY) < double(g.doubleTapDistance);
    if (!g.tapCount) {
        if (now - stateTime > g.doubleTapTime) {
            EmitTap(1, x, y);
            state = STATE_FINISHED;
        } else if (down) {
            if (nearStart)
                Spawn<CGestureDoubleTap>(now, device, x, y)->viewIndex = viewIndex;
            else
                EmitTap(1, x, y);
            state = STATE_FINISHED;
        }
        return;
    }
    switch (state) {
    case 0:
        tapCount = 1;
        EmitTap(tapCount, x, y);
        stateTime = now;
        state = 1;
        break;
    case 1:
        if (now - stateTime > g.doubleTapTime) {
            state = STATE_FINISHED;
        } else if (down) {
            if (nearStart) {
                state = 2;
                stateTime = now;
                if (tapCount == 1) Spawn<CGestureDoubleTap>(now, device, x, y)->viewIndex = viewIndex;
            } else {
                state = STATE_FINISHED;
            }
        }
        break;
    case 2:
        if (down) {
            if (PastDragLimits(now)) {
                Spawn<CGestureDrag>(now, device, startX, startY)->viewIndex = viewIndex;
                state = STATE_FINISHED;
            }
        } else {
            ++tapCount;
            EmitTap(tapCount, x, y);
            stateTime = now;
            state = 1;
        }
        break;
    default:
        break;
    }
}

void CGestureDoubleTap::Process(int64_t now)
{
    UpdateMotion(now);
    if (ContactDown(device)) {
        if (!PastDragLimits(now)) return;
        if (!g_GestureSettings.tapCount) {
            Spawn<CGestureDrag>(now, device, startX, startY)->viewIndex = viewIndex;
            EmitTap(1, startX, startY);
        }
        state = STATE_FINISHED;
        return;
    }
    const int32_t map = MakeEventData(x, y, x, y);
    Queue(GESTURE_DOUBLE_TAP, map, InstancesAt({GESTURE_DOUBLE_TAP}, x, y));
    state = STATE_FINISHED;
}

void CGestureDrag::Process(int64_t now)
{
    if (state == 0) {
        x = prevX = startX;
        y = prevY = startY;
        if (viewIndex == -1) viewIndex = View_FindAtWindowPos(x, y);
        instances = InstancesAt({GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK}, x, y);
        Queue(GESTURE_DRAG_START, MakeEventData(x, y, prevX, prevY), instances);
        state = 1;
        return;
    }
    UpdateMotion(now);
    if (ContactDown(device)) {
        if (moveX != 0 || moveY != 0) Queue(GESTURE_DRAGGING, MakeEventData(x, y, prevX, prevY), instances);
        return;
    }
    // The release: the last movement over the time since the last update,
    // per-second components cut to whole pixels.
    const double t = double(now - lastUpdate) / 1e6;
    double releaseSpeed = 0.0;
    if (t > 0.0) releaseSpeed = Inches(std::trunc((x - prevX) / t), std::trunc((y - prevY) / t));
    const bool flick = releaseSpeed > double(g_GestureSettings.flickSpeed);
    const int32_t map = MakeEventData(x, y, prevX, prevY);
    Put(map, "isflick", flick ? 1 : 0);
    Queue(GESTURE_DRAG_END, map, instances);
    if (flick) {
        std::vector<int32_t> list = instances;
        CollectInstances(list, GESTURE_FLICK, x, y);
        Queue(GESTURE_FLICK, MakeEventData(x, y, prevX, prevY), std::move(list));
    }
    state = STATE_FINISHED;
}

// ---- Two-finger gestures.

class CTwoFingerGesture : public CGesture {
public:
    CTwoFingerGesture(int32_t kind, int64_t now, int32_t tracker1, int32_t tracker2, const char* centre,
                      const char* relativeKey, const char* absoluteKey)
        : CGesture(kind, now),
          tracker1(tracker1),
          tracker2(tracker2),
          centre(centre),
          relativeKey(relativeKey),
          absoluteKey(absoluteKey)
    {
    }

    // State 0 (both contacts live, centre and view set), a contact gone, and
    // every later frame with both live.
    virtual void Start() = 0;
    virtual void End() = 0;
    virtual void Step(const TouchTracker* a, const TouchTracker* b) = 0;

    void Process(int64_t) override
    {
        const TouchTracker *a = nullptr, *b = nullptr;
        const bool live = Contacts(&a, &b);
        if (live) {
            last1 = a->Latest();
            last2 = b->Latest();
        }
        if (state == 0) {
            if (!live) {
                state = STATE_FINISHED;
                return;
            }
            SetMidpoint(last1, last2);
            viewIndex = View_FindAtWindowPos(MidX(), MidY());
            Start();
            state = 1;
        } else if (!live) {
            End();
            state = STATE_FINISHED;
        } else {
            Step(a, b);
        }
    }

    void Emit(int32_t kind, double relative, double absolute)
    {
        const int32_t map = MakeEventData(last1, last2, centre);
        Put(map, relativeKey, relative);
        Put(map, absoluteKey, absolute);
        Queue(kind, map, instances);
    }

    int32_t MidX() const { return int32_t(std::lround(midX)); }
    int32_t MidY() const { return int32_t(std::lround(midY)); }
    bool UsesDevice(int32_t device) const override
    {
        const TouchTracker* a = FindTracker(tracker1);
        const TouchTracker* b = FindTracker(tracker2);
        return (a != nullptr && a->device == device) || (b != nullptr && b->device == device);
    }
    bool UsesTracker(int32_t trackerId) const override { return trackerId == tracker1 || trackerId == tracker2; }
    int32_t FingerCount() const override { return 2; }

    // Both trackers live: their latest samples. False when either is missing or ended.
    bool Contacts(const TouchTracker** a, const TouchTracker** b) const
    {
        *a = FindTracker(tracker1);
        *b = FindTracker(tracker2);
        return *a != nullptr && *b != nullptr && !(*a)->ended && !(*b)->ended;
    }

    // The two positions and their midpoint under the given key prefix.
    int32_t MakeEventData(const TrackerSample& p1, const TrackerSample& p2, const char* mid) const
    {
        const int32_t map = CreateDsMap(0);
        const TouchTracker* a = FindTracker(tracker1);
        const TouchTracker* b = FindTracker(tracker2);
        Put(map, "gesture", id);
        Put(map, "touch1", a != nullptr ? a->device : -1);
        Put(map, "touch2", b != nullptr ? b->device : -1);
        const Spaces s1 = ToSpaces(p1.x, p1.y, viewIndex);
        const Spaces s2 = ToSpaces(p2.x, p2.y, viewIndex);
        Put(map, "posX1", s1.roomX);
        Put(map, "posY1", s1.roomY);
        Put(map, "rawposX1", p1.x);
        Put(map, "rawposY1", p1.y);
        Put(map, "guiposX1", s1.guiX);
        Put(map, "guiposY1", s1.guiY);
        Put(map, "posX2", s2.roomX);
        Put(map, "posY2", s2.roomY);
        Put(map, "rawposX2", p2.x);
        Put(map, "rawposY2", p2.y);
        Put(map, "guiposX2", s2.guiX);
        Put(map, "guiposY2", s2.guiY);
        const Spaces m = ToSpaces(MidX(), MidY(), viewIndex);
        const std::string name = mid;
        Put(map, (name + "X").c_str(), m.roomX);
        Put(map, (name + "Y").c_str(), m.roomY);
        Put(map, ("raw" + name + "X").c_str(), midX);
        Put(map, ("raw" + name + "Y").c_str(), midY);
        Put(map, ("gui" + name + "X").c_str(), m.guiX);
        Put(map, ("gui" + name + "Y").c_str(), m.guiY);
        return map;
    }

    void SetMidpoint(const TrackerSample& p1, const TrackerSample& p2)
    {
        midX = float((p1.x + p2.x) / 2.0);
        midY = float((p1.y + p2.y) / 2.0);
    }

    int32_t tracker1, tracker2;
    const char* centre;  // "midpoint" or "pivot"
    const char* relativeKey;
    const char* absoluteKey;
    float midX = 0, midY = 0;
    int32_t viewIndex = -1;
    // The samples of the two contacts when last seen, for end events.
    TrackerSample last1, last2;
};

class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch(int64_t now, int32_t t1, int32_t t2)
        : CTwoFingerGesture(KIND_PINCH, now, t1, t2, "midpoint", "relativescale", "absolutescale")
    {
    }

    void Start() override
    {
        startDistance = lastDistance = float(Inches(last2.x - last1.x, last2.y - last1.y));
        instances = InstancesAt({GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END},
                                MidX(), MidY());
        Emit(GESTURE_PINCH_START, 1.0, 1.0);
    }
    void End() override { Emit(GESTURE_PINCH_END, 1.0, 1.0); }
    void Step(const TouchTracker* a, const TouchTracker* b) override
    {
        const auto moved = [](const TouchTracker* t) {
            return t->count > 1 && (t->Back(0).x != t->Back(1).x || t->Back(0).y != t->Back(1).y);
        };
        if (!moved(a) && !moved(b)) return;
        if (!(lastDistance > 0.0f)) return;
        SetMidpoint(last1, last2);
        const float distance = float(Inches(last2.x - last1.x, last2.y - last1.y));
        const double relative = double(distance) / double(lastDistance);
        const double absolute = startDistance != 0.0f ? double(distance) / double(startDistance) : 1.0;
        lastDistance = distance;
        if (relative > 1.0)
            Emit(GESTURE_PINCH_OUT, relative, absolute);
        else if (relative < 1.0)
            Emit(GESTURE_PINCH_IN, relative, absolute);
    }

    float startDistance = 0, lastDistance = 0;
};

double SampleAngle(const TrackerSample& a, const TrackerSample& b, double last)
{
    return VectorAngle(double(b.xInches) - a.xInches, double(b.yInches) - a.yInches, last);
}

class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate(int64_t now, int32_t t1, int32_t t2)
        : CTwoFingerGesture(KIND_ROTATE, now, t1, t2, "pivot", "relativeangle", "absoluteangle")
    {
    }

    void Start() override
    {
        startAngle = lastAngle = SampleAngle(last1, last2, 0.0);
        instances = InstancesAt({GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END}, MidX(), MidY());
        Emit(GESTURE_ROTATE_START, 0.0, 0.0);
    }
    void End() override { Emit(GESTURE_ROTATE_END, 0.0, totalAngle * kDegreesPerRadian); }
    void Step(const TouchTracker*, const TouchTracker*) override
    {
        const double theta = SampleAngle(last1, last2, lastAngle);
        if (theta == lastAngle) return;
        const double change = WrapAngle(theta - lastAngle);
        totalAngle += change;
        lastAngle = theta;
        SetMidpoint(last1, last2);
        Emit(GESTURE_ROTATING, change * kDegreesPerRadian, totalAngle * kDegreesPerRadian);
    }

    double startAngle = 0, lastAngle = 0, totalAngle = 0;
};

// Whether a pair is already taken: a gesture of the given kind uses both, or
// any two-finger gesture uses exactly one of them.
bool PairTaken(int32_t kind, int32_t idA, int32_t idB)
{
    for (const auto* list : {&g_gestures, &g_born}) {
        for (const auto& g : *list) {
            if (g->FingerCount() != 2 || g->state == STATE_FINISHED) continue;
            const bool usesA = g->UsesTracker(idA), usesB = g->UsesTracker(idB);
            if (usesA && usesB && g->kind == kind) return true;
            if (usesA != usesB) return true;
        }
    }
    return false;
}

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

void Gestures_RecognisePinch(int64_t now)
{
    const GestureSettings& g = g_GestureSettings;
    const double cT = std::cos(double(g.pinchAngleTowards) / kDegreesPerRadian);
    const double cA = -std::cos(double(g.pinchAngleAway) / kDegreesPerRadian);
    const double cX = -std::cos(double(g.pinchAngleApart) / kDegreesPerRadian);
    for (size_t i = 0; i < g_trackers.size(); ++i) {
        for (size_t j = i + 1; j < g_trackers.size(); ++j) {
            const TouchTracker& A = *g_trackers[i];
            const TouchTracker& B = *g_trackers[j];
            if (A.ended || B.ended || PairTaken(KIND_PINCH, A.id, B.id)) continue;
            const TrackerSample &la = A.Latest(), &lb = B.Latest();
            const double ax = double(la.xInches) - A.first.xInches, ay = double(la.yInches) - A.first.yInches;
            const double bx = double(lb.xInches) - B.first.xInches, by = double(lb.yInches) - B.first.yInches;
            const double lenA = Length(ax, ay), lenB = Length(bx, by);
            if (!(lenA > double(g.pinchDistance) || lenB > double(g.pinchDistance))) continue;
            double nx = double(lb.xInches) - la.xInches, ny = double(lb.yInches) - la.yInches;
            const double lenN = Length(nx, ny);
            if (lenN > 0.0) {
                nx /= lenN;
                ny /= lenN;
            } else {
                nx = ny = 0.0;
            }
            const double uax = lenA > 0.0 ? ax / lenA : 0.0, uay = lenA > 0.0 ? ay / lenA : 0.0;
            const double ubx = lenB > 0.0 ? bx / lenB : 0.0, uby = lenB > 0.0 ? by / lenB : 0.0;
            const double V = uax * nx + uay * ny;
            const double U = -(ubx * nx + uby * ny);
            const bool stillA = lenA < 0.001, stillB = lenB < 0.001;
            bool pinch = false;
            if (stillA && !stillB)
                pinch = U > cT || U < cA;
            else if (!stillA && !stillB)
                pinch = (uax * ubx + uay * uby) < cX && (U > cT || U < cA || V > cT || V < cA);
            else if (stillB)
                pinch = V > cT || V < cA;
            if (pinch) Spawn<CGesturePinch>(now, A.id, B.id);
        }
    }
}

void Gestures_RecogniseRotate(int64_t now)
{
    const GestureSettings& g = g_GestureSettings;
    const double limit = double(g.rotateAngle) / kDegreesPerRadian;
    const int64_t from = now - g.rotateTime;
    for (size_t i = 0; i < g_trackers.size(); ++i) {
        for (size_t j = i + 1; j < g_trackers.size(); ++j) {
            const TouchTracker& A = *g_trackers[i];
            const TouchTracker& B = *g_trackers[j];
            if (A.ended || B.ended || PairTaken(KIND_ROTATE, A.id, B.id)) continue;
            // Walk back through both histories, newest first.
            int32_t ia = 0, ib = 0;
            double last = SampleAngle(A.Back(0), B.Back(0), 0.0);
            double sum = 0.0;
            bool reached = false;
            for (;;) {
                const bool canA = ia + 1 < A.count, canB = ib + 1 < B.count;
                if (!canA && !canB) break;
                bool stepA = A.Back(ia).time >= B.Back(ib).time;
                if (stepA && !canA) stepA = false;
                if (!stepA && !canB) stepA = true;
                if (stepA)
                    ++ia;
                else
                    ++ib;
                const int64_t t = stepA ? A.Back(ia).time : B.Back(ib).time;
                const double theta = SampleAngle(A.Back(ia), B.Back(ib), last);
                const double change = WrapAngle(last - theta);
                if (sum != 0.0 && (sum + change) * sum < 0.0) break;
                sum += change;
                last = theta;
                if (t <= from) {
                    reached = true;
                    break;
                }
            }
            if (reached && std::fabs(sum) > limit) Spawn<CGestureRotate>(now, A.id, B.id);
        }
    }
}

void AdoptBorn()
{
    for (auto& g : g_born) g_gestures.push_back(std::move(g));
    g_born.clear();
}

int32_t CountGestureObjects()
{
    int32_t count = 0;
    Object_ForEach([&count](CObject* object) {
        for (int32_t n = 0; n < GESTURE_EVENT_COUNT; ++n) {
            if (object->HasEvent(EVENT_GESTURE, n) || object->HasEvent(EVENT_GESTURE, GESTURE_GLOBAL_BASE + n)) {
                ++count;
                return;
            }
        }
    });
    return count;
}

}  // namespace

void Gestures_SetClock(int64_t (*clock)()) { g_clock = clock; }

const std::vector<GestureEventRecord>& Gestures_QueuedRecords() { return g_records; }

void Gestures_Update()
{
    if (g_gestureObjectCount < 0) g_gestureObjectCount = CountGestureObjects();
    if (g_gestureObjectCount == 0) return;
    FreeRecords();
    g_dpiX = Platform_GetDpiX();
    g_dpiY = Platform_GetDpiY();
    if (!(g_dpiX > 0.0f)) g_dpiX = 96.0f;
    if (!(g_dpiY > 0.0f)) g_dpiY = 96.0f;

    const int64_t now = Now();
    TouchTrackers_Update(now);

    const size_t running = g_gestures.size();
    for (size_t i = 0; i < running; ++i) {
        g_gestures[i]->Process(now);
        g_gestures[i]->lastUpdate = now;
    }
    Input_DispatchGestureEvents();
    std::erase_if(g_gestures, [](const std::unique_ptr<CGesture>& g) { return g->state == STATE_FINISHED; });
    AdoptBorn();

    for (int32_t d = 0; d < IO_DEVICE_COUNT; ++d) {
        if (!ContactDown(d)) continue;
        const bool claimed = std::any_of(g_gestures.begin(), g_gestures.end(),
                                         [d](const std::unique_ptr<CGesture>& g) { return g->UsesDevice(d); });
        if (claimed) continue;
        const int32_t x = DeviceMouseRawX(d), y = DeviceMouseRawY(d);
        g_gestures.push_back(std::make_unique<CGestureUnknown>(now, d, x, y));
    }

    Gestures_RecognisePinch(now);
    Gestures_RecogniseRotate(now);
    AdoptBorn();
}

void Gestures_Shutdown()
{
    g_gestures.clear();
    g_born.clear();
    g_trackers.clear();
    FreeRecords();
    g_gestureObjectCount = -1;
}

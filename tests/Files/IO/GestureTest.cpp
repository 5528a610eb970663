// Gesture recognition from contacts: the mouse's left button and SDL finger
// events pushed under the off-screen driver go through the game window and
// the input snapshot into recognition, driven by a scripted clock; the queued
// records, their maps, their dispatch, and the settings built-ins.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Function/Function_Interaction.h"
#include "Files/Function/PlatformServices.h"
#include "Files/IO/Gestures.h"
#include "Files/IO/IO_Input.h"
#include "Files/Network/Network_Variables.h"
#include "Files/Option/Options.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/InputEvents.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "tests/Files/Function/BuiltinTestCall.h"
#include "tests/Files/Run/WindowRoomTestSupport.h"
#include "support/SdlEvents.h"

namespace {

int64_t g_gestureNow = 0;
int64_t ScriptedClock() { return g_gestureNow; }

// What each gesture event saw: its number and whether event_data named a live map.
std::vector<std::pair<int32_t, bool>> g_dispatched;

void RecordGesture(CInstance* self, CInstance* other)
{
    RecordEvent(self, other);
    g_dispatched.push_back({SeenEvents().back().number, DS_MapAt(g_AsyncEventMaps.eventData) != nullptr});
}
const CompiledCodeEntry kRecordGesture{"pkx_Gesture_test", reinterpret_cast<CompiledFunction>(&RecordGesture),
                                       nullptr};

double GestureMapReal(int32_t map, const char* key)
{
    CDS_Map* m = DS_MapAt(map);
    if (m == nullptr) return -9999;
    RValue k{};
    RValue_InitString(&k, key);
    const MapEntry* e = m->Find(&k);
    RValue_ReleaseIfRef(&k);
    return e != nullptr ? e->value.real : -9999;
}

const char* const kGestureNames[] = {"tap",        "doubletap", "dragstart", "dragging", "dragend",   "flick",    "pinchstart",
                              "pinchin",    "pinchout",  "pinchend",  "rotatestart", "rotating", "rotateend"};

class GestureTest : public WindowRoomTest {
protected:
    void SetUp() override
    {
        WindowRoomTest::SetUp();
        g_GestureSettings = GestureSettings{};
        Gestures_SetClock(&ScriptedClock);
        g_gestureNow = 0;
        g_dispatched.clear();
        MakeListener();
    }
    void TearDown() override
    {
        CInstance_RemoveFromIdMap(m_listener);
        Gestures_Shutdown();
        Gestures_SetClock(nullptr);
        g_GestureSettings = GestureSettings{};
        WindowRoomTest::TearDown();
    }

    // An object with every gesture event, local and global, and one instance
    // of it covering the left half of the room.
    void MakeListener()
    {
        std::vector<ObjectImageEvent> events;
        for (int32_t n = 0; n < GESTURE_EVENT_COUNT; ++n) {
            events.push_back({EVENT_GESTURE, n, 1});
            events.push_back({EVENT_GESTURE, GESTURE_GLOBAL_BASE + n, 1});
        }
        const int32_t sprite = AddSprite(0, 0, 160, 240, 0, 0);
        LoadObjects({CollisionObject("oGesture", sprite, false, events)});
        Object_ForEach([](CObject* object) {
            for (int32_t i = 0; i < object->events.Capacity(); ++i) {
                const auto& entry = object->events.At(i);
                if (entry.hash != 0 && entry.value->code != nullptr)
                    entry.value->code->m_functionEntry = &kRecordGesture;
            }
        });
        m_listener = Make(0, 0, 0);
        CInstance_AddToIdMap(m_listener);
    }

    // One frame at the given time: messages, snapshot, the mouse pass (and
    // with it recognition and dispatch). Returns the frame's records as
    // "name[key=value]" words.
    std::string Frame(int64_t ms, std::initializer_list<const char*> keys = {"tapcount", "isflick"})
    {
        g_gestureNow = ms * 1000;
        ProcessWindowMessages();
        PointerTable_Copy();
        IO_Update();
        Input_DispatchMouseEvents();
        std::string s;
        for (const GestureEventRecord& r : Gestures_QueuedRecords()) {
            s += kGestureNames[r.kind];
            for (const char* key : keys) {
                const double v = GestureMapReal(r.map, key);
                if (v != -9999) s += std::string("[") + key + "=" + std::to_string(int(v)) + "]";
            }
            s += " ";
        }
        return s;
    }

    void Mouse(bool down, int32_t x, int32_t y)
    {
        Move(x, y);
        Push(sdl_events::MouseButton(m_id, down, SDL_BUTTON_LEFT, x, y));
    }
    void Move(int32_t x, int32_t y)
    {
        Push(sdl_events::MouseMotion(m_id, x, y));
    }
    // A finger at a window pixel position.
    void Finger(uint32_t type, int64_t finger, double x, double y)
    {
        Push(sdl_events::Finger(m_id, type, finger, float(x / 320.0), float(y / 240.0)));
    }
    // Two fingers about (160, 120), radius r, finger 2 at angle phi (degrees)
    // from +y, finger 1 opposite.
    void Pair(uint32_t type, double phiDegrees, double r = 80)
    {
        const double phi = phiDegrees / 57.29577951308232;
        Finger(type, 1, 160 - r * std::sin(phi), 120 - r * std::cos(phi));
        Finger(type, 2, 160 + r * std::sin(phi), 120 + r * std::cos(phi));
    }
    // Only the two-finger records of a frame's words.
    static std::string TwoFinger(const std::string& words)
    {
        std::string out, word;
        for (char c : words + " ") {
            if (c != ' ') {
                word += c;
                continue;
            }
            if (word.rfind("pinch", 0) == 0 || word.rfind("rotat", 0) == 0) out += word + " ";
            word.clear();
        }
        return out;
    }

    CInstance* m_listener = nullptr;
};

TEST_F(GestureTest, TheDisplayCountsAsNinetySixDotsPerInch)
{
    EXPECT_EQ(Platform_GetDpiX(), 96.0f);
    EXPECT_EQ(Platform_GetDpiY(), 96.0f);
}

// One finger: each step is (time in ms, action), one frame per step; the
// expected words are the records of all frames.
struct FingerStep {
    int64_t ms;
    char action;  // 'd' down, 'u' up, 'm' move, '.' nothing
    int32_t x, y;
};
struct OneFingerCase {
    const char* name;
    bool tapCount;
    std::vector<FingerStep> steps;
    const char* expected;
};

TEST_F(GestureTest, OneFingerScenarios)
{
    std::vector<FingerStep> idle;
    for (int64_t t = 80; t <= 400; t += 16) idle.push_back({t, '.', 0, 0});
    auto with = [&](std::vector<FingerStep> s) {
        s.insert(s.end(), idle.begin(), idle.end());
        return s;
    };
    std::vector<FingerStep> hold{{0, 'd', 50, 50}};
    for (int64_t t = 16; t <= 208; t += 16) hold.push_back({t, '.', 0, 0});
    hold.push_back({224, 'u', 50, 50});
    hold.push_back({240, '.', 0, 0});

    const OneFingerCase cases[] = {
        {"quick tap", true, with({{0, 'd', 50, 50}, {16, 'u', 50, 50}, {32, '.', 0, 0}}), "tap[tapcount=1] "},
        {"double tap", true,
         with({{0, 'd', 50, 50}, {16, 'u', 50, 50}, {32, '.', 0, 0}, {48, 'd', 52, 50}, {64, 'u', 52, 50}}),
         "tap[tapcount=1] tap[tapcount=2] doubletap "},
        {"second press too far", true,
         with({{0, 'd', 50, 50}, {16, 'u', 50, 50}, {32, '.', 0, 0}, {48, 'd', 90, 50}, {64, 'u', 90, 50}}),
         "tap[tapcount=1] tap[tapcount=1] "},
        {"held still", true, hold, "dragstart dragend[isflick=0] "},
        {"flick", true,
         {{0, 'd', 50, 50}, {16, 'm', 70, 50}, {32, '.', 0, 0}, {48, 'm', 110, 50}, {64, 'u', 110, 50}, {80, '.', 0, 0}},
         "dragstart dragging dragend[isflick=1] flick "},
        {"slow release", true,
         {{0, 'd', 50, 50}, {16, 'm', 70, 50}, {32, '.', 0, 0}, {48, 'm', 71, 50}, {300, 'u', 71, 50}, {316, '.', 0, 0}},
         "dragstart dragging dragend[isflick=0] "},
        {"count off: one tap after the wait", false, with({{0, 'd', 50, 50}, {16, 'u', 50, 50}}), "tap[tapcount=1] "},
        {"count off: double tap only", false,
         with({{0, 'd', 50, 50}, {16, 'u', 50, 50}, {48, 'd', 50, 50}, {64, 'u', 50, 50}}), "doubletap "},
    };
    for (const OneFingerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Gestures_Shutdown();
        g_GestureSettings.tapCount = c.tapCount;
        std::string all;
        for (const FingerStep& s : c.steps) {
            if (s.action == 'd' || s.action == 'u') Mouse(s.action == 'd', s.x, s.y);
            if (s.action == 'm') Move(s.x, s.y);
            all += Frame(s.ms);
        }
        EXPECT_EQ(all, c.expected);
    }
}

TEST_F(GestureTest, TapMapAndDispatch)
{
    Mouse(true, 40, 30);
    Frame(0);
    Mouse(false, 40, 30);
    Frame(16);
    g_dispatched.clear();
    SeenEvents().clear();
    ASSERT_EQ(Frame(32), "tap[tapcount=1] ");
    EXPECT_EQ(Gestures_QueuedRecords()[0].instances, std::vector<int32_t>{m_listener->id});
    const int32_t map = Gestures_QueuedRecords()[0].map;
    EXPECT_EQ(DS_MapAt(map)->Size(), 21);
    for (auto [key, value] : std::vector<std::pair<const char*, double>>{{"touch", 0},
                                                                         {"rawposX", 40},
                                                                         {"rawposY", 30},
                                                                         {"posX", 40},
                                                                         {"posY", 30},
                                                                         {"rawdiffX", 0},
                                                                         {"rawstartposX", 40},
                                                                         {"viewstartposY", 30},
                                                                         {"tapcount", 1}})
        EXPECT_EQ(GestureMapReal(map, key), value) << key;
    EXPECT_GE(GestureMapReal(map, "gesture"), 0);
    // The local tap on the instance under it, then the global tap; each saw its map.
    EXPECT_EQ(g_dispatched, (std::vector<std::pair<int32_t, bool>>{{0, true}, {64, true}}));
    EXPECT_EQ(g_AsyncEventMaps.eventData, -1);

    // A tap outside the instance raises only the global event.
    Mouse(true, 250, 30);
    Frame(300);
    Mouse(false, 250, 30);
    Frame(316);
    g_dispatched.clear();
    EXPECT_EQ(Frame(332), "tap[tapcount=1] ");
    EXPECT_EQ(g_dispatched, (std::vector<std::pair<int32_t, bool>>{{64, true}}));
}

TEST_F(GestureTest, SpreadingFingersPinchOut)
{
    Finger(SDL_FINGERDOWN, 1, 130, 120);
    Finger(SDL_FINGERDOWN, 2, 190, 120);
    std::string all = TwoFinger(Frame(0, {"relativescale"}));
    Finger(SDL_FINGERMOTION, 2, 220, 120);
    all += TwoFinger(Frame(16, {"relativescale"}));
    all += TwoFinger(Frame(32, {"relativescale"}));
    Finger(SDL_FINGERMOTION, 2, 250, 120);
    all += TwoFinger(Frame(48, {"relativescale"}));
    const double scale = GestureMapReal(Gestures_QueuedRecords().back().map, "relativescale");
    Finger(SDL_FINGERUP, 2, 250, 120);
    all += TwoFinger(Frame(64, {"relativescale"}));
    EXPECT_EQ(all, "pinchstart[relativescale=1] pinchout[relativescale=1] pinchend[relativescale=1] ");
    EXPECT_NEAR(scale, 120.0 / 90.0, 1e-4);
}

TEST_F(GestureTest, TurningFingersRotateAcrossTheWrap)
{
    // Held still long enough for the history to cover the rotate time.
    Pair(SDL_FINGERDOWN, 12);
    int64_t t = 0;
    std::string all;
    for (; t <= 176; t += 16) all += TwoFinger(Frame(t));
    EXPECT_EQ(all, "");
    std::vector<double> relative;
    for (double phi : {6.0, 0.0, -6.0, -12.0}) {
        Pair(SDL_FINGERMOTION, phi);
        all += TwoFinger(Frame(t += 16));
        for (const GestureEventRecord& r : Gestures_QueuedRecords())
            if (r.kind == GESTURE_ROTATING) relative.push_back(GestureMapReal(r.map, "relativeangle"));
    }
    EXPECT_EQ(all, "rotatestart rotating rotating ");
    ASSERT_EQ(relative.size(), 2u);
    // 0 to -6 degrees crosses the angle's wrap: a small step, not one near 360.
    for (double r : relative) EXPECT_NEAR(r, -6.0, 1.0);
}

TEST_F(GestureTest, CoincidingFingersGiveNoNaN)
{
    Pair(SDL_FINGERDOWN, 30);
    int64_t t = 0;
    for (; t <= 176; t += 16) Frame(t);
    std::vector<double> angles;
    auto collect = [&] {
        for (const GestureEventRecord& r : Gestures_QueuedRecords())
            if (r.kind >= GESTURE_ROTATE_START) angles.push_back(GestureMapReal(r.map, "absoluteangle"));
    };
    for (double phi : {20.0, 10.0, 0.0}) {
        Pair(SDL_FINGERMOTION, phi);
        Frame(t += 16);
        collect();
    }
    // Both fingers on one point, then lifted.
    Pair(SDL_FINGERMOTION, 0, 0);
    Frame(t += 16);
    collect();
    Frame(t += 16);
    collect();
    Pair(SDL_FINGERUP, 0, 0);
    Frame(t += 16);
    collect();
    ASSERT_GE(angles.size(), 2u);
    for (double a : angles) EXPECT_FALSE(std::isnan(a));
    EXPECT_NEAR(angles.back(), -10.0, 1.5);
}

TEST_F(GestureTest, SettingsBuiltins)
{
    Interaction_RegisterInputBuiltins();
    RegisterGestureFunctions();
    Call("gesture_double_tap_time", {0.25});
    EXPECT_EQ(Call("gesture_get_double_tap_time").Real(), 0.25);
    Call("gesture_drag_time", {0.0000015});
    EXPECT_EQ(g_GestureSettings.dragTime, 1);
    EXPECT_EQ(Call("gesture_get_drag_time").Real(), 0.000001);
    Call("gesture_drag_distance", {-1.0});
    EXPECT_EQ(Call("gesture_get_drag_distance").Real(), -1.0);
    Call("gesture_tap_count", {0});
    EXPECT_EQ(Call("gesture_get_tap_count").Real(), 0.0);
    Call("gesture_rotate_angle", {7.5});
    EXPECT_EQ(Call("gesture_get_rotate_angle").Real(), 7.5);
    EXPECT_EQ(Call("gesture_get_pinch_angle_away").Real(), 45.0);

    // With a negative drag distance every movement, even none, starts a drag.
    Call("gesture_tap_count", {1});
    Mouse(true, 40, 30);
    Frame(0);
    EXPECT_EQ(Frame(16) + Frame(32), "dragstart ");
}

}  // namespace

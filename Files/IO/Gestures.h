#pragma once
// Gesture recognition: contacts (button 1 of pointer devices 0..9 in the
// input snapshot; the mouse's left button is device 0's contact) become
// gesture events (event type 13): tap, double tap, drag and flick from one
// finger, pinch and rotate from two. Recognition runs once per frame from the
// mouse event pass; recognised gestures queue records that carry a ds_map of
// positions, dispatched with that map as `event_data`.
//
// Distances and speeds are in inches (window pixels through the display's
// dots per inch), times in microseconds. Main thread only.
#include <cstdint>
#include <vector>

// Gesture event numbers; the global variant of n is 64 + n.
enum GestureEvent : int32_t {
    GESTURE_TAP = 0,
    GESTURE_DOUBLE_TAP = 1,
    GESTURE_DRAG_START = 2,
    GESTURE_DRAGGING = 3,
    GESTURE_DRAG_END = 4,
    GESTURE_FLICK = 5,
    GESTURE_PINCH_START = 6,
    GESTURE_PINCH_IN = 7,
    GESTURE_PINCH_OUT = 8,
    GESTURE_PINCH_END = 9,
    GESTURE_ROTATE_START = 10,
    GESTURE_ROTATING = 11,
    GESTURE_ROTATE_END = 12,
};
constexpr int32_t GESTURE_EVENT_COUNT = 13;
constexpr int32_t GESTURE_GLOBAL_BASE = 64;

// The recognition thresholds the gesture_* built-ins set and read.
struct GestureSettings {
    int64_t dragTime = 160000;  // microseconds
    float dragDistance = 0.1f;  // inches
    float flickSpeed = 2.0f;    // inches per second
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;  // degrees
    float pinchAngleAway = 45.0f;
    float pinchAngleApart = 45.0f;    // how opposite two moving fingers must be; no built-in sets it
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;         // degrees
    bool tapCount = true;
};
extern GestureSettings g_GestureSettings;

// A queued gesture event: the event number, its map and the instances (ids)
// found at the event position.
struct GestureEventRecord {
    int32_t kind = 0;
    int32_t map = -1;
    std::vector<int32_t> instances;
};

// The per-frame entry (from the mouse event pass).
void Gestures_Update();
// Destroys every gesture, tracker and queued record (with its map) and
// forgets the count of gesture objects, so the next update counts again.
void Gestures_Shutdown();
// The records queued by this frame's recognition, in queue order.
const std::vector<GestureEventRecord>& Gestures_QueuedRecords();

// The clock recognition reads (microseconds); null puts Timing_NowMicros back.
void Gestures_SetClock(int64_t (*clock)());

// Registers the 22 gesture_* built-ins: every setter, then every getter.
void RegisterGestureFunctions();

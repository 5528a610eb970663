#include "Files/Run/InputEvents.h"

#include <algorithm>
#include <vector>

#include "Files/Debug/DebugOverlay.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Gestures.h"
#include "Files/IO/IO_Input.h"
#include "Files/Network/Network_Variables.h"
#include "Files/Run/EventPassWalk.h"

namespace {

// The pointer in each collision space, taken at the start of the mouse pass.
struct PointerSpaces {
    float roomX, roomY;
    float windowX, windowY;
    float guiX, guiY;
};
PointerSpaces g_pointer{};

void PointerOf(const CInstance* instance, float* x, float* y)
{
    if ((instance->m_Instflags & INSTANCE_COLLISION_SPACE2) != 0) {
        *x = g_pointer.guiX;
        *y = g_pointer.guiY;
    } else if ((instance->m_Instflags & INSTANCE_COLLISION_SPACE1) != 0) {
        *x = g_pointer.windowX;
        *y = g_pointer.windowY;
    } else {
        *x = g_pointer.roomX;
        *y = g_pointer.roomY;
    }
}

bool PointerOver(CInstance* instance)
{
    float x, y;
    PointerOf(instance, &x, &y);
    return instance->CollisionPoint(x, y, true);
}

// Mouse-over state: 1 over, 2 not over; bits 4 and 8 mark a change.
constexpr uint16_t MOUSE_OVER = 1;
constexpr uint16_t MOUSE_NOT_OVER = 2;
constexpr uint16_t MOUSE_CHANGED = 0xC;

void EnterAndLeave()
{
    const int64_t pass = TakePassValue();
    std::vector<CInstance*> evaluated;
    for (int32_t number : {10, 11}) {
        ForEachInPass(EVENT_MOUSE, number, pass, INSTANCE_GONE, [&](CInstance* instance) {
            if (std::find(evaluated.begin(), evaluated.end(), instance) != evaluated.end()) return;
            evaluated.push_back(instance);
            instance->passStamp = pass;
            const uint16_t old = instance->m_nMouseOver & 3;
            const uint16_t now = PointerOver(instance) ? MOUSE_OVER : MOUSE_NOT_OVER;
            instance->m_nMouseOver =
                uint16_t((instance->m_nMouseOver & ~0xF) | now | (((old ^ now) & 3) << 2));
        });
    }
    // The events may destroy instances: each is looked at before its event.
    for (uint16_t over : {MOUSE_OVER, MOUSE_NOT_OVER}) {
        for (CInstance* instance : evaluated) {
            const uint16_t state = instance->m_nMouseOver;
            if ((instance->m_Instflags & INSTANCE_GONE) != 0) continue;
            if ((state & MOUSE_CHANGED) != 0 && (state & 3) == over)
                PerformEventSafe(instance, instance, EVENT_MOUSE, over == MOUSE_OVER ? 10 : 11);
        }
    }
}

}  // namespace

void Input_DispatchKeyEvent(int32_t type, int32_t number) { RaiseOnEvery(type, number); }

void Input_DispatchGlobalMouseEvent(int32_t number) { RaiseOnEvery(EVENT_MOUSE, number); }

void Input_DispatchInstanceMouseEvent(int32_t number)
{
    const int64_t pass = TakePassValue();
    ForEachInPass(EVENT_MOUSE, number, pass, INSTANCE_GONE, [&](CInstance* instance) {
        if (PointerOver(instance)) PerformEventSafe(instance, instance, EVENT_MOUSE, number);
    });
}

void Input_DispatchGestureEvents()
{
    // A gesture event may run recognition's own records off: walk a copy.
    const std::vector<GestureEventRecord> records = Gestures_QueuedRecords();
    for (const GestureEventRecord& record : records) {
        g_AsyncEventMaps.eventData = record.map;
        const int64_t pass = TakePassValue();
        for (int32_t id : record.instances) {
            CInstance* instance = CInstance_FindById(id);
            if (instance == nullptr || !TakesPart(instance, pass, INSTANCE_GONE)) continue;
            if (instance->object == nullptr || !instance->object->HasEvent(EVENT_GESTURE, record.kind)) continue;
            PerformEventSafe(instance, instance, EVENT_GESTURE, record.kind);
        }
        RaiseOnEvery(EVENT_GESTURE, GESTURE_GLOBAL_BASE + record.kind);
        g_AsyncEventMaps.eventData = -1;
    }
}

void Input_DispatchKeyboardEvents()
{
    if (DebugOverlay_WantsKeyboard()) return;
    bool anyHeld = false, anyPressed = false, anyReleased = false;
    for (int32_t key = 8; key < IO_KEY_COUNT; ++key) {
        const bool held = IO_KeyDown(key), pressed = IO_KeyPressed(key), released = IO_KeyReleased(key);
        if (held || pressed) {
            anyHeld = true;
            Input_DispatchKeyEvent(EVENT_KEYBOARD, key);
        }
        if (pressed) {
            anyPressed = true;
            Input_DispatchKeyEvent(EVENT_KEYPRESS, key);
        }
        if (released) {
            anyReleased = true;
            Input_DispatchKeyEvent(EVENT_KEYRELEASE, key);
        }
    }
    const InputSideState& side = g_InputSide;
    Input_DispatchKeyEvent(EVENT_KEYBOARD, (anyHeld || side.anyKeyHeld || side.anyKeyPressed) ? 1 : 0);
    Input_DispatchKeyEvent(EVENT_KEYPRESS, (anyPressed || side.anyKeyPressed) ? 1 : 0);
    Input_DispatchKeyEvent(EVENT_KEYRELEASE, (anyReleased || side.anyKeyReleased) ? 1 : 0);
}

void Input_DispatchMouseEvents()
{
    if (DebugOverlay_WantsMouse()) return;
    Gestures_Update();

    const int32_t wx = DeviceMouseRawX(0), wy = DeviceMouseRawY(0);
    g_pointer.roomX = float(IO_GetDeviceMouseRoomX(0));
    g_pointer.roomY = float(IO_GetDeviceMouseRoomY(0));
    g_pointer.windowX = float(wx);
    g_pointer.windowY = float(wy);
    WindowToGUI(float(wx), float(wy), &g_pointer.guiX, &g_pointer.guiY);

    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonPressed(b, 0)) continue;
        Input_DispatchInstanceMouseEvent(3 + b);
        Input_DispatchGlobalMouseEvent(52 + b);
    }
    bool anyHeld = false;
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonDown(b, 0) && !IO_MouseButtonPressed(b, 0)) continue;
        anyHeld = true;
        Input_DispatchInstanceMouseEvent(b - 1);
        Input_DispatchGlobalMouseEvent(49 + b);
    }
    if (!anyHeld) Input_DispatchInstanceMouseEvent(3);
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonReleased(b, 0)) continue;
        Input_DispatchInstanceMouseEvent(6 + b);
        Input_DispatchGlobalMouseEvent(55 + b);
    }
    EnterAndLeave();
    if (IO_WheelUp(0)) Input_DispatchGlobalMouseEvent(60);
    if (IO_WheelDown(0)) Input_DispatchGlobalMouseEvent(61);
}

#include "Files/IO/IO_Main.h"

#include <cstring>

#include "Files/Debug/DebugOverlay.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Gamepad.h"
#include "Files/IO/Gestures.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/InputRecorder.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/GameWindow.h"
#include "compat/window/window.h"

InputSnapshot g_InputSnapshot{};
PendingInput g_PendingInput{};
InputSideState g_InputSide{};
PointerSlot g_PointerTable[POINTER_SLOT_COUNT];
PointerSlot g_PointerTableCopy[POINTER_SLOT_COUNT];

namespace {

InputSnapshot& S = g_InputSnapshot;
PendingInput& P = g_PendingInput;
InputSideState& X = g_InputSide;


// A key from the window through the key map; -1 when it maps outside 0..255.
int32_t MappedKey(int32_t key)
{
    const int32_t mapped = IO_IsKey(key) ? X.keyMap[key] : key;
    return IO_IsKey(mapped) ? mapped : -1;
}

bool SystemKeyDown(uint32_t key) { return wnd::GetAsyncKeyState(key) < 0; }

// Left and right shift from the generic shift key and the system's state.
void DeriveShift(int32_t key)
{
    const uint8_t now = (SystemKeyDown(uint32_t(key)) && P.keyDown[wnd::VK_SHIFT] != 0) ? 1 : 0;
    const uint8_t before = S.keyDown[key];
    P.keyDown[key] = now;
    P.keyPressed[key] = (now != 0 && before == 0) ? 1 : 0;
    P.keyReleased[key] = (now == 0 && before != 0) ? 1 : 0;
}

void MouseLockStep()
{
    if (g_GraphicsWindow.mouseLocked) {
        const int32_t w2 = Window_GetClientWidth() / 2, h2 = Window_GetClientHeight() / 2;
        if (g_GraphicsWindow.lockSettle > 0) {
            --g_GraphicsWindow.lockSettle;
            X.mouseDeltaX = X.mouseDeltaY = 0;
        } else {
            X.mouseDeltaX = S.windowMouseX - w2;
            X.mouseDeltaY = S.windowMouseY - h2;
        }
        Window_SetMousePos(w2, h2);
    } else {
        X.mouseDeltaX = S.windowMouseX - X.previousMouseX;
        X.mouseDeltaY = S.windowMouseY - X.previousMouseY;
    }
    X.previousMouseX = S.windowMouseX;
    X.previousMouseY = S.windowMouseY;
}

void ClearStrings()
{
    std::memset(S.keyboardString, 0, sizeof S.keyboardString);
    std::memset(P.keyboardString, 0, sizeof P.keyboardString);
    X.keyboardStringLength = 0;
}

void ClearAllKeyEntries()
{
    for (auto* table : {S.keyDown, S.keyPressed, S.keyReleased, P.keyDown, P.keyPressed, P.keyReleased})
        std::memset(table, 0, IO_KEY_COUNT);
}

void ClearDeviceButtons(int32_t d)
{
    std::memset(S.buttonDown[d], 0, IO_BUTTON_COUNT);
    std::memset(S.buttonPressed[d], 0, IO_BUTTON_COUNT);
    std::memset(S.buttonReleased[d], 0, IO_BUTTON_COUNT);
}

void ClearPendingButtons()
{
    std::memset(P.buttonDown, 0, sizeof P.buttonDown);
    std::memset(P.buttonPressed, 0, sizeof P.buttonPressed);
    std::memset(P.buttonReleased, 0, sizeof P.buttonReleased);
}

}  // namespace

void PointerTable_Copy() { std::memcpy(g_PointerTableCopy, g_PointerTable, sizeof g_PointerTable); }

// ---- Life cycle.

bool IO_Init()
{
    S = InputSnapshot{};
    P = PendingInput{};
    X = InputSideState{};
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) X.keyMap[k] = k;
    X.firstFrame = true;
    for (auto& slot : g_PointerTableCopy) slot = PointerSlot{};
    IO_Clear();
    RawInput_Open(g_RunOptions.recordFile ? g_RunOptions.recordFile->c_str() : nullptr,
                  g_RunOptions.playbackFile ? g_RunOptions.playbackFile->c_str() : nullptr);
    VirtualKey_CreateTable();
    return true;
}

void IO_Update()
{
    std::memset(S.keyPressed, 0, sizeof S.keyPressed);
    std::memset(S.keyReleased, 0, sizeof S.keyReleased);
    std::memset(S.buttonPressed, 0, sizeof S.buttonPressed);
    std::memset(S.buttonReleased, 0, sizeof S.buttonReleased);
    std::memset(S.wheelUp, 0, sizeof S.wheelUp);
    std::memset(S.wheelDown, 0, sizeof S.wheelDown);
    if (RawInput_PlaybackOn()) {
        RawInput_ReadFrame();
        return;
    }
    IO_ApplyPendingInput();
    MouseLockStep();
    XInput_Poll();
    IO_UpdateVirtualKeys();
    if (g_InputRecorder.recording)
        InputRecorder_RecordFrame();
    else if (g_InputRecorder.playing)
        InputRecorder_PlayFrame();
    RawInput_WriteFrame();
}

void IO_ApplyPendingInput()
{
    if (X.firstFrame) {
        X.firstFrame = false;
        P.lastChar = S.lastChar;
        std::memcpy(P.keyboardString, S.keyboardString, sizeof P.keyboardString);
        P.lastKey = S.lastKey;
        P.currentKey = S.currentKey;
        std::memcpy(P.keyDown, S.keyDown, sizeof P.keyDown);
        std::memcpy(P.keyPressed, S.keyPressed, sizeof P.keyPressed);
        std::memcpy(P.keyReleased, S.keyReleased, sizeof P.keyReleased);
        P.lastButton = S.lastButton[0];
        P.currentButton = S.currentButton[0];
        std::memcpy(P.buttonDown, S.buttonDown[0], sizeof P.buttonDown);
        std::memcpy(P.buttonPressed, S.buttonPressed[0], sizeof P.buttonPressed);
        std::memcpy(P.buttonReleased, S.buttonReleased[0], sizeof P.buttonReleased);
        P.wheelUp = S.wheelUp[0];
        P.wheelDown = S.wheelDown[0];
        P.wheelAmountH = X.wheelAmountH[0];
        P.wheelAmountV = X.wheelAmountV[0];
    }

    DeriveShift(wnd::VK_LSHIFT);
    DeriveShift(wnd::VK_RSHIFT);

    S.lastChar = P.lastChar;
    std::memcpy(S.keyboardString, P.keyboardString, sizeof S.keyboardString);
    S.lastKey = P.lastKey;
    S.currentKey = P.currentKey;
    std::memcpy(S.keyDown, P.keyDown, sizeof S.keyDown);
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
        S.keyPressed[k] |= P.keyPressed[k];
        S.keyReleased[k] |= P.keyReleased[k];
    }

    S.lastButton[0] = P.lastButton;
    S.currentButton[0] = P.currentButton;
    std::memcpy(S.buttonDown[0], P.buttonDown, sizeof P.buttonDown);
    S.wheelUp[0] = P.wheelUp;
    S.wheelDown[0] = P.wheelDown;
    X.wheelAmountH[0] = P.wheelAmountH;
    X.wheelAmountV[0] = P.wheelAmountV;

    const wnd::Point cursor = wnd::GetCursorPos();
    S.cursorScreenX = cursor.x;
    S.cursorScreenY = cursor.y;
    S.windowMouseX = P.windowMouseX;
    S.windowMouseY = P.windowMouseY;

    // The mouse's device: the pointer slot it holds while its left button is
    // down, else 0 - unless a touch contact holds slot 0.
    int32_t device = -1;
    bool heldSlot = false;
    for (int32_t i = 0; i < IO_DEVICE_COUNT; ++i) {
        PointerSlot& slot = g_PointerTable[i];
        if ((slot.state & POINTER_ACTIVE) != 0 && slot.pointerId == 0) {
            slot.x = S.windowMouseX;
            slot.y = S.windowMouseY;
            slot.state = POINTER_MOVED;
            device = i;
            heldSlot = true;
            break;
        }
    }
    if (!heldSlot) {
        const PointerSlot& first = g_PointerTable[0];
        const bool touchOnZero = (first.state & POINTER_ACTIVE) != 0 && first.pointerId != 0;
        device = touchOnZero ? -1 : 0;
    }
    if (device >= 0) {
        X.deviceMouseX[device] = S.windowMouseX;
        X.deviceMouseY[device] = S.windowMouseY;
        for (int32_t b = 0; b < IO_BUTTON_COUNT; ++b) {
            S.buttonPressed[device][b] |= P.buttonPressed[b];
            S.buttonReleased[device][b] |= P.buttonReleased[b];
        }
    }

    // Contacts drive button 1 of their device.
    const int32_t firstTreated = (device == 0 && !heldSlot) ? 1 : 0;
    for (int32_t d = firstTreated; d < IO_DEVICE_COUNT; ++d) {
        const uint32_t now = P.touchState[d] & 1u;
        const bool changed = now != (P.touchStatePrev[d] & 1u);
        S.buttonDown[d][0] = now != 0 ? 1 : 0;
        if (changed && now != 0) S.buttonPressed[d][0] = 1;
        if (changed && now == 0) S.buttonReleased[d][0] = 1;
    }
    std::memcpy(P.touchStatePrev, P.touchState, sizeof P.touchState);

    std::memset(P.keyPressed, 0, sizeof P.keyPressed);
    std::memset(P.keyReleased, 0, sizeof P.keyReleased);
    std::memset(P.buttonPressed, 0, sizeof P.buttonPressed);
    std::memset(P.buttonReleased, 0, sizeof P.buttonReleased);
    P.wheelUp = P.wheelDown = 0;
    P.wheelAmountH = P.wheelAmountV = 0.0f;
}

void IO_Shutdown()
{
    Gamepads_Shutdown();
    Gestures_Shutdown();
    RawInput_Close();
    VirtualKey_FreeTable();
    IO_ReleaseInjectedKeys();
}

// ---- Clearing.

void IO_Clear()
{
    ClearStrings();
    S.lastChar = P.lastChar = 0;
    S.lastKey = P.lastKey = 0;
    S.currentKey = P.currentKey = 0;
    X.anyKeyPressed = X.anyKeyHeld = X.anyKeyReleased = 0;
    ClearAllKeyEntries();
    S.lastButton[0] = S.currentButton[0] = 0;
    P.lastButton = P.currentButton = 0;
    ClearDeviceButtons(0);
    ClearPendingButtons();
    P.touchState[0] = 0;
    S.wheelUp[0] = S.wheelDown[0] = 0;
    P.wheelUp = P.wheelDown = 0;
}

void IO_ClearKeys()
{
    S.lastKey = P.lastKey = 0;
    S.currentKey = P.currentKey = 0;
    S.lastChar = P.lastChar = 0;
    X.anyKeyPressed = X.anyKeyHeld = X.anyKeyReleased = 0;
    ClearAllKeyEntries();
}

void IO_ClearMouseDevice(int32_t device)
{
    if (!IO_IsDevice(device)) return;
    S.lastButton[device] = S.currentButton[device] = 0;
    ClearDeviceButtons(device);
    P.touchState[device] = 0;
    S.wheelUp[device] = S.wheelDown[device] = 0;
    if (device != 0) return;
    P.lastButton = P.currentButton = 0;
    ClearPendingButtons();
    P.wheelUp = P.wheelDown = 0;
}

void IO_ClearKey(int32_t key)
{
    if (!IO_IsKey(key)) return;
    S.keyDown[key] = S.keyPressed[key] = S.keyReleased[key] = 0;
    P.keyDown[key] = P.keyPressed[key] = P.keyReleased[key] = 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device)
{
    if (!IO_IsButton(button) || !IO_IsDevice(device)) return;
    const int32_t b = button - 1;
    S.buttonDown[device][b] = S.buttonPressed[device][b] = S.buttonReleased[device][b] = 0;
    P.touchState[device] &= ~(1u << b);
    if (device == 0) P.buttonDown[b] = P.buttonPressed[b] = P.buttonReleased[b] = 0;
}

// ---- Intake.

void IO_OnKeyDown(int32_t key, int32_t /*modifiers*/, bool repeat)
{
    key = MappedKey(key);
    if (key < 0) return;
    P.previousKey = P.currentKey;
    P.currentKey = key;
    P.lastKey = key;
    if (P.keyDown[key] == 0 && !repeat) P.keyPressed[key] = 1;
    P.keyDown[key] = 1;
}

void IO_OnKeyUp(int32_t key, int32_t /*modifiers*/)
{
    key = MappedKey(key);
    if (key < 0) return;
    if (P.currentKey == key) {
        const int32_t previous = P.previousKey;
        P.currentKey = (IO_IsKey(previous) && previous != key && P.keyDown[previous] != 0) ? previous : 0;
    }
    if (P.keyDown[key] != 0) {
        P.keyDown[key] = 0;
        P.keyReleased[key] = 1;
    }
}

void IO_OnChar(uint32_t c)
{
    DebugOverlay_AddChar(c);
    P.lastChar = c;
    int32_t& length = X.keyboardStringLength;
    // Full (the setter may have stored up to 1024): only the last character stays.
    if (length >= IO_KEYBOARD_STRING_MAX - 1) {
        P.keyboardString[0] = P.keyboardString[length - 1];
        length = 1;
    }
    if (c == 8) {
        if (length > 0) --length;
    } else if (c >= 32) {
        P.keyboardString[length++] = c;
    }
    P.keyboardString[length] = 0;
}

void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y)
{
    if (!IO_IsButton(button)) return;
    const int32_t b = button - 1;
    P.lastButton = P.currentButton = button;
    if (P.buttonDown[b] == 0) P.buttonPressed[b] = 1;
    P.buttonDown[b] = 1;
    if (button != 1) return;
    for (int32_t i = 0; i < IO_DEVICE_COUNT; ++i) {
        PointerSlot& slot = g_PointerTable[i];
        if ((slot.state & POINTER_ACTIVE) != 0) continue;
        slot = PointerSlot{POINTER_WENT_DOWN, x, y, 0, 0};
        P.touchState[i] |= 1u;
        return;
    }
}

void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y)
{
    if (!IO_IsButton(button)) return;
    const int32_t b = button - 1;
    P.currentButton = 0;
    P.buttonDown[b] = P.buttonPressed[b] = 0;
    P.buttonReleased[b] = 1;
    if (button != 1) return;
    for (int32_t i = 0; i < IO_DEVICE_COUNT; ++i) {
        PointerSlot& slot = g_PointerTable[i];
        if ((slot.state & POINTER_ACTIVE) == 0 || slot.pointerId != 0) continue;
        slot.x = x;
        slot.y = y;
        slot.state = 0;
        P.touchState[i] = 0;
        return;
    }
}

void IO_OnWheelUp() { P.wheelUp = 1; }
void IO_OnWheelDown() { P.wheelDown = 1; }

void IO_SetPendingWheel(float notchesV)
{
    P.wheelAmountH = 0.0f;
    P.wheelAmountV = notchesV;
}

void IO_SetPendingMousePosition(int32_t x, int32_t y)
{
    P.windowMouseX = x;
    P.windowMouseY = y;
}

void IO_OnPointerContact(int32_t device, int32_t x, int32_t y, bool down)
{
    if (!IO_IsDevice(device)) return;
    X.deviceMouseX[device] = x;
    X.deviceMouseY[device] = y;
    if (down)
        P.touchState[device] |= 1u;
    else
        P.touchState[device] &= ~1u;
}

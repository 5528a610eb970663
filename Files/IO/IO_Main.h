#pragma once
// The input snapshot: one frozen picture of the keyboard and mouse per frame.
//
// Between frames the window procedure feeds key, character, button, wheel and
// pointer messages into the pending record (the intake below). Once per frame,
// before any step event runs, IO_Update rebuilds the snapshot from the pending
// record and then evaluates the on-screen virtual keys. Every keyboard and
// mouse query, and the keyboard and mouse event passes, read the snapshot.
//
// Keys are virtual-key codes 0..255, mouse buttons 1 (left), 2 (right),
// 3 (middle), 4 and 5, pointer devices 0..9 (device 0 is the mouse unless a
// touch contact holds pointer slot 0). Main thread only.
#include <cstdint>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_DEVICE_COUNT = 10;
constexpr int32_t IO_BUTTON_COUNT = 5;
// Characters of the keyboard string, zero-terminated.
constexpr int32_t IO_KEYBOARD_STRING_SIZE = 1025;
constexpr int32_t IO_KEYBOARD_STRING_MAX = IO_KEYBOARD_STRING_SIZE - 1;

// The snapshot, in the order of a raw recording frame.
struct InputSnapshot {
    uint32_t lastChar;
    uint32_t keyboardString[IO_KEYBOARD_STRING_SIZE];  // UTF-32 code points
    int32_t lastKey;
    int32_t currentKey;
    uint8_t keyDown[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    int32_t lastButton[IO_DEVICE_COUNT];
    int32_t currentButton[IO_DEVICE_COUNT];
    uint8_t buttonDown[IO_DEVICE_COUNT][IO_BUTTON_COUNT];  // [device][button - 1]
    uint8_t buttonReleased[IO_DEVICE_COUNT][IO_BUTTON_COUNT];
    uint8_t buttonPressed[IO_DEVICE_COUNT][IO_BUTTON_COUNT];
    uint8_t wheelUp[IO_DEVICE_COUNT];
    uint8_t wheelDown[IO_DEVICE_COUNT];
    int32_t cursorScreenX, cursorScreenY;
    int32_t windowMouseX, windowMouseY;
};

// What the window procedure feeds between frames: the key fields of the
// snapshot, the mouse fields of device 0 only, and the contact words.
struct PendingInput {
    uint32_t lastChar;
    uint32_t keyboardString[IO_KEYBOARD_STRING_SIZE];
    int32_t lastKey;
    int32_t currentKey;
    uint8_t keyDown[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    int32_t lastButton;
    int32_t currentButton;
    uint8_t buttonDown[IO_BUTTON_COUNT];
    uint8_t buttonReleased[IO_BUTTON_COUNT];
    uint8_t buttonPressed[IO_BUTTON_COUNT];
    uint8_t wheelUp, wheelDown;
    float wheelAmountH, wheelAmountV;
    int32_t windowMouseX, windowMouseY;
    // The key that was current before the last key-down.
    int32_t previousKey;
    // Per device, bit 0: a contact is down; and the copy taken at every update.
    uint32_t touchState[IO_DEVICE_COUNT];
    uint32_t touchStatePrev[IO_DEVICE_COUNT];
};

// What lives beside the snapshot and is not part of a recording frame.
struct InputSideState {
    // Characters in the keyboard string; one counter serves both records.
    int32_t keyboardStringLength;
    // Last window position of each pointer device.
    int32_t deviceMouseX[IO_DEVICE_COUNT], deviceMouseY[IO_DEVICE_COUNT];
    // Wheel movement of this frame in notches (only device 0 is written).
    float wheelAmountH[IO_DEVICE_COUNT], wheelAmountV[IO_DEVICE_COUNT];
    // Set only by input playback: force the "any key" keyboard events.
    uint8_t anyKeyPressed, anyKeyHeld, anyKeyReleased;
    // Movement of this frame (settled to 0 for a while after a lock change)
    // and the window mouse position of the previous frame.
    int32_t mouseDeltaX, mouseDeltaY;
    int32_t previousMouseX, previousMouseY;
    // keyboard_set_map's remapping, applied to every key from the window.
    int32_t keyMap[IO_KEY_COUNT];
    // Set until the first update has seeded the pending record from the snapshot.
    bool firstFrame;
};

// Keys 0..255, buttons 1..5, devices 0..9.
inline bool IO_IsKey(int32_t key) { return uint32_t(key) < uint32_t(IO_KEY_COUNT); }
inline bool IO_IsButton(int32_t button) { return button >= 1 && button <= IO_BUTTON_COUNT; }
inline bool IO_IsDevice(int32_t device) { return uint32_t(device) < uint32_t(IO_DEVICE_COUNT); }

extern InputSnapshot g_InputSnapshot;
extern PendingInput g_PendingInput;
extern InputSideState g_InputSide;

// ---- The pointer table: contacts and the mouse while its left button is held.
constexpr int32_t POINTER_SLOT_COUNT = 128;
constexpr int32_t POINTER_ACTIVE = int32_t(0x80000000u);
constexpr int32_t POINTER_WENT_DOWN = int32_t(0x80000003u);
constexpr int32_t POINTER_MOVED = int32_t(0x80000002u);
struct PointerSlot {
    int32_t state = 0;  // bit 31 active; low bits 3 went down, 2 moved; 0 free
    int32_t x = 0;
    int32_t y = 0;
    int32_t reserved = 0;
    int32_t pointerId = -1;  // -1 none, 0 the mouse, else the system's contact id
};
// The window procedure's pointer handling and the mouse-button intake write
// the table; the main loop copies it once per pass, and only the copy is read
// during a frame.
extern PointerSlot g_PointerTable[POINTER_SLOT_COUNT];
extern PointerSlot g_PointerTableCopy[POINTER_SLOT_COUNT];
void PointerTable_Copy();

// ---- Life cycle.
// Clears both records and the pointer-table copy, sets the key map to the
// identity and creates the virtual-key table.
bool IO_Init();
// The per-frame step: before the step events.
void IO_Update();
void IO_ApplyPendingInput();
// Releases the keys keyboard_key_press still holds and frees the virtual keys.
void IO_Shutdown();

// ---- Clearing.
// Keys and the keyboard string of both records, and device 0's buttons and
// wheel; devices 1..9 keep their state. Room start and io_clear.
void IO_Clear();
// Keys of both records (not the keyboard string).
void IO_ClearKeys();
// One device's buttons, contact word and wheel (device 0 also in the pending record).
void IO_ClearMouseDevice(int32_t device);
// Down, pressed and released of one key in both records.
void IO_ClearKey(int32_t key);
// One button of one device (device 0 also in the pending record).
void IO_ClearMouseButton(int32_t button, int32_t device);

// ---- Intake: the window procedure calls these between frames.
// modifiers: bit 0 Shift, bit 1 Alt, bit 2 Ctrl; repeat: an auto-repeated key-down.
void IO_OnKeyDown(int32_t key, int32_t modifiers, bool repeat);
void IO_OnKeyUp(int32_t key, int32_t modifiers);
// A typed character (a code point); backspace (8) removes the last one.
void IO_OnChar(uint32_t codePoint);
// Button 1..5 at a client position.
void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y);
// The pending wheel amounts are stored first (IO_SetPendingWheel).
void IO_OnWheelUp();
void IO_OnWheelDown();
void IO_SetPendingWheel(float notchesV);
// A mouse move: the client position.
void IO_SetPendingMousePosition(int32_t x, int32_t y);
// A touch contact in pointer slot 0..9: its device's position and contact bit.
void IO_OnPointerContact(int32_t device, int32_t x, int32_t y, bool down);


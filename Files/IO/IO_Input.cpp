#include "Files/IO/IO_Input.h"

#include <cstring>

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Support/Utf8.h"
#include "compat/window/window.h"

namespace {

InputSnapshot& S = g_InputSnapshot;
PendingInput& P = g_PendingInput;
InputSideState& X = g_InputSide;


bool KeyIn(const uint8_t* table, int32_t key) { return IO_IsKey(key) && table[key] != 0; }
bool ButtonIn(const uint8_t (*table)[IO_BUTTON_COUNT], int32_t button, int32_t device)
{
    return IO_IsButton(button) && IO_IsDevice(device) && table[device][button - 1] != 0;
}

// The check rule over one key table: 0 none held, 1 any, 2..255 that key.
bool KeyRule(const uint8_t* table, int32_t key)
{
    if (key == 0 || key == 1) {
        bool any = false;
        for (int32_t k = 0; k < IO_KEY_COUNT && !any; ++k) any = table[k] != 0;
        return key == 0 ? !any : any;
    }
    return KeyIn(table, key);
}

// The check rule over one button table: 0 none, -1 any, 1..5 that button.
bool ButtonRule(const uint8_t (*table)[IO_BUTTON_COUNT], int32_t button, int32_t device)
{
    if (button == 0 || button == -1) {
        if (!IO_IsDevice(device)) return false;
        bool any = false;
        for (int32_t b = 0; b < IO_BUTTON_COUNT && !any; ++b) any = table[device][b] != 0;
        return button == 0 ? !any : any;
    }
    return ButtonIn(table, button, device);
}

uint8_t g_injectedKeys[IO_KEY_COUNT] = {};
bool g_virtualKeyboardShown = true;

}  // namespace

// ---- Getters.

bool IO_KeyDown(int32_t key) { return KeyIn(S.keyDown, key); }
bool IO_KeyPressed(int32_t key) { return KeyIn(S.keyPressed, key); }
bool IO_KeyReleased(int32_t key) { return KeyIn(S.keyReleased, key); }
bool IO_MouseButtonDown(int32_t button, int32_t device) { return ButtonIn(S.buttonDown, button, device); }
bool IO_MouseButtonPressed(int32_t button, int32_t device) { return ButtonIn(S.buttonPressed, button, device); }
bool IO_MouseButtonReleased(int32_t button, int32_t device) { return ButtonIn(S.buttonReleased, button, device); }
bool IO_WheelUp(int32_t device) { return IO_IsDevice(device) && S.wheelUp[device] != 0; }
bool IO_WheelDown(int32_t device) { return IO_IsDevice(device) && S.wheelDown[device] != 0; }
float IO_GetWheelAmountH(int32_t device) { return IO_IsDevice(device) ? X.wheelAmountH[device] : 0.0f; }
float IO_GetWheelAmountV(int32_t device) { return IO_IsDevice(device) ? X.wheelAmountV[device] : 0.0f; }
int32_t DeviceMouseRawX(int32_t device) { return IO_IsDevice(device) ? X.deviceMouseX[device] : 0; }
int32_t DeviceMouseRawY(int32_t device) { return IO_IsDevice(device) ? X.deviceMouseY[device] : 0; }
int32_t IO_GetMouseDeltaX() { return X.mouseDeltaX; }
int32_t IO_GetMouseDeltaY() { return X.mouseDeltaY; }

void WindowToGUI(float x, float y, float* outX, float* outY)
{
    const float* m = g_WindowToGUI.m;
    *outX = x * m[0] + y * m[4] + m[12];
    *outY = x * m[1] + y * m[5] + m[13];
}

float WindowToGUIX(float x, float y)
{
    float gx, gy;
    WindowToGUI(x, y, &gx, &gy);
    return gx;
}

float WindowToGUIY(float x, float y)
{
    float gx, gy;
    WindowToGUI(x, y, &gx, &gy);
    return gy;
}

// ---- Variables.

int32_t IO_GetMouseButton(int32_t device) { return IO_IsDevice(device) ? S.currentButton[device] : 0; }
int32_t IO_GetMouseLastButton(int32_t device) { return IO_IsDevice(device) ? S.lastButton[device] : 0; }

void IO_SetMouseButton(int32_t button)
{
    if (IO_IsButton(button)) S.currentButton[0] = button;
}

void IO_SetMouseLastButton(int32_t button)
{
    if (IO_IsButton(button)) S.lastButton[0] = button;
}

int32_t IO_GetKeyboardKey() { return S.currentKey; }
void IO_SetKeyboardKey(int32_t code)
{
    if (IO_IsKey(code)) S.currentKey = code;
}

int32_t IO_GetLastKey() { return S.lastKey; }
void IO_SetLastKey(int32_t code)
{
    S.lastKey = P.lastKey = code;
    P.currentKey = 0;
}

uint32_t IO_GetLastChar() { return S.lastChar; }
void IO_SetLastChar(uint8_t firstByte)
{
    const auto c = uint32_t(int32_t(int8_t(firstByte)));
    S.lastChar = P.lastChar = c;
}

const char* IO_GetKeyboardString()
{
    // Four bytes at most per character, and the terminator.
    static char text[IO_KEYBOARD_STRING_SIZE * 4 + 1];
    char* out = text;
    for (int32_t i = 0; i < IO_KEYBOARD_STRING_SIZE && S.keyboardString[i] != 0; ++i)
        out += UTF8_EncodeChar(out, S.keyboardString[i]);
    *out = '\0';
    return text;
}

void IO_SetKeyboardString(const char* text)
{
    int32_t length = 0;
    for (const char* p = text; p != nullptr && *p != '\0' && length < IO_KEYBOARD_STRING_MAX; p = UTF8_Step(p))
        S.keyboardString[length++] = UTF8_DecodeChar(p);
    S.keyboardString[length] = 0;
    X.keyboardStringLength = length;
    std::memcpy(P.keyboardString, S.keyboardString, sizeof P.keyboardString);
}

int32_t IO_GetKeyMap(int32_t key) { return IO_IsKey(key) ? X.keyMap[key] : key; }
void IO_SetKeyMap(int32_t key, int32_t value)
{
    if (IO_IsKey(key)) X.keyMap[key] = value;
}
void IO_ResetKeyMap()
{
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) X.keyMap[k] = k;
}

// ---- Check rules.

bool KeyboardCheck(int32_t key) { return KeyRule(S.keyDown, key); }
bool KeyboardCheckPressed(int32_t key) { return KeyRule(S.keyPressed, key); }
bool KeyboardCheckReleased(int32_t key) { return KeyRule(S.keyReleased, key); }
bool MouseButtonCheck(int32_t button, int32_t device) { return ButtonRule(S.buttonDown, button, device); }
bool MouseButtonCheckPressed(int32_t button, int32_t device) { return ButtonRule(S.buttonPressed, button, device); }
bool MouseButtonCheckReleased(int32_t button, int32_t device) { return ButtonRule(S.buttonReleased, button, device); }

// ---- Straight to the system.

bool IO_KeyDownDirect(int32_t key)
{
    if (key == 1) {
        for (uint32_t k = 8; k <= 254; ++k)
            if (wnd::GetAsyncKeyState(k) < 0) return true;
        return false;
    }
    return IO_IsKey(key) && wnd::GetAsyncKeyState(uint32_t(key)) < 0;
}

void IO_InjectKeyPress(int32_t key)
{
    if (key < 1 || key > 254) return;
    wnd::SendKeyInput(uint32_t(key), true);
    g_injectedKeys[key] = 1;
}

void IO_InjectKeyRelease(int32_t key)
{
    if (key < 1 || key > 254) return;
    wnd::SendKeyInput(uint32_t(key), false);
    g_injectedKeys[key] = 0;
}

void IO_ReleaseInjectedKeys()
{
    for (int32_t k = 1; k <= 254; ++k)
        if (g_injectedKeys[k] != 0) IO_InjectKeyRelease(k);
}

bool IO_KeyInjected(int32_t key) { return IO_IsKey(key) && g_injectedKeys[key] != 0; }

bool IO_GetNumLock() { return wnd::GetNumLockToggled() && wnd::GetAsyncKeyState(wnd::VK_NUMLOCK) >= 0; }

void IO_SetNumLock(bool on)
{
    if (wnd::GetNumLockToggled() == on) return;
    wnd::SendKeyInput(wnd::VK_NUMLOCK, true);
    wnd::SendKeyInput(wnd::VK_NUMLOCK, false);
    wnd::SetNumLockToggled(on);
}

bool IO_VirtualKeyboardStatus() { return g_virtualKeyboardShown; }
void IO_SetVirtualKeyboardStatus(bool shown) { g_virtualKeyboardShown = shown; }

void IO_ResetInputForTests()
{
    IO_ReleaseInjectedKeys();
    IO_Init();
    g_virtualKeyboardShown = true;
    for (auto& slot : g_PointerTable) slot = PointerSlot{};
}

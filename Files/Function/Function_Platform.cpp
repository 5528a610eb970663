// The platform-service family's registration, its fixed answers, the platform
// variables, and the system, display, GUI-size and device queries.
#include "Files/Function/Function_Platform.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Function/PlatformServices.h"
#include "Files/IO/IO_Input.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Timing.h"
#include "Files/Support/Utf8.h"
#include "Files/Variable/BuiltinVariables.h"

namespace {

#define PFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

// ---- The shared answers.
PFN(Stub_ReturnMinusOne) { RValue_SetReal(&result, -1.0); }
PFN(Stub_ReturnZero) { RValue_SetReal(&result, 0.0); }
PFN(extension_stubfunc_string) { RValue_AssignString(&result, ""); }
PFN(Stub_Win8Unsupported)
{
    RunConsole_Error().Output("Windows8 functionality not supported\n");
    RValue_SetReal(&result, 0.0);
}
PFN(Stub_UwpUnsupported)
{
    RunConsole_Error().Output("Windows UWP functionality not supported\n");
    RValue_SetReal(&result, 0.0);
}

enum class StubAnswer { MINUS_ONE, ZERO, WIN8, UWP };
struct StubEntry {
    StubAnswer answer;
    int32_t count;
    const char* name;
};
constexpr StubEntry kStubs[] = {
#define PLATFORM_STUB(answer, count, name) {StubAnswer::answer, count, #name},
#include "Files/Function/PlatformStubs.def"
#undef PLATFORM_STUB
};

BuiltinFunction StubHandler(StubAnswer answer)
{
    switch (answer) {
    case StubAnswer::MINUS_ONE: return &Stub_ReturnMinusOne;
    case StubAnswer::ZERO: return &Stub_ReturnZero;
    case StubAnswer::WIN8: return &Stub_Win8Unsupported;
    case StubAnswer::UWP: return &Stub_UwpUnsupported;
    }
    return &Stub_ReturnZero;
}

void RegisterStubs(bool store)
{
    for (const StubEntry& e : kStubs) {
        const bool isStore = e.answer == StubAnswer::WIN8 || e.answer == StubAnswer::UWP;
        if (isStore == store) Function_Register(e.name, StubHandler(e.answer), e.count);
    }
}

// ---- The platform variables.
bool ReadOsVersion(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, Platform_GetOSVersion());
    return true;
}
bool ReadWindowWidth(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, double(Window_GetClientWidth()));
    return true;
}
bool ReadWindowHeight(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, double(Window_GetClientHeight()));
    return true;
}

// ---- System.
void Truth(RValue& r, bool on) { RValue_SetReal(&r, on ? 1.0 : 0.0); }
int32_t I(RValue* a, int32_t i) { return ArgAsInt32(a, i); }

PFN(GetTimer) { RValue_SetReal(&result, double(Timing_NowMicros())); }
PFN(OsGetConfig) { RValue_AssignString(&result, g_GameHeader.configName.c_str()); }

std::string Utf16ToUtf8(const char16_t* text, size_t max)
{
    std::string out;
    for (size_t i = 0; i < max && text[i] != 0; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < max && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        char encoded[8];
        out.append(encoded, size_t(UTF8_EncodeChar(encoded, c)));
    }
    return out;
}

void AddPointer(CDS_Map* map, const char* key, void* pointer)
{
    RValue k, v;
    RValue_InitString(&k, key);
    RValue_InitUnset(&v);
    v.ptr = pointer;
    v.flags = 0;
    v.kind = VALUE_PTR;
    map->Add(&k, &v);
    RValue_ReleaseIfRef(&k);
}

// A new map of the graphics adapter and the renderer's objects; its index.
int32_t OsInfo_CreateMap()
{
    DsLock lock;
    const int32_t index = CreateDsMap(0);
    CDS_Map* map = DS_GetMap(index);
    if (map == nullptr) return index;
    const d3d11::AdapterDesc& d = g_Display.adapterDesc;
    map->AddKeyValue("video_adapter_description", 0, Utf16ToUtf8(d.Description, 128).c_str());
    map->AddKeyValue("video_adapter_vendorid", double(d.VendorId), nullptr);
    map->AddKeyValue("video_adapter_deviceid", double(d.DeviceId), nullptr);
    map->AddKeyValue("video_adapter_subsysid", double(d.SubSysId), nullptr);
    map->AddKeyValue("video_adapter_revision", double(d.Revision), nullptr);
    map->AddKeyValue("video_adapter_dedicatedvideomemory", double(d.DedicatedVideoMemory), nullptr);
    map->AddKeyValue("video_adapter_dedicatedsystemmemory", double(d.DedicatedSystemMemory), nullptr);
    map->AddKeyValue("video_adapter_sharedsystemmemory", double(d.SharedSystemMemory), nullptr);
    AddPointer(map, "video_d3d11_device", g_Display.device);
    AddPointer(map, "video_d3d11_context", g_Display.context);
    AddPointer(map, "video_d3d11_swapchain", g_Display.swapChain);
    return index;
}

PFN(OsGetInfo)
{
    const int32_t index = OsInfo_CreateMap();
    DsLock lock;
    if (CDS_Map* map = DS_GetMap(index)) {
        const std::string udid = Platform_GetUniqueDeviceId();
        map->AddKeyValue("udid", 0, udid.substr(0, 2047).c_str());
        map->AddKeyValue("is64bit", 1.0, nullptr);
    }
    RValue_SetRef(&result, REFTYPE_TAG_DS_MAP, index);
}

PFN(OsGetLanguage) { RValue_AssignString(&result, Platform_GetLanguage().c_str()); }
PFN(OsGetRegion) { RValue_AssignString(&result, Platform_GetRegion().c_str()); }
PFN(ReturnZeroReal) { RValue_SetReal(&result, 0.0); }
PFN(ReturnOneReal) { RValue_SetReal(&result, 1.0); }
PFN(DisplayGetDpiX) { RValue_SetReal(&result, double(Platform_GetDpiX())); }
PFN(DisplayGetDpiY) { RValue_SetReal(&result, double(Platform_GetDpiY())); }

// ---- GUI size.
// The window-to-GUI matrix follows the settings at once inside the GUI pass;
// otherwise the next GUI pass carries them.
void GuiSettingsChanged()
{
    if (g_FrameDraw.inGuiPass) Gui_ApplyViewMatrix();
}

void GuiResetOffsetsAndScales()
{
    g_FrameDraw.guiOffsetX = GUI_OFFSET_NONE;
    g_FrameDraw.guiOffsetY = GUI_OFFSET_NONE;
    g_FrameDraw.guiScaleX = 1.0f;
    g_FrameDraw.guiScaleY = 1.0f;
}

PFN(DisplaySetGuiSize)
{
    g_FrameDraw.guiWidth = I(a, 0);
    g_FrameDraw.guiHeight = I(a, 1);
    g_FrameDraw.guiMaximise = false;
    GuiResetOffsetsAndScales();
    GuiSettingsChanged();
    RValue_SetReal(&result, 0.0);
}

PFN(DisplaySetGuiMaximise)
{
    g_FrameDraw.guiMaximise = true;
    g_FrameDraw.guiWidth = -1;
    g_FrameDraw.guiHeight = -1;
    GuiResetOffsetsAndScales();
    const bool bothMinusOne = argc == 2 && ArgAsFloat(a, 0) == -1.0f && ArgAsFloat(a, 1) == -1.0f;
    if (!bothMinusOne) {
        if (argc >= 1) g_FrameDraw.guiScaleX = ArgAsFloat(a, 0);
        if (argc >= 2) g_FrameDraw.guiScaleY = ArgAsFloat(a, 1);
        if (argc >= 3) g_FrameDraw.guiOffsetX = ArgAsFloat(a, 2);
        if (argc >= 4) g_FrameDraw.guiOffsetY = ArgAsFloat(a, 3);
    }
    GuiSettingsChanged();
}

bool AppSurfaceLive() { return g_ApplicationSurface.inUse && Surface_Exists(g_ApplicationSurface.id); }

double GuiExtent(int32_t set, bool width)
{
    int32_t n = set;
    if (n < 0) {
        if (g_FrameDraw.guiMaximise || !AppSurfaceLive())
            n = width ? Window_GetClientWidth() : Window_GetClientHeight();
        else
            n = width ? Surface_GetWidth(g_ApplicationSurface.id) : Surface_GetHeight(g_ApplicationSurface.id);
    }
    float s = width ? g_FrameDraw.guiScaleX : g_FrameDraw.guiScaleY;
    if (s == 0.0f) s = 1.0f;
    return std::trunc(double(float(n) / s));
}

PFN(DisplayGetGuiWidth) { RValue_SetReal(&result, GuiExtent(g_FrameDraw.guiWidth, true)); }
PFN(DisplayGetGuiHeight) { RValue_SetReal(&result, GuiExtent(g_FrameDraw.guiHeight, false)); }

// ---- Application surface.
PFN(ApplicationSurfaceEnable)
{
    if (g_ApplicationSurface.enabled) {
        g_ApplicationSurface.keptWidth = g_ApplicationSurface.width;
        g_ApplicationSurface.keptHeight = g_ApplicationSurface.height;
    }
    g_ApplicationSurface.enabled = ArgAsReal(a, 0) > 0.5;
}
PFN(ApplicationSurfaceIsEnabled) { Truth(result, g_ApplicationSurface.enabled); }
PFN(ApplicationSurfaceDrawEnable) { g_ApplicationSurface.drawEnabled = ArgAsReal(a, 0) > 0.5; }
PFN(ApplicationGetPosition)
{
    int32_t r[4] = {0, 0, 0, 0};
    Window_GetAppSurfaceRect(&r[0], &r[1], &r[2], &r[3]);
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, 4);
    for (int32_t i = 0; i < 4; ++i) RValue_SetReal(ArrayRef_ItemAt(result.arr, i), double(r[i]));
}

// ---- Devices.
PFN(DeviceMouseCheckButton) { Truth(result, MouseButtonCheck(I(a, 1), I(a, 0))); }
PFN(DeviceMouseCheckButtonPressed) { Truth(result, MouseButtonCheckPressed(I(a, 1), I(a, 0))); }
PFN(DeviceMouseCheckButtonReleased) { Truth(result, MouseButtonCheckReleased(I(a, 1), I(a, 0))); }
PFN(DeviceMouseX)
{
    const int32_t device = I(a, 0);
    RValue_SetReal(&result, IO_IsDevice(device) ? double(IO_GetDeviceMouseRoomX(device)) : 0.0);
}
PFN(DeviceMouseY)
{
    const int32_t device = I(a, 0);
    RValue_SetReal(&result, IO_IsDevice(device) ? double(IO_GetDeviceMouseRoomY(device)) : 0.0);
}
PFN(DeviceMouseRawXFn) { RValue_SetReal(&result, double(DeviceMouseRawX(I(a, 0)))); }
PFN(DeviceMouseRawYFn) { RValue_SetReal(&result, double(DeviceMouseRawY(I(a, 0)))); }
PFN(DeviceMouseXToGui)
{
    const int32_t device = I(a, 0);
    if (!IO_IsDevice(device)) return;
    const float x = float(DeviceMouseRawX(device)), y = float(DeviceMouseRawY(device));
    RValue_SetReal(&result, std::floor(double(WindowToGUIX(x, y))));
}
PFN(DeviceMouseYToGui)
{
    const int32_t device = I(a, 0);
    if (!IO_IsDevice(device)) return;
    const float x = float(DeviceMouseRawX(device)), y = float(DeviceMouseRawY(device));
    RValue_SetReal(&result, std::floor(double(WindowToGUIY(x, y))));
}

// Nothing on a desktop sets the tilt or opens a keypad.
float g_tilt[3] = {0, 0, 0};
bool g_keypadOpen = false;
PFN(DeviceGetTiltX) { RValue_SetReal(&result, double(g_tilt[0])); }
PFN(DeviceGetTiltY) { RValue_SetReal(&result, double(g_tilt[1])); }
PFN(DeviceGetTiltZ) { RValue_SetReal(&result, double(g_tilt[2])); }
PFN(DeviceIsKeypadOpen) { Truth(result, g_keypadOpen); }

PFN(OsIsPaused) { Truth(result, PauseEvent_IsPaused()); }
PFN(WindowHasFocus) { Truth(result, GameWindow_Get() != nullptr && WindowBlock_Load().hasFocus != 0); }

// Each attempt mode asks the same connected-state query here: 2 connected, 0 not.
int32_t NetworkStatus() { return IsNetworkConnected() ? 2 : 0; }

PFN(OsIsNetworkConnected)
{
    const int32_t mode = argc < 1 ? 1 : I(a, 0);
    if (mode < 0 || mode > 3) {
        RuntimeError("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", mode);
        return;
    }
    RValue_SetBool(&result, NetworkStatus() == 2);
}

PFN(OsPowersaveEnable) { Platform_SetPowerSave(ArgAsBool(a, 0)); }

// The orientations the start-up options allow (all of them on a desktop).
PFN(OsLockOrientation)
{
    RValue_SetReal(&result, 0.0);
    if (I(a, 0) > 0) {
        const int32_t o = Platform_GetOrientation();
        Platform_SetAllowedOrientations(o == 0, o == 1, o == 2, o == 3);
    } else {
        Platform_SetAllowedOrientations(true, true, true, true);
    }
}
PFN(OsSetOrientationLock)
{
    const bool portrait = ArgAsBool(a, 1);
    const bool landscape = ArgAsBool(a, 0);
    Platform_SetAllowedOrientations(landscape, portrait, false, false);
    RValue_SetReal(&result, 0.0);
}

#undef PFN

}  // namespace

void PlatformQueries_Register()
{
    Function_Register("get_timer", GetTimer, 0);
    Function_Register("os_get_config", OsGetConfig, 0);
    Function_Register("os_get_info", OsGetInfo, 0);
    Function_Register("os_get_language", OsGetLanguage, 0);
    Function_Register("os_get_region", OsGetRegion, 0);
    Function_Register("os_request_permission", ReturnZeroReal, 1);
    Function_Register("os_check_permission", ReturnZeroReal, 1);
    Function_Register("code_is_compiled", ReturnOneReal, 0);
    // pkx_release_mode is the core family's (it switches the call forms).
    Function_Register("display_get_dpi_x", DisplayGetDpiX, 0);
    Function_Register("display_get_dpi_y", DisplayGetDpiY, 0);
    Function_Register("display_set_gui_size", DisplaySetGuiSize, 2);
    Function_Register("display_get_gui_width", DisplayGetGuiWidth, 0);
    Function_Register("display_get_gui_height", DisplayGetGuiHeight, 0);
    Function_Register("display_set_gui_maximise", DisplaySetGuiMaximise, 2);
    Function_Register("display_set_gui_maximize", DisplaySetGuiMaximise, 2);
    Function_Register("application_surface_enable", ApplicationSurfaceEnable, 1);
    Function_Register("application_surface_is_enabled", ApplicationSurfaceIsEnabled, 0);
    Function_Register("application_surface_draw_enable", ApplicationSurfaceDrawEnable, 1);
    Function_Register("application_get_position", ApplicationGetPosition, 0);
    Function_Register("Quillon_IsKeypadOpen", DeviceIsKeypadOpen, 0);
    Function_Register("device_is_keypad_open", DeviceIsKeypadOpen, 0);
    Function_Register("device_mouse_check_button", DeviceMouseCheckButton, 2);
    Function_Register("device_mouse_check_button_pressed", DeviceMouseCheckButtonPressed, 2);
    Function_Register("device_mouse_check_button_released", DeviceMouseCheckButtonReleased, 2);
    Function_Register("device_mouse_x", DeviceMouseX, 1);
    Function_Register("device_mouse_y", DeviceMouseY, 1);
    Function_Register("device_mouse_raw_x", DeviceMouseRawXFn, 1);
    Function_Register("device_mouse_raw_y", DeviceMouseRawYFn, 1);
    Function_Register("device_mouse_x_to_gui", DeviceMouseXToGui, 1);
    Function_Register("device_mouse_y_to_gui", DeviceMouseYToGui, 1);
    Function_Register("device_get_tilt_x", DeviceGetTiltX, 0);
    Function_Register("device_get_tilt_y", DeviceGetTiltY, 0);
    Function_Register("device_get_tilt_z", DeviceGetTiltZ, 0);
    Function_Register("os_is_paused", OsIsPaused, 0);
    Function_Register("window_has_focus", WindowHasFocus, 0);
    Function_Register("os_is_network_connected", OsIsNetworkConnected, 0);
    Function_Register("os_powersave_enable", OsPowersaveEnable, 1);
    Function_Register("os_lock_orientation", OsLockOrientation, 1);
    Function_Register("os_set_orientation_lock", OsSetOrientationLock, 2);
}

void RegisterPlatformServiceFunctions()
{
    Platform_RegisterServiceFunctions();
    PlatformQueries_Register();
    PlatformLinks_Register();
    PlatformDigests_Register();
    Video_RegisterBuiltins();
    PlatformServices_RegisterMisc();
    Function_Register("extension_stubfunc_string", extension_stubfunc_string, 0);
    RegisterStubs(false);
}

void RegisterWin8UwpFunctions() { RegisterStubs(true); }

void RegisterPlatformVariables()
{
    BuiltinVariable_Add("os_type", &BuiltinVariable_ReadZero, nullptr);
    BuiltinVariable_Add("os_device", &BuiltinVariable_ReadMinusOne, nullptr);
    BuiltinVariable_Add("os_version", &ReadOsVersion, nullptr);
    BuiltinVariable_Add("os_browser", &BuiltinVariable_ReadMinusOne, nullptr);
    BuiltinVariable_Add("browser_width", &ReadWindowWidth, nullptr);
    BuiltinVariable_Add("browser_height", &ReadWindowHeight, nullptr);
}

PlatformStubCounts PlatformStubs_Counts()
{
    PlatformStubCounts c{0, 0, 0, 0};
    for (const StubEntry& e : kStubs) {
        switch (e.answer) {
        case StubAnswer::MINUS_ONE: ++c.minusOne; break;
        case StubAnswer::ZERO: ++c.zero; break;
        case StubAnswer::WIN8: ++c.win8; break;
        case StubAnswer::UWP: ++c.uwp; break;
        }
    }
    return c;
}

// The interaction family (the dialogs, the file dialogs, the highscore table
// and the keyboard and mouse built-ins) and the clipboard built-ins of the
// miscellaneous family. The clipboard is the platform's (SDL's), held only for
// the length of one call.
#include "Files/Function/Function_Interaction.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Debug/Debugger_Main.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Function/DialogBackend.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/Gestures.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/Highscore.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/FileAreas.h"

namespace {

#define IFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)

void Truth(RValue& r, bool on) { RValue_SetReal(&r, on ? 1.0 : 0.0); }
int32_t I(RValue* a, int32_t i) { return ArgAsInt32(a, i); }

bool g_doubleClickEnabled = false;

IFN(KeyboardCheckFn) { Truth(result, KeyboardCheck(I(a, 0))); }
IFN(KeyboardCheckPressedFn) { Truth(result, KeyboardCheckPressed(I(a, 0))); }
IFN(KeyboardCheckReleasedFn) { Truth(result, KeyboardCheckReleased(I(a, 0))); }
IFN(KeyboardCheckDirect) { Truth(result, IO_KeyDownDirect(I(a, 0))); }
IFN(MouseCheckButton) { Truth(result, MouseButtonCheck(I(a, 0), 0)); }
IFN(MouseCheckButtonPressed) { Truth(result, MouseButtonCheckPressed(I(a, 0), 0)); }
IFN(MouseCheckButtonReleased) { Truth(result, MouseButtonCheckReleased(I(a, 0), 0)); }
IFN(MouseWheelUp) { Truth(result, IO_WheelUp(0)); }
IFN(MouseWheelDown) { Truth(result, IO_WheelDown(0)); }
IFN(KeyboardSetMap) { IO_SetKeyMap(I(a, 0), I(a, 1)); }
IFN(KeyboardGetMap) { RValue_SetReal(&result, IO_GetKeyMap(I(a, 0))); }
IFN(KeyboardUnsetMap) { IO_ResetKeyMap(); }

// Input already queued is taken in first, so that it is not recorded afterwards.
IFN(KeyboardClear)
{
    ProcessWindowMessages();
    IO_ClearKey(I(a, 0));
}
IFN(MouseClear)
{
    ProcessWindowMessages();
    const int32_t button = I(a, 0);
    if (button == -1) {
        for (int32_t b = 1; b <= IO_BUTTON_COUNT; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}
IFN(IoClear)
{
    ProcessWindowMessages();
    IO_Clear();
}
IFN(DeviceMouseDbclickEnable) { g_doubleClickEnabled = ArgAsBool(a, 0); }
IFN(Nothing) {}
IFN(KeyboardGetNumlock) { Truth(result, IO_GetNumLock()); }
IFN(KeyboardSetNumlock) { IO_SetNumLock(ArgAsBool(a, 0)); }
IFN(KeyboardKeyPress) { IO_InjectKeyPress(I(a, 0)); }
IFN(KeyboardKeyRelease) { IO_InjectKeyRelease(I(a, 0)); }
IFN(KeyboardVirtualShow) { IO_SetVirtualKeyboardStatus(true); }
IFN(KeyboardVirtualHide) { IO_SetVirtualKeyboardStatus(false); }
IFN(KeyboardVirtualStatus) { RValue_SetBool(&result, IO_VirtualKeyboardStatus()); }
IFN(KeyboardVirtualHeight) { RValue_SetReal(&result, 0.0); }

// ---- Clipboard.
bool ClipboardUsable() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

IFN(ClipboardGetText)
{
    char* text = ClipboardUsable() && SDL_HasClipboardText() ? SDL_GetClipboardText() : nullptr;
    RValue_AssignString(&result, text != nullptr ? text : "");
    if (text != nullptr) SDL_free(text);
}
IFN(ClipboardHasText) { Truth(result, ClipboardUsable() && SDL_HasClipboardText()); }
// The game window's handle and the renderer's device, as pointer values.
void SetPointer(RValue& result, void* pointer)
{
    RValue_ReleaseIfRef(&result);
    result.ptr = pointer;
    result.flags = 0;
    result.kind = VALUE_PTR;
}
IFN(WindowHandle) { SetPointer(result, GameWindow_Handle()); }
IFN(WindowDevice) { SetPointer(result, g_Display.device); }
IFN(ClipboardSetText)
{
    if (ClipboardUsable()) SDL_SetClipboardText(ArgAsString(a, 0));
}


// ---- Dialogs. Every dialog shows the caption taken when the family was
// registered.
std::string g_caption = "Made with Kilnmark";

// The text form of any value (a real 2.5 shows as 2.50).
std::string ValueText(const RValue* value)
{
    TextBuffer buffer{nullptr, 0, 0};
    TextBuffer_AppendValue(&buffer, value);
    std::string text = buffer.data != nullptr ? std::string(buffer.data, size_t(buffer.length)) : std::string();
    TextBuffer_Free(&buffer);
    return text;
}

bool DebuggerEventsOn() { return g_GameHeader.debugOffFlags == 0; }

IFN(ShowMessage)
{
    if (DebuggerEventsOn()) Debug_LogEvent(1, "Show modal dialog");
    Dialogs_Backend().Message(g_caption, ValueText(&a[0]));
    IO_Clear();
}
IFN(ShowQuestion)
{
    if (DebuggerEventsOn()) Debug_LogEvent(1, "Show modal dialog");
    const bool yes = Dialogs_Backend().Question(g_caption, ValueText(&a[0]));
    IO_Clear();
    RValue_SetReal(&result, yes ? 1.0 : 0.0);
}
IFN(ShowMessageAsync)
{
    const int32_t id = Message_Async(g_caption.c_str(), ValueText(&a[0]).c_str());
    IO_Clear();
    RValue_SetReal(&result, double(id));
}
IFN(ShowQuestionAsync)
{
    const int32_t id = Question_Async(g_caption.c_str(), ValueText(&a[0]).c_str());
    IO_Clear();
    RValue_SetReal(&result, double(id));
}
// The abort flag is read and has no further effect; the text is raised as written.
IFN(ShowError)
{
    const std::string text = ArgAsString(a, 0);
    (void)ArgAsBool(a, 1);
    RuntimeError("%s", text.c_str());
    if (DebuggerEventsOn()) Debug_LogEvent(1, "Show error");
}
IFN(ShowInfo)
{
    RunConsole_Error().Output("show_info(str) not supported\n");
    IO_Clear();
}
IFN(LoadInfo)
{
    RunConsole_Error().Output("load_info(str) not supported\n");
    RValue_SetReal(&result, 0.0);
}
IFN(GetInteger)
{
    const std::string prompt = ArgAsString(a, 0);
    std::string answer;
    const bool ok = Dialogs_Backend().Input(g_caption, prompt, ValueText(&a[1]), &answer);
    IO_Clear();
    // The C library's decimal reading: the leading number, 0 when there is none.
    if (ok) RValue_SetReal(&result, std::strtod(answer.c_str(), nullptr));
}
IFN(GetString)
{
    const std::string prompt = ArgAsString(a, 0);
    std::string answer;
    const bool ok = Dialogs_Backend().Input(g_caption, prompt, ValueText(&a[1]), &answer);
    IO_Clear();
    RValue_AssignString(&result, ok ? answer.c_str() : "");
}
IFN(GetInputAsync)
{
    const std::string prompt = ArgAsString(a, 0);
    RValue_SetReal(&result, double(InputQuery_Async(g_caption.c_str(), prompt.c_str(), ValueText(&a[1]).c_str())));
}
IFN(GetLoginAsync)
{
    const std::string user = ArgAsString(a, 0);
    const std::string password = ArgAsString(a, 1);
    RValue_SetReal(&result, double(Login_Async(user.c_str(), password.c_str())));
}

// A chosen path joins the reading list (open) or the writing list (save), so
// the file built-ins reach exactly that file wherever it lies.
void FileDialog(RValue& result, int32_t argc, RValue* a, bool save, bool extended)
{
    FileDialogRequest request;
    FileDialog_ParseFilter(ArgAsString(a, 0), &request);
    request.defaultName = ArgAsString(a, 1);
    if (extended && argc >= 4) {
        request.startFolder = ArgAsString(a, 2);
        request.title = ArgAsString(a, 3);
    }
    if (!save) request.defaultExtension.clear();
    std::string path;
    const bool chosen = save ? Dialogs_Backend().SaveFile(request, &path) : Dialogs_Backend().OpenFile(request, &path);
    if (chosen) AllowedPathList_Add(save ? &AllowedWritePaths : &AllowedReadPaths, path.c_str(), false);
    IO_Clear();
    RValue_AssignString(&result, chosen ? path.c_str() : "");
}
void GetOpenFilename(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    FileDialog(result, argc, a, false, false);
}
void GetOpenFilenameExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    FileDialog(result, argc, a, false, true);
}
void GetSaveFilename(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    FileDialog(result, argc, a, true, false);
}
void GetSaveFilenameExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    FileDialog(result, argc, a, true, true);
}

// ---- Highscores: the table is read from its file on first use.
bool g_highscoreLoaded = false;
void HighscoreEnsureLoaded()
{
    if (!g_highscoreLoaded) HighScore_Load();
    g_highscoreLoaded = true;
}
IFN(HighscoreClear)
{
    g_highscoreLoaded = true;
    Highscore_Clear();
}
IFN(HighscoreAdd)
{
    HighscoreEnsureLoaded();
    const std::string name = ArgAsString(a, 0);
    Highscore_Add(name.c_str(), I(a, 1));
}
IFN(HighscoreValue)
{
    HighscoreEnsureLoaded();
    RValue_SetReal(&result, double(Highscore_GetValue(I(a, 0))));
}
IFN(HighscoreName)
{
    HighscoreEnsureLoaded();
    RValue_AssignString(&result, Highscore_GetName(I(a, 0)).c_str());
}
IFN(DrawHighscore)
{
    HighscoreEnsureLoaded();
    const int32_t x1 = I(a, 0), y1 = I(a, 1), x2 = I(a, 2), y2 = I(a, 3);
    const int32_t row = (y2 - y1) / HIGHSCORE_PLACES;
    int32_t y = y1;
    for (int32_t place = 1; place <= HIGHSCORE_PLACES; ++place, y += row) {
        Text_Draw(float(x1), float(y), Highscore_GetName(place).c_str(), -1, -1);
        const std::string value = std::to_string(Highscore_GetValue(place));
        Text_Draw(float(x2 - Text_GetStringWidth(value.c_str(), -1, -1)), float(y), value.c_str(), -1, -1);
    }
}

#undef IFN

}  // namespace

void RegisterInteractionFunctions()
{
    g_caption = g_GameHeader.displayName.empty() ? "Made with Kilnmark" : g_GameHeader.displayName;
    Function_Register("show_message", ShowMessage, 1);
    Function_Register("show_question", ShowQuestion, 1);
    Function_Register("show_message_async", ShowMessageAsync, 1);
    Function_Register("show_question_async", ShowQuestionAsync, 1);
    Function_Register("show_error", ShowError, 2);
    Function_Register("show_info", ShowInfo, 0);
    Function_Register("load_info", LoadInfo, 1);
    Function_Register("get_integer", GetInteger, 2);
    Function_Register("get_string", GetString, 2);
    Function_Register("get_integer_async", GetInputAsync, 2);
    Function_Register("get_string_async", GetInputAsync, 2);
    Function_Register("get_login_async", GetLoginAsync, 2);
    Function_Register("get_open_filename", GetOpenFilename, 2);
    Function_Register("get_open_filename_ext", GetOpenFilenameExt, 4);
    Function_Register("get_save_filename", GetSaveFilename, 2);
    Function_Register("get_save_filename_ext", GetSaveFilenameExt, 4);
    Function_Register("highscore_clear", HighscoreClear, 0);
    Function_Register("highscore_add", HighscoreAdd, 2);
    Function_Register("highscore_value", HighscoreValue, 1);
    Function_Register("highscore_name", HighscoreName, 1);
    Function_Register("draw_highscore", DrawHighscore, 4);
    Interaction_RegisterInputBuiltins();
    RegisterGestureFunctions();
}

void Interaction_RegisterInputBuiltins()
{
    Function_Register("keyboard_check", KeyboardCheckFn, 1);
    Function_Register("keyboard_check_pressed", KeyboardCheckPressedFn, 1);
    Function_Register("keyboard_check_released", KeyboardCheckReleasedFn, 1);
    Function_Register("keyboard_check_direct", KeyboardCheckDirect, 1);
    Function_Register("mouse_check_button", MouseCheckButton, 1);
    Function_Register("mouse_check_button_pressed", MouseCheckButtonPressed, 1);
    Function_Register("mouse_check_button_released", MouseCheckButtonReleased, 1);
    Function_Register("mouse_wheel_up", MouseWheelUp, 0);
    Function_Register("mouse_wheel_down", MouseWheelDown, 0);
    Function_Register("keyboard_set_map", KeyboardSetMap, 2);
    Function_Register("keyboard_get_map", KeyboardGetMap, 1);
    Function_Register("keyboard_unset_map", KeyboardUnsetMap, 0);
    Function_Register("keyboard_clear", KeyboardClear, 1);
    Function_Register("mouse_clear", MouseClear, 1);
    Function_Register("io_clear", IoClear, 0);
    Function_Register("device_mouse_dbclick_enable", DeviceMouseDbclickEnable, 0);
    Function_Register("browser_input_capture", Nothing, 1);
    Function_Register("keyboard_get_numlock", KeyboardGetNumlock, 0);
    Function_Register("keyboard_set_numlock", KeyboardSetNumlock, 1);
    Function_Register("keyboard_key_press", KeyboardKeyPress, 1);
    Function_Register("keyboard_key_release", KeyboardKeyRelease, 1);
    Function_Register("keyboard_virtual_show", KeyboardVirtualShow, 4);
    Function_Register("keyboard_virtual_hide", KeyboardVirtualHide, 0);
    Function_Register("keyboard_virtual_status", KeyboardVirtualStatus, 0);
    Function_Register("keyboard_virtual_height", KeyboardVirtualHeight, 0);
}

void Window_RegisterHandleBuiltins()
{
    Function_Register("window_handle", WindowHandle, 0);
    Function_Register("window_device", WindowDevice, 0);
}

void Clipboard_RegisterBuiltins()
{
    Function_Register("clipboard_get_text", ClipboardGetText, 0);
    Function_Register("clipboard_has_text", ClipboardHasText, 0);
    Function_Register("clipboard_set_text", ClipboardSetText, 1);
}

void Interaction_ForgetHighscoreLoad() { g_highscoreLoaded = false; }

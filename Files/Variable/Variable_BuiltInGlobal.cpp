// The global built-in variables: the running script's arguments, constants,
// the current room and its views, input state, game and directory
// information, clocks, the event being dispatched, the last error and the
// legacy display settings.
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Graphics_API/Graphics_Variables.h"
#include "Files/IO/IO_Input.h"
#include "Files/Network/Network_Variables.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/RoomVariables.h"
#include "Files/Run/FrameStats.h"
#include "Files/Run/RunnerPaths.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sound/Audio_Variables.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/RunnerFolders.h"
#include "Files/Support/TextHelpers.h"
#include "Files/Support/Timing.h"
#include "Files/Support/Utf8.h"
#include "Files/Variable/BuiltinVariableHelpers.h"
#include "Files/Variable/BuiltinVariableState.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

using namespace builtin_variables;

namespace {

constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;

void SetText(RValue* out, const char* text) { RValue_AssignString(out, text != nullptr ? text : ""); }

void SetTextOrUndefined(RValue* out, const char* text)
{
    if (text == nullptr)
        SetUndefined(out);
    else
        RValue_AssignString(out, text);
}

// ---- Script arguments.

bool GetArgumentRelative(CInstance*, int32_t, RValue* out)
{
    SetFlag(out, g_ArgumentRelative);
    return true;
}

bool GetArgument(CInstance*, int32_t arrayIndex, RValue* out)
{
    if (arrayIndex < 0 || arrayIndex >= g_CurrentArguments.count) {
        RuntimeError("illegal access of argument, argument is not provided to script");
        return false;
    }
    RValue_Assign(out, g_CurrentArguments.args[arrayIndex]);
    return true;
}

// Arguments the call did not provide are not written, nor are arguments the
// call borrows from its caller: the caller's values stay as they are and
// nothing outside the argument array is touched.
bool WriteArgument(CInstance* self, int32_t number, int32_t arrayIndex, RValue* value)
{
    if (!g_CurrentArguments.writable || number < 0 || number >= g_CurrentArguments.count) return true;
    RValueArray_SetElement(g_CurrentArguments.args[number], value, self, arrayIndex);
    return true;
}

bool SetArgument(CInstance* self, int32_t arrayIndex, RValue* value)
{
    int32_t number = uint32_t(arrayIndex) > 15u ? 0 : arrayIndex;
    return WriteArgument(self, number, ARRAY_INDEX_NONE, value);
}

template <int32_t N>
bool GetArgumentN(CInstance* self, int32_t arrayIndex, RValue* out)
{
    if (N >= g_CurrentArguments.count) {
        SetUndefined(out);
        return true;
    }
    return RValueArray_GetElement(out, g_CurrentArguments.args[N], self, arrayIndex, false, false);
}

template <int32_t N>
bool SetArgumentN(CInstance* self, int32_t arrayIndex, RValue* value)
{
    return WriteArgument(self, N, arrayIndex, value);
}

template <int32_t... N>
void RegisterNumberedArguments(std::integer_sequence<int32_t, N...>)
{
    static const char* const kNames[] = {"argument0",  "argument1",  "argument2",  "argument3",
                                         "argument4",  "argument5",  "argument6",  "argument7",
                                         "argument8",  "argument9",  "argument10", "argument11",
                                         "argument12", "argument13", "argument14", "argument15"};
    (BuiltinVariable_Add(kNames[N], &GetArgumentN<N>, &SetArgumentN<N>), ...);
}

bool GetArgumentCount(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, g_CurrentArguments.count);
    return true;
}

// ---- Constants.

bool GetDebugMode(CInstance*, int32_t, RValue* out)
{
    SetFlag(out, g_GameHeader.DebugMode());
    return true;
}
bool GetPointerInvalid(CInstance*, int32_t, RValue* out)
{
    RValue_ReleaseIfRef(out);
    out->bits = ~uint64_t(0);
    out->kind = VALUE_PTR;
    return true;
}
bool GetPointerNull(CInstance*, int32_t, RValue* out)
{
    RValue_ReleaseIfRef(out);
    out->bits = 0;
    out->kind = VALUE_PTR;
    return true;
}
bool GetUndefined(CInstance*, int32_t, RValue* out)
{
    SetUndefined(out);
    return true;
}
bool GetNaN(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 0.0);
    out->bits = 0x7FF8000000000000ull;
    return true;
}
bool GetInfinity(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, std::numeric_limits<double>::infinity());
    return true;
}

// ---- Room order and change.

bool GetRoom(CInstance*, int32_t, RValue* out)
{
    RValue_SetRef(out, TAG_ROOM, RoomVariables_CurrentRoom());
    return true;
}
bool SetRoom(CInstance*, int32_t, RValue* value) { return RoomVariables_GotoRoom(ArgAsInt32(value, 0)); }
bool GetRoomFirst(CInstance*, int32_t, RValue* out)
{
    RValue_SetRef(out, TAG_ROOM, RoomVariables_FirstRoom());
    return true;
}
bool GetRoomLast(CInstance*, int32_t, RValue* out)
{
    RValue_SetRef(out, TAG_ROOM, RoomVariables_LastRoom());
    return true;
}

bool GetTransitionKind(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, RoomVariables_TransitionKind());
    return true;
}
// Room transitions are not offered; a write only resets the kind.
bool SetTransitionKind(CInstance*, int32_t, RValue*)
{
    DebugConsole().Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    RoomVariables_SetTransitionKind(0);
    return true;
}
bool GetTransitionSteps(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 0.0);
    return true;
}
bool SetTransitionSteps(CInstance*, int32_t, RValue*) { return true; }

// ---- Score, lives and health.

bool GetScore(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, g_LegacyGlobals.score);
    return true;
}
bool SetScore(CInstance*, int32_t, RValue* value)
{
    g_LegacyGlobals.score = RoundToInt32(Real(value));
    return true;
}
bool GetLives(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, g_LegacyGlobals.lives);
    return true;
}
bool SetLives(CInstance*, int32_t, RValue* value)
{
    int32_t before = g_LegacyGlobals.lives;
    g_LegacyGlobals.lives = RoundToInt32(Real(value));
    if (before > 0 && g_LegacyGlobals.lives < 1) PerformEventAllInstances(EVENT_OTHER, kOtherNoMoreLives);
    return true;
}
bool GetHealth(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_LegacyGlobals.health);
    return true;
}
bool SetHealth(CInstance*, int32_t, RValue* value)
{
    double before = g_LegacyGlobals.health;
    g_LegacyGlobals.health = Real(value);
    if (before > 0.0 && g_LegacyGlobals.health <= 0.0) PerformEventAllInstances(EVENT_OTHER, kOtherNoMoreHealth);
    return true;
}

// ---- Game information and directories.

bool GetGameId(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, double(g_GameHeader.gameId));
    return true;
}
bool GetGameDisplayName(CInstance*, int32_t, RValue* out)
{
    SetText(out, g_GameHeader.displayName.c_str());
    return true;
}
bool GetGameProjectName(CInstance*, int32_t, RValue* out)
{
    SetText(out, g_GameHeader.projectName.c_str());
    return true;
}
bool GetGameSaveId(CInstance*, int32_t, RValue* out)
{
    SetText(out, GetSavePrePend());
    return true;
}
bool GetWorkingDirectory(CInstance*, int32_t, RValue* out)
{
    SetText(out, WorkingDirectory_Get());
    return true;
}
bool GetTempDirectoryVariable(CInstance*, int32_t, RValue* out)
{
    SetTextOrUndefined(out, GetTempDirectory());
    return true;
}
bool GetCacheDirectoryVariable(CInstance*, int32_t, RValue* out)
{
    SetTextOrUndefined(out, GetCacheDirectory());
    return true;
}
bool GetProgramDirectory(CInstance*, int32_t, RValue* out)
{
    char* folder = Path_GetDirectory(GetExecutablePath().c_str(), false);
    SetText(out, folder);
    MemoryManager_Free(folder);
    return true;
}

// ---- Instances of the current room.

bool GetInstanceCount(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, RoomVariables_InstanceCount());
    return true;
}
bool GetInstanceId(CInstance*, int32_t arrayIndex, RValue* out)
{
    CInstance* instance = nullptr;
    if (arrayIndex >= 0 && arrayIndex < RoomVariables_InstanceCount()) instance = RoomVariables_InstanceAt(arrayIndex);
    RValue_SetRef(out, TAG_INSTANCE, instance != nullptr ? instance->id : -4);
    return true;
}

// ---- Room properties: -1 (or the empty caption) and no write without a room.

bool GetRoomWidth(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, RoomVariables_HasRoom() ? RoomVariables_Width() : -1);
    return true;
}
bool SetRoomWidth(CInstance*, int32_t, RValue* value)
{
    if (RoomVariables_HasRoom()) RoomVariables_SetWidth(RoundToInt32(Real(value)));
    return true;
}
bool GetRoomHeight(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, RoomVariables_HasRoom() ? RoomVariables_Height() : -1);
    return true;
}
bool SetRoomHeight(CInstance*, int32_t, RValue* value)
{
    if (RoomVariables_HasRoom()) RoomVariables_SetHeight(RoundToInt32(Real(value)));
    return true;
}
bool GetRoomCaption(CInstance*, int32_t, RValue* out)
{
    SetText(out, RoomVariables_HasRoom() ? RoomVariables_Caption() : "");
    return true;
}
bool SetRoomCaption(CInstance*, int32_t, RValue* value)
{
    if (!RoomVariables_HasRoom()) return true;
    RoomVariables_SetCaption(RValue_Kind(value) == VALUE_STRING ? RValue_StringTextOrEmpty(value) : nullptr);
    return true;
}
bool GetRoomSpeed(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, RoomVariables_GameSpeed());
    return true;
}
bool SetRoomSpeed(CInstance*, int32_t, RValue* value)
{
    double speed = Real(value);
    if (!(RoundEven(speed) > 0.0)) {
        RuntimeError("Trying to set the room speed to a value <= 0.");
        return false;
    }
    RoomVariables_SetGameSpeed(speed);
    return true;
}
bool GetRoomPersistent(CInstance*, int32_t, RValue* out)
{
    if (RoomVariables_HasRoom())
        SetFlag(out, RoomVariables_Persistent());
    else
        RValue_SetReal(out, -1.0);
    return true;
}
bool SetRoomPersistent(CInstance*, int32_t, RValue* value)
{
    if (RoomVariables_HasRoom()) RoomVariables_SetPersistent(RoundedFlag(value));
    return true;
}

// ---- Views: a view number above 7 (compared unsigned) addresses view 0.

RoomView* ViewOf(int32_t arrayIndex)
{
    if (!RoomVariables_HasRoom()) return nullptr;
    return RoomVariables_View(uint32_t(arrayIndex) > 7u ? 0 : arrayIndex);
}

bool GetViewEnabled(CInstance*, int32_t, RValue* out)
{
    if (RoomVariables_HasRoom())
        SetFlag(out, RoomVariables_ViewsEnabled());
    else
        RValue_SetReal(out, -1.0);
    return true;
}
bool SetViewEnabled(CInstance*, int32_t, RValue* value)
{
    if (RoomVariables_HasRoom()) RoomVariables_SetViewsEnabled(RoundedFlag(value));
    return true;
}
bool GetViewCurrent(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, RoomVariables_HasRoom() ? RoomVariables_CurrentView() : -1);
    return true;
}

bool GetViewVisible(CInstance*, int32_t arrayIndex, RValue* out)
{
    RoomView* view = ViewOf(arrayIndex);
    if (view == nullptr)
        RValue_SetReal(out, -1.0);
    else
        SetFlag(out, view->visible);
    return true;
}
bool SetViewVisible(CInstance*, int32_t arrayIndex, RValue* value)
{
    if (RoomView* view = ViewOf(arrayIndex)) view->visible = RoundedFlag(value);
    return true;
}

#define VIEW_FLOAT(getter, setter, field)                                       \
    bool getter(CInstance*, int32_t arrayIndex, RValue* out)                    \
    {                                                                           \
        RoomView* view = ViewOf(arrayIndex);                                    \
        if (view == nullptr)                                                    \
            RValue_SetReal(out, -1.0);                                          \
        else                                                                    \
            RValue_SetRealFromFloat(out, view->field);                          \
        return true;                                                            \
    }                                                                           \
    bool setter(CInstance*, int32_t arrayIndex, RValue* value)                  \
    {                                                                           \
        if (RoomView* view = ViewOf(arrayIndex)) view->field = float(Real(value)); \
        return true;                                                            \
    }

#define VIEW_INT(getter, setter, field)                                         \
    bool getter(CInstance*, int32_t arrayIndex, RValue* out)                    \
    {                                                                           \
        RoomView* view = ViewOf(arrayIndex);                                    \
        RValue_SetRealFromInt(out, view == nullptr ? -1 : view->field);         \
        return true;                                                            \
    }                                                                           \
    bool setter(CInstance*, int32_t arrayIndex, RValue* value)                  \
    {                                                                           \
        if (RoomView* view = ViewOf(arrayIndex)) view->field = RoundToInt32(Real(value)); \
        return true;                                                            \
    }

VIEW_FLOAT(GetViewXView, SetViewXView, xview)
VIEW_FLOAT(GetViewYView, SetViewYView, yview)
VIEW_FLOAT(GetViewWView, SetViewWView, wview)
VIEW_FLOAT(GetViewHView, SetViewHView, hview)
VIEW_INT(GetViewXPort, SetViewXPort, xport)
VIEW_INT(GetViewYPort, SetViewYPort, yport)
VIEW_INT(GetViewWPort, SetViewWPort, wport)
VIEW_INT(GetViewHPort, SetViewHPort, hport)
VIEW_FLOAT(GetViewAngle, SetViewAngle, angle)
VIEW_INT(GetViewHBorder, SetViewHBorder, hborder)
VIEW_INT(GetViewVBorder, SetViewVBorder, vborder)
VIEW_INT(GetViewHSpeed, SetViewHSpeed, hspeed)
VIEW_INT(GetViewVSpeed, SetViewVSpeed, vspeed)
VIEW_INT(GetViewObject, SetViewObject, object)

bool GetViewSurfaceId(CInstance*, int32_t arrayIndex, RValue* out)
{
    RoomView* view = ViewOf(arrayIndex);
    RValue_SetRef(out, TAG_SURFACE, view == nullptr ? -1 : view->surface_id);
    return true;
}
bool SetViewSurfaceId(CInstance*, int32_t arrayIndex, RValue* value)
{
    RoomView* view = ViewOf(arrayIndex);
    if (view == nullptr) return true;
    view->surface_id = int32_t(uint32_t(uint64_t(ArgAsRefIndexValidated(value, 0, TAG_SURFACE, nullptr, true, false))));
    return true;
}
bool GetViewCamera(CInstance*, int32_t arrayIndex, RValue* out)
{
    RoomView* view = ViewOf(arrayIndex);
    RValue_SetRealFromInt(out, view == nullptr ? 0 : view->cameraID);
    return true;
}
bool SetViewCamera(CInstance*, int32_t arrayIndex, RValue* value)
{
    if (RoomView* view = ViewOf(arrayIndex)) view->cameraID = RoundToInt32(Real(value));
    return true;
}

// ---- Input (device 0).

bool GetMouseX(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, IO_GetDeviceMouseRoomX(0));
    return true;
}
bool GetMouseY(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, IO_GetDeviceMouseRoomY(0));
    return true;
}
bool GetMouseButton(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, IO_GetMouseButton(0));
    return true;
}
bool SetMouseButton(CInstance*, int32_t, RValue* value)
{
    IO_SetMouseButton(RoundToInt32(Real(value)));
    return true;
}
bool GetMouseLastButton(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, IO_GetMouseLastButton(0));
    return true;
}
bool SetMouseLastButton(CInstance*, int32_t, RValue* value)
{
    IO_SetMouseLastButton(RoundToInt32(Real(value)));
    return true;
}
bool GetKeyboardKey(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, IO_GetKeyboardKey());
    return true;
}
bool SetKeyboardKey(CInstance*, int32_t, RValue* value)
{
    IO_SetKeyboardKey(RoundToInt32(Real(value)));
    return true;
}
bool GetKeyboardLastKey(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, IO_GetLastKey());
    return true;
}
bool SetKeyboardLastKey(CInstance*, int32_t, RValue* value)
{
    IO_SetLastKey(RoundToInt32(Real(value)));
    return true;
}
bool GetKeyboardLastChar(CInstance*, int32_t, RValue* out)
{
    char text[5] = {};
    // A byte the setter stored comes back as that byte.
    const uint32_t c = IO_GetLastChar();
    UTF8_EncodeChar(text, c > 0x10FFFF ? (c & 0xFF) : c);
    RValue_AssignString(out, text);
    return true;
}
bool SetKeyboardLastChar(CInstance*, int32_t, RValue* value)
{
    if (RValue_Kind(value) != VALUE_STRING) return true;
    IO_SetLastChar(uint8_t(RValue_StringTextOrEmpty(value)[0]));
    return true;
}
bool GetKeyboardString(CInstance*, int32_t, RValue* out)
{
    SetText(out, IO_GetKeyboardString());
    return true;
}
bool SetKeyboardString(CInstance*, int32_t, RValue* value)
{
    IO_SetKeyboardString(RValue_Kind(value) == VALUE_STRING ? RValue_StringTextOrEmpty(value) : "");
    return true;
}

// ---- Legacy display settings.

bool GetCursorSprite(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, g_LegacyGlobals.cursorSprite);
    return true;
}
bool SetCursorSprite(CInstance*, int32_t, RValue* value)
{
    g_LegacyGlobals.cursorSprite = RoundToInt32(Real(value));
    return true;
}

#define LEGACY_FLAG(getter, setter, field, extra)              \
    bool getter(CInstance*, int32_t, RValue* out)              \
    {                                                          \
        SetFlag(out, g_LegacyGlobals.field);                   \
        return true;                                           \
    }                                                          \
    bool setter(CInstance*, int32_t, RValue* value)            \
    {                                                          \
        g_LegacyGlobals.field = RoundedFlag(value);            \
        extra;                                                 \
        return true;                                           \
    }

LEGACY_FLAG(GetShowScore, SetShowScore, showScore, g_LegacyGlobals.showScoreSetByGame = true)
LEGACY_FLAG(GetShowLives, SetShowLives, showLives, (void)0)
LEGACY_FLAG(GetShowHealth, SetShowHealth, showHealth, (void)0)

// Captions read as strings (the empty string while a caption holds no text);
// a value of another kind than string leaves the caption as it is.
#define LEGACY_CAPTION(getter, setter, field)                                       \
    bool getter(CInstance*, int32_t, RValue* out)                                   \
    {                                                                               \
        SetText(out, g_LegacyGlobals.field.c_str());                                \
        return true;                                                                \
    }                                                                               \
    bool setter(CInstance*, int32_t, RValue* value)                                 \
    {                                                                               \
        if (RValue_Kind(value) == VALUE_STRING) g_LegacyGlobals.field = RValue_StringTextOrEmpty(value); \
        return true;                                                                \
    }

LEGACY_CAPTION(GetCaptionScore, SetCaptionScore, captionScore)
LEGACY_CAPTION(GetCaptionLives, SetCaptionLives, captionLives)
LEGACY_CAPTION(GetCaptionHealth, SetCaptionHealth, captionHealth)

// ---- Clocks.

bool GetFps(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, FrameStats_Fps());
    return true;
}
bool GetFpsReal(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromFloat(out, FrameStats_FpsReal());
    return true;
}
bool GetCurrentTime(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, double(Timing_NowMicros() / 1000));
    return true;
}

#define DATE_FIELD(getter, expression)                \
    bool getter(CInstance*, int32_t, RValue* out)     \
    {                                                 \
        const std::tm now = Date_GetCurrentTm();      \
        RValue_SetRealFromInt(out, (expression));     \
        return true;                                  \
    }

DATE_FIELD(GetCurrentYear, now.tm_year + 1900)
DATE_FIELD(GetCurrentMonth, now.tm_mon + 1)
DATE_FIELD(GetCurrentDay, now.tm_mday)
DATE_FIELD(GetCurrentWeekday, now.tm_wday)
DATE_FIELD(GetCurrentHour, now.tm_hour)
DATE_FIELD(GetCurrentMinute, now.tm_min)
DATE_FIELD(GetCurrentSecond, now.tm_sec)

// ---- The event being dispatched.

bool GetEventType(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, g_EventType);
    return true;
}
bool GetEventNumber(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, g_EventNumber);
    return true;
}
bool GetEventObject(CInstance*, int32_t, RValue* out)
{
    RValue_SetRef(out, TAG_OBJECT, g_EventObject);
    return true;
}
bool GetEventAction(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 0.0);
    return true;
}

// ---- Errors.

bool GetErrorOccurred(CInstance*, int32_t, RValue* out)
{
    SetFlag(out, g_ErrorOccurred);
    return true;
}
bool SetErrorOccurred(CInstance*, int32_t, RValue* value)
{
    g_ErrorOccurred = Real(value) >= 0.5;
    return true;
}
// The empty string before any error; a write of another kind than string is ignored.
bool GetErrorLast(CInstance*, int32_t, RValue* out)
{
    SetText(out, RValue_Kind(&g_PendingCodeErrorText) == VALUE_STRING ? RValue_StringText(&g_PendingCodeErrorText)
                                                                         : nullptr);
    return true;
}
bool SetErrorLast(CInstance*, int32_t, RValue* value)
{
    if (RValue_Kind(value) == VALUE_STRING) ScriptError_SetPendingText(RValue_StringTextOrEmpty(value));
    return true;
}

// ---- Other.

bool GetApplicationSurface(CInstance*, int32_t, RValue* out)
{
    RValue_SetRef(out, TAG_SURFACE, Graphics_ApplicationSurfaceId());
    return true;
}
bool GetFontTexturePageSize(CInstance*, int32_t, RValue* out)
{
    RValue_SetInt64(out, Font_GetTexturePageSize());
    return true;
}
bool SetFontTexturePageSize(CInstance*, int32_t, RValue* value)
{
    Font_SetTexturePageSize(ArgAsInt32(value, 0));
    return true;
}
bool GetAudioBusMain(CInstance*, int32_t, RValue* out)
{
    Audio_GetMainBus(out);
    return true;
}

}  // namespace

void BuiltinVariables_RegisterGlobal()
{
    BuiltinVariable_SetInstanceCount(BuiltinVariable_Count());

    // Script arguments.
    BuiltinVariable_Add("argument_relative", &GetArgumentRelative, nullptr);
    BuiltinVariable_Add("argument", &GetArgument, &SetArgument);
    RegisterNumberedArguments(std::make_integer_sequence<int32_t, 16>{});
    BuiltinVariable_Add("argument_count", &GetArgumentCount, nullptr);
    // Constants.
    BuiltinVariable_Add("debug_mode", &GetDebugMode, nullptr);
    BuiltinVariable_Add("pointer_invalid", &GetPointerInvalid, nullptr);
    BuiltinVariable_Add("pointer_null", &GetPointerNull, nullptr);
    BuiltinVariable_Add("undefined", &GetUndefined, nullptr);
    BuiltinVariable_Add("NaN", &GetNaN, nullptr);
    BuiltinVariable_Add("infinity", &GetInfinity, nullptr);
    // Room order and change.
    BuiltinVariable_Add("room", &GetRoom, &SetRoom);
    BuiltinVariable_Add("room_first", &GetRoomFirst, nullptr);
    BuiltinVariable_Add("room_last", &GetRoomLast, nullptr);
    BuiltinVariable_Add("transition_kind", &GetTransitionKind, &SetTransitionKind);
    BuiltinVariable_Add("transition_steps", &GetTransitionSteps, &SetTransitionSteps);
    // Score, lives and health.
    BuiltinVariable_Add("score", &GetScore, &SetScore);
    BuiltinVariable_Add("lives", &GetLives, &SetLives);
    BuiltinVariable_Add("health", &GetHealth, &SetHealth);
    // Game information and directories.
    BuiltinVariable_Add("game_id", &GetGameId, nullptr);
    BuiltinVariable_Add("game_display_name", &GetGameDisplayName, nullptr);
    BuiltinVariable_Add("game_project_name", &GetGameProjectName, nullptr);
    BuiltinVariable_Add("game_save_id", &GetGameSaveId, nullptr);
    BuiltinVariable_Add("working_directory", &GetWorkingDirectory, nullptr);
    BuiltinVariable_Add("temp_directory", &GetTempDirectoryVariable, nullptr);
    BuiltinVariable_Add("cache_directory", &GetCacheDirectoryVariable, nullptr);
    BuiltinVariable_Add("program_directory", &GetProgramDirectory, nullptr);
    // Instances of the current room.
    BuiltinVariable_Add("instance_count", &GetInstanceCount, nullptr);
    BuiltinVariable_Add("instance_id", &GetInstanceId, nullptr);
    // Room properties.
    BuiltinVariable_Add("room_width", &GetRoomWidth, &SetRoomWidth);
    BuiltinVariable_Add("room_height", &GetRoomHeight, &SetRoomHeight);
    BuiltinVariable_Add("room_caption", &GetRoomCaption, &SetRoomCaption);
    BuiltinVariable_Add("room_speed", &GetRoomSpeed, &SetRoomSpeed);
    BuiltinVariable_Add("room_persistent", &GetRoomPersistent, &SetRoomPersistent);
    // Views.
    BuiltinVariable_Add("view_enabled", &GetViewEnabled, &SetViewEnabled);
    BuiltinVariable_Add("view_current", &GetViewCurrent, nullptr);
    BuiltinVariable_Add("view_visible", &GetViewVisible, &SetViewVisible);
    BuiltinVariable_Add("view_xview", &GetViewXView, &SetViewXView);
    BuiltinVariable_Add("view_yview", &GetViewYView, &SetViewYView);
    BuiltinVariable_Add("view_wview", &GetViewWView, &SetViewWView);
    BuiltinVariable_Add("view_hview", &GetViewHView, &SetViewHView);
    BuiltinVariable_Add("view_xport", &GetViewXPort, &SetViewXPort);
    BuiltinVariable_Add("view_yport", &GetViewYPort, &SetViewYPort);
    BuiltinVariable_Add("view_wport", &GetViewWPort, &SetViewWPort);
    BuiltinVariable_Add("view_hport", &GetViewHPort, &SetViewHPort);
    BuiltinVariable_Add("view_angle", &GetViewAngle, &SetViewAngle);
    BuiltinVariable_Add("view_hborder", &GetViewHBorder, &SetViewHBorder);
    BuiltinVariable_Add("view_vborder", &GetViewVBorder, &SetViewVBorder);
    BuiltinVariable_Add("view_hspeed", &GetViewHSpeed, &SetViewHSpeed);
    BuiltinVariable_Add("view_vspeed", &GetViewVSpeed, &SetViewVSpeed);
    BuiltinVariable_Add("view_object", &GetViewObject, &SetViewObject);
    BuiltinVariable_Add("view_surface_id", &GetViewSurfaceId, &SetViewSurfaceId);
    BuiltinVariable_Add("view_camera", &GetViewCamera, &SetViewCamera);
    // Input.
    BuiltinVariable_Add("mouse_x", &GetMouseX, nullptr);
    BuiltinVariable_Add("mouse_y", &GetMouseY, nullptr);
    BuiltinVariable_Add("mouse_button", &GetMouseButton, &SetMouseButton);
    BuiltinVariable_Add("mouse_lastbutton", &GetMouseLastButton, &SetMouseLastButton);
    BuiltinVariable_Add("keyboard_key", &GetKeyboardKey, &SetKeyboardKey);
    BuiltinVariable_Add("keyboard_lastkey", &GetKeyboardLastKey, &SetKeyboardLastKey);
    BuiltinVariable_Add("keyboard_lastchar", &GetKeyboardLastChar, &SetKeyboardLastChar);
    BuiltinVariable_Add("keyboard_string", &GetKeyboardString, &SetKeyboardString);
    // Legacy display settings.
    BuiltinVariable_Add("cursor_sprite", &GetCursorSprite, &SetCursorSprite);
    BuiltinVariable_Add("show_score", &GetShowScore, &SetShowScore);
    BuiltinVariable_Add("show_lives", &GetShowLives, &SetShowLives);
    BuiltinVariable_Add("show_health", &GetShowHealth, &SetShowHealth);
    BuiltinVariable_Add("caption_score", &GetCaptionScore, &SetCaptionScore);
    BuiltinVariable_Add("caption_lives", &GetCaptionLives, &SetCaptionLives);
    BuiltinVariable_Add("caption_health", &GetCaptionHealth, &SetCaptionHealth);
    // Clocks.
    BuiltinVariable_Add("fps", &GetFps, nullptr);
    BuiltinVariable_Add("fps_real", &GetFpsReal, nullptr);
    BuiltinVariable_Add("current_time", &GetCurrentTime, nullptr);
    BuiltinVariable_Add("current_year", &GetCurrentYear, nullptr);
    BuiltinVariable_Add("current_month", &GetCurrentMonth, nullptr);
    BuiltinVariable_Add("current_day", &GetCurrentDay, nullptr);
    BuiltinVariable_Add("current_weekday", &GetCurrentWeekday, nullptr);
    BuiltinVariable_Add("current_hour", &GetCurrentHour, nullptr);
    BuiltinVariable_Add("current_minute", &GetCurrentMinute, nullptr);
    BuiltinVariable_Add("current_second", &GetCurrentSecond, nullptr);
    // The event being dispatched.
    BuiltinVariable_Add("event_type", &GetEventType, nullptr);
    BuiltinVariable_Add("event_number", &GetEventNumber, nullptr);
    BuiltinVariable_Add("event_object", &GetEventObject, nullptr);
    BuiltinVariable_Add("event_action", &GetEventAction, nullptr);
    // Errors.
    BuiltinVariable_Add("error_occurred", &GetErrorOccurred, &SetErrorOccurred);
    BuiltinVariable_Add("error_last", &GetErrorLast, &SetErrorLast);
    // Other.
    BuiltinVariable_Add("application_surface", &GetApplicationSurface, nullptr);
    BuiltinVariable_Add("font_texture_page_size", &GetFontTexturePageSize, &SetFontTexturePageSize);
    BuiltinVariable_Add("audio_bus_main", &GetAudioBusMain, nullptr);

    RegisterPlatformVariables();
    BuiltinVariables_RegisterRollback();
    BuiltinVariables_RegisterWallpaper();
}

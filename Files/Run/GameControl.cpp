#include "Files/Run/GameControl.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/Debugger_Main.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GamePredicates.h"
#include "Files/Run/GameSave.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Runner/CodeChunks.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Code.h"
#include "Files/Variable/BuiltinVariableState.h"
#include "Files/Variable/GlobalObject.h"

RunState g_RunState;

namespace {

constexpr uint32_t TAG_ROOM = 0x1000003;

const std::vector<int32_t>& Order() { return g_GameHeader.roomOrder; }

bool GameIsEnding() { return PendingRoom == PENDING_ROOM_STOP || PendingRoom == PENDING_ROOM_END; }

void SetRoomRef(RValue& result, int32_t index)
{
    RValue_SetRef(&result, TAG_ROOM, index);
}

// A room argument: a room reference or a number within the room table. An
// index outside the table is reported as an invalid reference; false then.
bool RoomArgument(RValue* args, int32_t* index)
{
    *index = ArgAsRefIndexBounded(args, 0, TAG_ROOM, Room_Count(), nullptr, false, false);
    return *index >= 0 && *index < Room_Count();
}

void F_RoomGoto(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t index = -1;
    if (RoomArgument(args, &index)) Command_GotoRoom(index);
}

void F_RoomRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_GotoRoom(Room_CurrentIndex()); }
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoNext(); }
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoPrevious(); }

void F_RoomNext(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t index = -1;
    SetRoomRef(result, RoomArgument(args, &index) && Room_Exists(index) ? RoomOrder_Next(index) : -1);
}

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t index = -1;
    SetRoomRef(result, RoomArgument(args, &index) && Room_Exists(index) ? RoomOrder_Previous(index) : -1);
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) { GameEnd(argc, args); }
void F_GameRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_GameRestart(); }

// Restores the running flag however the game-end code leaves (an escaping
// script exception included).
class GameEndCodeScope {
public:
    GameEndCodeScope() { g_RunState.gameEndCodeRunning = true; }
    ~GameEndCodeScope() { g_RunState.gameEndCodeRunning = false; }
    GameEndCodeScope(const GameEndCodeScope&) = delete;
    GameEndCodeScope& operator=(const GameEndCodeScope&) = delete;
};

}  // namespace

// ---- Room order.

int32_t RoomOrder_Next(int32_t room)
{
    const std::vector<int32_t>& order = Order();
    if (order.size() < 2) return -1;
    for (size_t i = order.size() - 1; i-- > 0;)
        if (order[i] == room) return order[i + 1];
    return -1;
}

int32_t RoomOrder_Previous(int32_t room)
{
    const std::vector<int32_t>& order = Order();
    if (order.size() < 2) return -1;
    for (size_t i = 1; i < order.size(); ++i)
        if (order[i] == room) return order[i - 1];
    return -1;
}

bool RoomOrder_IsFirstRoom(const CRoom* room)
{
    // Room_Get gives null for an index outside the table.
    return Room_Get(Room_First()) == room;
}

// ---- Commands.

bool Command_GotoRoom(int32_t index)
{
    if (GameIsEnding()) {
        RunConsole_Error().Output("Unable to change room when exiting the game\n");
        return false;
    }
    g_RunState.transitionKind = 0;
    PendingRoom = index;
    if (!Room_Exists(index)) {
        // Stop first: the error does not come back once the game runs.
        PendingRoom = PENDING_ROOM_STOP;
        RuntimeError("Unexisting room number: %d", index);
        return false;
    }
    return true;
}

void Command_RoomGotoNext()
{
    if (Room_CurrentIndex() == Room_Last()) {
        PendingRoom = PENDING_ROOM_STOP;
        RuntimeError_Text("Moving to next room after the last room.");
        return;
    }
    Command_GotoRoom(RoomOrder_Next(Room_CurrentIndex()));
}

void Command_RoomGotoPrevious()
{
    if (Room_CurrentIndex() == Room_First()) {
        PendingRoom = PENDING_ROOM_STOP;
        RuntimeError_Text("Moving to previous room before the first room.");
        return;
    }
    Command_GotoRoom(RoomOrder_Previous(Room_CurrentIndex()));
}

void Command_GameEnd()
{
    if (Debugger_RestartPending()) return;
    if (!g_RunState.gameEndCodeDone) {
        // Marked first: a game_end inside the game-end code runs nothing again.
        g_RunState.gameEndCodeDone = true;
        GameEndCodeScope running;
        CInstance* global = AsInstance(g_GlobalObject);
        for (int32_t codeId : g_GameEndCode) {
            CCode entry(codeId, 0);
            RValue result;
            RValue_InitUndefined(&result);
            Code_RunOrReport(global, global, &entry, &result, 0);
            RValue_ReleaseIfRef(&result);
        }
    }
    PendingRoom = PENDING_ROOM_END;
}

void Command_GameRestart()
{
    PendingRoom = PENDING_ROOM_RESTART;
    if (g_GameHeader.debugOffFlags == 0) Debug_LogEvent(2, "Game restarted");
}

void GameEnd(int32_t argc, RValue* args)
{
    if (argc >= 1 && args != nullptr) g_RunnerExitCode = ArgAsInt32(args, 0);
    if (g_RunState.gameEndCodeRunning) return;
    Command_GameEnd();
    RunConsole_Release().Output("###game_end###%d\n", g_RunnerExitCode);
}

void RoomGotoNext() { Command_RoomGotoNext(); }

void GameControl_RegisterBuiltins()
{
    Function_Register("room_goto", &F_RoomGoto, 1);
    Function_Register("room_goto_next", &F_RoomGotoNext, 0);
    Function_Register("room_goto_previous", &F_RoomGotoPrevious, 0);
    Function_Register("room_next", &F_RoomNext, 1);
    Function_Register("room_previous", &F_RoomPrevious, 1);
    Function_Register("room_restart", &F_RoomRestart, 0);
    Function_Register("game_end", &F_GameEnd, -1);
    Function_Register("game_restart", &F_GameRestart, 0);
    GamePredicates_RegisterBuiltins();
}

// ---- Run state.

void RunState_Init()
{
    Runtime_InitLegacyGlobals();
    g_RunState = RunState{};
    ApplicationSurface_Reset();
}

void RunState_Free()
{
    g_LegacyGlobals.captionScore.clear();
    g_LegacyGlobals.captionLives.clear();
    g_LegacyGlobals.captionHealth.clear();
    g_RunState.pendingLoadFile.clear();
    SaveGame_DropPendingLoad();
    RunState_Init();
}

// ---- Unzip job entries.

bool Path_IsInside(const char* base, const char* path)
{
    if (base == nullptr || path == nullptr) return false;
    const size_t baseLength = std::strlen(base);
    const size_t pathLength = std::strlen(path);
    if (pathLength <= baseLength) return false;
    for (size_t i = 0; i < baseLength; ++i)
        if (std::tolower(static_cast<unsigned char>(base[i])) != std::tolower(static_cast<unsigned char>(path[i])))
            return false;
    if (path[baseLength] != '/' && path[baseLength] != '\\') return false;
    const char* segment = path + baseLength + 1;
    for (;;) {
        const char* end = segment;
        while (*end != '\0' && *end != '/' && *end != '\\') ++end;
        if (end - segment == 2 && segment[0] == '.' && segment[1] == '.') return false;
        if (*end == '\0') return true;
        segment = end + 1;
    }
}

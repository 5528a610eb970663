#include "Files/Run/GameSave.h"

#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/SavedStateReader.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/Value.h"
#include "Files/Debug/Debugger_Main.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameControl.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/FileAreas.h"
#include "Files/Variable/BuiltinVariableState.h"
#include "Files/Variable/VariableAccess.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kVersion = 854;
constexpr int32_t kFileBufferSize = 131072;
constexpr int32_t kDebuggerCategory = 2;
constexpr const char* kAlreadyQueued = "WARNING: Load game being ignored due to load game already queued\n";

IBuffer* g_pending = nullptr;
// The buffer game_load made, freed after its load; while it waits a further
// request is refused. A buffer from game_load_buffer is the script's own.
bool g_pendingOwned = false;
int32_t g_lastVersion = 0;

bool DebuggerEventsOn() { return g_GameHeader.debugOffFlags == 0; }

void Queue(IBuffer* buffer, bool owned)
{
    if (g_pendingOwned) delete g_pending;
    g_pending = buffer;
    g_pendingOwned = owned;
    if (DebuggerEventsOn()) Debug_LogEvent(kDebuggerCategory, "Load game");
}

void ClearIdMap()
{
    std::vector<CInstance*> listed;
    CInstance_ForEachInIdMap([](CInstance* instance, void* context) {
        static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
    }, &listed);
    for (CInstance* instance : listed) CInstance_RemoveFromIdMap(instance);
}

}  // namespace

// ---- Run state.

void SaveGame_WriteRunState(IBuffer* buffer)
{
    SavedStateWriter out(buffer);
    const LegacyGlobals& g = g_LegacyGlobals;
    out.S32(kVersion);
    out.S32(int32_t(g_GameHeader.gameId));
    out.S32(Room_CurrentIndex());
    out.S32(PendingRoom);
    out.S32(g_RunState.transitionKind);
    out.S32(g.score);
    out.Flag(g.showScore);
    out.Flag(g.showScoreSetByGame);
    out.Text(g.captionScore.c_str());
    out.S32(g.lives);
    out.Flag(g.showLives);
    out.Text(g.captionLives.c_str());
    out.F64(g.health);
    out.Flag(g.showHealth);
    out.Text(g.captionHealth.c_str());
    out.S32(g.cursorSprite);
    out.S32(g_RunState.cursorFrame);
    out.Flag(g_RunState.drawEventsEnabled);
}

bool SaveGame_ReadRunState(IBuffer* buffer)
{
    SavedStateReader in(buffer, "run state");
    g_lastVersion = in.S32();
    if (!in.Ok()) return false;
    if (g_lastVersion != kVersion) return in.Fail("its version is not 854");
    // Read whole before anything changes: a block cut short leaves the run as it was.
    const int32_t gameId = in.S32(), room = in.S32(), pending = in.S32(), transition = in.S32(), score = in.S32();
    const bool showScore = in.Flag(), showScoreSet = in.Flag();
    char* captionScore = in.TextOrEmpty();
    const int32_t lives = in.S32();
    const bool showLives = in.Flag();
    char* captionLives = in.TextOrEmpty();
    const double health = in.F64();
    const bool showHealth = in.Flag();
    char* captionHealth = in.TextOrEmpty();
    const int32_t cursor = in.S32(), cursorFrame = in.S32();
    const bool drawEvents = in.Flag();
    if (in.Ok()) {
        LegacyGlobals& g = g_LegacyGlobals;
        g_GameHeader.gameId = uint32_t(gameId);
        Room_SetCurrentIndex(room);
        PendingRoom = pending;
        g_RunState.transitionKind = transition;
        g.score = score;
        g.showScore = showScore;
        g.showScoreSetByGame = showScoreSet;
        g.captionScore = captionScore;
        g.lives = lives;
        g.showLives = showLives;
        g.captionLives = captionLives;
        g.health = health;
        g.showHealth = showHealth;
        g.captionHealth = captionHealth;
        g.cursorSprite = cursor;
        g_RunState.cursorFrame = cursorFrame;
        g_RunState.drawEventsEnabled = drawEvents;
    }
    for (char* text : {captionScore, captionLives, captionHealth}) MemoryManager_Free(text);
    return in.Ok();
}

// ---- Rooms.

void SaveGame_WriteRooms(IBuffer* buffer)
{
    SavedStateWriter out(buffer);
    const int32_t slots = Room_RunningCount();
    out.S32(slots);
    out.S32(int32_t(g_GameHeader.lastInstanceId));
    out.S32(int32_t(g_GameHeader.lastTileId));
    for (int32_t i = 0; i < slots; ++i) {
        CRoom* room = Room_GetRunning(i);
        out.Flag(room != nullptr);
        if (room != nullptr) room->WriteState(buffer);
    }
}

bool SaveGame_ReadRooms(IBuffer* buffer)
{
    if (CRoom* current = Room_Current()) {
        current->DeleteActiveInstances();
        current->DeleteDeactivatedInstances();
    }
    Object_ClearAllInstanceLists();
    ClearIdMap();
    RoomTable_SetCurrent(nullptr);

    SavedStateReader in(buffer, "rooms");
    // Each slot takes at least its flag.
    const int32_t slots = in.Count(4, "its room count exceeds the block");
    const int32_t lastInstance = in.S32(), lastTile = in.S32();
    if (in.Ok()) {
        g_GameHeader.lastInstanceId = uint32_t(lastInstance);
        g_GameHeader.lastTileId = uint32_t(lastTile);
        Room_ResizeRunningRooms(slots);
    }
    const int32_t currentIndex = Room_CurrentIndex();
    for (int32_t i = 0; i < slots && in.Ok(); ++i) {
        if (CRoom* old = Room_GetRunning(i)) {
            for (CView* view : old->views)
                if (view != nullptr) view->cameraID = -1;
            Room_SetRunning(i, nullptr);
        }
        if (!in.Flag()) continue;
        auto* room = new CRoom();
        // In its slot first: a damaged record leaves a room that tears down as usual.
        Room_SetRunning(i, room);
        if (!room->ReadState(buffer, i == currentIndex)) in.Fail("a room record is damaged");
    }

    CRoom* current = Room_GetRunning(currentIndex);
    RoomTable_SetCurrent(current);
    if (current != nullptr) {
        Room_ApplyWindowSize();
        for (CInstance* instance = current->activeInstances.head; instance != nullptr; instance = instance->next) {
            if (CInstance_FindById(instance->id) == instance) continue;
            InstanceIdMap_Add(instance);
            instance->RefreshCollision();
            CRoom_AddInstanceToLayer(current, instance);
        }
    }
    Collision_RebuildTrees(true);
    return in.Ok();
}

int32_t SaveGame_LastVersion() { return g_lastVersion; }

// ---- Saving.

void SaveGame_Write(IBuffer* buffer)
{
    SaveGame_WriteRunState(buffer);
    Variable_SaveGlobals(buffer);
    g_CameraManager.WriteState(buffer);
    SaveGame_WriteRooms(buffer);
    VirtualKey_Write(buffer);
    if (DebuggerEventsOn()) Debug_LogEvent(kDebuggerCategory, "Save game");
}

bool SaveGame_ToBuffer(int32_t index)
{
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) return false;
    SaveGame_Write(buffer);
    return true;
}

bool SaveGame_ToFile(const char* name)
{
    if (name == nullptr) return false;
    IBuffer buffer(kFileBufferSize, buffer_grow, 1);
    if (buffer.data == nullptr) return false;
    SaveGame_Write(&buffer);
    std::string path;
    ResolveSavePath(path, name);
    if (path.empty() || path.size() >= 1024) return false;
    return WriteSaveFile(name, buffer.data, buffer.position);
}

// ---- Loading.

bool SaveGame_LoadFile(const char* name)
{
    if (name == nullptr) {
        RunConsole_Error().Output("WARNING: Game load failed, null filename passed\n");
        return false;
    }
    std::string path;
    if (SaveFileExists(name)) ResolveSavePath(path, name);
    else if (BundleFileExists(name)) ResolveBundlePath(path, name);
    if (path.size() >= 1024) path.clear();
    int32_t size = 0;
    char* bytes = path.empty() ? nullptr : ReadWholeFile(path.c_str(), &size);
    if (bytes == nullptr) {
        RunConsole_Error().Output("WARNING: Game load failed, %s not found\n", path.c_str());
        return false;
    }
    if (g_pending != nullptr && g_pendingOwned) {
        RunConsole_Error().Output("%s", kAlreadyQueued);
        MemoryManager_Free(bytes);
        return false;
    }
    auto* buffer = new IBuffer(size > 0 ? size : 1, buffer_grow, 1);
    if (size > 0) std::memcpy(buffer->data, bytes, size_t(size));
    buffer->usedSize = size;
    MemoryManager_Free(bytes);
    Queue(buffer, true);
    return true;
}

bool SaveGame_QueueBuffer(IBuffer* buffer)
{
    if (g_pending != nullptr && g_pendingOwned) {
        RunConsole_Error().Output("%s", kAlreadyQueued);
        return false;
    }
    if (buffer == nullptr) return false;
    Queue(buffer, false);
    return true;
}

bool SaveGame_LoadBuffer(int32_t index)
{
    if (g_pending != nullptr && g_pendingOwned) {
        RunConsole_Error().Output("%s", kAlreadyQueued);
        return false;
    }
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        RunConsole_Error().Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    return SaveGame_QueueBuffer(buffer);
}

bool SaveGame_LoadQueued() { return g_pending != nullptr; }

bool SaveGame_RunPendingLoad()
{
    IBuffer* buffer = g_pending;
    const bool owned = g_pendingOwned;
    g_pending = nullptr;
    g_pendingOwned = false;
    if (buffer == nullptr) return false;
    if (buffer->position != 0) buffer->Seek(buffer_seek_start, 0);
    const bool ok = SaveGame_ReadRunState(buffer) && Variable_LoadGlobals(buffer) &&
                    g_CameraManager.ReadState(buffer) && SaveGame_ReadRooms(buffer) && VirtualKey_Read(buffer);
    if (!ok) RunConsole_Error().Output("WARNING: Game load stopped at a damaged block\n");
    if (owned) delete buffer;
    return ok;
}

void SaveGame_DropPendingLoad()
{
    if (g_pendingOwned) delete g_pending;
    g_pending = nullptr;
    g_pendingOwned = false;
}

// ---- Built-ins.

namespace {

int32_t BufferIndexArg(RValue* args)
{
    return ArgAsRefIndexBounded(args, 0, REFTYPE_TAG_BUFFER, Buffer_TableSize(), Buffer_TableSlots(), false, false);
}

void F_GameSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    SaveGame_ToFile(ArgAsString(args, 0));
}
void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    SaveGame_ToBuffer(BufferIndexArg(args));
}
void F_GameLoad(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    SaveGame_LoadFile(ArgAsString(args, 0));
}
void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    SaveGame_LoadBuffer(BufferIndexArg(args));
}

}  // namespace

void SaveGame_RegisterBuiltins()
{
    Function_Register("game_save", &F_GameSave, 1);
    Function_Register("game_save_buffer", &F_GameSaveBuffer, 1);
    Function_Register("game_load", &F_GameLoad, 1);
    Function_Register("game_load_buffer", &F_GameLoadBuffer, 1);
}

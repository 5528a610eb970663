#include "Files/Object/SaveGame.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/IO/IO_Input.h"
#include "Files/Room/CameraSaveState.h"
#include "Files/Run/GameSaveState.h"
#include "Files/Variable/VariableAccess.h"

namespace {

const SaveGameReaders kOwnReaders = {Game_ReadStateHeader, Variable_LoadGlobals, Camera_ReadState,
                                     Room_ReadAllState, VirtualKey_Read};
SaveGameReaders g_Readers = kOwnReaders;

IBuffer* g_Queued = nullptr;
bool g_QueuedForFile = false;

}  // namespace

bool Game_QueueLoad(IBuffer* buffer, bool madeForFileLoad)
{
    if (buffer == nullptr) return false;
    if (g_Queued != nullptr) {
        DebugConsole().Output("WARNING: Load game being ignored due to load game already queued\n");
        if (madeForFileLoad) delete buffer;
        return false;
    }
    g_Queued = buffer;
    g_QueuedForFile = madeForFileLoad;
    return true;
}

bool Game_LoadQueued() { return g_Queued != nullptr; }

bool Game_ApplyPendingLoad()
{
    IBuffer* buffer = g_Queued;
    bool forFile = g_QueuedForFile;
    g_Queued = nullptr;
    g_QueuedForFile = false;
    if (buffer == nullptr) return false;
    if (buffer->position != 0) buffer->Seek(buffer_seek_start, 0);
    bool (*const blocks[])(IBuffer*) = {g_Readers.header, g_Readers.globals, g_Readers.cameras, g_Readers.rooms,
                                        g_Readers.virtualKeys};
    bool ok = true;
    for (auto read : blocks) {
        if (!read(buffer)) {
            ok = false;
            break;
        }
    }
    if (forFile) delete buffer;
    return ok;
}

void Game_DropPendingLoad()
{
    if (g_QueuedForFile) delete g_Queued;
    g_Queued = nullptr;
    g_QueuedForFile = false;
}

void Game_SetSaveGameReaders(const SaveGameReaders* readers) { g_Readers = readers != nullptr ? *readers : kOwnReaders; }

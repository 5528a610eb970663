#include "Files/Support/BinaryFile.h"

#include <string>

#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/BufferedFile.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {
BinaryFileSlot g_slots[BINARY_FILE_SLOTS];
}

void BinaryFile_ResetTable()
{
    for (BinaryFileSlot& slot : g_slots) {
        BufferedFile_Discard(slot.file);
        MemoryManager_Free(slot.path);
        slot = BinaryFileSlot{false, nullptr, 0, nullptr};
    }
}

BinaryFileSlot* BinaryFile_Slot(int32_t handle)
{
    if (handle < 1 || handle >= BINARY_FILE_SLOTS || !g_slots[handle].inUse) return nullptr;
    return &g_slots[handle];
}

int32_t BinaryFile_Open(const char* name, int32_t mode)
{
    int32_t handle = -1;
    for (int32_t i = 1; i < BINARY_FILE_SLOTS && handle < 0; ++i)
        if (!g_slots[i].inUse) handle = i;
    if (handle < 0) {
        RuntimeError("Cannot open another file (maximum exceeded).");
        return -1;
    }
    if (mode != BINARY_FILE_WRITE && mode != BINARY_FILE_READ_WRITE) mode = BINARY_FILE_READ;

    std::string path;
    ResolveExistingPath(path, name, true);
    const char* letters = mode == BINARY_FILE_WRITE ? "wb" : mode == BINARY_FILE_READ_WRITE ? "rw" : "rb";
    if (mode != BINARY_FILE_READ) CreateParentDirectory(path.c_str());
    // A refused name to write would only fail at close, when the data are gone.
    BufferedFile* file = path.empty() ? nullptr : BufferedFile_Open(path.c_str(), letters);
    if (file == nullptr) {
        DebugConsole().Output("Error opening binary file %s\n", name != nullptr ? name : "");
        return -1;
    }
    BinaryFileSlot& slot = g_slots[handle];
    MemoryManager_Free(slot.path);
    slot.path = String_Duplicate(path.c_str());
    slot.mode = mode;
    slot.file = file;
    slot.inUse = true;
    return handle;
}

bool BinaryFile_Rewrite(int32_t handle)
{
    BinaryFileSlot* slot = BinaryFile_Slot(handle);
    if (slot == nullptr) return false;
    BufferedFile_Close(slot->file);
    slot->file = BufferedFile_Open(slot->path, "wb");
    slot->mode = BINARY_FILE_WRITE;
    return true;
}

int32_t BinaryFile_Close(int32_t handle)
{
    BinaryFileSlot* slot = BinaryFile_Slot(handle);
    if (slot == nullptr) return 0;
    bool written = BufferedFile_Close(slot->file);
    MemoryManager_Free(slot->path);
    *slot = BinaryFileSlot{false, nullptr, 0, nullptr};
    return written ? 1 : 0;
}

void BinaryFile_CloseAll()
{
    for (int32_t handle = 1; handle < BINARY_FILE_SLOTS; ++handle) {
        BinaryFileSlot* slot = BinaryFile_Slot(handle);
        if (slot == nullptr) continue;
        bool writable = slot->mode != BINARY_FILE_READ;
        std::string path = slot->path != nullptr ? slot->path : "";
        if (BinaryFile_Close(handle) == 0 && writable) DebugConsole().Output("Failed to write binary file %s\n", path.c_str());
    }
}

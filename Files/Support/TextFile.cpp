#include "Files/Support/TextFile.h"

#include <string>

#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/BufferedFile.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

TextFileSlot g_slots[TEXT_FILE_SLOTS];

int32_t FreeSlot()
{
    for (int32_t i = 1; i < TEXT_FILE_SLOTS; ++i)
        if (g_slots[i].state == TEXT_FILE_FREE) return i;
    RuntimeError("Cannot open another file (maximum exceeded).");
    return -1;
}

int32_t Take(int32_t handle, int32_t state, const char* path, BufferedFile* file)
{
    TextFileSlot& slot = g_slots[handle];
    MemoryManager_Free(slot.path);
    slot.path = String_Duplicate(path);
    slot.file = file;
    slot.state = state;
    return handle;
}

void LogOpenFailure(const char* name) { DebugConsole().Output("ERROR!!! :: Failed to open file: %s\n", name); }

}  // namespace

void TextFile_ResetTable()
{
    for (TextFileSlot& slot : g_slots) {
        BufferedFile_Discard(slot.file);
        MemoryManager_Free(slot.path);
        slot = TextFileSlot{TEXT_FILE_FREE, nullptr, nullptr};
    }
}

TextFileSlot* TextFile_Slot(int32_t handle)
{
    return handle >= 1 && handle < TEXT_FILE_SLOTS ? &g_slots[handle] : nullptr;
}

int32_t TextFile_OpenRead(const char* name)
{
    int32_t handle = FreeSlot();
    if (handle < 0) return -1;
    std::string path;
    if (!ResolveExistingPath(path, name, false)) {
        LogOpenFailure(name);
        return -1;
    }
    BufferedFile* file = BufferedFile_Open(path.c_str(), "rt");
    if (file == nullptr) {
        LogOpenFailure(path.c_str());
        return -1;
    }
    return Take(handle, TEXT_FILE_READ, path.c_str(), file);
}

int32_t TextFile_OpenWrite(const char* name)
{
    int32_t handle = FreeSlot();
    if (handle < 0) return -1;
    std::string path;
    ResolveSavePath(path, name);
    // A refused name would only fail at close, when the text is gone.
    if (path.empty()) {
        LogOpenFailure(name);
        return -1;
    }
    CreateParentDirectory(path.c_str());
    BufferedFile* file = BufferedFile_Open(path.c_str(), "w");
    if (file == nullptr) {
        LogOpenFailure(path.c_str());
        return -1;
    }
    return Take(handle, TEXT_FILE_WRITE, path.c_str(), file);
}

int32_t TextFile_OpenAppend(const char* name)
{
    int32_t handle = FreeSlot();
    if (handle < 0) return -1;
    std::string path;
    ResolveSavePath(path, name);
    if (path.empty()) {
        LogOpenFailure(name);
        return -1;
    }
    // A file shipped only in the bundle is copied into the save area first, so
    // the appended text follows the shipped text there.
    if (!FileExistsUTF8(path.c_str()) && BundleFileExists(name)) {
        int32_t size = 0;
        char* shipped = LoadBundleFile(name, &size);
        if (shipped != nullptr) WriteSaveFile(path.c_str(), shipped, size);
        MemoryManager_Free(shipped);
    }
    CreateParentDirectory(path.c_str());
    BufferedFile* file = BufferedFile_Open(path.c_str(), "a+");
    if (file == nullptr) {
        LogOpenFailure(path.c_str());
        return -1;
    }
    return Take(handle, TEXT_FILE_WRITE, path.c_str(), file);
}

int32_t TextFile_OpenFromBytes(const char* bytes, int32_t length)
{
    int32_t handle = FreeSlot();
    if (handle < 0) return -1;
    BufferedFile* file = BufferedFile_FromBytes(bytes, length);
    if (file == nullptr) return -1;
    return Take(handle, TEXT_FILE_READ, "FileFromString", file);
}

int32_t TextFile_Close(int32_t handle)
{
    TextFileSlot* slot = TextFile_Slot(handle);
    if (slot == nullptr) {
        RuntimeError("Trying to close text file that has not been opened.");
        return 0;
    }
    int32_t result = 0;
    if (slot->state == TEXT_FILE_READ || slot->state == TEXT_FILE_WRITE) {
        MemoryManager_Free(slot->path);
        slot->path = nullptr;
        result = BufferedFile_Close(slot->file) ? 1 : 0;
        slot->file = nullptr;
    }
    slot->state = TEXT_FILE_FREE;
    return result;
}

void TextFile_CloseAll()
{
    for (int32_t handle = 1; handle < TEXT_FILE_SLOTS; ++handle) {
        TextFileSlot& slot = g_slots[handle];
        if (slot.state == TEXT_FILE_FREE) continue;
        bool writing = slot.state == TEXT_FILE_WRITE;
        std::string path = slot.path != nullptr ? slot.path : "";
        if (TextFile_Close(handle) == 0 && writing) DebugConsole().Output("Failed to write text file %s\n", path.c_str());
    }
}

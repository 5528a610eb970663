#include "Files/Buffer/Buffer_Async.h"

#include <cctype>
#include <cstring>
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

// The one group state of the runner.
struct GroupState {
    char* name = nullptr;  // null: no group open
    AsyncFileRequest* pendingSaves = nullptr;
    AsyncFileRequest* pendingLoads = nullptr;
};
GroupState g_group;

// Options kept for a platform save service; none of them acts here except
// "temprloc".
struct GroupOptions {
    std::string subtitle;
    std::string slotTitle;
    std::string platformIds[4];
    bool showDialog = false;
    int32_t savePadIndex = 0;
    int32_t saveSlotSize = 0;
    int32_t outOfSpaceMessage = 0;
    int32_t createBackup = 0;
    int32_t accountIndex = -1;
    bool noSpaceDialog = false;
    bool retryWhenNoSpace = false;
};
GroupOptions g_options;

void FreeFiles(AsyncFileRequest* files)
{
    while (files != nullptr) {
        AsyncFileRequest* next = files->next;
        MemoryManager_Free(files->fileName);
        MemoryManager_Free(files->data);
        delete files;
        files = next;
    }
}

// The lists are handed on or dropped: their files belong to whoever took them.
void DetachPendingLists()
{
    g_group.pendingSaves = nullptr;
    g_group.pendingLoads = nullptr;
}

void CloseGroup()
{
    MemoryManager_Free(g_group.name);
    g_group.name = nullptr;
    g_options.accountIndex = -1;
}

int32_t CountFiles(const AsyncFileRequest* files)
{
    int32_t count = 0;
    for (; files != nullptr; files = files->next) ++count;
    return count;
}

bool IsRelative(const char* name)
{
    if (name == nullptr || std::strlen(name) < 3) return true;
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && (name[2] == '\\' || name[2] == '/'))
        return false;
    if (name[0] == '\\' || name[0] == '/') return false;
    return std::strncmp(name, "\\\\?\\", 4) != 0;
}

bool HasGroup(const char* group) { return group != nullptr && group[0] != '\0'; }

// The name a grouped file goes under (relative names only).
std::string GroupedName(const char* group, const char* name)
{
    return std::string(group) + "/" + (name != nullptr ? name : "");
}

// A whole file from the save area, else the bundle; null when neither has it.
char* LoadFromAreas(const char* name, int32_t* size)
{
    if (SaveFileExists(name)) return LoadSaveFile(name, size);
    if (BundleFileExists(name)) return LoadBundleFile(name, size);
    return nullptr;
}

AsyncFileRequest* NewFile(int32_t bufferIndex, const char* fileName, int32_t offset, int32_t size, void* userData)
{
    auto* file = new AsyncFileRequest();
    file->bufferIndex = bufferIndex;
    file->fileName = String_Duplicate(fileName != nullptr ? fileName : "");
    file->offset = offset;
    file->size = size;
    file->userData = userData;
    return file;
}

// Submits one file at once (or queues it while a group is open).
int32_t QueueOrSubmit(bool isSave, AsyncFileRequest* file, ProcessCallback result, void* areaContext, bool grouped,
                      const char* groupName)
{
    if (!grouped) return Buffer_AsyncSubmit(isSave, file, groupName, result, areaContext, false);
    AsyncFileRequest*& pending = isSave ? g_group.pendingSaves : g_group.pendingLoads;
    file->next = pending;
    pending = file;
    if (g_group.name != nullptr) return -1;
    // No group open: this file goes out alone.
    AsyncFileRequest* others = file->next;
    file->next = nullptr;
    DetachPendingLists();
    FreeFiles(others);
    return Buffer_AsyncSubmit(isSave, file, groupName, result, areaContext, false);
}

// The buffer of a new request; null after the error when the group already
// holds the other direction or the index names no buffer.
IBuffer* RequestBuffer(bool mixing, int32_t bufferIndex)
{
    if (mixing) {
        RuntimeError("mixing async save and loads in the same group");
        return nullptr;
    }
    IBuffer* buffer = GetIBuffer(bufferIndex);
    if (buffer == nullptr) RuntimeError("Illegal Buffer Index %d", bufferIndex);
    return buffer;
}

}  // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(bool save, AsyncFileRequest* fileList, const char* group,
                                                         ProcessCallback result, void* user, void* area)
    : HTTP_REQ_CONTEXT(nullptr, 0, result != nullptr ? result : &Buffer_AsyncResult, nullptr, user, false),
      files(fileList),
      groupName(group != nullptr ? String_Duplicate(group) : nullptr),
      isSave(save),
      noFolder(!HasGroup(group)),
      areaContext(area)
{
    poll = &Buffer_AsyncProcess;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT()
{
    FreeFiles(files);
    files = nullptr;
    MemoryManager_Free(groupName);
    groupName = nullptr;
}

int32_t Buffer_SaveAsyncRequest(int32_t bufferIndex, const char* fileName, int32_t offset, int32_t size,
                                ProcessCallback result, void* userData, void* areaContext, bool grouped,
                                const char* groupName)
{
    IBuffer* buffer = RequestBuffer(grouped && g_group.pendingLoads != nullptr, bufferIndex);
    if (buffer == nullptr) return -1;
    // The bytes are copied now: later changes to the buffer do not reach the file.
    const int64_t used = buffer->usedSize;
    int64_t from = offset < 0 ? 0 : offset;
    if (from > used) from = used;
    int64_t count = size;
    if (count < 0 || from + count > used) count = used - from;
    AsyncFileRequest* file = NewFile(bufferIndex, fileName, int32_t(from), int32_t(count), userData);
    file->data = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(count > 0 ? count : 1), __FILE__, __LINE__,
                                                              false));
    if (count > 0) std::memcpy(file->data, buffer->data + from, size_t(count));
    return QueueOrSubmit(true, file, result, areaContext, grouped, groupName);
}

int32_t Buffer_LoadAsyncRequest(int32_t bufferIndex, const char* fileName, int32_t offset, int32_t size,
                                ProcessCallback result, void* userData, void* areaContext, bool grouped,
                                const char* groupName)
{
    IBuffer* buffer = RequestBuffer(grouped && g_group.pendingSaves != nullptr, bufferIndex);
    if (buffer == nullptr) return -1;
    // Held until the event is delivered: the script cannot delete it meanwhile.
    ++buffer->useCount;
    AsyncFileRequest* file = NewFile(bufferIndex, fileName, offset, size, userData);
    return QueueOrSubmit(false, file, result, areaContext, grouped, groupName);
}

int32_t Buffer_AsyncSubmit(bool isSave, AsyncFileRequest* files, const char* groupName, ProcessCallback result,
                           void* areaContext, bool resetLists)
{
    if (resetLists) DetachPendingLists();
    if (!isSave) {
        const int32_t count = CountFiles(files);
        bool mixed = false;
        if (count > 1) {
            for (const AsyncFileRequest* file = files; file != nullptr && !mixed; file = file->next) {
                DebugConsole_Printf("LOAD: checking file %s\n", file->fileName);
                const bool grouped = HasGroup(groupName) && IsRelative(file->fileName);
                mixed = BundleFileExists(file->fileName) ||
                        (grouped && BundleFileExists(GroupedName(groupName, file->fileName).c_str()));
            }
        }
        DebugConsole_Printf("LOAD: numFiles %d, numBundleFiles %d\n", count, mixed ? 1 : 0);
        if (mixed) {
            // The loads' holds go back so that the buffers can be deleted.
            for (const AsyncFileRequest* file = files; file != nullptr; file = file->next)
                Buffer_DropUse(file->bufferIndex);
            FreeFiles(files);
            RuntimeError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    auto* context = new ASYNC_SAVE_LOAD_REQ_CONTEXT(isSave, files, groupName, result,
                                                    files != nullptr ? files->userData : nullptr, areaContext);
    return context->id;
}

bool Buffer_AsyncGroupIsOpen() { return g_group.name != nullptr; }

void Buffer_AsyncProcess(HTTP_REQ_CONTEXT* base)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    if (request->HTTP_REQ_CONTEXT::status.load() == HTTP_STATUS_FINISHED) return;
    const char* group = request->groupName;
    if (request->isSave) {
        std::string folder;
        if (HasGroup(group)) ResolveSavePath(folder, group);
        for (AsyncFileRequest* file = request->files; file != nullptr; file = file->next) {
            const bool intoFolder = IsRelative(file->fileName) && !folder.empty() && HasGroup(group);
            const std::string path = intoFolder ? folder + "/" + file->fileName : std::string(file->fileName);
            if (!WriteSaveFile(path.c_str(), file->data, file->size)) request->status = 0;
        }
    } else {
        for (AsyncFileRequest* file = request->files; file != nullptr; file = file->next) {
            if (file->skip) continue;
            int32_t length = 0;
            char* bytes = nullptr;
            if (HasGroup(group) && IsRelative(file->fileName))
                bytes = LoadFromAreas(GroupedName(group, file->fileName).c_str(), &length);
            if (bytes == nullptr) bytes = LoadFromAreas(file->fileName, &length);
            if (bytes == nullptr) {
                request->status = 0;
                continue;
            }
            // A buffer freed in the meantime is passed over.
            IBuffer* buffer = GetIBuffer(file->bufferIndex);
            if (buffer != nullptr)
                Buffer_CopyMemory(buffer, reinterpret_cast<const uint8_t*>(bytes), length, 0, file->size,
                                  file->offset, true, buffer->kind == buffer_wrap, false);
            MemoryManager_Free(bytes);
        }
    }
    request->HTTP_REQ_CONTEXT::status = HTTP_STATUS_FINISHED;
}

void Buffer_DropUse(int32_t bufferIndex)
{
    if (bufferIndex < 0 || bufferIndex >= Buffer_TableSize()) {
        DebugConsole_Printf("Attempting to dec buffer ref count on buffer with invalid index %d\n", bufferIndex);
        return;
    }
    IBuffer* buffer = GetIBuffer(bufferIndex);
    if (buffer == nullptr) {
        DebugConsole_Printf("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n",
                            bufferIndex);
        return;
    }
    if (--buffer->useCount < 0) DebugConsole_Printf("Decrementing buffer ref count to less than zero\n");
}

int32_t Buffer_AsyncResult(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncLoad)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    if (!request->isSave)
        for (const AsyncFileRequest* file = request->files; file != nullptr; file = file->next)
            Buffer_DropUse(file->bufferIndex);
    *asyncLoad = CreateDsMap(3, "id", double(request->id), nullptr, "status", double(request->status), nullptr,
                             "error", double(request->error), nullptr);
    return BUFFER_ASYNC_EVENT;
}

void Buffer_AsyncGroupBegin(const char* name)
{
    if (g_group.name != nullptr) {
        RuntimeError("only one buffer group at a time");
        return;
    }
    if (name == nullptr || std::strpbrk(name, " \t\r\n\\/") != nullptr) {
        RuntimeError("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_group.name = String_Duplicate(name);
}

int32_t Buffer_AsyncGroupEnd()
{
    if (g_group.name == nullptr) {
        RuntimeError("no matching buffer_group_begin");
        return -1;
    }
    const bool loads = g_group.pendingLoads != nullptr;
    AsyncFileRequest* files = loads ? g_group.pendingLoads : g_group.pendingSaves;
    if (files == nullptr) {
        RuntimeError("no content in group to save");
        return -1;
    }
    // The group closes before the submission, which may refuse with an error.
    std::string name = g_group.name;
    DetachPendingLists();
    CloseGroup();
    return Buffer_AsyncSubmit(!loads, files, name.c_str(), nullptr, nullptr, true);
}

int32_t Buffer_AsyncGroupOption(const char* option, const RValue* value)
{
    const std::string name = option != nullptr ? option : "";
    auto text = [&] { return std::string(ArgAsString(value, 0)); };
    static const char* const kPlatformIds[4] = {"ps4_titleid", "ps4_fingerprint", "ps5_titleid", "ps5_fingerprint"};
    if (name == "subtitle") {
        g_options.subtitle = text();
        return 1;
    }
    if (name == "slottitle") {
        g_options.slotTitle = text();
        return 1;
    }
    for (int i = 0; i < 4; ++i) {
        if (name != kPlatformIds[i]) continue;
        const std::string given = text();
        if (!given.empty()) g_options.platformIds[i] = given;
        return 1;
    }
    if (name == "showdialog") {
        g_options.showDialog = ArgAsBool(value, 0);
        return 1;
    }
    if (name == "temprloc") {
        const std::string folder = text();
        AllowedPathList_Add(&AllowedReadPaths, folder.c_str(), true);
        AllowedPathList_Add(&AllowedWritePaths, folder.c_str(), true);
        return 0;
    }
    struct IntOption {
        const char* name;
        int32_t* target;
    };
    const IntOption ints[] = {{"savepadindex", &g_options.savePadIndex},
                              {"saveslotsize", &g_options.saveSlotSize},
                              {"vita_outofspace_msg", &g_options.outOfSpaceMessage},
                              {"ps_create_backup", &g_options.createBackup},
                              {"accountindex", &g_options.accountIndex}};
    for (const IntOption& row : ints) {
        if (name != row.name) continue;
        *row.target = ArgAsInt32(value, 0);
        return 0;
    }
    if (name == "ps5_nospace_dialog" || name == "ps5_retrysavewhennospace") {
        (name == "ps5_nospace_dialog" ? g_options.noSpaceDialog : g_options.retryWhenNoSpace) = ArgAsBool(value, 0);
        return 0;
    }
    DebugConsole_Printf("unknown option %s passed to F_BUFFER_Async_Group_Option\n", name.c_str());
    return 0;
}

void Buffer_AsyncReset()
{
    FreeFiles(g_group.pendingSaves);
    FreeFiles(g_group.pendingLoads);
    DetachPendingLists();
    CloseGroup();
    g_options = GroupOptions();
}

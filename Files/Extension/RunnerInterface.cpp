// The runner interface table: each slot is the runner's own operation, or a
// thin wrapper that adapts it to the library's plain C view.
#include "Files/Extension/RunnerInterface.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/CodeAllocation.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/String.h"
#include "Files/Code/StructObject.h"
#include "Files/Code/Value.h"
#include "Files/Extension/Extension.h"
#include "Files/Function/Function_DS.h"
#include "Files/Function/Function_Http.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/IO/Http.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/FileSystem.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/Mutex.h"

struct VQMutexHolder {
    RunnerMutex mutex;
};

namespace {

volatile int32_t g_extensionValue = 0;
int32_t g_nextHttpId = 0;

std::string Compose(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(length));
    return text;
}

int ErrorPrintf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    RunConsole_Error().Output("%s", text);
    return n;
}

void ConsoleOutput(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = Compose(format, args);
    va_end(args);
    RunConsole_Release().Output("%s", text.c_str());
}

void RaiseError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = Compose(format, args);
    va_end(args);
    RuntimeError("%s", text.c_str());
}

double GetReal(const RValue* value) { return RValue_ToRealFast(value); }
void SetElement(RValue* array, RValue* value, CInstance* self, int32_t index)
{
    RValueArray_SetElement(array, value, self, index);
}
void AssignCopy(RValue* destination, const RValue* source) { RValue_Assign(destination, source); }
int GetKind(const RValue* value) { return int(RValue_Kind(value)); }

int FreeValue(RValue* value)
{
    RValue_ReleaseIfRef(value);
    RValue_InitUndefined(value);
    return 0;
}

void MakeRealArray(RValue* out, int count, const double* numbers)
{
    RValue_InitNewArray(out, 0);
    for (int i = 0; i < count; ++i) {
        RValue number;
        RValue_InitReal(&number, numbers[i]);
        RValueArray_SetElement(out, &number, nullptr, i);
    }
}

bool CallScript(int id, CInstance* self, CInstance* other, int argc, RValue* result, RValue** args)
{
    std::vector<RValue> values(size_t(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) values[size_t(i)] = *args[i];
    return Script_Call(id, self, other, argc, result, values.data());
}

bool LookupFunction(const char* name, int* index)
{
    int32_t id = -1;
    const bool found = Function_Lookup(name, &id);
    *index = id;
    return found;
}

void HttpGet(const char* url, VQHttpProcess process, VQHttpCleanup cleanup, void* user)
{
    HTTP_Get(url, reinterpret_cast<ProcessCallback>(process), reinterpret_cast<CleanupCallback>(cleanup), user,
             Http_ConnectTimeout());
}
void HttpPost(const char* url, const char* body, VQHttpProcess process, VQHttpCleanup cleanup, void* user)
{
    HTTP_Post(url, body, reinterpret_cast<ProcessCallback>(process), reinterpret_cast<CleanupCallback>(cleanup), user,
              Http_ConnectTimeout());
}
void HttpRequest(const char* url, const char* method, const char* headers, const char* body, VQHttpProcess process,
                 VQHttpCleanup cleanup, void* user, int flags)
{
    HTTP_Request(url, method, headers, body, reinterpret_cast<ProcessCallback>(process),
                 reinterpret_cast<CleanupCallback>(cleanup), user, Http_ConnectTimeout(), -1, (flags & 1) != 0);
}

int SpriteProcess(void* request, void* record, int* map)
{
    return Sprite_OnImageDownloaded(static_cast<HTTP_REQ_CONTEXT*>(request), record, map);
}
void SpriteCleanup(void* request)
{
    auto* context = static_cast<HTTP_REQ_CONTEXT*>(request);
    delete static_cast<SpriteDownload*>(context->userData);
    context->userData = nullptr;
}
void* SpritePrepare(int* sprite, int xOrigin, int yOrigin, int images, int flags)
{
    return Sprite_CreateForAsyncLoad(sprite, xOrigin, yOrigin, images, flags);
}

VQMutexHolder* MutexCreate(const char*)
{
    auto* holder = new (std::nothrow) VQMutexHolder;
    if (holder != nullptr) RunnerMutex_Create(&holder->mutex, "extension");
    return holder;
}
void MutexDestroy(VQMutexHolder* holder)
{
    if (holder == nullptr) return;
    RunnerMutex_Destroy(&holder->mutex);
    delete holder;
}
bool MutexLock(VQMutexHolder* holder) { return RunnerMutex_Lock(&holder->mutex); }
void MutexUnlock(VQMutexHolder* holder) { RunnerMutex_Unlock(&holder->mutex); }

void PostEvent(int map, int subType) { PostAsyncEvent(map, subType); }
void PostValues(int map, int buffer, int subType) { AsyncEvent_PostValues(map, buffer, subType); }

bool MapAddInt64(int map, const char* key, int64_t value) { return DsMap_AddInt64(map, key, value); }

struct BufferLock {
    BufferLock() : mutex(Buffer_FrameMutex()) { RunnerMutex_Lock(mutex); }
    ~BufferLock() { RunnerMutex_Unlock(mutex); }
    RunnerMutex* mutex;
};

bool BufferGetContent(int buffer, void** data, uint32_t* size)
{
    BufferLock lock;
    IBuffer* b = GetIBuffer(buffer);
    if (b == nullptr) return false;
    const int32_t used = b->usedSize;
    *data = nullptr;
    *size = 0;
    if (used > 0) {
        *data = Code_Allocate(uint64_t(used));
        std::memcpy(*data, b->data, size_t(used));
        *size = uint32_t(used);
    }
    return true;
}

int BufferWriteContent(int buffer, int offset, const void* source, int size, bool grow, bool wrap)
{
    BufferLock lock;
    IBuffer* b = GetIBuffer(buffer);
    if (b == nullptr) return -1;
    return Buffer_CopyMemory(b, static_cast<const uint8_t*>(source), size, 0, size, offset, grow, wrap, false);
}

int CreateBuffer(int size, int kind, int alignment) { return Buffer_Create(size, uint32_t(kind), alignment); }
int ListCreate() { return DsListCreate(); }
void MapAddList(int map, const char* key, int list) { DsMapAddList(map, key, list); }
void ListAddMap(int list, int map) { DsListAddMap(list, map); }
void MapClear(int map) { DsMapClear(map); }
void ListClear(int list) { DsListClear(list); }
void ListAddInt64(int list, int64_t value) { DsListAddInt64(list, value); }

bool ResolveBundle(char* out, int size, const char* name) { return ResolveBundlePath(out, size, name) == 0; }
bool ResolveSave(char* out, int size, const char* name) { return ResolveSavePath(out, size, name) == 0; }

bool Base64Encode(const void* source, uint64_t n, char* out, uint64_t outSize)
{
    if (outSize < 4 || outSize / 4 - 1 < (n + 2) / 3 || n > uint64_t(INT32_MAX)) return false;
    base64_encode(static_cast<const uint8_t*>(source), int32_t(n), out, int32_t(outSize > INT32_MAX ? INT32_MAX : outSize));
    return true;
}

bool AllowAdd(AllowedPathList* list, const char* path, bool directory)
{
    const bool covered = directory ? AllowedPathList_ContainsDirectory(list, path) : AllowedPathList_Contains(list, path);
    if (!covered) AllowedPathList_Add(list, path, directory);
    return true;
}
bool AllowReadDirectory(const char* path) { return AllowAdd(&AllowedReadPaths, path, true); }
bool AllowReadFile(const char* path) { return AllowAdd(&AllowedReadPaths, path, false); }
bool AllowWriteDirectory(const char* path) { return AllowAdd(&AllowedWritePaths, path, true); }
bool AllowWriteFile(const char* path) { return AllowAdd(&AllowedWritePaths, path, false); }
bool ReadPathsContainDirectory(const char* path) { return AllowedPathList_ContainsDirectory(&AllowedReadPaths, path); }
bool WritePathsContain(const char* path) { return AllowedPathList_Contains(&AllowedWritePaths, path); }
const char* ReadPathsAdd(const char* path, bool directory)
{
    return AllowedPathList_Add(&AllowedReadPaths, path, directory);
}

void MapAddBool(int map, const char* key, bool value)
{
    RValue v;
    RValue_InitBool(&v, value);
    DsMap_AddValue(map, key, &v);
}
void MapAddValue(int map, const char* key, const RValue* value)
{
    if (key != nullptr) DsMap_AddValue(map, key, value);
}
void MapDestroy(int map)
{
    DsLock lock;
    DsMapDestroyIfExists(map);
}

void StructCreate(RValue* out)
{
    Struct_Create(out);
    InitStructObject(*out, nullptr, nullptr, 0);
}
RValue* StructAddBool(RValue* s, const char* name, bool v) { return s->obj->SetPropertyBool(name, v, 0); }
RValue* StructAddReal(RValue* s, const char* name, double v) { return s->obj->SetPropertyReal(name, v, 0); }
RValue* StructAddInt32(RValue* s, const char* name, int32_t v) { return s->obj->SetPropertyReal(name, double(v), 0); }
RValue* StructAddUInt32(RValue* s, const char* name, uint32_t v)
{
    return s->obj->SetPropertyReal(name, double(int32_t(v)), 0);
}
RValue* StructAddInt64(RValue* s, const char* name, int64_t v) { return s->obj->SetPropertyInt64(name, v, 0); }
RValue* StructAddValue(RValue* s, const char* name, const RValue* v) { return s->obj->SetPropertyValue(name, v, 0); }
RValue* StructAddString(RValue* s, const char* name, const char* v) { return s->obj->SetPropertyString(name, v, 0); }
RValue* StructGetMember(RValue* s, const char* name) { return s->obj->FindProperty(name); }

int StructGetKeys(RValue* s, const char** names, int* count)
{
    const int wanted = count != nullptr ? *count : 0;
    int written = 0;
    VarSlotMap* map = s->obj->m_slotMap;
    if (map != nullptr)
        for (int32_t i = 0; i < map->capacity; ++i) {
            const VarSlotBucket& b = map->buckets[i];
            if (b.hash == 0 || written >= wanted) continue;
            names[written++] = Variable_SlotName(s->obj, b.key);
        }
    if (count != nullptr) *count = written;
    return map != nullptr ? map->count : 0;
}

RValue* ArgAsStructValue(RValue* args, int index)
{
    if (RValue_Kind(&args[index]) == VALUE_OBJECT) return &args[index];
    RuntimeError("%s argument %d incorrect type (%s) expecting a struct (object)", Builtin_CurrentName(), index + 1,
                 RValue_KindName(&args[index]));
    return nullptr;
}

bool DirectoryExists(const char* path) { return DirectoryExistsUTF8(path); }
IBuffer* GetBuffer(int buffer) { return GetIBuffer(buffer); }
int BufferPosition(IBuffer* b) { return b->position; }
void* BufferAddress(IBuffer* b) { return b->data; }
const char* SavePrefix() { return GetSavePrePend(); }

int32_t PackageOf(const char* name) { return Extension_FindPackage(name); }
void OptionValueByName(RValue* out, const char* package, const char* option)
{
    Extension_GetOptionValue(PackageOf(package), option, out);
}
const char* OptionStringByName(const char* package, const char* option)
{
    LocalValue value;
    Extension_GetOptionValue(PackageOf(package), option, &value.v);
    // The value goes with this call; the text stays until the next call on this thread.
    static thread_local std::string text;
    const char* t = RValue_StringText(&value.v);
    text = t != nullptr ? t : "";
    return text.c_str();
}
double OptionRealByName(const char* package, const char* option)
{
    LocalValue value;
    Extension_GetOptionValue(PackageOf(package), option, &value.v);
    return RValue_ToRealFast(&value.v);
}
bool HeaderFlag() { return g_GameHeader.interfaceFlag97; }
int ArrayLength(const RValue* value)
{
    return RValue_Kind(value) == VALUE_ARRAY && value->arr != nullptr ? int(value->arr->length) : -1;
}
const char* VersionByName(const char* package) { return Extension_GetVersion(PackageOf(package)); }

}  // namespace

int32_t RunnerInterface_ExtensionValue() { return g_extensionValue; }

void RunnerInterface_Fill(VQRunnerInterface* t)
{
    g_nextHttpId = HTTP_NextRequestId();
    *t = VQRunnerInterface{};
    t->ErrorConsole_Printf = &ErrorPrintf;
    t->ConsoleOutput = &ConsoleOutput;
    t->ShowMessageBox = &ShowMessageBox;
    t->RuntimeError = &RaiseError;
    t->Code_Allocate = &Code_Allocate;
    t->Code_Reallocate = &Code_Resize;
    t->MemoryManager_FreeBlock = &MemoryManager_FreeBlock;
    t->String_Duplicate = &String_Duplicate;
    t->ArgAsBool = &ArgAsBool;
    t->ArgAsFloat = &ArgAsFloat;
    t->ArgAsReal = &ArgAsReal;
    t->ArgAsInt32 = &ArgAsInt32;
    t->ArgAsUInt32 = &ArgAsUInt32;
    t->ArgAsInt64 = &ArgAsInt64;
    t->ArgAsPointer = &ArgAsPointer;
    t->ArgAsPointerOrNumber = &ArgAsPointerOrNumber;
    t->ArgAsString = &ArgAsString;
    t->ValueToBool = &RValue_ToBool;
    t->ValueGetReal = &GetReal;
    t->ValueToPointer = &RValue_ToPointer;
    t->ValueToInt64 = &RValue_ToInt64;
    t->ValueToInt32 = &RValue_ToInt32;
    t->ValueToHash32 = &RValue_Hash32;
    t->ArraySetElement = &SetElement;
    t->ArrayGetElement = &RValueArray_GetElement;
    t->ValueAssignCopy = &AssignCopy;
    t->ValueGetKind = &GetKind;
    t->ValueFree = &FreeValue;
    t->ValueAssignString = &RValue_AssignString;
    t->MakeRealArray = &MakeRealArray;
    t->Script_FindByName = &Script_FindByName;
    t->Script_Call = &CallScript;
    t->Function_Lookup = &LookupFunction;
    t->HttpGet = &HttpGet;
    t->HttpPost = &HttpPost;
    t->HttpRequest = &HttpRequest;
    t->SpriteAddHttp_Process = &SpriteProcess;
    t->SpriteAddHttp_Cleanup = &SpriteCleanup;
    t->SpritePrepare = &SpritePrepare;
    t->Timing_NowMicros = &Timing_NowMicros;
    t->Timing_Sleep = &Timing_Sleep;
    t->MutexCreate = &MutexCreate;
    t->MutexDestroy = &MutexDestroy;
    t->MutexLock = &MutexLock;
    t->MutexUnlock = &MutexUnlock;
    t->PostAsyncEvent = &PostEvent;
    t->AsyncEvent_PostValues = &PostValues;
    t->CreateDsMap = &CreateDsMap;
    t->DsMap_AddReal = &DsMap_AddReal;
    t->DsMap_AddString = &DsMap_AddString;
    t->MapAddInt64 = &MapAddInt64;
    t->BufferGetContent = &BufferGetContent;
    t->BufferWriteContent = &BufferWriteContent;
    t->Buffer_Create = &CreateBuffer;
    t->extensionValue = &g_extensionValue;
    t->nextHttpId = &g_nextHttpId;
    t->ListCreate = &ListCreate;
    t->MapAddList = &MapAddList;
    t->ListAddMap = &ListAddMap;
    t->MapClear = &MapClear;
    t->ListClear = &ListClear;
    t->BundleFileExists = &BundleFileExists;
    t->ResolveBundlePath = &ResolveBundle;
    t->SaveFileExists = &SaveFileExists;
    t->ResolveSavePath = &ResolveSave;
    t->Base64Encode = &Base64Encode;
    t->ListAddInt64 = &ListAddInt64;
    t->AllowReadDirectory = &AllowReadDirectory;
    t->AllowReadFile = &AllowReadFile;
    t->AllowWriteDirectory = &AllowWriteDirectory;
    t->AllowWriteFile = &AllowWriteFile;
    t->ValueKindName = &RValue_KindName;
    t->MapAddBool = &MapAddBool;
    t->MapAddValue = &MapAddValue;
    t->MapDestroy = &MapDestroy;
    t->StructCreate = &StructCreate;
    t->StructAddBool = &StructAddBool;
    t->StructAddReal = &StructAddReal;
    t->StructAddInt32 = &StructAddInt32;
    t->StructAddValue = &StructAddValue;
    t->StructAddString = &StructAddString;
    t->ReadPathsContainDirectory = &ReadPathsContainDirectory;
    t->WritePathsContain = &WritePathsContain;
    t->ReadPathsAdd = &ReadPathsAdd;
    t->DirectoryExists = &DirectoryExists;
    t->GetBuffer = &GetBuffer;
    t->BufferPosition = &BufferPosition;
    t->BufferAddress = &BufferAddress;
    t->GetSavePrefix = &SavePrefix;
    t->StructAddUInt32 = &StructAddUInt32;
    t->StructAddInt64 = &StructAddInt64;
    t->StructGetMember = &StructGetMember;
    t->StructGetKeys = &StructGetKeys;
    t->ArgAsStruct = &ArgAsStructValue;
    t->OptionValueByName = &OptionValueByName;
    t->OptionStringByName = &OptionStringByName;
    t->OptionRealByName = &OptionRealByName;
    t->GetHeaderFlag = &HeaderFlag;
    t->ArrayLength = &ArrayLength;
    t->VersionByName = &VersionByName;
}

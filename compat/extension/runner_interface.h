/* The table an extension library receives from the runner when it is loaded:
 * VQExtensionInitialise(const VQRunnerInterface* table, size in bytes). The
 * order and the size (100 pointer-sized slots, 800 bytes) are fixed: slot n
 * lies at byte offset 8 * n. The table lives only during the call, so a
 * library keeps its own copy.
 *
 * Values are the runner's 16-byte tagged values, opaque here; "map", "list"
 * and "buffer" are indices of a ds_map, a ds_list and a buffer. Every entry
 * runs on the main thread only, except the mutex entries (41-44), the
 * asynchronous-event entries (45, 46), the map entries that take the
 * data-structure lock (48-50, 58-60, 72-74) and the buffer entries 51 and 52.
 *
 * Plain C, so that libraries written in C can include it. */
#ifndef PKX_RUNNER_INTERFACE_H
#define PKX_RUNNER_INTERFACE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C++" {
struct RValue;
class CInstance;
class IBuffer;
}
typedef struct RValue VQValue;
typedef class CInstance VQInstance;
typedef class IBuffer VQBuffer;
#else
typedef struct RValue VQValue;
typedef struct CInstance VQInstance;
typedef struct IBuffer VQBuffer;
#endif

typedef struct VQMutexHolder VQMutexHolder;
typedef int (*VQHttpProcess)(void* request, void* record, int* map);
typedef void (*VQHttpCleanup)(void* request);

typedef struct VQRunnerInterface {
    /* 0 */ int (*ErrorConsole_Printf)(const char* format, ...);
    /* 1 */ void (*ConsoleOutput)(const char* format, ...);
    /* 2 */ int (*ShowMessageBox)(const char* text);
    /* 3 */ void (*RuntimeError)(const char* format, ...);
    /* 4 */ void* (*Code_Allocate)(uint64_t size);
    /* 5 */ void* (*Code_Reallocate)(void* block, uint64_t size);
    /* 6 */ void (*MemoryManager_FreeBlock)(void* block);
    /* 7 */ char* (*String_Duplicate)(const char* text);
    /* 8 */ bool (*ArgAsBool)(const VQValue* args, int32_t index);
    /* 9 */ float (*ArgAsFloat)(const VQValue* args, int32_t index);
    /* 10 */ double (*ArgAsReal)(const VQValue* args, int32_t index);
    /* 11 */ int32_t (*ArgAsInt32)(const VQValue* args, int32_t index);
    /* 12 */ uint32_t (*ArgAsUInt32)(const VQValue* args, int32_t index);
    /* 13 */ int64_t (*ArgAsInt64)(const VQValue* args, int32_t index);
    /* 14 */ void* (*ArgAsPointer)(const VQValue* args, int32_t index);
    /* 15 */ intptr_t (*ArgAsPointerOrNumber)(const VQValue* args, int32_t index);
    /* 16 */ const char* (*ArgAsString)(const VQValue* args, int32_t index);
    /* 17 */ bool (*ValueToBool)(const VQValue* value);
    /* 18 */ double (*ValueGetReal)(const VQValue* value);
    /* 19 */ intptr_t (*ValueToPointer)(const VQValue* value);
    /* 20 */ int64_t (*ValueToInt64)(const VQValue* value);
    /* 21 */ int32_t (*ValueToInt32)(const VQValue* value);
    /* 22 */ uint32_t (*ValueToHash32)(const VQValue* value);
    /* 23 */ void (*ArraySetElement)(VQValue* array, VQValue* value, VQInstance* self, int32_t index);
    /* 24 */ bool (*ArrayGetElement)(VQValue* out, VQValue* array, VQInstance* self, int32_t index, bool write,
                                     bool grow);
    /* 25 */ void (*ValueAssignCopy)(VQValue* destination, const VQValue* source);
    /* 26 */ int (*ValueGetKind)(const VQValue* value);
    /* 27 */ int (*ValueFree)(VQValue* value);
    /* 28 */ void (*ValueAssignString)(VQValue* value, const char* text);
    /* 29 */ void (*MakeRealArray)(VQValue* out, int count, const double* numbers);
    /* 30 */ int (*Script_FindByName)(const char* name);
    /* 31 */ bool (*Script_Call)(int id, VQInstance* self, VQInstance* other, int argc, VQValue* result,
                                 VQValue** args);
    /* 32 */ bool (*Function_Lookup)(const char* name, int* index);
    /* 33 */ void (*HttpGet)(const char* url, VQHttpProcess process, VQHttpCleanup cleanup, void* user);
    /* 34 */ void (*HttpPost)(const char* url, const char* body, VQHttpProcess process, VQHttpCleanup cleanup,
                              void* user);
    /* 35 */ void (*HttpRequest)(const char* url, const char* method, const char* headers, const char* body,
                                 VQHttpProcess process, VQHttpCleanup cleanup, void* user, int flags);
    /* 36 */ int (*SpriteAddHttp_Process)(void* request, void* record, int* map);
    /* 37 */ void (*SpriteAddHttp_Cleanup)(void* request);
    /* 38 */ void* (*SpritePrepare)(int* sprite, int xOrigin, int yOrigin, int images, int flags);
    /* 39 */ int64_t (*Timing_NowMicros)(void);
    /* 40 */ void (*Timing_Sleep)(int64_t micros, bool precise);
    /* 41 */ VQMutexHolder* (*MutexCreate)(const char* name);
    /* 42 */ void (*MutexDestroy)(VQMutexHolder* mutex);
    /* 43 */ bool (*MutexLock)(VQMutexHolder* mutex);
    /* 44 */ void (*MutexUnlock)(VQMutexHolder* mutex);
    /* 45 */ void (*PostAsyncEvent)(int map, int subType);
    /* 46 */ void (*AsyncEvent_PostValues)(int map, int buffer, int subType);
    /* 47 */ int (*CreateDsMap)(int count, ...);
    /* 48 */ bool (*DsMap_AddReal)(int map, const char* key, double value);
    /* 49 */ bool (*DsMap_AddString)(int map, const char* key, const char* text);
    /* 50 */ bool (*MapAddInt64)(int map, const char* key, int64_t value);
    /* 51 */ bool (*BufferGetContent)(int buffer, void** data, uint32_t* size);
    /* 52 */ int (*BufferWriteContent)(int buffer, int offset, const void* source, int size, bool grow, bool wrap);
    /* 53 */ int (*Buffer_Create)(int size, int kind, int alignment);
    /* 54 */ volatile int32_t* extensionValue;
    /* 55 */ int32_t* nextHttpId;
    /* 56 */ int (*ListCreate)(void);
    /* 57 */ void (*MapAddList)(int map, const char* key, int list);
    /* 58 */ void (*ListAddMap)(int list, int map);
    /* 59 */ void (*MapClear)(int map);
    /* 60 */ void (*ListClear)(int list);
    /* 61 */ bool (*BundleFileExists)(const char* name);
    /* 62 */ bool (*ResolveBundlePath)(char* out, int size, const char* name);
    /* 63 */ bool (*SaveFileExists)(const char* name);
    /* 64 */ bool (*ResolveSavePath)(char* out, int size, const char* name);
    /* 65 */ bool (*Base64Encode)(const void* source, uint64_t size, char* out, uint64_t outSize);
    /* 66 */ void (*ListAddInt64)(int list, int64_t value);
    /* 67 */ bool (*AllowReadDirectory)(const char* path);
    /* 68 */ bool (*AllowReadFile)(const char* path);
    /* 69 */ bool (*AllowWriteDirectory)(const char* path);
    /* 70 */ bool (*AllowWriteFile)(const char* path);
    /* 71 */ const char* (*ValueKindName)(const VQValue* value);
    /* 72 */ void (*MapAddBool)(int map, const char* key, bool value);
    /* 73 */ void (*MapAddValue)(int map, const char* key, const VQValue* value);
    /* 74 */ void (*MapDestroy)(int map);
    /* 75 */ void (*StructCreate)(VQValue* out);
    /* 76 */ VQValue* (*StructAddBool)(VQValue* structValue, const char* name, bool value);
    /* 77 */ VQValue* (*StructAddReal)(VQValue* structValue, const char* name, double value);
    /* 78 */ VQValue* (*StructAddInt32)(VQValue* structValue, const char* name, int32_t value);
    /* 79 */ VQValue* (*StructAddValue)(VQValue* structValue, const char* name, const VQValue* value);
    /* 80 */ VQValue* (*StructAddString)(VQValue* structValue, const char* name, const char* text);
    /* 81 */ bool (*ReadPathsContainDirectory)(const char* path);
    /* 82 */ bool (*WritePathsContain)(const char* path);
    /* 83 */ const char* (*ReadPathsAdd)(const char* path, bool directory);
    /* 84 */ bool (*DirectoryExists)(const char* path);
    /* 85 */ VQBuffer* (*GetBuffer)(int buffer);
    /* 86 */ int (*BufferPosition)(VQBuffer* buffer);
    /* 87 */ void* (*BufferAddress)(VQBuffer* buffer);
    /* 88 */ const char* (*GetSavePrefix)(void);
    /* 89 */ VQValue* (*StructAddUInt32)(VQValue* structValue, const char* name, uint32_t value);
    /* 90 */ VQValue* (*StructAddInt64)(VQValue* structValue, const char* name, int64_t value);
    /* 91 */ VQValue* (*StructGetMember)(VQValue* structValue, const char* name);
    /* 92 */ int (*StructGetKeys)(VQValue* structValue, const char** names, int* count);
    /* 93 */ VQValue* (*ArgAsStruct)(VQValue* args, int index);
    /* 94 */ void (*OptionValueByName)(VQValue* out, const char* package, const char* option);
    /* 95 */ const char* (*OptionStringByName)(const char* package, const char* option);
    /* 96 */ double (*OptionRealByName)(const char* package, const char* option);
    /* 97 */ bool (*GetHeaderFlag)(void);
    /* 98 */ int (*ArrayLength)(const VQValue* value);
    /* 99 */ const char* (*VersionByName)(const char* package);
} VQRunnerInterface;

#ifdef __cplusplus
static_assert(sizeof(VQRunnerInterface) == 800, "the runner interface is 100 pointer-sized slots");
#else
_Static_assert(sizeof(VQRunnerInterface) == 800, "the runner interface is 100 pointer-sized slots");
#endif

#endif

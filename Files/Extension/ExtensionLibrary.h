#pragma once
// Native extension libraries: loading (dlopen, only from the executable's
// folder), binding entries, calling them with the runner's values, and the
// reason a library failed to load.
#include <cstdint>
#include <string>

struct RValue;
class CInstance;

// One bound library entry; its index in the list is what external_define
// gives and external_call takes.
struct DLL_RFunction {
    std::string path;        // the resolved library path
    void* handle = nullptr;  // null once the library was freed
    std::string entryName;
    void* entry = nullptr;
    int32_t form = 0;  // 0 plain name, 1 the C++ name of the declaration, 2 the built-in signature
    int32_t argumentCount = 0;
    int32_t argumentIsText[16] = {};
    int32_t resultIsText = 0;
};

// Call kinds of an extension function id.
constexpr int32_t EXTENSION_CALL_NONE = -1;
constexpr int32_t EXTENSION_CALL_NATIVE = 0;

// The call kind of an extension function id (none outside the tables); for a
// native one also its library function index.
int32_t Extension_CallKind(int32_t id, int32_t* libraryIndex);
// The largest id of the tables (-1 before the binding pass).
int32_t Extension_MaxId();

// The folder libraries are loaded from: the executable's, unless a test sets
// another (empty: back to the executable's).
void Extension_SetLibraryFolder(const std::string& folder);
const std::string& Extension_LibraryFolder();

// Finds and loads a library; null after the failure report.
void* DLL_Load(const char* fileName, char* pathOut, int32_t pathSize);
// Binds an entry of a loaded library: its library function index, or -1.
// `isText` may be null (then nothing is reported when the entry is missing).
int32_t DLL_BindFunction(void* handle, const char* path, const char* entryName, int32_t argc, const int32_t* isText,
                         bool resultIsText);
int32_t DLL_Define(const char* fileName, const char* entryName, int32_t argc, const int32_t* isText,
                   bool resultIsText);
void DLL_Free(const char* fileName);
const DLL_RFunction* DLL_GetFunction(int32_t index);
int32_t DLL_FunctionCount();

// Calls a bound entry with the runner's values (result: the real 0 on any
// failure). Takes the frame lock.
void DLL_CallFunction(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result);
// By extension function id (false outside the tables or for a kind that
// cannot be called) and by built-in index (id + 500000).
bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result);
bool Extension_CallByFunctionIndex(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                                   RValue* result);

// Why a file cannot be a library of this machine; empty when its headers are sound.
std::string DLL_DiagnoseFile(const char* path);
const char* PE_MachineName(uint32_t machine);

// Forgets every bound entry, the tables and the remembered diagnosis; closes
// the libraries (tests).
void Extension_ResetLibraries();
// Number of diagnoses made so far (tests: one inspection for two failures).
int32_t DLL_DiagnosisCount();

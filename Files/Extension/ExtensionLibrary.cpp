// Loading extension libraries, binding their entries and the binding pass.
#include "Files/Extension/ExtensionLibrary.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Files/Extension/Extension.h"
#include "Files/Extension/RunnerInterface.h"
#include "Files/Function/Function_DS.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerPaths.h"
#include "Files/Script/Extensions.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"

namespace {

std::vector<std::unique_ptr<DLL_RFunction>> g_functions;
// Per extension function id: the library function index and the call kind.
std::vector<int32_t> g_libraryIndex;
std::vector<int32_t> g_callKind;
std::string g_libraryFolder;
std::string g_lastDiagnosedPath;
std::string g_lastDiagnosis;
bool g_hasDiagnosis = false;
int32_t g_diagnoses = 0;

// The built-in signature: result, self, other, argument count, arguments.
using BuiltinEntry = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
using CallbacksEntry = void (*)(void*, void*, void*, void*);
using InitialiseEntry = void (*)(const VQRunnerInterface*, uint64_t);

// A name a library may be loaded under: a plain file name, never a path.
bool IsPlainName(const char* name)
{
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr) return false;
    return std::strcmp(name, "..") != 0 && std::strcmp(name, ".") != 0;
}

bool EndsWithDll(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dll";
}

// The name a library is first looked for under: "<stem>.so" for a Windows name.
std::string PrimaryName(const std::string& name)
{
    return EndsWithDll(name) ? name.substr(0, name.size() - 4) + ".so" : name;
}

// The other names tried when the first fails, formed with the stem.
std::vector<std::string> FallbackNames(const std::string& name)
{
    std::vector<std::string> out;
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return out;
    const std::string stem = name.substr(0, dot);
    for (const char* form : {"lib%s", "%s_x64", "lib%s_x64", "%s_arm", "lib%s_arm", "%s_arm64", "lib%s_arm64"}) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, form, stem.c_str());
        out.push_back(std::string(buffer) + ".so");
    }
    return out;
}

void* LoadedHandle(const std::string& path)
{
    for (const auto& f : g_functions)
        if (f->handle != nullptr && f->path == path) return f->handle;
    return nullptr;
}

void* TryLoad(const std::string& path, std::string& error, int32_t& code)
{
    if (void* handle = LoadedHandle(path)) return handle;
    errno = 0;
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) return handle;
    code = errno != 0 ? errno : -1;
    const char* text = dlerror();
    error = text != nullptr ? text : "";
    return nullptr;
}

void ReportLoadFailure(const std::string& path, int32_t code, const std::string& error)
{
    if (!g_hasDiagnosis || g_lastDiagnosedPath != path) {
        g_lastDiagnosis = DLL_DiagnoseFile(path.c_str());
        ++g_diagnoses;
        g_lastDiagnosedPath = path;
        g_hasDiagnosis = true;
    }
    std::string text = error;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    RunConsole_Release().Output("LoadLibraryW(\"%s\") failed with error code %d (\"%s\")%s%s\n", path.c_str(), code,
                                text.empty() ? "?" : text.c_str(), g_lastDiagnosis.empty() ? "" : ". ",
                                g_lastDiagnosis.c_str());
}

// The C++ name of `name` declared with the given parameters (text: const
// char*, number: double), as this platform's compiler gives it.
std::string DeclarationName(const char* name, int32_t argc, const int32_t* isText)
{
    std::string out = "_Z" + std::to_string(std::strlen(name)) + name;
    if (argc <= 0) return out + "v";
    bool textSeen = false;
    for (int32_t i = 0; i < argc; ++i) {
        const bool text = isText != nullptr && i < 16 && isText[i] != 0;
        if (!text) out += 'd';
        else {
            out += textSeen ? "S0_" : "PKc";
            textSeen = true;
        }
    }
    return out;
}

std::string BuiltinName(const char* name)
{
    return "_Z" + std::to_string(std::strlen(name)) + name + "R6RValueP9CInstanceS2_iPS_";
}

std::string FlagList(int32_t argc, const int32_t* isText)
{
    std::string out;
    for (int32_t i = 0; i < argc && i < 16; ++i) {
        if (i > 0) out += ", ";
        out += isText[i] != 0 ? "1" : "0";
    }
    return out;
}

// ---- The services the script runtime reaches extension functions through.

int32_t FindFunctionId(const char* name)
{
    for (int32_t p = 0; p < Extension_PackageCount(); ++p)
        if (CExtensionPackage* package = Extension_Package(p))
            if (CExtensionFunction* f = package->FindFunction(name)) return f->id;
    return -1;
}
int32_t HighestId() { return Extension_MaxId(); }
int32_t KindOf(int32_t id, int32_t* library) { return Extension_CallKind(id, library); }
void CallNative(CInstance* self, CInstance* other, int32_t library, int32_t argc, RValue* args, RValue* result)
{
    DLL_CallFunction(self, other, library, argc, args, result);
}
void CallNothing(CInstance*, CInstance*, int32_t, int32_t, RValue*, RValue*) {}

const ExtensionServices kServices = {&FindFunctionId, &HighestId, &KindOf, &CallNative, &CallNothing};

void RunInitialiseEntry(void* handle, const char* path)
{
    static const char* const kNames[] = {"_Z21VQExtensionInitialisePK17VQRunnerInterfacey",
                                         "_Z21VQExtensionInitialisePK17VQRunnerInterfacem", "VQExtensionInitialise"};
    for (const char* name : kNames) {
        const int32_t index = DLL_BindFunction(handle, path, name, 0, nullptr, false);
        if (index < 0) continue;
        VQRunnerInterface table;
        RunnerInterface_Fill(&table);
        reinterpret_cast<InitialiseEntry>(g_functions[size_t(index)]->entry)(&table, sizeof table);
        return;
    }
}

}  // namespace

void Extension_SetLibraryFolder(const std::string& folder) { g_libraryFolder = folder; }

const std::string& Extension_LibraryFolder()
{
    static std::string executable;
    if (!g_libraryFolder.empty()) return g_libraryFolder;
    if (executable.empty()) executable = GetExecutableDirectory();
    return executable;
}

int32_t Extension_CallKind(int32_t id, int32_t* libraryIndex)
{
    if (libraryIndex != nullptr) *libraryIndex = -1;
    if (id < 0 || size_t(id) >= g_callKind.size()) return EXTENSION_CALL_NONE;
    if (libraryIndex != nullptr) *libraryIndex = g_libraryIndex[size_t(id)];
    return g_callKind[size_t(id)];
}

int32_t Extension_MaxId() { return int32_t(g_callKind.size()) - 1; }

void* DLL_Load(const char* fileName, char* pathOut, int32_t pathSize)
{
    if (pathOut != nullptr && pathSize > 0) pathOut[0] = '\0';
    if (g_RunOptions.wallpaper) {
        RunConsole_Release().Output("Unable to load DLL %s in Live Wallpaper\n", fileName != nullptr ? fileName : "");
        return nullptr;
    }
    const std::string folder = Extension_LibraryFolder();
    const std::string name = fileName != nullptr ? fileName : "";
    // Native code comes only from the executable's folder: never the save
    // area (downloads land there), never a path of the data file's choosing.
    if (!IsPlainName(fileName)) {
        ReportLoadFailure(name, EACCES, "refused: a library is loaded only by its plain name from the executable's folder");
        return nullptr;
    }
    const std::string path = folder + PrimaryName(name);
    if (pathOut != nullptr && pathSize > 0) {
        std::strncpy(pathOut, path.c_str(), size_t(pathSize - 1));
        pathOut[pathSize - 1] = '\0';
    }
    std::string error;
    int32_t code = 0;
    if (void* handle = TryLoad(path, error, code)) return handle;
    for (const std::string& other : FallbackNames(name)) {
        std::string otherError;
        int32_t otherCode = 0;
        if (void* handle = TryLoad(folder + other, otherError, otherCode)) return handle;
        error = otherError;
        code = otherCode;
    }
    ReportLoadFailure(path, code, error);
    return nullptr;
}

int32_t DLL_BindFunction(void* handle, const char* path, const char* entryName, int32_t argc, const int32_t* isText,
                         bool resultIsText)
{
    if (handle == nullptr || entryName == nullptr) return -1;
    const std::string libraryPath = path != nullptr ? path : "";
    int32_t index = -1;
    for (size_t i = 0; i < g_functions.size(); ++i)
        if (g_functions[i]->path == libraryPath && g_functions[i]->entryName == entryName) {
            index = int32_t(i);
            break;
        }
    int32_t form = -1;
    void* entry = nullptr;
    if (index >= 0) {
        form = g_functions[size_t(index)]->form;
    } else if ((entry = dlsym(handle, entryName)) != nullptr) {
        form = 0;
    } else if ((entry = dlsym(handle, DeclarationName(entryName, argc, isText).c_str())) != nullptr) {
        form = 1;
    } else if ((entry = dlsym(handle, BuiltinName(entryName).c_str())) != nullptr) {
        form = 2;
    }
    if (form != 2) {
        if (argc > 16) {
            RunConsole_Error().Output("ERROR :: Extension function %s has too many parameters (limit 16) - has %d\n",
                                      entryName, argc);
            return -1;
        }
        bool anyText = false;
        for (int32_t i = 0; i < argc && isText != nullptr; ++i) anyText = anyText || isText[i] != 0;
        if (argc > 4 && anyText) {
            RunConsole_Error().Output(
                "ERROR :: Extension function %s has more than 4 parameters and they are not all numbers\n", entryName);
            return -1;
        }
    }
    if (index < 0) {
        if (form < 0) {
            if (isText != nullptr)
                RunConsole_Release().Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n",
                                            entryName, libraryPath.c_str(), FlagList(argc, isText).c_str());
            return -1;
        }
        auto record = std::make_unique<DLL_RFunction>();
        record->path = libraryPath;
        record->handle = handle;
        record->entryName = entryName;
        record->entry = entry;
        record->form = form;
        g_functions.push_back(std::move(record));
        index = int32_t(g_functions.size()) - 1;
    }
    DLL_RFunction& record = *g_functions[size_t(index)];
    record.argumentCount = argc;
    for (int32_t i = 0; i < 16; ++i) record.argumentIsText[i] = isText != nullptr && i < argc && isText[i] != 0 ? 1 : 0;
    record.resultIsText = resultIsText ? 1 : 0;
    if (std::strstr(entryName, "RegisterCallbacks") != nullptr && record.entry != nullptr && record.handle != nullptr)
        reinterpret_cast<CallbacksEntry>(record.entry)(reinterpret_cast<void*>(&PostAsyncEvent),
                                                        reinterpret_cast<void*>(&CreateDsMap),
                                                        reinterpret_cast<void*>(&DsMap_AddReal),
                                                        reinterpret_cast<void*>(&DsMap_AddString));
    return index;
}

int32_t DLL_Define(const char* fileName, const char* entryName, int32_t argc, const int32_t* isText, bool resultIsText)
{
    char path[1024];
    void* handle = DLL_Load(fileName, path, sizeof path);
    return DLL_BindFunction(handle, path, entryName, argc, isText, resultIsText);
}

void DLL_Free(const char* fileName)
{
    if (!IsPlainName(fileName)) return;
    const std::string path = Extension_LibraryFolder() + PrimaryName(fileName);
    bool closed = false;
    for (auto& f : g_functions) {
        if (f->path != path || f->handle == nullptr) continue;
        if (!closed) dlclose(f->handle);
        closed = true;
        f->handle = nullptr;
    }
}

const DLL_RFunction* DLL_GetFunction(int32_t index)
{
    return index >= 0 && size_t(index) < g_functions.size() ? g_functions[size_t(index)].get() : nullptr;
}

int32_t DLL_FunctionCount() { return int32_t(g_functions.size()); }

bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result)
{
    int32_t library = -1;
    if (Extension_CallKind(id, &library) != EXTENSION_CALL_NATIVE) return false;
    DLL_CallFunction(self, other, library, argc, args, result);
    return true;
}

bool Extension_CallByFunctionIndex(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                                   RValue* result)
{
    return Extension_CallById(self, other, index - 500000, argc, args, result);
}

void Extension_BindLibraries()
{
    Extension_SetServices(&kServices);
    auto takesPart = [](const CExtensionPackage* p) {
        return p != nullptr && !(p->origin.has_value() && *p->origin == "QuillonGames");
    };
    int32_t maxId = 0;
    for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
        CExtensionPackage* package = Extension_Package(p);
        if (!takesPart(package)) continue;
        for (auto& file : package->files)
            for (auto& f : file->functions) maxId = std::max(maxId, f->id);
    }
    g_libraryIndex.assign(size_t(maxId) + 1, -1);
    g_callKind.assign(size_t(maxId) + 1, -1);
    for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
        CExtensionPackage* package = Extension_Package(p);
        if (!takesPart(package)) continue;
        for (auto& file : package->files) {
            if (!file->fileName.has_value()) continue;
            const std::string& name = *file->fileName;
            const size_t dot = name.find_last_of('.');
            if (dot == std::string::npos || name.compare(dot + 1, 3, "pkx") == 0) continue;
            char path[1024];
            void* handle = DLL_Load(name.c_str(), path, sizeof path);
            for (auto& f : file->functions) {
                f->package = package;
                int32_t isText[16];
                for (int32_t i = 0; i < 16; ++i) isText[i] = f->ArgumentType(i) == EXTENSION_TYPE_TEXT ? 1 : 0;
                const char* entry = f->externalName.has_value() ? f->externalName->c_str() : "";
                g_libraryIndex[size_t(f->id)] =
                    DLL_BindFunction(handle, path, entry, f->argumentCount, isText, f->returnType == EXTENSION_TYPE_TEXT);
                g_callKind[size_t(f->id)] = EXTENSION_CALL_NATIVE;
            }
            if (handle != nullptr) RunInitialiseEntry(handle, path);
        }
    }
}

void DLL_RunPreGraphicsInit(const char* libraries, const char* entry, const char* arg)
{
    const std::string list = libraries != nullptr ? libraries : "";
    std::string chosen;
    for (size_t start = 0; start <= list.size();) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos) bar = list.size();
        const std::string piece = list.substr(start, bar - start);
        start = bar + 1;
        if (piece.empty() || !IsPlainName(piece.c_str())) continue;
        std::error_code ec;
        if (std::filesystem::is_regular_file(Extension_LibraryFolder() + PrimaryName(piece), ec)) {
            chosen = piece;
            break;
        }
    }
    if (chosen.empty()) {
        RunConsole_Error().Output("Failed to initialized extension, tried files: %s.\n", list.c_str());
        return;
    }
    char path[1024];
    void* handle = DLL_Load(chosen.c_str(), path, sizeof path);
    if (handle == nullptr || entry == nullptr) return;
    const int32_t one[1] = {1};
    using TextEntry = void (*)(const char*);
    void* found = dlsym(handle, entry);
    if (found == nullptr) found = dlsym(handle, DeclarationName(entry, 1, one).c_str());
    if (found == nullptr) {
        // An entry of the built-in signature cannot take the one text argument.
        RunConsole_Release().Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", entry,
                                    path, "1");
        return;
    }
    reinterpret_cast<TextEntry>(found)(arg != nullptr ? arg : "");
}

void Extension_ResetLibraries()
{
    std::vector<void*> closed;
    for (auto& f : g_functions)
        if (f->handle != nullptr && std::find(closed.begin(), closed.end(), f->handle) == closed.end()) {
            dlclose(f->handle);
            closed.push_back(f->handle);
        }
    g_functions.clear();
    g_libraryIndex.clear();
    g_callKind.clear();
    g_hasDiagnosis = false;
    g_lastDiagnosedPath.clear();
    g_lastDiagnosis.clear();
}

int32_t DLL_DiagnosisCount() { return g_diagnoses; }

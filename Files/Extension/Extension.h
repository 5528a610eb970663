#pragma once
// Extension packages: named groups of files whose functions the game calls,
// read from the "EXTN" chunk, with their options; and the passes that run the
// files' initialisation and finalisation functions at the game's start and end.
//
// The native side (loading libraries, binding and calling their entries) is
// ExtensionLibrary.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ChunkReader;
struct RValue;

// Argument and result type codes: 1 text; anything else counts as a number.
constexpr int32_t EXTENSION_TYPE_TEXT = 1;
constexpr int32_t EXTENSION_TYPE_NUMBER = 2;
constexpr int32_t EXTENSION_MAX_ARGUMENT_TYPES = 16;
// The largest function id the chunk may give: ids size the call tables.
constexpr int32_t EXTENSION_MAX_FUNCTION_ID = 1048575;

class CExtensionPackage;

class CExtensionFunction {
public:
    virtual ~CExtensionFunction() = default;

    // The type of argument i: the stored code for 0..15, a number otherwise.
    int32_t ArgumentType(int32_t i) const { return i >= 0 && i < 16 ? argumentTypes[size_t(i)] : EXTENSION_TYPE_NUMBER; }
    // Ignored for an index outside 0..15.
    void SetArgumentType(int32_t i, int32_t type)
    {
        if (i >= 0 && i < 16) argumentTypes[size_t(i)] = type;
    }

    std::optional<std::string> name;
    std::optional<std::string> externalName;
    int32_t kind = 0;
    int32_t id = 0;
    int32_t argumentCount = -1;
    int32_t argumentTypes[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int32_t returnType = EXTENSION_TYPE_NUMBER;
    CExtensionPackage* package = nullptr;
};

class CExtensionFile {
public:
    virtual ~CExtensionFile() = default;

    // Negative counts count as 0; growing adds default functions.
    void SetFunctionCount(int32_t count);
    CExtensionFunction* Function(int32_t i) const;
    int32_t FunctionCount() const { return int32_t(functions.size()); }

    std::optional<std::string> fileName;
    int32_t kind = 0;
    std::optional<std::string> initName;
    std::optional<std::string> finalName;
    std::vector<std::unique_ptr<CExtensionFunction>> functions;
};

class CExtensionOption {
public:
    virtual ~CExtensionOption() = default;
    std::optional<std::string> name;
    std::optional<std::string> value;  // base64
    int32_t kind = 0;                  // 0 boolean, 1 number, 2 string
};

class CExtensionPackage {
public:
    CExtensionPackage() { Reset(); }
    virtual ~CExtensionPackage() = default;

    // All texts null, then origin "temp<n>" with n below 999; no files, no options.
    void Reset();
    void SetFileCount(int32_t count);
    void SetOptionCount(int32_t count);
    CExtensionFile* File(int32_t i) const;
    CExtensionOption* Option(int32_t i) const;
    int32_t FileCount() const { return int32_t(files.size()); }
    int32_t OptionCount() const { return int32_t(options.size()); }

    // The first function of the files, in order, whose name equals `name` exactly.
    CExtensionFunction* FindFunction(const char* name) const;
    CExtensionOption* FindOption(const char* name) const;

    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> origin;
    std::optional<std::string> auxiliaryName;
    std::vector<std::unique_ptr<CExtensionFile>> files;
    std::vector<std::unique_ptr<CExtensionOption>> options;
};

// ---- The package registry (slots may be empty).

int32_t Extension_PackageCount();
CExtensionPackage* Extension_Package(int32_t index);
// Empties the registry (a new data file's first pass, tests).
void Extension_ClearPackages();

// The "EXTN" reader of the first pass. Every offset, count and text is checked
// against the file; a damaged chunk fails naming it and leaves no package.
bool Extension_LoadChunk(ChunkReader& chunk);

// Index of the first package named exactly `name`, or -1.
int32_t Extension_FindPackage(const char* name);
// The option queries behind the extension_* built-ins; each sets `out` to
// undefined for an index outside the registry or a missing option.
void Extension_GetOptionValue(int32_t package, const char* option, RValue* out);
void Extension_GetOptionCount(int32_t package, RValue* out);
void Extension_GetOptionNames(int32_t package, RValue* out);
void Extension_GetOptions(int32_t package, RValue* out);
// The package's version text, null for none.
const char* Extension_GetVersion(int32_t package);

// Runs every extension file's initialisation function at the game start;
// false (after a runtime error) when one is missing or its script fails.
bool Extension_RunInitializers();
// Runs every extension file's finalisation function at the game end.
bool Extension_RunFinalizers();

// external_define, external_call and external_free (absent under "-steam"
// or the header's flag), window_post_message, and the extension_* queries:
// the miscellaneous registrar calls them at their places in its order.
void External_RegisterBuiltins();
void WindowPostMessage_RegisterBuiltin();
void Extension_RegisterBuiltins();

// Loads and binds the libraries the packages name (ExtensionLibrary.cpp).
void Extension_BindLibraries();
// Calls `entry` (with `arg`) in the first library of the '|'-separated list
// that exists, before the graphics start (ExtensionLibrary.cpp).
void DLL_RunPreGraphicsInit(const char* libraries, const char* entry, const char* arg);

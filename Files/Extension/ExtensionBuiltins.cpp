// The external_* and extension_* built-ins.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Extension/Extension.h"
#include "Files/Extension/ExtensionLibrary.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/FunctionRegistry.h"

namespace {

#define EXTF(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* a)

void WallpaperCheck(const char* name)
{
    if (g_RunOptions.wallpaper) RuntimeError("Error :: %s invalid in a Live Wallpaper\n", name);
}

EXTF(external_define)
{
    RValue_SetReal(&result, -1.0);
    WallpaperCheck("external_define");
    if (argc <= 4 || argc != ArgAsInt32(a, 4) + 5) {
        RuntimeError("Wrong number of arguments to external_define()");
        return;
    }
    const char* library = ArgAsString(a, 0);
    const char* entry = ArgAsString(a, 1);
    const int32_t resultKind = ArgAsInt32(a, 3);
    const int32_t n = ArgAsInt32(a, 4);
    if (n > 16) {
        RuntimeError("DLL functions can have at most 16 arguments");
        return;
    }
    int32_t isText[16] = {};
    for (int32_t i = 0; i < n; ++i) {
        const int32_t kind = ArgAsInt32(a, 5 + i);
        if (n > 4 && kind != 0) {
            RuntimeError("DLL functions with more than 4 arguments cannot have string arguments");
            return;
        }
        isText[i] = kind == 1 ? 1 : 0;
    }
    const int32_t index = DLL_Define(library, entry, n, isText, resultKind == 1);
    if (index < 0) RuntimeError("Error defining an external function.");
    RValue_SetReal(&result, double(index));
}

EXTF(external_call)
{
    WallpaperCheck("external_call");
    const int32_t index = argc > 0 ? ArgAsInt32(a, 0) : -1;
    if (index < 0) {
        RValue_SetReal(&result, -1.0);
        return;
    }
    DLL_CallFunction(self, other, index, argc - 1, a + 1, &result);
}

EXTF(external_free)
{
    WallpaperCheck("external_free");
    DLL_Free(ArgAsString(a, 0));
}

EXTF(window_post_message)
{
}

// The package named by the one argument, or -2 after the error for a wrong count.
int32_t PackageArgument(const char* name, int32_t argc, RValue* a, int32_t wanted, const char* words)
{
    if (argc != wanted) {
        RuntimeError("%s() - requires %s to be passed in", name, words);
        return -2;
    }
    return Extension_FindPackage(ArgAsString(a, 0));
}

EXTF(extension_exists)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitUndefined(&result);
    const int32_t p = PackageArgument("extension_exists", argc, a, 1, "one argument");
    if (p != -2) RValue_SetReal(&result, p >= 0 ? 1.0 : 0.0);
}

EXTF(extension_get_version)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitUndefined(&result);
    const int32_t p = PackageArgument("extension_get_version", argc, a, 1, "one argument");
    if (p < 0) return;
    const char* version = Extension_GetVersion(p);
    RValue_InitString(&result, version != nullptr ? version : "");
}

// A query of the package named by the one argument.
void PackageQuery(const char* name, void (*query)(int32_t, RValue*), RValue& result, int32_t argc, RValue* a)
{
    query(PackageArgument(name, argc, a, 1, "one argument"), &result);
}

EXTF(extension_get_options) { PackageQuery("extension_get_options", &Extension_GetOptions, result, argc, a); }
EXTF(extension_get_option_count) { PackageQuery("extension_get_option_count", &Extension_GetOptionCount, result, argc, a); }
EXTF(extension_get_option_names) { PackageQuery("extension_get_option_names", &Extension_GetOptionNames, result, argc, a); }

EXTF(extension_get_option_value)
{
    const int32_t p = PackageArgument("extension_get_option_value", argc, a, 2, "two arguments");
    Extension_GetOptionValue(p, p >= 0 ? ArgAsString(a, 1) : nullptr, &result);
}

}  // namespace

void External_RegisterBuiltins()
{
    if (!Function_ExternalCallsAllowed()) return;
    Function_Register("external_define", external_define, -1);
    Function_Register("external_call", external_call, -1);
    Function_Register("external_free", external_free, 1);
}

void WindowPostMessage_RegisterBuiltin() { Function_Register("window_post_message", window_post_message, 1); }

void Extension_RegisterBuiltins()
{
    Function_Register("extension_exists", extension_exists, 1);
    Function_Register("extension_get_version", extension_get_version, 1);
    Function_Register("extension_get_options", extension_get_options, 1);
    Function_Register("extension_get_option_count", extension_get_option_count, 1);
    Function_Register("extension_get_option_names", extension_get_option_names, 1);
    Function_Register("extension_get_option_value", extension_get_option_value, 2);
}

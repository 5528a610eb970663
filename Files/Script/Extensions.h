#pragma once
// Extension functions as the script runtime sees them: found by name and
// called by index. The extension packages, their libraries and the call
// itself belong to start-up, which installs its services; until then no
// extension function exists.
#include <cstdint>

struct RValue;
class CInstance;

// Extension function kinds.
constexpr int32_t EXTENSION_KIND_EXTERNAL = 0;      // a function of an external library
constexpr int32_t EXTENSION_KIND_SCRIPT_BOUND = 2;  // a function bound to a script

struct ExtensionServices {
    // The index of the first package function (in package order) with that name, or -1.
    int32_t (*findFunction)(const char* name);
    // The highest extension function index (-1 when there are none).
    int32_t (*highestIndex)();
    // The kind of a function index; for the external kind also its library function index.
    int32_t (*kindOf)(int32_t index, int32_t* externalIndex);
    // DLL_CallFunction: arguments converted by the function's declared types.
    void (*callExternal)(CInstance* self, CInstance* other, int32_t externalIndex, int32_t argc, RValue* args,
                         RValue* result);
    // Extension_CallByFunctionIndex: the script-bound kind.
    void (*callScriptBound)(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                            RValue* result);
};
void Extension_SetServices(const ExtensionServices* services);
const ExtensionServices* Extension_Services();

// The extension function index of a name, or -1.
int32_t Extension_FindFunction(const char* name);
// Calls by extension function index (id - 500000): false for an index outside
// 0 .. highest or of a kind that cannot be called.
bool Extension_CallByIndex(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                           RValue* result);

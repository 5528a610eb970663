#include "Files/Code/Function.h"

#include <climits>
#include <cstring>

#include "Files/Code/CallBinding.h"
#include "Files/Script/Extensions.h"
#include "Files/Script/Script.h"
#include "Platform/MemoryManager.h"

uint32_t g_NameTablesGeneration = 1;

namespace {

BuiltinFunctionEntry* g_table = nullptr;
int32_t g_count = 0;
int32_t g_capacity = 0;

struct CheckedVariant {
    const char* name;
    BuiltinFunction checking;
    BuiltinFunction fast;
};
CheckedVariant* g_variants = nullptr;
int32_t g_variantCount = 0;
bool g_checksOn = true;

}  // namespace

void Function_Register(const char* name, BuiltinFunction function, int32_t argCount, bool)
{
    if (g_count >= g_capacity) {
        g_capacity += FUNCTION_TABLE_GROWTH;
        g_table = static_cast<BuiltinFunctionEntry*>(MemoryManager_Resize(
            g_table, uint64_t(g_capacity) * sizeof(BuiltinFunctionEntry), "Function", __LINE__));
    }
    g_table[g_count++] = BuiltinFunctionEntry{name, function, argCount};
    NameTables_Changed();
}

int32_t Function_ReplaceByName(const char* name, BuiltinFunction function)
{
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < g_count; ++i) {
        if (std::strcmp(g_table[i].name, name) == 0) {
            g_table[i].function = function;
            return i;
        }
    }
    return -1;
}

bool Function_Lookup(const char* name, int32_t* id)
{
    *id = -1;
    if (name == nullptr || name[0] == '\0') return false;

    int32_t script = Script_FindIndexByName(name);
    if (script >= 0 && script <= INT32_MAX - FUNCTION_ID_SCRIPT_BASE) {
        *id = script + FUNCTION_ID_SCRIPT_BASE;
        return true;
    }
    int32_t extension = Extension_FindFunction(name);
    if (extension >= 0 && extension <= INT32_MAX - FUNCTION_ID_EXTENSION_BASE) {
        *id = extension + FUNCTION_ID_EXTENSION_BASE;
        return true;
    }
    for (int32_t i = 0; i < g_count; ++i) {
        if (std::strcmp(g_table[i].name, name) == 0) {
            *id = i;
            return true;
        }
    }
    return false;
}

void Function_GetByIndex(int32_t index, const char** name, BuiltinFunction* function, int32_t* argCount)
{
    if (index < 0 || index >= g_count) return;
    *name = g_table[index].name;
    *function = g_table[index].function;
    *argCount = g_table[index].argCount;
}

const char* FunctionEntry_Name(const BuiltinFunctionEntry* entry)
{
    return entry != nullptr ? entry->name : "Unknown Function";
}

void Function_FreeTable()
{
    MemoryManager_Free(g_table);
    g_table = nullptr;
    g_count = 0;
    g_capacity = 0;
    NameTables_Changed();
    MemoryManager_Free(g_variants);
    g_variants = nullptr;
    g_variantCount = 0;
}

int32_t Function_Count() { return g_count; }
int32_t Function_Capacity() { return g_capacity; }

const BuiltinFunctionEntry* Function_Entry(int32_t index)
{
    return index >= 0 && index < g_count ? &g_table[index] : nullptr;
}

void Function_RegisterCheckedVariant(const char* name, BuiltinFunction checking, BuiltinFunction fast)
{
    g_variants = static_cast<CheckedVariant*>(MemoryManager_Resize(
        g_variants, uint64_t(g_variantCount + 1) * sizeof(CheckedVariant), "Function", __LINE__));
    g_variants[g_variantCount++] = CheckedVariant{name, checking, fast};
}

void Function_SetReleaseMode(bool checksOn)
{
    g_checksOn = checksOn;
    for (int32_t i = 0; i < g_variantCount; ++i)
        Function_ReplaceByName(g_variants[i].name, checksOn ? g_variants[i].checking : g_variants[i].fast);
}

bool Function_ChecksOn() { return g_checksOn; }

#include "Files/Variable/BuiltinVariables.h"

#include <cstring>

#include "Files/Code/CallBinding.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Variable/HashMap.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/MemoryManager.h"

namespace {

BuiltinVariable g_table[BUILTIN_VARIABLE_CAPACITY];
int32_t g_count = 0;
int32_t g_instanceCount = 0;

using NameMap = RobinHoodMap<const char*, int32_t, TextKeyTraits>;
NameMap* g_names = nullptr;

NameMap& Names()
{
    if (g_names == nullptr) g_names = new NameMap(8);
    return *g_names;
}

const BuiltinVariable* EntryAt(int32_t index)
{
    return index >= 0 && index < g_count ? &g_table[index] : nullptr;
}

}  // namespace

void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter, bool)
{
    if (g_count >= BUILTIN_VARIABLE_CAPACITY) {
        DebugConsole_Printf("INTERNAL ERROR: Adding too many variables\n");
        return;
    }
    BuiltinVariable& entry = g_table[g_count];
    MemoryManager_Free(entry.name);
    entry.name = String_Duplicate(name != nullptr ? name : "");
    entry.getter = getter;
    entry.setter = setter;
    entry.canSet = setter != nullptr ? 1 : 0;
    Names().Insert(entry.name, g_count);
    ++g_count;
    NameTables_Changed();
}

int32_t BuiltinVariable_Find(const char* name)
{
    if (name == nullptr || g_names == nullptr) return -1;
    int32_t* index = g_names->Find(name);
    return index != nullptr ? *index : -1;
}

const char* BuiltinVariable_Name(int32_t index)
{
    const BuiltinVariable* entry = EntryAt(index);
    return entry != nullptr ? entry->name : "<unknown built-in variable>";
}

bool BuiltinVariable_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out)
{
    if (index > VARIABLE_BUILTIN_ID_BOUND) return false;
    RValue_ReleaseIfRef(out);
    RValue_InitUnset(out);
    out->flags = 0;
    const BuiltinVariable* entry = EntryAt(index);
    if (entry == nullptr || entry->getter == nullptr) return false;
    return entry->getter(self, arrayIndex, out);
}

bool BuiltinVariable_Set(CInstance* self, int32_t index, int32_t arrayIndex, RValue* value)
{
    if (index > VARIABLE_BUILTIN_ID_BOUND) return false;
    const BuiltinVariable* entry = EntryAt(index);
    if (entry == nullptr || entry->setter == nullptr) return false;
    return entry->setter(self, arrayIndex, value);
}

bool BuiltinVariable_CanSet(int32_t index)
{
    const BuiltinVariable* entry = EntryAt(index);
    return entry != nullptr && entry->canSet != 0;
}

int32_t BuiltinVariable_Count() { return g_count; }
int32_t BuiltinVariable_InstanceCount() { return g_instanceCount; }
void BuiltinVariable_SetInstanceCount(int32_t count) { g_instanceCount = count; }

void BuiltinVariable_Clear()
{
    for (BuiltinVariable& entry : g_table) {
        MemoryManager_Free(entry.name);
        entry = BuiltinVariable{nullptr, nullptr, nullptr, 0};
    }
    g_count = 0;
    g_instanceCount = 0;
    delete g_names;
    g_names = nullptr;
    Variable_FreeGlobalFlags();
    NameTables_Changed();
}

void RValue_SetStringFromRecord(RValue* value, const StringRef* record)
{
    const char* text = record != nullptr ? record->m_text : nullptr;
    RValue_AssignString(value, text);
}

bool BuiltinVariable_ReadZero(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 0.0);
    return true;
}

bool BuiltinVariable_ReadMinusOne(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, -1.0);
    return true;
}

bool BuiltinVariable_ReadUndefined(CInstance*, int32_t, RValue* out)
{
    RValue_ReleaseIfRef(out);
    RValue_InitUndefined(out);
    return true;
}

bool BuiltinVariable_ReadEmptyText(CInstance*, int32_t, RValue* out)
{
    RValue_AssignString(out, "");
    return true;
}

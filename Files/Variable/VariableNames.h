#pragma once
// Names of variables and their slot ids: named variables get ids from 100000
// up, in the order they are first registered.
//
// Least form: a name -> id registry with find-or-add and find, and the flag
// that the game's variable tables exist. Built-in variable names, the global
// name list, the fixed-format list and the saved-game paths join when the
// variables are built; ids given out here stay valid then.
#include <cstdint>

class VQObjectBase;

constexpr int32_t VARIABLE_NAMED_FIRST_ID = 100000;

// The loader's find-or-add.
int32_t VariableNames_Find(const char* name);
// Find-or-add; the object is not used.
int32_t Variable_FindOrAddSlot(VQObjectBase* object, const char* name);
// The id of a registered name, -1 when none; never adds.
int32_t Variable_FindSlot(VQObjectBase* object, const char* name);
// The id of a registered named variable, -1 when none (internal names such as "@@Dispose@@").
int32_t Variable_FindNamed(const char* name);
// The name of an id; "<unknown variable>" when none.
const char* Variable_SlotName(VQObjectBase* object, int32_t slotId);

// Prepares the tables at load; from then on the game's variable tables exist.
void VariableNames_Resize(int32_t globalCount, int32_t nameCount);
// True from the loading of the game data onwards.
bool VariableNames_TablesExist();
// Tests switch the loaded state on and off; names stay registered.
void VariableNames_SetTablesExistForTests(bool exist);

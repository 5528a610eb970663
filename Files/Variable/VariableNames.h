#pragma once
// Names of variables and their slot ids.
//
// Built-in variables have the ids 0 to 499 (their index in the built-in
// variable table); every other name gets an id from 100000 up, in the order it
// is first registered. Every test for "is this a built-in" uses id <= 9999.
//
// The registry has one name list (indexed by id - 100000), one name -> id map,
// the list of the compiled game's global variable names (the interpreter's
// global slot numbers) and one flag byte per named variable that marks a
// variable the interpreter keeps on the global object. The older variable
// chunk format's separate list is this same name list: a name has one id
// whichever way it was registered.
#include <cstdint>

class VQObjectBase;

constexpr int32_t VARIABLE_NAMED_FIRST_ID = 100000;
// Ids up to this bound are built-in variable indices.
constexpr int32_t VARIABLE_BUILTIN_ID_BOUND = 9999;
// The number of global flag bytes made at start-up.
constexpr int32_t VARIABLE_GLOBAL_FLAG_COUNT = 10000;

// Find-or-add: the name map, else the built-in variable index, else a new
// named variable. The object is not used.
int32_t Variable_FindOrAddSlot(VQObjectBase* object, const char* name);
// The name map (ids >= 0 only), else the built-in index, else -1; never adds.
int32_t Variable_FindSlot(VQObjectBase* object, const char* name);
// The name map only (internal names such as "@@Dispose@@"), else -1.
int32_t Variable_FindNamed(const char* name);
// The built-in index for a built-in name; else for kinds 0, 1, 2 and 4 the
// name map's id; -1 otherwise (the debugger's lookup).
int32_t Variable_FindSlotOfKind(const char* name, int32_t kind);
// The name of an id: built-in names below 100000, else the name list, else a
// search of the map; "<unknown built-in variable>" / "<unknown variable>".
const char* Variable_SlotName(VQObjectBase* object, int32_t slotId);
// A built-in variable index when one matches, else the named id, adding the
// name when missing (the binding of compiled variable references).
int32_t Variable_GetSlotByName(const char* name);

// The loader's find-or-add: the position in the global-name list first, then
// the map, then the built-in index, else a new named variable.
int32_t VariableNames_Find(const char* name);
// Drops the name lists and the map and makes them anew with the given
// capacities; from then on the game's variable tables exist.
void VariableNames_Resize(int32_t globalCount, int32_t nameCount);
// Enters a copy of the name under that id in the map.
void VariableNames_AddMapping(const char* name, int32_t id);
// Appends a compiled global variable name to the global-name list.
void VariableNames_AddGlobalName(const char* name);
int32_t VariableNames_GlobalNameCount();
const char* VariableNames_GlobalName(int32_t position);
// The load step for a compiled variable reference: an id of 100000 or more
// keeps it (its name is stored at that position and mapped); a smaller id is
// replaced by Variable_GetSlotByName. Returns the id.
int32_t VariableNames_BindReference(const char* name, int32_t id);
// One past the highest named position used.
int32_t VariableNames_UsedCount();

// True from the loading of the game data onwards.
bool VariableNames_TablesExist();
// Tests switch the loaded state on and off; names stay registered.
void VariableNames_SetTablesExistForTests(bool exist);
// Frees the registry (end of run); the next use starts an empty one.
void VariableNames_Free();

// Set by the header reader: the newer variable chunk format.
extern bool g_VariableNewFormat;

// ---- Global flag bytes: a 1 marks a named variable the interpreter reads and
// writes on the global object.
void Variable_InitGlobalFlags();
uint8_t Variable_IsGlobalFlagged(int32_t id);
int32_t Variable_GlobalFlagCount();
// Resizes the flag bytes (new bytes 0) and gives their storage.
uint8_t* Variable_ResizeGlobalFlags(int32_t count);
uint8_t* Variable_GlobalFlags();
void Variable_FreeGlobalFlags();

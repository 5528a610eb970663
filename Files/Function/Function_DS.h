#pragma once
// Registration of the ds_* built-ins, the settings they share (precision,
// existence test, release-mode grid accessors) and the grid entries that
// compiled code calls without the built-in dispatcher.
#include <cstdint>
#include <string>

struct RValue;

// Registers every data-structure built-in, one family after another:
// ds_set_precision and ds_exists, then the stack, queue, list, map, priority
// and grid families.
void DS_RegisterFunctions();
// The families.
void DsGeneral_RegisterFunctions();
void DsStack_RegisterFunctions();
void DsQueue_RegisterFunctions();
void DsList_RegisterFunctions();
void DsMap_RegisterFunctions();
void DsPriority_RegisterFunctions();
void DsGrid_RegisterFunctions();
// The secure map built-ins; the map family registers them last.
void DsSecure_RegisterFunctions();

// ---- Secure map files: an 80-digit prefix made from this machine's
// identifier, then the base64 of the map's JSON text and its zero byte.
constexpr int32_t DS_SECURE_PREFIX_LENGTH = 80;
// A new memory-manager block of the 80 prefix digits and a zero; the caller
// frees it.
char* DS_MakeSecurePrefix();
// Whether the 80 characters equal the prefix built on this machine.
bool DS_CheckSecurePrefix(const char* stored);
// The whole secure text of a map ("{ }" for an index that names no map).
std::string DsMap_SecureText(int32_t mapIndex);
// The index of a new map read from a secure text, or -1 for input that is
// too short, carries another prefix or does not decode to a JSON object.
int32_t DsMap_FromSecureBytes(const uint8_t* bytes, int64_t length);

// Points the table entries "ds_grid_get" and "ds_grid_set" at their checking
// forms (true) or their fast forms (false).
void DS_SelectGridAccessors(bool checking);

// Direct entries of compiled code.
//
// The result becomes the new grid's handle; a negative size is the runtime
// error "ds_grid_create :: invalid ds_grid size (%d, %d)" and the result is the
// empty grid handle.
RValue* DsGridCreate(RValue* result, int32_t width, int32_t height);
// With run-time checks on, an index naming no live grid is the runtime error
// "Data structure with index does not exist." and a cell outside the grid the
// "reading"/"writing" console line. With checks off the same cases are
// answered quietly: the read gives undefined, the write changes nothing.
RValue* DsGridGet(RValue* result, int32_t gridIndex, int32_t x, int32_t y);
void DsGridSet(int32_t gridIndex, int32_t x, int32_t y, const RValue* value);

// The stack's handle in the result; no lock.
RValue* DsStackCreate(RValue* result);
// values[0] is the stack handle (validated as a stack argument); the other
// count - 1 values are pushed in order.
void DsStackPush(int32_t count, RValue** values);

// Map entries; each holds "DsMutex". DsMapAdd is ds_map_add for compiled code:
// an index naming no live map is the runtime error "Data structure with index
// %d, does not exist" and false.
bool DsMapAdd(int32_t mapIndex, const RValue* key, const RValue* value);
// String key with a string, real or int64 value, added unless the key exists.
// The index is not tested: callers pass a map they made and still own.
bool DsMap_AddString(int32_t mapIndex, const char* key, const char* text);
bool DsMap_AddReal(int32_t mapIndex, const char* key, double real);
bool DsMap_AddInt64(int32_t mapIndex, const char* key, int64_t number);
// String key with a copy of any value; the index is validated as a map argument.
void DsMap_AddValue(int32_t mapIndex, const char* key, const RValue* value);
// ds_map_add_list with these three values.
void DsMapAddList(int32_t mapIndex, const char* key, int32_t listIndex);
void DsMapClear(int32_t mapIndex);

// List entries of extensions. DsListCreate and the map/clear entries hold
// "DsMutex"; DsListAddInt64 takes no lock.
int32_t DsListCreate();
void DsListAddInt64(int32_t listIndex, int64_t value);
// Appends the map index as a real and marks it as a map.
void DsListAddMap(int32_t listIndex, int32_t mapIndex);
void DsListClear(int32_t listIndex);

#pragma once
// The built-in function table: every function the runner offers to game code,
// registered once at start-up and called by index afterwards.
//
// One name space resolves built-ins (0 .. count-1), scripts (100000 + script
// index) and extension functions (500000 + extension function index).
#include <cstdint>

#include "Files/Code/BuiltinContext.h"

struct BuiltinFunctionEntry {
    const char* name;  // not owned; compared exactly
    BuiltinFunction function;
    int32_t argCount;  // -1: any number
};

constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;
constexpr int32_t FUNCTION_TABLE_GROWTH = 500;

void Function_Register(const char* name, BuiltinFunction function, int32_t argCount, bool flag = false);
int32_t Function_ReplaceByName(const char* name, BuiltinFunction function);
bool Function_Lookup(const char* name, int32_t* id);
void Function_GetByIndex(int32_t index, const char** name, BuiltinFunction* function, int32_t* argCount);
const char* FunctionEntry_Name(const BuiltinFunctionEntry* entry);
void Function_FreeTable();

int32_t Function_Count();
int32_t Function_Capacity();
const BuiltinFunctionEntry* Function_Entry(int32_t index);  // null outside 0 .. count-1

// Release mode: built-ins that have a checking and a fast body register both;
// switching swaps the table entries by name. The checks-on flag is read by the
// data-grid code.
void Function_RegisterCheckedVariant(const char* name, BuiltinFunction checking, BuiltinFunction fast);
void Function_SetReleaseMode(bool checksOn);
bool Function_ChecksOn();

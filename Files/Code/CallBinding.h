#pragma once
// A counter of changes to the name tables that compiled-code references are
// bound against (variable names, built-in variables, built-in functions,
// scripts). A reference that was bound under an older count binds again.
#include <cstdint>

extern uint32_t g_NameTablesGeneration;
inline void NameTables_Changed() { ++g_NameTablesGeneration; }

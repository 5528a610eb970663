#pragma once
// Name lookups of scripts and extension functions, used by the built-in name
// space. Least form until the script table and extension packages exist: no
// script and no extension function is known.
#include <cstdint>

// The last script position whose script exists and whose name equals name, or -1.
int32_t Script_FindIndexByName(const char* name);
// The extension function index of name (packages walked in load order), or -1.
int32_t Extension_FindFunction(const char* name);

// Tests install their own lookups until the real tables exist.
using NameLookup = int32_t (*)(const char* name);
void ScriptLookup_SetForTests(NameLookup scripts, NameLookup extensions);

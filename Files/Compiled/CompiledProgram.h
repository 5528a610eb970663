#pragma once
// The compiled game as the program holds it: every compiled function defined
// with the macros (its code table entry), every variable reference (PKX_VAR)
// and every built-in reference (PKX_BUILTIN_REF), gathered into the record
// that the loader binds (CompiledGameInfo).
#include <cstdint>

#include "Files/Script/CompiledGame.h"

namespace pkx {

// Fills `info` with the program's code table (in registration order), its
// variable and built-in reference lists and the stack-trace head; the counts
// and capacities the caller gives stay. The lists live for the program.
void Program_FillInfo(CompiledGameInfo* info);
// The code index of a compiled function name in that table, or -1.
int32_t Program_CodeIndex(const char* name);
// The compiled function registered under a name, or null.
CompiledFunction Program_FindFunction(const char* name);

}  // namespace pkx

#pragma once
// The audio built-ins (Function_Sound.cpp), registered by one registrar.
#include <cstdint>

void Sound_RegisterBuiltins();
// How many names the registrar enters.
int32_t Sound_BuiltinCount();

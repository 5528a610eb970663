#pragma once
// What the argument getters need to know about the built-in that is running:
// its name for their messages, and the two services of the function table that
// turn a function index into a method value.
//
// The function table sets the current name around every built-in call and
// installs the services when it registers its built-ins.
#include <cstdint>

#include "Files/Code/FunctionTypes.h"

// The name of the running built-in, or "Unknown Function" outside any.
const char* Builtin_CurrentName();
// Makes `name` current (null: no built-in is running) and returns the name
// that was current before, for the caller to put back.
const char* Builtin_SetCurrentName(const char* name);

// Keeps `name` current for a scope.
class BuiltinNameScope {
public:
    explicit BuiltinNameScope(const char* name) : m_saved(Builtin_SetCurrentName(name)) {}
    ~BuiltinNameScope() { Builtin_SetCurrentName(m_saved); }
    BuiltinNameScope(const BuiltinNameScope&) = delete;
    BuiltinNameScope& operator=(const BuiltinNameScope&) = delete;

private:
    const char* m_saved;
};

// Whether a function index names a built-in (0 .. count - 1) or an existing
// script (100000 + script index).
using FunctionIndexTest = bool (*)(int32_t functionIndex);

// The services that make a method value out of a function index: the test
// above and the `method` built-in. Until they are installed no number names a
// function.
void Builtin_SetCallableServices(FunctionIndexTest namesFunction, BuiltinFunction method);
FunctionIndexTest Builtin_FunctionIndexTest();
BuiltinFunction Builtin_MethodFunction();

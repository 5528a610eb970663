#include "Files/Code/BuiltinContext.h"

namespace {
const char* g_currentName = nullptr;
FunctionIndexTest g_namesFunction = nullptr;
BuiltinFunction g_method = nullptr;
}  // namespace

const char* Builtin_CurrentName() { return g_currentName != nullptr ? g_currentName : "Unknown Function"; }

const char* Builtin_SetCurrentName(const char* name)
{
    const char* saved = g_currentName;
    g_currentName = name;
    return saved;
}

void Builtin_SetCallableServices(FunctionIndexTest namesFunction, BuiltinFunction method)
{
    g_namesFunction = namesFunction;
    g_method = method;
}

FunctionIndexTest Builtin_FunctionIndexTest() { return g_namesFunction; }
BuiltinFunction Builtin_MethodFunction() { return g_method; }

#include "Files/Script/ScriptLookup.h"

namespace {
NameLookup g_scripts = nullptr;
NameLookup g_extensions = nullptr;
}

int32_t Script_FindIndexByName(const char* name) { return g_scripts != nullptr ? g_scripts(name) : -1; }
int32_t Extension_FindFunction(const char* name) { return g_extensions != nullptr ? g_extensions(name) : -1; }

void ScriptLookup_SetForTests(NameLookup scripts, NameLookup extensions)
{
    g_scripts = scripts;
    g_extensions = extensions;
}

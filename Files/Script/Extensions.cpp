#include "Files/Script/Extensions.h"

namespace {
const ExtensionServices* g_services = nullptr;
}

void Extension_SetServices(const ExtensionServices* services) { g_services = services; }

const ExtensionServices* Extension_Services() { return g_services; }

int32_t Extension_FindFunction(const char* name)
{
    if (g_services == nullptr || g_services->findFunction == nullptr || name == nullptr) return -1;
    return g_services->findFunction(name);
}

bool Extension_CallByIndex(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                           RValue* result)
{
    if (g_services == nullptr || index < 0 || index > g_services->highestIndex()) return false;
    int32_t external = -1;
    switch (g_services->kindOf(index, &external)) {
    case EXTENSION_KIND_EXTERNAL:
        g_services->callExternal(self, other, external, argc, args, result);
        return true;
    case EXTENSION_KIND_SCRIPT_BOUND:
        g_services->callScriptBound(self, other, index, argc, args, result);
        return true;
    default:
        return false;
    }
}

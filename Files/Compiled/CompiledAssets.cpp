#include "Files/Compiled/CompiledAssets.h"

#include <string>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/Function/Function_Resource.h"

namespace pkx {

namespace {
AssetName* g_assetChain = nullptr;
}

AssetName::AssetName(int32_t kind, const char* name) : m_kind(kind), m_name(name), m_next(g_assetChain)
{
    AssetRef_Make(&m_value, kind, -1);
    g_assetChain = this;
}

int32_t AssetName::BindAll()
{
    std::vector<std::string> unresolved;
    for (AssetName* asset = g_assetChain; asset != nullptr; asset = asset->m_next) {
        int32_t index = Asset_FindInKind(asset->m_kind, asset->m_name);
        AssetRef_Make(&asset->m_value, asset->m_kind, index);
        if (index < 0) unresolved.push_back(std::string(AssetKind_Name(asset->m_kind)) + " " + asset->m_name);
    }
    if (!unresolved.empty()) {
        std::string list;
        for (const std::string& name : unresolved) list += (list.empty() ? "" : ", ") + name;
        g_DebugConsole.Output("Unresolved asset names of the compiled code: %s\n", list.c_str());
    }
    return int32_t(unresolved.size());
}

const AssetName* AssetName::First() { return g_assetChain; }

Value AssetValue(int32_t kind, int32_t index)
{
    Value made;
    AssetRef_Make(made.raw(), kind, index);
    return made;
}

}  // namespace pkx

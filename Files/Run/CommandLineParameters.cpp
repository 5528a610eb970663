#include "Files/Run/CommandLineParameters.h"

#include <string>
#include <vector>

namespace {
std::vector<std::string> g_parameters;
}

void CommandLine_SetParameters(int32_t count, const char* const* texts)
{
    g_parameters.clear();
    for (int32_t i = 0; i < count; ++i) g_parameters.emplace_back(texts != nullptr && texts[i] != nullptr ? texts[i] : "");
}

int32_t CommandLine_ParameterCount() { return int32_t(g_parameters.size()); }

const char* CommandLine_Parameter(int32_t index)
{
    if (index < 0 || size_t(index) >= g_parameters.size()) return nullptr;
    return g_parameters[size_t(index)].c_str();
}

#include "Files/Function/AssetNames.h"

namespace {
AssetNameProvider g_provider = nullptr;
}

const char* Asset_GetName(int index, int assetKind)
{
    return g_provider != nullptr ? g_provider(index, assetKind) : nullptr;
}

void Asset_SetNameProvider(AssetNameProvider provider) { g_provider = provider; }

#pragma once
// Asset names by kind and index, for texts that show asset references.
//
// Least form until the asset subsystems land: no asset has a name unless a
// provider is installed (start-up installs the real one; tests their own).

// Returns the asset's name, or null when no asset of that kind has that index.
const char* Asset_GetName(int index, int assetKind);

using AssetNameProvider = const char* (*)(int index, int assetKind);
void Asset_SetNameProvider(AssetNameProvider provider);

#pragma once
// Asset names by kind and index, for texts that show asset references.
//
// Least form until the asset subsystems land: no asset has a name unless a
// provider is installed (start-up installs the real one; tests their own).

// Returns the asset's name, or null when no asset of that kind has that index.
const char* Asset_GetName(int index, int assetKind);

using AssetNameProvider = const char* (*)(int index, int assetKind);
void Asset_SetNameProvider(AssetNameProvider provider);

// Least form of the asset lookup by name until the asset tables join: the
// objects, rooms and scripts of the loaded game. The asset's index, or -1
// with *assetKind untouched.
int Asset_FindByName(const char* name, int* assetKind);

// Whether a reference (type tag, index) names something that exists now:
// data structures by their tables, instances by id, assets by their kind's
// table (least form: objects, rooms, scripts and any asset with a name).
bool Ref_Exists(unsigned tag, int index);

#pragma once
// Asset names by kind and index, for texts that show asset references.
//
// Least form until the asset subsystems land: no asset has a name unless a
// provider is installed (start-up installs the real one; tests their own).

// Returns the asset's name, or null when no asset of that kind has that index.
const char* Asset_GetName(int index, int assetKind);

using AssetNameProvider = const char* (*)(int index, int assetKind);
void Asset_SetNameProvider(AssetNameProvider provider);

// The lookup by name (Asset_FindByName) is the resource family's:
// Files/Function/Function_Resource.h.

// Whether a reference (type tag, index) names something that exists now:
// data structures by their tables, instances by id, assets by their kind's
// table (least form: objects, rooms, scripts and any asset with a name).
bool Ref_Exists(unsigned tag, int index);

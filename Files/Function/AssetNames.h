#pragma once
// Asset names by kind and index, over every asset kind's own table. Kinds
// whose table this runner does not load yet (sounds, fonts, shaders,
// particle systems, tile sets) name no asset.

// The asset's name, or null for kind 12, kinds outside 0 to 13 and when no
// asset of that kind has that index. Scripts are named by id (100000 + index,
// the name without "pkx_Script_") and built-ins by their table index.
const char* Asset_GetName(int index, int assetKind);

// The lookup by name (Asset_FindByName) is the resource family's:
// Files/Function/Function_Resource.h.

// Whether a reference (type tag, index) names something that exists now:
// data structures by their tables, instances by id, assets by their kind's
// table.
bool Ref_Exists(unsigned tag, int index);

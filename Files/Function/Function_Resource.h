#pragma once
// The resource built-in family: the lookups that cross every asset table
// (an asset's kind and index by name), and the registrars of the sprite,
// texture, font, path, object and room built-ins.
#include <cstdint>

struct RValue;

// Asset kinds: the index of an asset reference's tag (0x1000000 | kind).
enum AssetKind : int32_t {
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_PATH = 4,
    ASSET_SCRIPT = 5,
    ASSET_FONT = 6,
    ASSET_TIMELINE = 7,
    ASSET_SHADER = 8,
    ASSET_SEQUENCE = 9,
    ASSET_ANIMATION_CURVE = 10,
    ASSET_PARTICLE_SYSTEM = 11,
    ASSET_UNKNOWN = 12,
    ASSET_TILE_SET = 13,
};
constexpr uint32_t ASSET_REF_TAG = 0x1000000;

// The index of the asset of one kind with exactly that name, or -1. Kinds
// whose table is not loaded by this runner yet name nothing.
int32_t Asset_FindInKind(int32_t kind, const char* name);
// The index of the first asset of that name, the kinds tried in the lookup
// order (objects, sprites, sounds, tile sets, paths, fonts, timelines,
// scripts, built-in functions, rooms, shaders, sequences, curves, particle
// systems), its kind written to `kind`; -1 (kind untouched) for none.
int32_t Asset_FindByName(const char* name, int32_t* kind);
// An asset reference value: kind 15, payload (0x1000000 | kind) << 32 | index.
void AssetRef_Make(RValue* result, int32_t kind, int32_t index);
// result = real -1, or the reference of the asset of that name (true).
bool AssetRef_FromName(const char* name, RValue* result);
// The index of an asset reference, its kind written to `kind`; -1 (kind
// untouched) for any other value.
int32_t AssetRef_Decode(const RValue* value, int32_t* kind);
// A string argument as a one-text list, or the string items of an array
// argument (other items skipped); *count the number of texts. Null, after a
// line on the debug console, for an empty array or any other kind. The list
// comes from the memory manager (the caller frees it); the texts belong to the
// argument values.
const char** ArgAsStringList(const RValue* arguments, int32_t position, const char* builtinName, int32_t* count);
// "object", "sprite", ...; "unknown" outside 0 to 13.
const char* AssetKind_Name(int32_t kind);

// Enters the family into the built-in function table, group by group:
// sprites, textures and texture groups, fonts, scripts, paths, objects,
// rooms, then the asset lookups.
void Resource_RegisterBuiltins();
void Sprite_RegisterAssetBuiltins();
void Texture_RegisterBuiltins();
void Font_RegisterAssetBuiltins();
void Path_RegisterBuiltins();
void Object_RegisterBuiltins();
void Room_RegisterBuiltins();
// tileset_get_name and tileset_get_info, registered with the layer family.
void Tileset_RegisterInfoBuiltins();

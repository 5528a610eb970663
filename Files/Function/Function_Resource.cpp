#include "Files/Function/Function_Resource.h"

#include <cstring>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Function/Function_ResourceCurves.h"
#include "Files/Function/Function_Script.h"
#include "Files/Object/Object.h"
#include "Files/Path/Path.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Debug/DebugConsole.h"
#include "Platform/MemoryManager.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Time/TimeLine.h"

namespace {

// The first built-in function table entry of that name.
int32_t FindBuiltin(const char* name)
{
    for (int32_t i = 0; i < Function_Count(); ++i) {
        const BuiltinFunctionEntry* entry = Function_Entry(i);
        if (entry != nullptr && entry->name != nullptr && std::strcmp(entry->name, name) == 0) return i;
    }
    return -1;
}

constexpr int32_t kLookupOrder[] = {ASSET_OBJECT, ASSET_SPRITE,   ASSET_SOUND,  ASSET_TILE_SET,
                                    ASSET_PATH,   ASSET_FONT,     ASSET_TIMELINE, ASSET_SCRIPT,
                                    ASSET_ROOM,   ASSET_SHADER,   ASSET_SEQUENCE, ASSET_ANIMATION_CURVE,
                                    ASSET_PARTICLE_SYSTEM};

void ResultReal(RValue& result, double number)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitReal(&result, number);
}

void AssetGetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ResultReal(result, -1);
    if (argc < 1) return;
    if (RValue_Kind(&args[0]) == VALUE_REF) {
        if (((args[0].bits >> 32) & ASSET_REF_TAG) != 0) RValue_InitReal(&result, double(uint32_t(args[0].bits)));
        return;
    }
    AssetRef_FromName(ArgAsString(args, 0), &result);
}

void AssetGetType(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ResultReal(result, -1);
    if (argc < 1) return;
    if (RValue_Kind(&args[0]) == VALUE_REF) {
        uint32_t tag = uint32_t(args[0].bits >> 32);
        if ((tag & ASSET_REF_TAG) != 0) RValue_InitReal(&result, double(tag & 0xFF));
        return;
    }
    int32_t kind = -1;
    if (Asset_FindByName(ArgAsString(args, 0), &kind) >= 0) RValue_InitReal(&result, double(kind));
}

// The indices of every asset of a kind, in the order the kind lists them.
void ListAssetIndices(int32_t kind, std::vector<int32_t>& out)
{
    switch (kind) {
    case ASSET_OBJECT: Object_ListIndices(out); break;
    case ASSET_SPRITE: Sprite_GetAllIndices(out); break;
    case ASSET_ROOM: Room_CollectIds(out); break;
    case ASSET_PATH: Path_ListIds(out); break;
    case ASSET_SCRIPT:
        // Every script slot, also the empty ones.
        for (int32_t i = 0; i < Script_Count(); ++i) out.push_back(FUNCTION_ID_SCRIPT_BASE + i);
        break;
    case ASSET_TIMELINE: TimeLine_ListIndices(out); break;
    case ASSET_SEQUENCE: Sequence_ListIds(out); break;
    case ASSET_ANIMATION_CURVE: AnimCurve_ListIds(out); break;
    default: break;  // no table of this kind is loaded, or no such kind
    }
}

void AssetGetIds(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t kind = ArgAsInt32(args, 0);
    std::vector<int32_t> indices;
    ListAssetIndices(kind, indices);
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitNewArray(&result, int32_t(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        AssetRef_Make(ArrayRef_ItemAt(result.arr, int32_t(i)), kind, indices[i]);
}

}  // namespace

int32_t Asset_FindInKind(int32_t kind, const char* name)
{
    if (name == nullptr) return -1;
    switch (kind) {
    case ASSET_OBJECT:
        return Object_FindByName(name);
    case ASSET_SPRITE:
        return Sprite_Find(name);
    case ASSET_PATH:
        return Path_FindByName(name);
    case ASSET_ROOM:
        return Room_FindByName(name);
    case ASSET_TIMELINE:
        return TimeLine_FindByName(name);
    case ASSET_SEQUENCE:
        return Sequence_FindByName(name);
    case ASSET_ANIMATION_CURVE:
        return AnimCurve_FindByName(name);
    case ASSET_SCRIPT: {
        int32_t id = Script_FindByName(name);
        return id >= 0 ? id : FindBuiltin(name);
    }
    case ASSET_TILE_SET:
        return Background_FindByName(name);
    default:
        // Sounds, fonts, shaders and particle systems name no asset here yet.
        return -1;
    }
}

int32_t Asset_FindByName(const char* name, int32_t* kind)
{
    for (int32_t k : kLookupOrder) {
        int32_t index = Asset_FindInKind(k, name);
        if (index < 0) continue;
        if (kind != nullptr) *kind = k;
        return index;
    }
    return -1;
}

void AssetRef_Make(RValue* result, int32_t kind, int32_t index)
{
    RValue_InitRef(result, ASSET_REF_TAG | uint32_t(kind), index);
}

bool AssetRef_FromName(const char* name, RValue* result)
{
    RValue_ReleaseIfRef(result);
    RValue_InitReal(result, -1);
    int32_t kind = -1;
    int32_t index = Asset_FindByName(name, &kind);
    if (index < 0) return false;
    AssetRef_Make(result, kind, index);
    return true;
}

int32_t AssetRef_Decode(const RValue* value, int32_t* kind)
{
    if (RValue_Kind(value) != VALUE_REF) return -1;
    uint32_t tag = uint32_t(value->bits >> 32);
    if (tag < ASSET_REF_TAG || tag > (ASSET_REF_TAG | ASSET_TILE_SET)) return -1;
    if (kind != nullptr) *kind = int32_t(tag & 0xFF);
    return int32_t(uint32_t(value->bits));
}

const char** ArgAsStringList(const RValue* arguments, int32_t position, const char* builtinName, int32_t* count)
{
    *count = 0;
    const RValue* argument = &arguments[position];
    if (RValue_Kind(argument) == VALUE_STRING) {
        auto** list = static_cast<const char**>(MemoryManager_Allocate(sizeof(const char*), __FILE__, __LINE__, true));
        list[0] = ArgAsString(arguments, position);
        *count = 1;
        return list;
    }
    if (RValue_Kind(argument) == VALUE_ARRAY) {
        const ArrayRef* array = argument->arr;
        if (array == nullptr || array->items == nullptr) {
            DebugConsole().Output("%s: array parameter %d invalid\n", builtinName, position + 1);
            return nullptr;
        }
        auto** list = static_cast<const char**>(
            MemoryManager_Allocate(sizeof(const char*) * size_t(array->length), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < array->length; ++i) {
            const RValue* item = &array->items[i];
            if (RValue_Kind(item) != VALUE_STRING) continue;
            const char* text = RValue_StringText(item);
            list[(*count)++] = text != nullptr ? text : "";
        }
        return list;
    }
    DebugConsole().Output("%s: parameter %d should be string or array of strings\n", builtinName, position + 1);
    return nullptr;
}

const char* AssetKind_Name(int32_t kind)
{
    static const char* const kNames[] = {"object", "sprite",   "sound",           "room",
                                         "path",   "script",   "font",            "timeline",
                                         "shader", "sequence", "animation curve", "particle system",
                                         "unknown", "tile set"};
    return kind >= 0 && kind <= ASSET_TILE_SET ? kNames[kind] : "unknown";
}

void Resource_RegisterBuiltins()
{
    Sprite_RegisterAssetBuiltins();
    Texture_RegisterBuiltins();
    Font_RegisterAssetBuiltins();
    Script_RegisterBuiltins();
    Path_RegisterBuiltins();
    Object_RegisterBuiltins();
    Room_RegisterBuiltins();
    AnimCurve_RegisterBuiltins();
    Sequence_RegisterBuiltins();
    Effect_RegisterBuiltins();
    AssetTag_RegisterBuiltins();
    TimeLine_RegisterBuiltins();
    Function_Register("asset_get_index", &AssetGetIndex, 1);
    Function_Register("asset_get_type", &AssetGetType, 1);
    Function_Register("asset_get_ids", &AssetGetIds, 1);
}

// The animation curve, asset tag, tile set and timeline built-ins of the resource
// family: curves looked up, made, evaluated and destroyed; tags added,
// removed, listed and tested per asset, and assets found by their tags;
// timelines made, edited and inspected.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Array.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Function/AssetNames.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_ResourceCurves.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Tags/TagManager.h"
#include "Files/Time/TimeLine.h"
#include "Platform/MemoryManager.h"

namespace {

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

constexpr uint32_t kCurveRefTag = ASSET_REF_TAG | ASSET_ANIMATION_CURVE;
constexpr uint32_t kTimeLineRefTag = ASSET_REF_TAG | ASSET_TIMELINE;

void SetReal(RValue& result, double value)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitReal(&result, value);
}

void SetObject(RValue& result, VQObjectBase* object)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitObject(&result, object);
}

void SetEmptyArray(RValue& result)
{
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitNewArray(&result, 0);
}

// The object of a struct value when it is of that kind, else null.
VQObjectBase* ObjectOfKind(const RValue* value, int32_t kind)
{
    if (RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr || value->obj->m_kind != kind) return nullptr;
    return value->obj;
}

// ---- Animation curves.

// A struct must be a curve (else no curve); anything else is a curve index,
// an index outside the table reported by the reader.
CAnimCurve* CurveArg(RValue* a, int32_t i)
{
    if (RValue_Kind(&a[i]) == VALUE_OBJECT) return static_cast<CAnimCurve*>(ObjectOfKind(&a[i], OBJECT_KIND_ANIMCURVE));
    const int32_t index = ArgAsRefIndexBounded(a, i, kCurveRefTag, AnimCurveManager::Capacity(), nullptr, false, false);
    return AnimCurveManager::GetCurve(index);
}

// The position of the first named channel with exactly that name, or -1.
int32_t ChannelByName(const CAnimCurve* curve, const char* name)
{
    for (size_t i = 0; i < curve->channels.size(); ++i) {
        const CAnimCurveChannel* c = curve->channels[i];
        if (c != nullptr && c->name != nullptr && std::strcmp(c->name, name) == 0) return int32_t(i);
    }
    return -1;
}

BUILTIN(AnimCurveGet)
{
    SetReal(result, -1);
    if (argc != 1) {
        RuntimeError("animcurve_get() - requires a curve ID");
        return;
    }
    CAnimCurve* curve = CurveArg(a, 0);
    if (curve == nullptr) {
        RuntimeError("animcurve_get() - specified curve not valid");
        return;
    }
    SetObject(result, curve);
}

BUILTIN(AnimCurveGetChannel)
{
    SetReal(result, -1);
    if (argc != 2) {
        RuntimeError("animcurve_get_channel() - wrong number of arguments");
        return;
    }
    CAnimCurve* curve = nullptr;
    if (RValue_Kind(&a[0]) == VALUE_OBJECT || RValue_Kind(&a[0]) == VALUE_NULL) {
        curve = static_cast<CAnimCurve*>(ObjectOfKind(&a[0], OBJECT_KIND_ANIMCURVE));
        if (curve == nullptr) {
            RuntimeError("animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
            return;
        }
    } else {
        curve = AnimCurveManager::GetCurve(ArgAsInt32(a, 0));
        if (curve == nullptr) return;
    }
    if (RValue_Kind(&a[1]) == VALUE_STRING) {
        const int32_t at = ChannelByName(curve, ArgAsString(a, 1));
        if (at >= 0) SetObject(result, curve->channels[size_t(at)]);
        return;
    }
    const int32_t index = ArgAsInt32(a, 1);
    if (index < 0 || index >= int32_t(curve->channels.size())) {
        RuntimeError("animcurve_get_channel() - specified channel index out of range");
        return;
    }
    CAnimCurveChannel* channel = curve->channels[size_t(index)];
    if (channel == nullptr) {
        RuntimeError("animcurve_get_channel() - specified channel is invalid");
        return;
    }
    SetObject(result, channel);
}

BUILTIN(AnimCurveGetChannelIndex)
{
    SetReal(result, -1);
    if (argc != 2) {
        RuntimeError("animcurve_get_channel_index() - wrong number of arguments");
        return;
    }
    CAnimCurve* curve = CurveArg(a, 0);
    if (curve == nullptr) {
        RuntimeError("animcurve_get() - specified curve not valid");
        return;
    }
    if (RValue_Kind(&a[1]) != VALUE_STRING) {
        RuntimeError("animcurve_get_channel() - second parameter must be channel name");
        return;
    }
    SetReal(result, ChannelByName(curve, ArgAsString(a, 1)));
}

BUILTIN(AnimCurveChannelEvaluate)
{
    SetReal(result, 0);
    if (argc != 2) {
        RuntimeError("animcurve_channel_evaluate() - wrong number of arguments");
        return;
    }
    auto* channel = static_cast<CAnimCurveChannel*>(ObjectOfKind(&a[0], OBJECT_KIND_ANIMCURVE_CHANNEL));
    if (channel == nullptr) {
        RuntimeError("animcurve_channel_evaluate() - first parameter is not valid animation curve channel");
        return;
    }
    SetReal(result, double(channel->Evaluate(ArgAsFloat(a, 1))));
}

BUILTIN(AnimCurveCreate)
{
    SetReal(result, -1);
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    if (curve == nullptr) {
        RuntimeError("animcurve_create() - could not create new curve");
        return;
    }
    SetObject(result, curve);
}

BUILTIN(AnimCurveDestroy)
{
    SetReal(result, -1);
    // A wrong count is reported; the call still goes on with the first argument.
    if (argc != 1) RuntimeError("animcurve_destroy() - requires a curve ID or object");
    CAnimCurve* curve = CurveArg(a, 0);
    if (curve == nullptr) {
        RuntimeError("animcurve_destroy() - specified curve not valid");
        return;
    }
    if (curve->fromDataFile) {
        RuntimeError("animcurve_destroy() - can't delete a curve created in the IDE");
        return;
    }
    AnimCurveManager::DestroyCurve(curve);
}

BUILTIN(AnimCurveExists)
{
    SetReal(result, -1);
    if (argc != 1) {
        RuntimeError("animcurve_exists() - requires an animcurve ID or struct");
        return;
    }
    if (RValue_Kind(&a[0]) == VALUE_OBJECT) {
        auto* curve = static_cast<CAnimCurve*>(ObjectOfKind(&a[0], OBJECT_KIND_ANIMCURVE));
        SetReal(result, AnimCurveManager::Contains(curve) ? 1 : 0);
        return;
    }
    const int32_t index = ArgAsRefIndexBounded(a, 0, kCurveRefTag, AnimCurveManager::Capacity(), nullptr, true, true);
    SetReal(result, AnimCurveManager::GetCurve(index) != nullptr ? 1 : 0);
}

BUILTIN(AnimCurveChannelNew) { SetObject(result, new CAnimCurveChannel()); }
BUILTIN(AnimCurvePointNew) { SetObject(result, new CCurvePoint()); }

// ---- Asset tags.

// The asset a tag built-in names (index -1 when not found), or false after a
// reported error. `kindAt` is the position of the optional kind argument.
bool TagAsset(const char* name, RValue* a, int32_t argc, int32_t kindAt, int32_t& index, int32_t& kind)
{
    const bool hasKind = argc > kindAt;
    const uint32_t asKind = RValue_Kind(&a[0]);
    if (asKind != VALUE_STRING && asKind != VALUE_REF) {
        if (!hasKind) {
            RuntimeError("%s() - asset type argument is required for numeric asset indexes", name);
            return false;
        }
        index = ArgAsInt32(a, 0);
        kind = ArgAsInt32(a, kindAt);
        return true;
    }
    kind = -1;
    index = asKind == VALUE_STRING ? Asset_FindByName(ArgAsString(a, 0), &kind) : AssetRef_Decode(&a[0], &kind);
    if (index >= 0 && hasKind) {
        const int32_t given = ArgAsInt32(a, kindAt);
        if (given != kind) {
            const char* assetName = Asset_GetName(index, kind);
            RuntimeError("%s() - asset '%s' is a %s, but optional asset type argument specified a %s", name,
                         assetName != nullptr ? assetName : "", AssetKind_Name(kind), AssetKind_Name(given));
            return false;
        }
    }
    return true;
}

// The texts of a tags argument, freed with the list.
struct TagTexts {
    const char** texts = nullptr;
    int32_t count = 0;
    ~TagTexts()
    {
        if (texts != nullptr) MemoryManager_Free(texts);
    }
};

enum class TagOp { Add, Remove, HasAll, HasAny };

void TagBuiltin(RValue& result, int32_t argc, RValue* a, const char* name, TagOp op)
{
    SetReal(result, 0);
    if (argc != 2 && argc != 3) {
        RuntimeError("%s() - wrong number of arguments", name);
        return;
    }
    int32_t index = -1, kind = -1;
    if (!TagAsset(name, a, argc, 2, index, kind)) return;
    const bool testing = op == TagOp::HasAll || op == TagOp::HasAny;
    TagTexts tags;
    tags.texts = ArgAsStringList(a, 1, testing ? "asset_has_tag" : name, &tags.count);
    if (tags.texts == nullptr) return;
    bool done = false;
    switch (op) {
    case TagOp::Add: done = TagManager::AddTags(index, kind, tags.texts, tags.count); break;
    case TagOp::Remove: done = TagManager::RemoveTags(index, kind, tags.texts, tags.count); break;
    case TagOp::HasAll: done = TagManager::HasTags(index, kind, tags.texts, tags.count, true); break;
    case TagOp::HasAny: done = TagManager::HasTags(index, kind, tags.texts, tags.count, false); break;
    }
    SetReal(result, done ? 1 : 0);
}

BUILTIN(AssetAddTags) { TagBuiltin(result, argc, a, "asset_add_tags", TagOp::Add); }
BUILTIN(AssetRemoveTags) { TagBuiltin(result, argc, a, "asset_remove_tags", TagOp::Remove); }
BUILTIN(AssetHasTags) { TagBuiltin(result, argc, a, "asset_has_tags", TagOp::HasAll); }
BUILTIN(AssetHasAnyTag) { TagBuiltin(result, argc, a, "asset_has_any_tag", TagOp::HasAny); }

BUILTIN(AssetClearTags)
{
    SetReal(result, 0);
    if (argc != 1 && argc != 2) {
        RuntimeError("asset_clear_tags() - wrong number of arguments");
        return;
    }
    int32_t index = -1, kind = -1;
    if (!TagAsset("asset_clear_tags", a, argc, 1, index, kind)) return;
    SetReal(result, TagManager::ClearTags(index, kind) ? 1 : 0);
}

BUILTIN(AssetGetTags)
{
    SetEmptyArray(result);
    if (argc != 1 && argc != 2) {
        RuntimeError("asset_get_tags() - wrong number of arguments");
        return;
    }
    int32_t index = -1, kind = -1;
    if (!TagAsset("asset_get_tags", a, argc, 1, index, kind) || index < 0) return;
    const TagList* tags = TagManager::GetTags(index, kind);
    if (tags == nullptr || tags->empty()) return;
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, int32_t(tags->size()));
    for (size_t i = 0; i < tags->size(); ++i) RValue_InitString(ArrayRef_ItemAt(result.arr, int32_t(i)), (*tags)[i]);
}

BUILTIN(TagGetAssetIds)
{
    SetEmptyArray(result);
    if (argc != 2) {
        RuntimeError("tag_get_asset_ids() - wrong number of arguments");
        return;
    }
    TagTexts tags;
    tags.texts = ArgAsStringList(a, 0, "tag_get_asset_ids", &tags.count);
    if (tags.texts == nullptr) return;
    const int32_t kind = ArgAsInt32(a, 1);
    const std::vector<int32_t> keys = TagManager::GetAssetKeys(tags.texts, kind, tags.count);
    if (keys.empty()) return;
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, int32_t(keys.size()));
    // With kind -1 each reference carries its own asset's kind, so that it
    // names a real asset.
    for (size_t i = 0; i < keys.size(); ++i)
        AssetRef_Make(ArrayRef_ItemAt(result.arr, int32_t(i)), int32_t(uint32_t(keys[i]) >> 24), keys[i] & 0xFFFFFF);
}

BUILTIN(TagGetAssets)
{
    SetEmptyArray(result);
    if (argc != 1) {
        RuntimeError("tag_get_assets() - wrong number of arguments");
        return;
    }
    TagTexts tags;
    tags.texts = ArgAsStringList(a, 0, "tag_get_assets", &tags.count);
    if (tags.texts == nullptr) return;
    const std::vector<const char*> names = TagManager::GetAssets(tags.texts, tags.count);
    if (names.empty()) return;
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) RValue_InitString(ArrayRef_ItemAt(result.arr, int32_t(i)), names[i]);
}

// ---- Tile sets.

// Every animated tile's frames, keyed by its number: a tile whose list is
// empty or only its own number again and again is left out.
void AddTileFrames(VQObjectBase* info, const CBackground* set)
{
    LocalValue frames;
    Struct_Create(&frames.v);
    const int32_t perTile = std::max(set->frame_count, 0);
    for (int32_t t = 0; set->frames != nullptr && t < set->tile_count; ++t) {
        const uint32_t* cells = set->frames + size_t(t) * size_t(perTile);
        int32_t length = 0;
        bool animated = false;
        while (length < perTile && cells[length] != 0) {
            if (cells[length] != uint32_t(t)) animated = true;
            ++length;
        }
        if (!animated) continue;
        LocalValue list;
        RValue_InitNewArray(&list.v, length);
        for (int32_t i = 0; i < length; ++i) RValue_InitReal(ArrayRef_ItemAt(list.v.arr, i), double(cells[i]));
        frames.v.obj->SetPropertyValue(std::to_string(t).c_str(), &list.v, JS_PROPERTY_DEFAULT);
    }
    info->SetPropertyValue("frames", &frames.v, JS_PROPERTY_DEFAULT);
}

BUILTIN(TilesetGetInfo)
{
    const CBackground* set = Background_Get(ArgAsInt32(a, 0));
    if (set == nullptr) return;
    LocalValue info;
    Struct_Create(&info.v);
    VQObjectBase* s = info.v.obj;
    s->SetPropertyReal("width", set->width, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("height", set->height, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("texture", set->pageEntry != nullptr ? set->pageEntry->texturePage : set->texture,
                       JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("tile_width", set->tile_width, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("tile_height", set->tile_height, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("tile_horizontal_separator", set->tile_horizontal_separator, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("tile_vertical_separator", set->tile_vertical_separator, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("tile_columns", set->tile_columns, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("tile_count", set->tile_count, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("frame_count", set->frame_count, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("frame_length_ms", double(set->frame_length) / 1000.0, JS_PROPERTY_DEFAULT);
    AddTileFrames(s, set);
    RValue_ReleaseIfRef(&result);
    RValue_CopyConstruct(&result, &info.v);
}

BUILTIN(TilesetGetName)
{
    const char* name = Background_Exists(ArgAsInt32(a, 0)) ? Background_GetName(ArgAsInt32(a, 0)) : nullptr;
    SetResultText(&result, name != nullptr ? name : "<undefined>");
}

// ---- Timelines.

int32_t TimeLineArg(RValue* a, int32_t i, bool allowInvalid = false, bool quiet = false)
{
    return ArgAsRefIndexBounded(a, i, kTimeLineRefTag, TimeLine_Count(), nullptr, allowInvalid, quiet);
}

BUILTIN(TimeLineAdd)
{
    RValue_ReleaseIfRef(&result);
    AssetRef_Make(&result, ASSET_TIMELINE, TimeLine_Add());
}

BUILTIN(TimeLineDelete)
{
    const int32_t index = TimeLineArg(a, 0);
    if (TimeLine_Delete(index)) {
        SetReal(result, 1);
        return;
    }
    RuntimeError("Trying to delete non-existing timeline.");
    SetReal(result, 0);
}

BUILTIN(TimeLineClear)
{
    if (CTimeLine* t = TimeLine_Find(TimeLineArg(a, 0))) t->Clear();
}

BUILTIN(TimeLineMomentAddScript)
{
    CTimeLine* t = TimeLine_Find(TimeLineArg(a, 0));
    const int32_t step = ArgAsInt32(a, 1);
    if (t == nullptr) return;
    const int32_t function = JS_IsCallable(&a[2]) ? Method_GetFunctionIndex(&a[2]) : ArgAsInt32(a, 2);
    if (t->FindMoment(step) < 0) t->AddMoment(step, function);
    else t->SetMomentScript(step, function);
}

BUILTIN(TimeLineMomentClear)
{
    CTimeLine* t = TimeLine_Find(TimeLineArg(a, 0));
    const int32_t step = ArgAsInt32(a, 1);
    if (t != nullptr) t->ClearMoment(step);
}

BUILTIN(TimeLineSize)
{
    const CTimeLine* t = TimeLine_Find(TimeLineArg(a, 0));
    SetReal(result, t != nullptr ? t->GetMomentCount() : -1);
}

BUILTIN(TimeLineMaxMoment)
{
    const CTimeLine* t = TimeLine_Find(TimeLineArg(a, 0));
    if (t == nullptr) {
        SetReal(result, -1);
        return;
    }
    const int32_t count = t->GetMomentCount();
    SetReal(result, count > 0 ? t->GetMomentTime(count - 1) : 0);
}

BUILTIN(TimeLineExists) { SetReal(result, TimeLine_Exists(TimeLineArg(a, 0, true, true)) ? 1 : 0); }
BUILTIN(TimeLineGetName) { SetResultText(&result, TimeLine_GetName(TimeLineArg(a, 0, true))); }

}  // namespace

void AnimCurve_RegisterBuiltins()
{
    Function_Register("animcurve_get", &AnimCurveGet, 1);
    Function_Register("animcurve_get_channel", &AnimCurveGetChannel, 2);
    Function_Register("animcurve_get_channel_index", &AnimCurveGetChannelIndex, 2);
    Function_Register("animcurve_channel_evaluate", &AnimCurveChannelEvaluate, 2);
    Function_Register("animcurve_create", &AnimCurveCreate, 0);
    Function_Register("animcurve_destroy", &AnimCurveDestroy, 1);
    Function_Register("animcurve_exists", &AnimCurveExists, 1);
    Function_Register("animcurve_channel_new", &AnimCurveChannelNew, 0);
    Function_Register("animcurve_point_new", &AnimCurvePointNew, 0);
}

void AssetTag_RegisterBuiltins()
{
    Function_Register("asset_add_tags", &AssetAddTags, 2);
    Function_Register("asset_remove_tags", &AssetRemoveTags, 2);
    Function_Register("asset_has_tags", &AssetHasTags, 2);
    Function_Register("asset_has_any_tag", &AssetHasAnyTag, 2);
    Function_Register("asset_clear_tags", &AssetClearTags, 1);
    Function_Register("asset_get_tags", &AssetGetTags, 1);
    Function_Register("tag_get_asset_ids", &TagGetAssetIds, 2);
    Function_Register("tag_get_assets", &TagGetAssets, 1);
}

void TimeLine_RegisterBuiltins()
{
    Function_Register("timeline_add", &TimeLineAdd, 0);
    Function_Register("timeline_delete", &TimeLineDelete, 1);
    Function_Register("timeline_clear", &TimeLineClear, 1);
    Function_Register("timeline_moment_add_script", &TimeLineMomentAddScript, 3);
    Function_Register("timeline_moment_clear", &TimeLineMomentClear, 2);
    Function_Register("timeline_size", &TimeLineSize, 1);
    Function_Register("timeline_max_moment", &TimeLineMaxMoment, 1);
    Function_Register("timeline_exists", &TimeLineExists, 1);
    Function_Register("timeline_get_name", &TimeLineGetName, 1);
}

void Tileset_RegisterInfoBuiltins()
{
    Function_Register("tileset_get_name", &TilesetGetName, 1);
    Function_Register("tileset_get_info", &TilesetGetInfo, 1);
}

// The script views of curves, channels and points: "AnimationCurve",
// "AnimationCurveChannel" and "CurvePoint", one shared prototype each whose
// properties are computed by the getters and setters below.
#include <algorithm>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/ScriptViewSupport.h"

namespace {

VQObjectBase* g_curvePrototype = nullptr;
VQObjectBase* g_channelPrototype = nullptr;
VQObjectBase* g_pointPrototype = nullptr;

using namespace script_view;

template <typename Item>
void GetList(RValue* result, const std::vector<Item*>& list, int64_t index)
{
    if (index != ARRAY_INDEX_NONE) {
        if (index < 0 || index >= int64_t(list.size())) {
            RuntimeError("Trying to access entry %d in an array with %d elements", int32_t(index), int32_t(list.size()));
            return;
        }
        RValue_SetObject(result, list[size_t(index)]);
        return;
    }
    SetObjectArray(result, list);
}

// Replaces a curve's channels or a channel's points with the array's structs
// of the right kind; false (nothing changed) otherwise.
template <typename Item>
bool SetList(VQObjectBase* owner, std::vector<Item*>& list, const RValue* value, int64_t index, int32_t kind,
             const char* property, const char* entryMessage)
{
    if (index != ARRAY_INDEX_NONE) {
        RuntimeError("Can't currently set an individual element of the %s property", property);
        return false;
    }
    if (RValue_Kind(value) != VALUE_ARRAY) return false;
    ArrayRef* array = value->arr;
    const int32_t length = ArrayRef_Length(array);
    if (length > 0 && array->items == nullptr) {
        RuntimeError("Invalid array passed to %s property", property);
        return false;
    }
    std::vector<Item*> items;
    for (int32_t i = 0; i < length; ++i) {
        const RValue* item = ArrayRef_ItemAt(array, i);
        if (RValue_Kind(item) != VALUE_OBJECT || item->obj == nullptr || item->obj->m_kind != kind) {
            RuntimeError(entryMessage, i);
            return false;
        }
        items.push_back(static_cast<Item*>(item->obj));
    }
    if (!GC_IsEnabled())
        for (Item* old : list)
            if (std::find(items.begin(), items.end(), old) == items.end()) delete old;
    list = items;
    for (Item* item : list) GC_WriteBarrier(owner, item);
    return true;
}

// ---- "AnimationCurve".

RValue* CurveGetName(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0]))) SetText(result, Self<CAnimCurve>(self)->name);
    return result;
}
RValue* CurveSetName(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* curve = Self<CAnimCurve>(self);
    char* copy = Sequence_CopyText(ArgAsString(args[0], 0));
    Sequence_FreeText(curve->name);
    curve->name = copy;
    curve->HasChangedSince(curve->changeStamp);
    curve->MarkChanged();
    return result;
}
RValue* CurveGetChannels(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    GetList(result, Self<CAnimCurve>(self)->channels, IndexOf(args[0]));
    return result;
}
RValue* CurveSetChannels(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* curve = Self<CAnimCurve>(self);
    if (SetList(curve, curve->channels, args[0], IndexOf(args[1]), OBJECT_KIND_ANIMCURVE_CHANNEL, "channels",
                "Entry %d in array passed to channels property is not an animation curve channel")) {
        curve->HasChangedSince(curve->changeStamp);
        curve->MarkChanged();
    }
    return result;
}

// ---- "AnimationCurveChannel".

RValue* ChannelGetName(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0]))) SetText(result, Self<CAnimCurveChannel>(self)->name);
    return result;
}
RValue* ChannelSetName(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* channel = Self<CAnimCurveChannel>(self);
    char* copy = Sequence_CopyText(ArgAsString(args[0], 0));
    Sequence_FreeText(channel->name);
    channel->name = copy;
    if (channel->NeedsRebuild()) channel->BuildSamples();
    channel->MarkChanged();
    return result;
}
RValue* ChannelGetType(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0]))) RValue_SetReal(result, Self<CAnimCurveChannel>(self)->type);
    return result;
}
RValue* ChannelGetIterations(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0]))) RValue_SetReal(result, Self<CAnimCurveChannel>(self)->iterations);
    return result;
}
// "type" and "iterations" are stored unchecked; the samples go.
RValue* SetChannelNumber(CInstance* self, RValue* result, RValue** args, int32_t CAnimCurveChannel::*field)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* channel = Self<CAnimCurveChannel>(self);
    channel->*field = RValue_ToInt32(args[0]);
    channel->samples.clear();
    channel->MarkChanged();
    return result;
}
RValue* ChannelSetType(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    return SetChannelNumber(self, result, args, &CAnimCurveChannel::type);
}
RValue* ChannelSetIterations(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    return SetChannelNumber(self, result, args, &CAnimCurveChannel::iterations);
}
RValue* ChannelGetPoints(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    GetList(result, Self<CAnimCurveChannel>(self)->points, IndexOf(args[0]));
    return result;
}
RValue* ChannelSetPoints(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* channel = Self<CAnimCurveChannel>(self);
    if (SetList(channel, channel->points, args[0], IndexOf(args[1]), OBJECT_KIND_CURVE_POINT, "points",
                "Entry %d in array passed to points property is not a point")) {
        channel->samples.clear();
        channel->MarkChanged();
    }
    return result;
}

// ---- "CurvePoint".

RValue* GetPointField(CInstance* self, RValue* result, RValue** args, float CCurvePoint::*field)
{
    if (!RefuseIndex(IndexOf(args[0]))) RValue_SetReal(result, Self<CCurvePoint>(self)->*field);
    return result;
}
RValue* SetPointField(CInstance* self, RValue* result, RValue** args, float CCurvePoint::*field)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* point = Self<CCurvePoint>(self);
    point->*field = float(RValue_ToReal(args[0]));
    point->MarkChanged();
    return result;
}
RValue* PointGetPosx(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    return GetPointField(self, result, args, &CCurvePoint::posx);
}
RValue* PointSetPosx(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    return SetPointField(self, result, args, &CCurvePoint::posx);
}
RValue* PointGetValue(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    return GetPointField(self, result, args, &CCurvePoint::value);
}
RValue* PointSetValue(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    return SetPointField(self, result, args, &CCurvePoint::value);
}

const PropertyAccessorEntry kCurveProperties[] = {
    {"name", &CurveGetName, &CurveSetName},
    {"channels", &CurveGetChannels, &CurveSetChannels},
};
const PropertyAccessorEntry kChannelProperties[] = {
    {"name", &ChannelGetName, &ChannelSetName},
    {"type", &ChannelGetType, &ChannelSetType},
    {"iterations", &ChannelGetIterations, &ChannelSetIterations},
    {"points", &ChannelGetPoints, &ChannelSetPoints},
};
const PropertyAccessorEntry kPointProperties[] = {
    {"posx", &PointGetPosx, &PointSetPosx},
    {"value", &PointGetValue, &PointSetValue},
};

}  // namespace

void AnimCurve_InitView(CAnimCurve* curve)
{
    curve->InitPrototype(&g_curvePrototype, "AnimationCurve", "AnimationCurvePrototype", kCurveProperties, 2);
}
void AnimCurve_InitView(CAnimCurveChannel* channel)
{
    channel->InitPrototype(&g_channelPrototype, "AnimationCurveChannel", "AnimationCurveChannelPrototype",
                           kChannelProperties, 4);
}
void AnimCurve_InitView(CCurvePoint* point)
{
    point->InitPrototype(&g_pointPrototype, "CurvePoint", "CurvePointPrototype", kPointProperties, 2);
}

void AnimCurve_DropPrototypeHolders()
{
    g_curvePrototype = g_channelPrototype = g_pointPrototype = nullptr;
}

// The script views of keyframes ("SequenceKeyframe"), of the keys in their
// channels (one view per key class), and the keyframe store's own member
// "keyframes".
#include <algorithm>
#include <cstring>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/StructObject.h"
#include "Files/Sequence/AnimCurve.h"
#include "Platform/MemoryManager.h"
#include "Files/Sequence/ScriptViewSupport.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/SequenceViews.h"

using namespace script_view;

namespace {

// ---- "SequenceKeyframe".

std::vector<CTrackKeyBase*> KeysInBucketOrder(const KeyframeBase* k)
{
    std::vector<CTrackKeyBase*> keys;
    k->channels->ForEach([&](int32_t, void* key) { keys.push_back(static_cast<CTrackKeyBase*>(key)); });
    return keys;
}

RValue* KeyframeGetChannels(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    std::vector<CTrackKeyBase*> keys = KeysInBucketOrder(Self<KeyframeBase>(self));
    const int64_t index = IndexOf(args[0]);
    if (index != ARRAY_INDEX_NONE) {
        if (index < 0 || index >= int64_t(keys.size()))
            RuntimeError("trying to access index %d from an array with %d elements", int32_t(index), int32_t(keys.size()));
        else
            RValue_SetObject(result, keys[size_t(index)]);
        return result;
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const CTrackKeyBase* a, const CTrackKeyBase* b) { return a->channel < b->channel; });
    SetObjectArray(result, keys);
    return result;
}

RValue* KeyframeSetChannels(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* k = Self<KeyframeBase>(self);
    if (IndexOf(args[1]) != ARRAY_INDEX_NONE) {
        RuntimeError("Can't currently set an individual element of the channels property");
        return result;
    }
    ArrayRef* array = nullptr;
    int32_t length = 0;
    if (!ArrayItems(args[0], array, length)) return result;
    if (length > 0 && array->items == nullptr) {
        RuntimeError("Invalid array passed to channels property");
        return result;
    }
    std::vector<CTrackKeyBase*> keys;
    for (int32_t i = 0; i < length; ++i) {
        const RValue* item = ArrayRef_ItemAt(array, i);
        if (RValue_Kind(item) != VALUE_OBJECT || item->obj == nullptr || item->obj->m_kind != OBJECT_KIND_TRACK_KEY) {
            RuntimeError("Entry %d in array passed to channels property is not an keyframe channel", i);
            return result;
        }
        keys.push_back(static_cast<CTrackKeyBase*>(item->obj));
    }
    if (!GC_IsEnabled())
        for (CTrackKeyBase* old : KeysInBucketOrder(k))
            if (std::find(keys.begin(), keys.end(), old) == keys.end()) delete old;
    std::vector<int32_t> channels;
    k->channels->ForEach([&](int32_t channel, void*) { channels.push_back(channel); });
    for (int32_t c : channels) k->channels->Remove(c);
    for (CTrackKeyBase* key : keys) {
        k->channels->Insert(key->channel, key);
        GC_WriteBarrier(k, key);
    }
    return result;
}

const PropertyAccessorEntry kKeyframeProperties[] = {
    {"frame", &GetNumber<&KeyframeBase::frame>, &SetFloat<&KeyframeBase::frame>},
    {"length", &GetNumber<&KeyframeBase::length>, &SetFloat<&KeyframeBase::length>},
    {"stretch", &GetFlag<&KeyframeBase::stretch>, &SetFlag<&KeyframeBase::stretch>},
    {"disabled", &GetFlag<&KeyframeBase::disabled>, &SetFlag<&KeyframeBase::disabled>},
    {"channels", &KeyframeGetChannels, &KeyframeSetChannels},
};

// ---- Keys.

void DropCurve(CCurveTrackKey* key)
{
    key->curve = -1;
    key->embedded = 0;
    key->embeddedCurve = nullptr;
}

template <typename K>
RValue* SetCurveValue(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* key = Self<K>(self);
    key->value = float(RValue_ToReal(args[0]));
    DropCurve(key);
    return result;
}

RValue* KeyGetCurve(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    auto* key = Self<CCurveTrackKey>(self);
    CAnimCurve* curve = key->embedded == 1 && key->embeddedCurve != nullptr ? key->embeddedCurve
                                                                            : AnimCurveManager::GetCurve(key->curve);
    if (curve != nullptr) RValue_SetObject(result, curve);
    else RValue_SetReal(result, -1.0);
    return result;
}

RValue* KeySetCurve(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* key = Self<CCurveTrackKey>(self);
    const RValue* v = args[0];
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_ANIMCURVE) {
        auto* curve = static_cast<CAnimCurve*>(v->obj);
        key->curve = curve->index;
        key->embedded = curve->index == -1 ? 1 : 0;
        key->embeddedCurve = curve->index == -1 ? curve : nullptr;
        GC_WriteBarrier(key, curve);
        return result;
    }
    CAnimCurve* curve = AnimCurveManager::GetCurve(RValue_ToInt32(v));
    if (curve == nullptr) {
        RuntimeError("Invalid curve passed to curve property of keyframe channel");
        return result;
    }
    key->curve = curve->index;
    key->embedded = 0;
    key->embeddedCurve = nullptr;
    GC_WriteBarrier(key, curve);
    return result;
}

RValue* KeyGetColour(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    const uint32_t c = Self<CColorTrackKey>(self)->colour;
    const float values[4] = {float(double(float(c >> 24)) / 255.0), float(double(float(c & 0xFFu)) / 255.0),
                             float(double(float(c >> 8 & 0xFFu)) / 255.0), float(double(float(c >> 16 & 0xFFu)) / 255.0)};
    const int64_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE)
        SetNewArray(result, 4, [&](RValue* item, int32_t i) { RValue_SetReal(item, values[i]); });
    else if (index < 0 || index > 3)
        RuntimeError("trying to access index %d from an array with 4 elements", int32_t(index));
    else
        RValue_SetReal(result, values[index]);
    return result;
}

RValue* KeySetColour(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    auto* key = Self<CColorTrackKey>(self);
    if (RValue_Kind(args[0]) == VALUE_ARRAY) {
        ArrayRef* array = nullptr;
        int32_t length = 0;
        if (!ArrayItems(args[0], array, length) || array->items == nullptr || length != 4) {
            RuntimeError("Invalid array passed to color property");
            return result;
        }
        auto byte = [&](int32_t i) {
            return uint32_t(int64_t(RValue_ToReal(ArrayRef_ItemAt(array, i)) * 255.0)) & 0xFFu;
        };
        key->colour = byte(1) | byte(2) << 8 | byte(3) << 16 | byte(0) << 24;
    } else {
        // All 32 bits of the number: an alpha of 128 or more is above the int32 range.
        key->colour = ArgAsUInt32(args[0], 0);
    }
    DropCurve(key);
    return result;
}

RValue* KeyGetSequence(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    if (CSequence* s = SequenceManager::GetSequence(Self<CSequenceTrackKey>(self)->sequence)) RValue_SetObject(result, s);
    else RValue_SetReal(result, -1.0);
    return result;
}

RValue* KeySetSequence(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    const RValue* v = args[0];
    CSequence* s = nullptr;
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_SEQUENCE)
        s = static_cast<CSequence*>(v->obj);
    else
        s = SequenceManager::GetSequence(RValue_ToInt32(v));
    if (s == nullptr) {
        RuntimeError("Invalid sequence passed to sequence property of keyframe channel");
        return result;
    }
    Self<CSequenceTrackKey>(self)->sequence = s->index;
    return result;
}

RValue* KeyGetEvents(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* key = Self<CMessageEventKey>(self);
    const int64_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE) {
        SetNewArray(result, key->eventCount, [&](RValue* item, int32_t i) { SetText(item, key->events[i]); });
    } else if (index < 0 || index >= key->eventCount) {
        RuntimeError("Trying to access entry %d in an array with %d elements", int32_t(index), key->eventCount);
    } else {
        SetText(result, key->events[index]);
    }
    return result;
}

RValue* KeySetEvents(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (IndexOf(args[1]) != ARRAY_INDEX_NONE) {
        RuntimeError("Can't currently set an individual element of the events property");
        return result;
    }
    ArrayRef* array = nullptr;
    int32_t length = 0;
    if (!ArrayItems(args[0], array, length)) return result;
    if (length > 0 && array->items == nullptr) {
        RuntimeError("Invalid array passed to events property");
        return result;
    }
    for (int32_t i = 0; i < length; ++i) {
        const RValue* item = ArrayRef_ItemAt(array, i);
        if (RValue_Kind(item) != VALUE_STRING || RValue_StringText(item) == nullptr) {
            RuntimeError("Entry %d in array passed to events property is not a string", i);
            return result;
        }
    }
    auto** texts = static_cast<char**>(
        MemoryManager_Allocate(sizeof(char*) * size_t(std::max(length, 1)), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < length; ++i) texts[i] = Sequence_CopyText(RValue_StringText(ArrayRef_ItemAt(array, i)));
    Self<CMessageEventKey>(self)->SetEvents(texts, length);
    return result;
}

RValue* KeyGetAlignH(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    SetInt32Value(result, int32_t(Self<CTextTrackKey>(self)->alignment & 0xFFu));
    return result;
}
RValue* KeyGetAlignV(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[0]))) return result;
    SetInt32Value(result, int32_t(Self<CTextTrackKey>(self)->alignment) >> 8);
    return result;
}
RValue* KeySetAlignH(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    uint32_t& a = Self<CTextTrackKey>(self)->alignment;
    a = (a & ~0xFFu) | (uint32_t(RValue_ToInt32(args[0])) & 0xFFu);
    return result;
}
RValue* KeySetAlignV(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    uint32_t& a = Self<CTextTrackKey>(self)->alignment;
    a = (a & 0xFFu) | (uint32_t(RValue_ToInt32(args[0])) & 0xFFu) << 8;
    return result;
}

#define PKX_CHANNEL {"channel", &GetNumber<&CTrackKeyBase::channel>, &SetInt<&CTrackKeyBase::channel>}
#define PKX_INT(name, field) {name, &GetNumber<&field>, &SetInt<&field>}

const PropertyAccessorEntry kPlainKey[] = {PKX_CHANNEL};
const PropertyAccessorEntry kGraphicKey[] = {PKX_CHANNEL, PKX_INT("spriteIndex", CGraphicTrackKey::spriteIndex)};
const PropertyAccessorEntry kAudioKey[] = {PKX_CHANNEL, PKX_INT("soundIndex", CAudioTrackKey::soundIndex),
                                           PKX_INT("emitterIndex", CAudioTrackKey::emitterIndex),
                                           PKX_INT("playbackMode", CAudioTrackKey::playbackMode)};
const PropertyAccessorEntry kRealKey[] = {PKX_CHANNEL,
                                          {"value", &GetNumber<&CRealTrackKey::value>, &SetCurveValue<CRealTrackKey>},
                                          {"curve", &KeyGetCurve, &KeySetCurve}};
const PropertyAccessorEntry kColourKey[] = {PKX_CHANNEL,
                                            {"color", &KeyGetColour, &KeySetColour},
                                            {"colour", &KeyGetColour, &KeySetColour},
                                            {"curve", &KeyGetCurve, &KeySetCurve}};
const PropertyAccessorEntry kBoolKey[] = {PKX_CHANNEL,
                                          {"value", &GetFlag<&CBoolTrackKey::value>, &SetFlag<&CBoolTrackKey::value>}};
const PropertyAccessorEntry kStringKey[] = {
    PKX_CHANNEL, {"value", &GetText<&CStringTrackKey::value>, &SetTextCopy<&CStringTrackKey::value>}};
const PropertyAccessorEntry kSequenceKey[] = {PKX_CHANNEL, {"sequence", &KeyGetSequence, &KeySetSequence}};
const PropertyAccessorEntry kSpriteFramesKey[] = {PKX_CHANNEL,
                                                  PKX_INT("imageIndex", CSpriteFramesTrackKey::imageIndex)};
const PropertyAccessorEntry kInstanceKey[] = {PKX_CHANNEL, PKX_INT("objectIndex", CInstanceTrackKey::objectIndex)};
const PropertyAccessorEntry kMessageKey[] = {PKX_CHANNEL, {"events", &KeyGetEvents, &KeySetEvents}};
const PropertyAccessorEntry kTextKey[] = {PKX_CHANNEL,
                                          {"text", &GetText<&CTextTrackKey::text>, &SetTextCopy<&CTextTrackKey::text>},
                                          {"wrap", &GetFlag<&CTextTrackKey::wrap>, &SetFlag<&CTextTrackKey::wrap>},
                                          {"alignmentV", &KeyGetAlignV, &KeySetAlignV},
                                          {"alignmentH", &KeyGetAlignH, &KeySetAlignH},
                                          PKX_INT("fontIndex", CTextTrackKey::fontIndex)};
const PropertyAccessorEntry kParticleKey[] = {PKX_CHANNEL,
                                              PKX_INT("particleSystemIndex", CParticleTrackKey::particleSystemIndex)};
const PropertyAccessorEntry kAudioEffectKey[] = {
    PKX_CHANNEL,
    {"value", &GetNumber<&CAudioEffectTrackKey::value>, &SetCurveValue<CAudioEffectTrackKey>},
    {"curve", &KeyGetCurve, &KeySetCurve}};
#undef PKX_CHANNEL
#undef PKX_INT

struct KeyView {
    const char* name;
    const char* prototype;
    const PropertyAccessorEntry* table;
    int32_t count;
    VQObjectBase* holder;
};

#define PKX_VIEW(name, table) {name, name "Prototype", table, CountOf(table), nullptr}
KeyView g_keyViews[] = {
    PKX_VIEW("SequenceKeyframeData", kPlainKey),
    PKX_VIEW("SequenceGraphicKeyframeData", kGraphicKey),
    PKX_VIEW("SequenceAudioKeyframeData", kAudioKey),
    PKX_VIEW("SequenceRealKeyframeData", kRealKey),
    PKX_VIEW("SequenceColourKeyframeData", kColourKey),
    PKX_VIEW("SequenceBoolKeyframeData", kBoolKey),
    PKX_VIEW("SequenceStringKeyframeData", kStringKey),
    PKX_VIEW("SequenceSequenceKeyframeData", kSequenceKey),
    PKX_VIEW("SequenceSpriteFramesKeyframeData", kSpriteFramesKey),
    PKX_VIEW("SequenceInstanceKeyframeData", kInstanceKey),
    PKX_VIEW("SequenceMessageEventKeyframeData", kMessageKey),
    PKX_VIEW("SequenceTextKeyframeData", kTextKey),
    PKX_VIEW("SequenceParticleKeyframeData", kParticleKey),
    PKX_VIEW("SequenceAudioEffectKeyframeData", kAudioEffectKey),
};
#undef PKX_VIEW

VQObjectBase* g_keyframePrototype = nullptr;

// ---- The store's own "keyframes".

RValue* StoreGetKeyframes(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    auto* store = Self<IKeyframeStore>(self);
    const int64_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE) {
        SetObjectArray(result, store->keyframeList);
    } else if (index < 0 || index >= store->GetKeyframeCount()) {
        RuntimeError("trying to access index %d from an array with %d elements", int32_t(index), store->GetKeyframeCount());
    } else {
        RValue_SetObject(result, store->At(int32_t(index)));
    }
    return result;
}

}  // namespace

RValue* KeyframeStore_SetKeyframesProperty(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args);

void Keyframe_InitScriptProperties(KeyframeBase* keyframe)
{
    keyframe->InitPrototype(&g_keyframePrototype, "SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeProperties,
                            CountOf(kKeyframeProperties));
}

void TrackKey_InitScriptProperties(CTrackKeyBase* key, const char* viewName)
{
    for (KeyView& view : g_keyViews)
        if (std::strcmp(view.name, viewName) == 0) {
            key->InitPrototype(&view.holder, view.name, view.prototype, view.table, view.count);
            return;
        }
    key->InitPrototype(&g_keyViews[0].holder, g_keyViews[0].name, g_keyViews[0].prototype, g_keyViews[0].table,
                       g_keyViews[0].count);
}

void KeyframeStore_InitScriptProperties(IKeyframeStore* store)
{
    RValue holder;
    RValue_InitObject(&holder, store);
    InitStructObject(holder, nullptr, nullptr, 1);
    RValue_ReleaseIfRef(&holder);
    store->m_className = "SequenceKeyframeStore";
    store->SetPropertyObject("keyframes",
                             PropertyObject_Create(store, &StoreGetKeyframes, &KeyframeStore_SetKeyframesProperty), 0);
}

void KeyViews_DropPrototypeHolders()
{
    g_keyframePrototype = nullptr;
    for (KeyView& view : g_keyViews) view.holder = nullptr;
}

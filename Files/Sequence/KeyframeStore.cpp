#include "Files/Sequence/KeyframeStore.h"

#include <algorithm>
#include <cmath>

#include "Files/Code/Collector.h"
#include "Files/Code/Method.h"
#include "Files/Code/Value.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/SequenceViews.h"

// ---- Keys.

CTrackKeyBase::CTrackKeyBase(const char* viewName) : m_viewName(viewName)
{
    m_kind = OBJECT_KIND_TRACK_KEY;
    InitScriptProperties();
}

void CTrackKeyBase::InitScriptProperties() { TrackKey_InitScriptProperties(this, m_viewName); }

CAnimCurve* CCurveTrackKey::GetCurve() const
{
    if (embedded == 1 && embeddedCurve != nullptr) return embeddedCurve;
    return AnimCurveManager::GetCurve(curve);
}

bool CCurveTrackKey::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    if (CAnimCurve* table = AnimCurveManager::GetCurve(curve)) GC_QueueMark(table, false, this);
    if (embeddedCurve != nullptr) GC_QueueMark(embeddedCurve, false, this);
    return true;
}

bool CSequenceTrackKey::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    if (CSequence* s = SequenceManager::GetSequence(sequence)) GC_QueueMark(s, false, this);
    return true;
}

CMessageEventKey::~CMessageEventKey()
{
    for (int32_t i = 0; i < eventCount; ++i) Sequence_FreeText(events[i]);
    MemoryManager_Free(events);
}

void CMessageEventKey::SetEvents(char** texts, int32_t count)
{
    for (int32_t i = 0; i < eventCount; ++i) Sequence_FreeText(events[i]);
    MemoryManager_Free(events);
    events = texts;
    eventCount = count;
}

CMomentEventKey::CMomentEventKey() : CTrackKeyBase("SequenceKeyframeData")
{
    SetPropertyReal("event", -1.0, 0);
}

// ---- Keyframes.

KeyframeChannelMap* KeyframeChannelMap_Create() { return new KeyframeChannelMap(1); }

void KeyframeChannelMap_Discard(KeyframeChannelMap* map)
{
    if (map == nullptr) return;
    if (!GC_IsEnabled()) map->ForEach([](int32_t, void* key) { delete static_cast<CTrackKeyBase*>(key); });
    delete map;
}

KeyframeBase::KeyframeBase() : channels(KeyframeChannelMap_Create())
{
    m_kind = OBJECT_KIND_KEYFRAME;
    Keyframe_InitScriptProperties(this);
}

KeyframeBase::~KeyframeBase() { delete channels; }

void KeyframeBase::TakeChannels(KeyframeChannelMap* map)
{
    delete channels;
    channels = map;
    channels->ForEach([this](int32_t, void* key) { GC_WriteBarrier(this, static_cast<CTrackKeyBase*>(key)); });
}

CTrackKeyBase* KeyframeBase::FirstKey() const
{
    CTrackKeyBase* first = nullptr;
    channels->ForEach([&](int32_t, void* key) {
        if (first == nullptr) first = static_cast<CTrackKeyBase*>(key);
    });
    return first;
}

bool KeyframeBase::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    channels->ForEach([this](int32_t, void* key) { GC_QueueMark(static_cast<CTrackKeyBase*>(key), false, this); });
    return true;
}

void KeyframeBase::RefreshChangeStamp()
{
    const int32_t own = changeStamp;
    channels->ForEach([&](int32_t, void* value) {
        CSequenceBaseClass* dependent = static_cast<CTrackKeyBase*>(value);
        if (m_followTableCurves) dependent = AnimCurveManager::GetCurve(static_cast<CCurveTrackKey*>(value)->curve);
        if (dependent != nullptr && dependent->HasChangedSince(own))
            changeStamp = std::max(changeStamp, dependent->changeStamp);
    });
}

// ---- Stores.

IKeyframeStore::IKeyframeStore(int32_t keyKind) : m_keyKind(keyKind)
{
    m_kind = OBJECT_KIND_KEYFRAME_STORE;
    KeyframeStore_InitScriptProperties(this);
}

IKeyframeStore::~IKeyframeStore()
{
    if (!GC_IsEnabled())
        for (KeyframeBase* k : keyframeList) delete k;
    keyframeList.clear();
}

bool IKeyframeStore::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    for (KeyframeBase* k : keyframeList)
        if (k != nullptr) GC_QueueMark(k, false, this);
    return true;
}

void IKeyframeStore::RefreshChangeStamp()
{
    const int32_t own = changeStamp;
    for (KeyframeBase* k : keyframeList)
        if (k != nullptr && k->HasChangedSince(own)) changeStamp = std::max(changeStamp, k->changeStamp);
}

bool IKeyframeStore::Insert(KeyframeBase* keyframe)
{
    for (const KeyframeBase* k : keyframeList)
        if (k->frame == keyframe->frame) return false;
    auto at = std::find_if(keyframeList.begin(), keyframeList.end(),
                           [&](const KeyframeBase* k) { return k->frame > keyframe->frame; });
    keyframeList.insert(at, keyframe);
    GC_WriteBarrier(this, keyframe);
    keyframe->MarkChanged();
    MarkChanged();
    return true;
}

float IKeyframeStore::EffectiveEnd(size_t i) const
{
    const KeyframeBase* k = keyframeList[i];
    if (!k->stretch) return k->frame + k->length;
    if (i + 1 < keyframeList.size()) return keyframeList[i + 1]->frame;
    return k->frame + 3.4028235e38f;
}

bool IKeyframeStore::Covers(size_t i, float t) const { return t >= keyframeList[i]->frame && EffectiveEnd(i) > t; }

int32_t IKeyframeStore::FindKeyframeAtTime(float t, float endTime) const
{
    const int32_t count = int32_t(keyframeList.size());
    if (count == 0) return -1;
    int32_t low = 0, high = count, mid = count / 2;
    while (mid != low) {
        if (Covers(size_t(mid), t)) return mid;
        if (keyframeList[size_t(mid)]->frame <= t) low = mid;
        else high = mid;
        mid = (low + high) / 2;
    }
    if (Covers(size_t(mid), t)) return mid;
    if (mid == count - 1 && t == endTime && EffectiveEnd(size_t(mid)) == endTime) return mid;
    return -1;
}

bool IKeyframeStore::FindKeyframeSpan(float a, float b, int32_t& first, int32_t& last, float direction,
                                      bool includeEdge, float edge) const
{
    const int32_t count = int32_t(keyframeList.size());
    if (count == 0) return false;
    const float lo = std::min(a, b), hi = std::max(a, b);
    bool loInclusive, hiInclusive;
    if (direction > 0.0f) {
        loInclusive = true;
        hiInclusive = includeEdge && hi == edge;
    } else {
        hiInclusive = true;
        loInclusive = includeEdge && lo == 0.0f;
    }
    const float firstFrame = keyframeList[0]->frame;
    if (hiInclusive ? firstFrame > hi : firstFrame >= hi) return false;
    const KeyframeBase* lastKey = keyframeList[size_t(count - 1)];
    if (!lastKey->stretch) {
        const float end = lastKey->frame + lastKey->length;
        if (lo > end || (!loInclusive && end == lo)) return false;
    }
    // The last keyframe starting at or before `limit` (strictly before when
    // `strict`), 0 when none does.
    auto search = [&](float limit, bool strict) {
        int32_t low = 0, high = count, mid = count / 2;
        while (mid != low) {
            const float f = keyframeList[size_t(mid)]->frame;
            if (strict ? f < limit : f <= limit) low = mid;
            else high = mid;
            mid = (low + high) / 2;
        }
        return mid;
    };
    int32_t f = search(lo, false);
    const KeyframeBase* k = keyframeList[size_t(f)];
    const float end = k->frame + k->length;
    if (lo > end || (!loInclusive && end == lo)) ++f;
    const int32_t l = search(hi, !hiInclusive);
    if (l < f) return false;
    if (a > b) {
        first = l;
        last = f;
    } else {
        first = f;
        last = l;
    }
    return true;
}

bool IKeyframeStore::GetKeyframesInRange(int32_t mode, float inverseStep, float length, float from, float to,
                                         float direction, int32_t first[2], int32_t last[2], bool includeEnds,
                                         bool wrapped) const
{
    first[0] = first[1] = last[0] = last[1] = -1;
    switch (mode) {
        case 0:
            return FindKeyframeSpan(from, to, first[0], last[0], direction, includeEnds, length);
        case 1:
            if (direction > 0.0f) {
                if (!wrapped && from <= to)
                    return FindKeyframeSpan(from, to, first[0], last[0], direction, includeEnds, length);
                bool found = false;
                if (!(includeEnds && from == length))
                    found = FindKeyframeSpan(from, length, first[0], last[0], direction, includeEnds, length);
                return FindKeyframeSpan(0.0f, to, first[1], last[1], direction, includeEnds, length) || found;
            } else {
                if (!wrapped && to <= from)
                    return FindKeyframeSpan(from, to, first[0], last[0], direction, includeEnds, length);
                bool found = false;
                if (!(includeEnds && from == 0.0f))
                    found = FindKeyframeSpan(from, 0.0f, first[0], last[0], direction, includeEnds, length);
                return FindKeyframeSpan(length, to, first[1], last[1], direction, includeEnds, length) || found;
            }
        case 2: {
            const float step = inverseStep > 0.0f ? 1.0f / inverseStep : 0.0f;
            const bool sameWay = direction > 0.0f ? from <= to : to <= from;
            const bool unbounced = !wrapped && sameWay && std::fabs(to - from) >= 0.99f * step;
            if (unbounced) return FindKeyframeSpan(from, to, first[0], last[0], direction, false, -1.0f);
            bool found = false;
            if (direction > 0.0f) {
                if (!(includeEnds && from <= 0.0f))
                    found = FindKeyframeSpan(from, 0.0f, first[0], last[0], -direction, false, -1.0f);
                return FindKeyframeSpan(0.0f, to, first[1], last[1], direction, includeEnds, length) || found;
            }
            if (!(includeEnds && from >= length))
                found = FindKeyframeSpan(from, length, first[0], last[0], -direction, false, -1.0f);
            return FindKeyframeSpan(length, to, first[1], last[1], direction, includeEnds, length) || found;
        }
        default:
            return false;
    }
}

#pragma once
// Shared by the sequence tests: every table emptied and every collected
// object freed after each test.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Files/Code/Array.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/ScriptError.h"
#include "Files/Run/MainThread.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Tags/TagManager.h"

class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override { MainThread_Register(); }
    void TearDown() override
    {
        GC_SetEnabled(true);
        Sequence_FreeTables();
        TagManager_Free();
        Objects_DestroyAllForTests();
    }
};

// A keyframe with one key on channel 0 (made by `make`), added to the store.
template <typename K, typename Make>
bool AddKey(CKeyFrameStore<K>* store, float frame, float length, bool stretch, Make make)
{
    KeyframeChannelMap* map = KeyframeChannelMap_Create();
    auto* key = new K();
    key->channel = 0;
    make(key);
    map->Insert(0, key);
    if (store->AddKeyframe(frame, length, stretch, false, map)) return true;
    KeyframeChannelMap_Discard(map);
    return false;
}

// A curve of the table with one channel of (x, y) points.
inline CAnimCurve* MakeCurve(int32_t type, std::initializer_list<std::pair<float, float>> points, int32_t iterations = 16)
{
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    auto* channel = new CAnimCurveChannel();
    channel->type = type;
    channel->iterations = iterations;
    for (auto [x, y] : points) {
        auto* p = new CCurvePoint();
        p->posx = x;
        p->value = y;
        channel->AddPoint(p);
    }
    curve->AddChannel(channel);
    return curve;
}

// A property read or write through the object's view (its own accessor
// member first, then its prototype's).
inline RValue* ViewAccessor(VQObjectBase* o, const char* name)
{
    RValue* own = o->FindProperty(name);
    return own != nullptr ? own : o->m_prototype->FindProperty(name);
}
inline RValue Get(VQObjectBase* o, const char* name, int32_t index = ARRAY_INDEX_NONE)
{
    RValue out;
    RValue_InitUndefined(&out);
    RValue_LoadViaAccessor(&out, ViewAccessor(o, name), AsInstance(o), index);
    return out;
}
inline void Set(VQObjectBase* o, const char* name, RValue* value, int32_t index = ARRAY_INDEX_NONE)
{
    RValue_StoreViaAccessor(ViewAccessor(o, name), value, AsInstance(o), index);
}

// The script error the call reports (raised or not, by the error settings).
inline std::string Reported(const std::function<void()>& f)
{
    RuntimeError_ClearLast();
    try {
        f();
    } catch (const VQPKXException&) {
    }
    const char* message = RuntimeError_LastMessage();
    return message != nullptr ? message : "";
}

#pragma once
// Shared by the sequence tests: every table emptied and every collected
// object freed after each test.
#include <gtest/gtest.h>

#include "Files/Code/ObjectTeardown.h"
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

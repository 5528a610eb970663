#include <gtest/gtest.h>

#include <atomic>

#include "AudioTestSupport.h"

namespace {

using AudioContextErrors = AudioContextTest;

TEST_F(AudioContextErrors, LastErrorIsTheLatestAndIsReturnedOnce)
{
    int32_t source = GenSource();
    vqalSourcef(source, VQAL_PITCH, -0.5f);   // invalid value
    vqalSourcef(source, 0x7777, 1.0f);        // invalid enum, replaces it
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_ENUM);
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);
}

TEST(AudioCoreErrorNames, EveryCodeHasItsText)
{
    EXPECT_STREQ(vqalGetErrorName(0), "No error");
    EXPECT_STREQ(vqalGetErrorName(0xA001), "Invalid name");
    EXPECT_STREQ(vqalGetErrorName(0xA002), "Invalid enum");
    EXPECT_STREQ(vqalGetErrorName(0xA003), "Invalid value");
    EXPECT_STREQ(vqalGetErrorName(0xA004), "Invalid operation");
    EXPECT_STREQ(vqalGetErrorName(0xA005), "Out of memory");
    EXPECT_STREQ(vqalGetErrorName(0xA006), "Unknown error");
}

TEST_F(AudioContextErrors, ContextStartsWithItsDefaults)
{
    EXPECT_EQ(context->distanceModel, 0);
    EXPECT_FLOAT_EQ(context->listenerAt[2], -1.0f);
    EXPECT_FLOAT_EQ(context->listenerUp[1], 1.0f);
    EXPECT_FLOAT_EQ(context->speedOfSound, 343.3f);
    EXPECT_EQ(context->currentListenerMask.load(), 1u);
    EXPECT_EQ(vqalGetCurrentContext(), context);
}

TEST_F(AudioContextErrors, DistanceModelAcceptsOnlyKnownModels)
{
    vqalDistanceModel(0xD009);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_VALUE);
    EXPECT_EQ(context->distanceModel, 0);
    vqalDistanceModel(0xD005);
    EXPECT_EQ(context->distanceModel, 0xD005);
    vqalDistanceModel(0);
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);
    EXPECT_EQ(context->distanceModel, 0);
}

TEST_F(AudioContextErrors, EntryPointsWithoutACurrentContextDoNothing)
{
    int32_t source = GenSource();
    vqalSetCurrentContext(nullptr);
    int32_t ids[2] = {-1, -1};
    vqalGenSources(2, ids);
    vqalGenBuffers(2, ids);
    EXPECT_EQ(ids[0], -1);
    int32_t out = 77;
    vqalGetSourcei(999, VQAL_SOURCE_STATE, &out);  // would raise invalid name with a context
    EXPECT_EQ(out, 77);
    vqalDistanceModel(0xD009);
    EXPECT_FALSE(vqalIsBuffer(1));
    AudioContext::SetListenerMask(4);
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);
    vqalSetCurrentContext(context);
    EXPECT_EQ(context->currentListenerMask.load(), 1u);
    EXPECT_EQ(context->sources.size(), 1u);
    EXPECT_EQ(Source(source)->state, VQAL_INITIAL);
}

TEST_F(AudioContextErrors, PooledSourceKeepsItsIdAndTheCounterStays)
{
    int32_t ids[3];
    vqalGenSources(3, ids);
    vqalSourcef(ids[1], VQAL_PITCH, 2.0f);
    vqalDeleteSources(1, &ids[1]);
    int32_t again = GenSource();
    EXPECT_EQ(again, ids[1]);
    EXPECT_FLOAT_EQ(Source(again)->pitch, 2.0f) << "the pooled record comes back unchanged";
    EXPECT_EQ(context->nextSourceId, 4);
    EXPECT_EQ(GenSource(), 4);
}

TEST_F(AudioContextErrors, ContextLockIsReentrant)
{
    AudioContextLock outer(context);
    AudioContextLock inner(context);  // a plain mutex would deadlock here
    SUCCEED();
}

TEST(AudioGroupLoader, PreparesTheGroupThenSetsTheFlag)
{
    struct Group {
        int prepared = 0;
        std::atomic<int32_t> finished{0};
    } group;
    AudioGroupLoadRequest request{[](void* g) { ++static_cast<Group*>(g)->prepared; }, &group, &group.finished};
    void* thread = nullptr;
    ASSERT_TRUE(VQAL_ThreadOps().create(&thread, AudioGroupLoaderThread, &request));
    VQAL_ThreadOps().joinAndDestroy(thread);
    EXPECT_EQ(group.prepared, 1);
    EXPECT_EQ(group.finished.load(), 1);
}

}  // namespace

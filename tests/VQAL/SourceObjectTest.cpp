#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "AudioTestSupport.h"

namespace {

using Sources = AudioContextTest;

TEST_F(Sources, NewSourceHasItsCreationValues)
{
    SourceObject* s = Source(GenSource());
    EXPECT_EQ(s->state, VQAL_INITIAL);
    EXPECT_EQ(s->sourceType, VQAL_UNDETERMINED);
    EXPECT_EQ(s->distanceModel, 0xD002);
    EXPECT_EQ(s->maxDistance, FLT_MAX);
    EXPECT_FLOAT_EQ(s->coneInnerAngle, 360.0f);
    EXPECT_EQ(s->listenerMask, 1u);
    EXPECT_EQ(Geti(s->id, VQAL_MAX_DISTANCE), INT32_MAX) << "the largest float reads back saturated";
    EXPECT_EQ(Geti(s->id, VQAL_SYNC_MASTER), -1);
}

TEST_F(Sources, FloatSettersCheckTheirRanges)
{
    int32_t id = GenSource();
    struct Case {
        int32_t code;
        float value;
        uint32_t error;
    } cases[] = {
        {VQAL_PITCH, -0.5f, VQAL_INVALID_VALUE},       {VQAL_PITCH, 0.0f, VQAL_NO_ERROR},
        {VQAL_GAIN, 2.0f, VQAL_NO_ERROR},              {VQAL_GAIN, -0.1f, VQAL_INVALID_VALUE},
        {VQAL_CONE_INNER_ANGLE, 361.0f, VQAL_INVALID_VALUE}, {VQAL_CONE_OUTER_ANGLE, 360.0f, VQAL_NO_ERROR},
        {VQAL_MIN_GAIN, 1.5f, VQAL_INVALID_VALUE},     {VQAL_MAX_GAIN, 0.5f, VQAL_NO_ERROR},
        {VQAL_CONE_OUTER_GAIN, -1.0f, VQAL_INVALID_VALUE}, {VQAL_DOPPLER_FACTOR, 1.01f, VQAL_INVALID_VALUE},
        {VQAL_REFERENCE_DISTANCE, NAN, VQAL_INVALID_VALUE}, {VQAL_MAX_DISTANCE, 10.0f, VQAL_NO_ERROR},
        {VQAL_ROLLOFF_FACTOR, -2.0f, VQAL_INVALID_VALUE}, {VQAL_BYTE_OFFSET, 12.0f, VQAL_NO_ERROR},
        {VQAL_SEC_OFFSET, -1.0f, VQAL_INVALID_VALUE},  {VQAL_LOOPING, 1.0f, VQAL_INVALID_ENUM},
    };
    for (const Case& c : cases) {
        vqalSourcef(id, c.code, c.value);
        EXPECT_EQ(vqalGetError(), c.error) << std::hex << c.code << " " << c.value;
    }
    SourceObject* s = Source(id);
    EXPECT_FLOAT_EQ(s->pitch, 0.0f);
    EXPECT_FLOAT_EQ(s->targetGain, 2.0f);
    EXPECT_FLOAT_EQ(s->minGain, 0.0f) << "rejected values leave the property";
    EXPECT_FLOAT_EQ(s->referenceDistance, 1.0f);
    float out = -1;
    vqalGetSourcef(id, VQAL_MAX_GAIN, &out);
    EXPECT_FLOAT_EQ(out, 0.5f);
}

TEST_F(Sources, IntegerSettersCheckTheirValues)
{
    int32_t id = GenSource();
    int32_t other = GenSource();
    struct Case {
        int32_t code;
        int32_t value;
        uint32_t error;
    } cases[] = {
        {VQAL_LOOPING, 2, VQAL_INVALID_VALUE},       {VQAL_LOOPING, 1, VQAL_NO_ERROR},
        {VQAL_SOURCE_RELATIVE, 1, VQAL_NO_ERROR},    {VQAL_NOTIFY_BUFFERS, -1, VQAL_INVALID_VALUE},
        {VQAL_SOURCE_TYPE, VQAL_STREAMING, VQAL_NO_ERROR}, {VQAL_SOURCE_TYPE, 0x1031, VQAL_INVALID_VALUE},
        {VQAL_SYNC_MASTER, 999, VQAL_INVALID_VALUE}, {VQAL_SYNC_MASTER, other, VQAL_NO_ERROR},
        {VQAL_DISTANCE_MODEL, 12345, VQAL_NO_ERROR}, {VQAL_NON_POSITIONAL, 7, VQAL_NO_ERROR},
        {VQAL_PITCH, 1, VQAL_INVALID_ENUM},
    };
    for (const Case& c : cases) {
        vqalSourcei(id, c.code, c.value);
        EXPECT_EQ(vqalGetError(), c.error) << std::hex << c.code << " " << c.value;
    }
    EXPECT_EQ(Geti(id, VQAL_LOOPING), 1);
    EXPECT_EQ(Geti(id, VQAL_SOURCE_RELATIVE), 1);
    EXPECT_EQ(Geti(id, VQAL_SOURCE_TYPE), VQAL_STREAMING);
    EXPECT_EQ(Geti(id, VQAL_SYNC_MASTER), other);
    EXPECT_EQ(Geti(id, VQAL_DISTANCE_MODEL), 12345);
    EXPECT_TRUE(Source(id)->nonPositional);
}

TEST_F(Sources, StrayIdsAreSilentForSettersAndInvalidNameForGetters)
{
    GenSource();
    vqalSourcef(999, VQAL_PITCH, -5.0f);
    vqalSourcei(999, 0x7777, 0);
    vqalSource3f(999, VQAL_POSITION, 1, 2, 3);
    vqalSourceListenerMask(999, 2);
    vqalSourceLoopPoint(999, 0x7777, 1.0);
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);

    float f = 5.0f;
    vqalGetSourcef(999, VQAL_PITCH, &f);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_NAME);
    EXPECT_EQ(f, 5.0f);
    vqalSourcePointer(999, VQAL_BUS, nullptr);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_NAME);
    vqalGetSourcei(1, VQAL_PITCH, nullptr);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_VALUE);
    int32_t i = 5;
    vqalGetSourcei(1, 0x7777, &i);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_ENUM);
    EXPECT_EQ(i, 5);
    vqalSource3f(1, VQAL_PITCH, 0, 0, 0);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_ENUM);
    vqalSourcePointer(1, VQAL_PITCH, nullptr);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_ENUM);
}

TEST_F(Sources, VectorsAndListenerMask)
{
    int32_t id = GenSource();
    vqalSource3f(id, VQAL_POSITION, 1, 2, 3);
    vqalSource3f(id, VQAL_DIRECTION, 4, 5, 6);
    vqalSource3f(id, VQAL_VELOCITY, 7, 8, 9);
    vqalSourceListenerMask(id, 0x6);
    SourceObject* s = Source(id);
    EXPECT_EQ(s->position[2], 3.0f);
    EXPECT_EQ(s->direction[0], 4.0f);
    EXPECT_EQ(s->velocity[1], 8.0f);
    EXPECT_EQ(s->listenerMask, 0x6u);
}

TEST_F(Sources, SyncMasterLinksFollowTheLastSetting)
{
    int32_t a = GenSource(), b = GenSource(), c = GenSource();
    vqalSourcei(a, VQAL_SYNC_MASTER, b);
    vqalSourcei(a, VQAL_SYNC_MASTER, c);
    EXPECT_TRUE(Source(b)->syncFollowers.empty());
    EXPECT_EQ(Source(c)->syncFollowers.count(Source(a)), 1u);
    vqalSourcei(a, VQAL_SYNC_MASTER, a);
    EXPECT_EQ(Source(a)->syncMaster, nullptr);
    EXPECT_TRUE(Source(c)->syncFollowers.empty());
    EXPECT_EQ(Geti(a, VQAL_SYNC_MASTER), -1);
}

TEST_F(Sources, BufferPropertyOnlyWhileInitialOrStopped)
{
    std::vector<uint8_t> pcm(8, 0);
    int32_t buffer = CreateBufferFromPcm(pcm.data(), 8, 1, 16, 100.0f);
    int32_t id = GenSource();
    vqalSourcei(id, VQAL_BUFFER, buffer);
    EXPECT_EQ(Geti(id, VQAL_BUFFER), 1);
    vqalSourcePlay(id);
    vqalSourcei(id, VQAL_BUFFER, 0);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_VALUE) << "pending";
    EXPECT_EQ(Geti(id, VQAL_BUFFER), 1);
    vqalSourceStop(id);
    Source(id)->buffersProcessed = 3;
    Source(id)->framePosition = 2;
    vqalSourcei(id, VQAL_BUFFER, 0);
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);
    EXPECT_EQ(Geti(id, VQAL_BUFFER), 0);
    EXPECT_EQ(Geti(id, VQAL_BUFFERS_PROCESSED), 0);
    vqalSourcei(id, VQAL_BUFFER, buffer + 40);  // names nothing: cleared as well
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);
    EXPECT_EQ(Geti(id, VQAL_BUFFER), 0);
}

TEST_F(Sources, OffsetsClampToTheBufferLength)
{
    std::vector<uint8_t> pcm(2 * 44100 * 2, 0);  // two seconds of mono 16-bit
    int32_t buffer = CreateBufferFromPcm(pcm.data(), static_cast<int32_t>(pcm.size()), 1, 16, 44100.0f);
    int32_t id = GenSource();
    vqalSourcef(id, VQAL_SEC_OFFSET, 1.0f);  // no buffer: nothing
    EXPECT_EQ(Source(id)->framePosition, 0u);
    vqalSourcei(id, VQAL_BUFFER, buffer);
    vqalSourcef(id, VQAL_SEC_OFFSET, 10.0f);
    EXPECT_EQ(Source(id)->framePosition, 88200u);
    vqalSourcef(id, VQAL_SEC_OFFSET, 1e30f);
    EXPECT_EQ(Source(id)->framePosition, 88200u);
    vqalSourcef(id, VQAL_SEC_OFFSET, 0.5f);
    EXPECT_EQ(Source(id)->framePosition, 22050u);
    vqalSourcef(id, VQAL_SAMPLE_OFFSET, 100.7f);
    EXPECT_EQ(Source(id)->framePosition, 100u);
    EXPECT_EQ(Source(id)->state, VQAL_INITIAL);
    EXPECT_EQ(Geti(id, VQAL_SAMPLE_OFFSET), 0) << "reported only while playing or paused";
    EXPECT_EQ(Geti(id, VQAL_SEC_OFFSET), 0);
}

TEST_F(Sources, SecondsOffsetUsesTheMarkerOfAStreamedBlock)
{
    std::vector<uint8_t> storage(400, 0);
    int32_t buffer = GenBuffer();
    DataBlock block;
    DataBlock_Init(&block, storage.data(), storage.size(), buffer);
    block.SetFormat(100, 1, 2);
    block.Advance(400);
    block.AddMarker(0, 500);  // block starts 5 s into the stream
    block.AddMarker(150, 0);  // looped back to the start at frame 150
    block.Upload();
    int32_t id = GenSource();
    vqalSourceQueueBuffers(id, 1, &buffer);
    SourceObject* s = Source(id);
    s->state = VQAL_PLAYING;
    s->sourceType = VQAL_STREAMING;
    s->framePosition = 100;
    EXPECT_FLOAT_EQ(s->GetSecondsOffset(), 6.0f);
    s->framePosition = 170;
    EXPECT_FLOAT_EQ(s->GetSecondsOffset(), 0.2f);
    s->sourceType = VQAL_STATIC;
    EXPECT_FLOAT_EQ(s->GetSecondsOffset(), 1.7f);
    s->state = VQAL_STOPPING;
    EXPECT_FLOAT_EQ(s->GetSecondsOffset(), 0.0f);
}

TEST_F(Sources, LoopPointsGoToTheCurrentBuffer)
{
    std::vector<uint8_t> pcm(200, 0);
    int32_t buffer = CreateBufferFromPcm(pcm.data(), 200, 1, 16, 100.0f);
    int32_t id = GenSource();
    vqalSourceLoopPoint(id, VQAL_LOOP_START, 0.3);  // no buffer: nothing
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);
    vqalSourcei(id, VQAL_BUFFER, buffer);
    vqalSourceLoopPoint(id, VQAL_LOOP_START, 0.3);
    vqalSourceLoopPoint(id, VQAL_LOOP_END, 0.8);
    EXPECT_EQ(context->FindBuffer(buffer)->loopStart, 30u);
    EXPECT_EQ(context->FindBuffer(buffer)->loopEnd, 80u);
    vqalSourceLoopPoint(id, VQAL_PITCH, 0.3);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_ENUM);
}

TEST_F(Sources, DeletingTheLastTwoOfFiveRemovesExactlyThose)
{
    int32_t ids[5];
    vqalGenSources(5, ids);
    vqalDeleteSources(2, &ids[3]);
    ASSERT_EQ(context->sources.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(context->sources[i]->id, ids[i]);
    EXPECT_EQ(GenSource(), ids[4]) << "the last one deleted comes back first";
    EXPECT_EQ(GenSource(), ids[3]);
    EXPECT_EQ(GenSource(), 6);
}

}  // namespace

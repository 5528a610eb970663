#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "VQAL/src/BufferQueue/BufferQueue.h"

namespace {

class SourceStates : public AudioContextTest {
protected:
    // A short generated WAVE sound as a buffer.
    int32_t WavBuffer()
    {
        wav = WavWriter().Format(1, 1, 8000, 16).Data(Pcm16(64, 1)).Image();
        return CreateBufferFromWavImage(wav.data(), wav.size());
    }
    int32_t State(int32_t id) { return Geti(id, VQAL_SOURCE_STATE); }
    bool Active(int32_t id) { return context->activeSources.count(Source(id)) != 0; }
    // What the mix step does first for every source that is neither initial nor stopped.
    void MixPass()
    {
        AudioContextLock lock(context);
        for (SourceObject* s : context->sources)
            if (s->state != VQAL_INITIAL && s->state != VQAL_STOPPED) BufferNewData(s);
    }

    std::vector<uint8_t> wav;
};

TEST_F(SourceStates, WavBufferPlaysThroughPendingToPlayingAndStops)
{
    int32_t buffer = WavBuffer();
    ASSERT_NE(buffer, 0);
    int32_t id = GenSource();
    context->currentListenerMask = 0x5;
    AudioCore_SetRequestTime(123456789);
    vqalSourcei(id, VQAL_BUFFER, buffer);
    vqalSourcePlay(id);
    EXPECT_EQ(State(id), VQAL_PENDING);
    EXPECT_EQ(Geti(id, VQAL_PENDING_STATE), VQAL_PLAYING);
    EXPECT_FALSE(Active(id)) << "not mixed before it has entered playing";
    SourceObject* s = Source(id);
    EXPECT_EQ(s->listenerMask, 0x5u);
    EXPECT_EQ(s->requestTime, 123456789);
    EXPECT_TRUE(s->restart);

    MixPass();
    EXPECT_EQ(State(id), VQAL_PLAYING);
    EXPECT_EQ(Geti(id, VQAL_PENDING_STATE), 0);
    EXPECT_TRUE(Active(id));
    s->framePosition = 10;
    EXPECT_EQ(Geti(id, VQAL_SAMPLE_OFFSET), 10);

    vqalSourcePlay(id);  // already playing: nothing
    EXPECT_EQ(s->framePosition, 10u);

    vqalSourceStop(id);
    EXPECT_EQ(State(id), VQAL_STOPPED);
    EXPECT_FALSE(Active(id));
    EXPECT_EQ(Geti(id, VQAL_BUFFER), 0) << "a stopped static source keeps no buffer";
    EXPECT_EQ(s->framePosition, 0u);
    EXPECT_EQ(context->stoppedSourceIds, std::vector<int32_t>{id});

    vqalSourcePlay(id);  // no buffer set again: waits for data
    MixPass();
    EXPECT_EQ(State(id), VQAL_PENDING);
}

TEST_F(SourceStates, PauseAndResume)
{
    int32_t buffer = WavBuffer();
    int32_t id = GenSource();
    vqalSourcei(id, VQAL_BUFFER, buffer);
    vqalSourcePlay(id);
    vqalSourcePause(id);  // still pending: it will enter paused
    EXPECT_EQ(State(id), VQAL_PENDING);
    EXPECT_EQ(Geti(id, VQAL_PENDING_STATE), VQAL_PAUSED);
    MixPass();
    EXPECT_EQ(State(id), VQAL_PAUSED);
    EXPECT_FALSE(Active(id));

    Source(id)->restart = false;
    AudioCore_SetRequestTime(42);
    vqalSourcePlay(id);  // resumes at once, no waiting for data
    EXPECT_EQ(State(id), VQAL_PLAYING);
    EXPECT_TRUE(Active(id));
    EXPECT_TRUE(Source(id)->restart);
    EXPECT_EQ(Source(id)->requestTime, 42);
    vqalSourcePause(id);
    EXPECT_EQ(State(id), VQAL_PAUSED);
    EXPECT_FALSE(Active(id));

    int32_t fresh = GenSource();
    vqalSourcePause(fresh);
    vqalSourceStop(fresh);
    EXPECT_EQ(State(fresh), VQAL_INITIAL) << "pause and stop leave an initial source alone";
    EXPECT_TRUE(context->stoppedSourceIds.empty());
}

TEST_F(SourceStates, FadeStopFadesAPlayingSourceAndStopsOthersAtOnce)
{
    int32_t buffer = WavBuffer();
    int32_t ids[3];
    vqalGenSources(3, ids);
    for (int32_t id : ids) vqalSourcei(id, VQAL_BUFFER, buffer);
    vqalSourcePlayv(3, ids);
    MixPass();
    Source(ids[0])->currentGain = 0.5f;
    Source(ids[1])->currentGain = 0.0f;
    vqalSourcePause(ids[2]);

    bool stoppedNow[3] = {true, false, false};
    vqalSourceFadeStopv(3, ids, stoppedNow);
    EXPECT_FALSE(stoppedNow[0]);
    EXPECT_EQ(State(ids[0]), VQAL_STOPPING);
    EXPECT_EQ(Source(ids[0])->targetGain, 0.0f);
    EXPECT_TRUE(Active(ids[0])) << "a fading source is still mixed";
    EXPECT_TRUE(stoppedNow[1]) << "silent already";
    EXPECT_EQ(State(ids[1]), VQAL_STOPPED);
    EXPECT_TRUE(stoppedNow[2]) << "paused";
    EXPECT_EQ(State(ids[2]), VQAL_STOPPED);

    vqalSourcef(ids[0], VQAL_GAIN, 1.0f);  // a fade-out cannot be undone
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);
    EXPECT_EQ(Source(ids[0])->targetGain, 0.0f);
    vqalSourcePlay(ids[0]);
    EXPECT_EQ(State(ids[0]), VQAL_STOPPING);

    bool untouched = true;
    vqalSourceFadeStop(ids[1], &untouched);  // stopped: not reported
    vqalSourceFadeStop(999, &untouched);
    EXPECT_TRUE(untouched);
    untouched = false;
    vqalSourceFadeStop(ids[1], &untouched);
    EXPECT_FALSE(untouched);

    vqalSourceStop(ids[0]);
    EXPECT_EQ(State(ids[0]), VQAL_STOPPED);
    EXPECT_EQ(context->stoppedSourceIds, (std::vector<int32_t>{ids[1], ids[2], ids[0]}));
}

TEST_F(SourceStates, PausingAStoppingSourceTakesItOutOfTheMix)
{
    int32_t id = GenSource();
    vqalSourcei(id, VQAL_BUFFER, WavBuffer());
    vqalSourcePlay(id);
    MixPass();
    bool now = true;
    vqalSourceFadeStop(id, &now);
    vqalSourcePause(id);
    EXPECT_EQ(State(id), VQAL_STOPPING);
    EXPECT_FALSE(Active(id));
}

TEST_F(SourceStates, QueueingCountsBuffersAndSkipsUnknownIds)
{
    int32_t b[3];
    vqalGenBuffers(3, b);
    int32_t id = GenSource();
    int32_t list[] = {b[0], 0, 77, b[1], b[2]};
    vqalSourceQueueBuffers(id, 5, list);
    EXPECT_EQ(Geti(id, VQAL_BUFFERS_QUEUED), 3);
    EXPECT_EQ(Source(id)->currentBuffer, context->FindBuffer(b[0]));
    EXPECT_EQ(Source(id)->queueTail, context->FindBuffer(b[2]));
    EXPECT_EQ(context->FindBuffer(b[1])->queuePrevious, context->FindBuffer(b[0]));
}

TEST_F(SourceStates, RebufferEmptiesTheQueueAndWaitsForData)
{
    int32_t b[2];
    vqalGenBuffers(2, b);
    int32_t id = GenSource();
    vqalSourcei(id, VQAL_NOTIFY_BUFFERS, 1);
    vqalSourceQueueBuffers(id, 2, b);
    vqalSourcePlay(id);
    MixPass();
    ASSERT_EQ(State(id), VQAL_PLAYING);
    Source(id)->framePosition = 5;
    Source(id)->fraction = 99;

    vqalSourceRebuffer(id);
    EXPECT_EQ(State(id), VQAL_PENDING);
    EXPECT_EQ(Geti(id, VQAL_PENDING_STATE), VQAL_PLAYING);
    EXPECT_FALSE(Active(id));
    EXPECT_EQ(Geti(id, VQAL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(Geti(id, VQAL_BUFFERS_PROCESSED), 0);
    EXPECT_EQ(Source(id)->currentBuffer, nullptr);
    EXPECT_EQ(Source(id)->fraction, 0u);
    EXPECT_EQ(context->processedBuffers[id], (std::deque<int32_t>{b[0], b[1]}));

    vqalSourceRebuffer(id);  // already pending: keeps the state it waits for
    EXPECT_EQ(Geti(id, VQAL_PENDING_STATE), VQAL_PLAYING);
    vqalSourceRebuffer(999);
    EXPECT_EQ(vqalGetError(), VQAL_INVALID_NAME);
}

TEST_F(SourceStates, SyncGroupStartsOnlyWhenEveryMemberHasData)
{
    int32_t buffer = WavBuffer();
    int32_t master = GenSource(), f1 = GenSource(), f2 = GenSource();
    vqalSourcei(f1, VQAL_SYNC_MASTER, master);
    vqalSourcei(f2, VQAL_SYNC_MASTER, master);
    vqalSourcei(master, VQAL_BUFFER, buffer);
    vqalSourcei(f1, VQAL_BUFFER, buffer);
    int32_t all[] = {master, f1, f2};
    vqalSourcePlayv(3, all);
    MixPass();
    for (int32_t id : all) EXPECT_EQ(State(id), VQAL_PENDING) << id;

    vqalSourcei(f2, VQAL_BUFFER, 0);  // pending: refused, still no buffer
    vqalGetError();
    Source(f2)->currentBuffer = context->FindBuffer(buffer);  // its data arrives
    MixPass();
    for (int32_t id : all) {
        EXPECT_EQ(State(id), VQAL_PLAYING) << id;
        EXPECT_TRUE(Active(id)) << id;
    }
}

TEST_F(SourceStates, StoppingAMasterReleasesItsFollowers)
{
    int32_t master = GenSource(), follower = GenSource();
    vqalSourcei(follower, VQAL_SYNC_MASTER, master);
    vqalSourcei(master, VQAL_BUFFER, WavBuffer());
    vqalSourcePlay(master);
    vqalSourceStop(master);
    EXPECT_EQ(Source(follower)->syncMaster, nullptr);
    EXPECT_TRUE(Source(master)->syncFollowers.empty());
}

// A streamed source: blocks from its buffer queue become queued buffers.
class StreamingSource : public SourceStates {
protected:
    void SetUp() override
    {
        SourceStates::SetUp();
        pool = new BufferQueuePool;
        queue = pool->Acquire();
        queue->AddRef();  // the decode task's reference
        id = GenSource();
        vqalSourcei(id, VQAL_SOURCE_TYPE, VQAL_STREAMING);
        vqalSourcePointer(id, VQAL_BUFFER_QUEUE, queue);
    }
    void TearDown() override
    {
        delete pool;
        SourceStates::TearDown();
    }
    // The decoder's side: fill a free block with mono 16-bit frames.
    void Decode(uint64_t frames)
    {
        DataBlock* block = queue->PopFree();
        ASSERT_NE(block, nullptr);
        block->SetFormat(8000, 1, 2);
        block->AddMarker(0, 0);
        block->Advance(frames * 2);
        queue->QueueFilled(block);
    }

    BufferQueuePool* pool = nullptr;
    BufferQueue* queue = nullptr;
    int32_t id = 0;
};

TEST_F(StreamingSource, DecodedBlocksAreUploadedQueuedAndStartTheSource)
{
    EXPECT_EQ(queue->GetReferences(), 2);
    vqalSourcePlay(id);
    MixPass();
    EXPECT_EQ(State(id), VQAL_PENDING) << "no data yet";
    Decode(100);
    Decode(50);
    EXPECT_EQ(queue->PopFree(), nullptr) << "both blocks are out";
    MixPass();
    EXPECT_EQ(State(id), VQAL_PLAYING);
    EXPECT_EQ(Geti(id, VQAL_BUFFERS_QUEUED), 2);
    BufferObject* first = Source(id)->currentBuffer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, queue->GetDataBlock(0).GetBufferId());
    EXPECT_EQ(first->length, 100u);
    EXPECT_EQ(first->markers, &queue->GetDataBlock(0).GetMarkers());
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR);
}

TEST_F(StreamingSource, StopRecyclesReportsAndReleasesTheStream)
{
    int32_t extra = GenBuffer();
    vqalSourcei(id, VQAL_NOTIFY_BUFFERS, 1);
    vqalSourcePlay(id);
    Decode(10);
    Decode(10);
    MixPass();
    vqalSourceQueueBuffers(id, 1, &extra);
    ASSERT_EQ(Geti(id, VQAL_BUFFERS_QUEUED), 3);
    EXPECT_TRUE(queue->GetFreeBlocks().empty());

    vqalSourceStop(id);
    EXPECT_EQ(Geti(id, VQAL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(queue->GetFreeBlocks().size(), 2u) << "both stream blocks recycled";
    EXPECT_EQ(context->processedBuffers[id],
              (std::deque<int32_t>{queue->GetDataBlock(0).GetBufferId(), queue->GetDataBlock(1).GetBufferId(), extra}));
    EXPECT_EQ(Source(id)->bufferQueue, nullptr);
    EXPECT_EQ(queue->GetReferences(), 1) << "only the decode task holds it now";
    EXPECT_EQ(Geti(id, VQAL_SOURCE_TYPE), VQAL_UNDETERMINED);
    EXPECT_EQ(queue->PopFree(), nullptr) << "the decoder gets nothing more";
    queue->Release();  // the task lets go: back to the pool
    EXPECT_EQ(pool->GetFreeCount(), BufferQueuePool::kInitialQueues);
}

TEST_F(StreamingSource, RebufferThrowsAwayDecodedAheadData)
{
    vqalSourcePlay(id);
    Decode(10);
    MixPass();
    Decode(10);  // decoded ahead, not yet taken by the source
    vqalSourceRebuffer(id);
    EXPECT_EQ(queue->GetFilledBlocks().size(), 0u);
    EXPECT_EQ(queue->GetFreeBlocks().size(), 2u);
    EXPECT_EQ(State(id), VQAL_PENDING);
    EXPECT_EQ(Geti(id, VQAL_PENDING_STATE), VQAL_PLAYING);
    Decode(10);
    MixPass();
    EXPECT_EQ(State(id), VQAL_PLAYING);
}

TEST_F(StreamingSource, FailedUploadIsLoggedAndTheBufferQueuedAnyway)
{
    LogCapture log;
    vqalSourcePlay(id);
    DataBlock* block = queue->PopFree();
    block->SetFormat(8000, 3, 2);  // no such layout: format stays -1
    block->Advance(12);
    queue->QueueFilled(block);
    MixPass();
    ASSERT_EQ(LogCapture::lines().size(), 2u);
    EXPECT_EQ(LogCapture::lines()[1].level, 2);
    EXPECT_EQ(LogCapture::lines()[1].text.rfind("OpenAL Error: 40962 (Invalid enum)\n    After: Buffering data\n", 0), 0u)
        << LogCapture::lines()[1].text;
    EXPECT_EQ(Geti(id, VQAL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(State(id), VQAL_PLAYING) << "it plays whatever the buffer holds";
    EXPECT_EQ(vqalGetError(), VQAL_NO_ERROR) << "the check has read the error";
}

TEST_F(StreamingSource, ReplacingTheStreamGivesBackTheOldReference)
{
    BufferQueue* other = pool->Acquire();
    vqalSourcePointer(id, VQAL_BUFFER_QUEUE, other);
    EXPECT_EQ(queue->GetReferences(), 1);
    EXPECT_EQ(other->GetReferences(), 1);
    vqalSourcePointer(id, VQAL_BUFFER_QUEUE, nullptr);
    EXPECT_EQ(Source(id)->bufferQueue, nullptr);
    EXPECT_EQ(pool->GetFreeCount(), BufferQueuePool::kInitialQueues - 1) << "the other queue went back";
    queue->Release();
}

}  // namespace

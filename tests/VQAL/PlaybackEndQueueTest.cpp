#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "VQAL/src/AudioVoices.h"
#include "VQAL/src/PlaybackEndQueue.h"

namespace {

class PlaybackEnds : public ::testing::Test {
protected:
    void SetUp() override { AudioVoices_SetTable(voices, 3); }
    void TearDown() override { AudioVoices_SetTable(nullptr, 0); }

    std::vector<PlaybackEndRecord> Ready()
    {
        std::vector<PlaybackEndRecord> out;
        PlaybackEndRecord r;
        while (queue.PopReady(&r) == 0) out.push_back(r);
        return out;
    }
    void Finished(std::vector<int32_t> ids)
    {
        queue.OnSourcesFinished(ids);
        EXPECT_TRUE(ids.empty());
    }

    int32_t voices[3] = {11, 12, 13};  // voice index -> source id
    PlaybackEndQueue queue;
};

MATCHER_P3(Record, soundId, assetId, wasStopped, "")
{
    return arg.soundId == soundId && arg.assetId == assetId && arg.wasStopped == wasStopped;
}

using ::testing::ElementsAre;

TEST_F(PlaybackEnds, PlayThatEndsByItselfGivesOneRecordHoweverOftenReported)
{
    queue.Post(0, 400001, 7);
    Finished({11});
    Finished({11, 11});
    queue.Drain();
    Finished({11});
    queue.Drain();
    EXPECT_THAT(Ready(), ElementsAre(Record(400001, 7, false)));
    PlaybackEndRecord r{};
    EXPECT_EQ(queue.PopReady(&r), PlaybackEndQueue::kNoRecord);
}

TEST_F(PlaybackEnds, PlayStoppedOnRequestIsMarkedOnce)
{
    queue.Post(1, 400002, 8);
    queue.MarkStopped(1);
    queue.MarkStopped(1);  // a second request before the tick
    Finished({12});        // the source's stop reaches the queue
    queue.Drain();
    EXPECT_THAT(Ready(), ElementsAre(Record(400002, 8, true)));
}

TEST_F(PlaybackEnds, StopReportedAfterTheDrainAddsNothing)
{
    queue.Post(1, 400003, 8);
    queue.MarkStopped(1);
    queue.Drain();
    Finished({12});  // the fade ended after the tick had drained
    queue.Drain();
    EXPECT_THAT(Ready(), ElementsAre(Record(400003, 8, true)));
}

TEST_F(PlaybackEnds, SourceWithoutPlaysQueuesNothing)
{
    Finished({13, 99});
    queue.Drain();
    EXPECT_TRUE(Ready().empty());
    queue.MarkStopped(2);
    queue.Drain();
    EXPECT_TRUE(Ready().empty());
}

TEST_F(PlaybackEnds, RecordsComeOutInTheOrderPlaysEnded)
{
    queue.Post(0, 1, 100);
    queue.Post(1, 2, 200);
    queue.Post(0, 3, 300);  // voice 0 reused before its first end was reported
    Finished({12});
    Finished({11});
    Finished({11});
    queue.Drain();
    EXPECT_THAT(Ready(), ElementsAre(Record(2, 200, false), Record(1, 100, false), Record(3, 300, false)));
}

TEST_F(PlaybackEnds, MarkStoppedFlagsTheNewestPlayOfTheSource)
{
    queue.Post(0, 1, 100);
    queue.Post(0, 2, 200);
    queue.MarkStopped(0);
    queue.Drain();  // the oldest play ends first, carrying the mark of the newest
    Finished({11});
    queue.Drain();
    EXPECT_THAT(Ready(), ElementsAre(Record(1, 100, false), Record(2, 200, true)));
}

TEST_F(PlaybackEnds, FlushAllStopsEverythingOutstanding)
{
    queue.Post(2, 5, 50);
    queue.Post(0, 3, 30);
    queue.Post(0, 4, 40);
    Finished({13});  // already pending, flushed all the same
    queue.FlushAll();
    queue.Drain();
    EXPECT_THAT(Ready(), ElementsAre(Record(3, 30, true), Record(4, 40, true), Record(5, 50, true)));
    Finished({11});
    queue.Drain();
    EXPECT_TRUE(Ready().empty());
}

TEST_F(PlaybackEnds, VoicesOutsideTheTableOrWithoutOneAreIgnored)
{
    queue.Post(3, 1, 1);
    queue.Post(-1, 1, 1);
    AudioVoices_SetTable(nullptr, 0);
    queue.Post(0, 1, 1);
    queue.MarkStopped(0);
    AudioVoices_SetTable(voices, 3);
    Finished({11, 12, 13});
    queue.Drain();
    queue.FlushAll();
    EXPECT_TRUE(Ready().empty());
}

// One play of a generated sound through the core and the queue.
using PlaybackEndsWithSources = AudioContextTest;

TEST_F(PlaybackEndsWithSources, EachPlayOfASourceEndsOnceWithItsStoppedFlag)
{
    int32_t voices[1];
    vqalGenSources(1, voices);
    AudioVoices_SetTable(voices, 1);
    std::vector<uint8_t> wav = WavWriter().Format(1, 1, 8000, 8).Data(std::vector<uint8_t>(16, 128)).Image();
    int32_t buffer = CreateBufferFromWavImage(wav.data(), wav.size());
    PlaybackEndQueue queue;

    auto play = [&](int32_t soundId) {
        vqalSourcei(voices[0], VQAL_BUFFER, buffer);
        vqalSourcePlay(voices[0]);
        queue.Post(0, soundId, 9);
        AudioContextLock lock(context);
        BufferNewData(context->FindSource(voices[0]));
    };
    auto handOver = [&] {  // what the mix does after advancing the sources
        AudioContextLock lock(context);
        queue.OnSourcesFinished(context->stoppedSourceIds);
    };

    play(400001);
    {  // runs out of data: the mix stops it
        AudioContextLock lock(context);
        context->StopSource(context->FindSource(voices[0]));
    }
    handOver();
    play(400002);
    queue.MarkStopped(0);  // stopped on request
    vqalSourceStop(voices[0]);
    vqalSourceStop(voices[0]);  // a repeated stop changes nothing
    handOver();
    handOver();
    queue.Drain();
    EXPECT_TRUE(context->stoppedSourceIds.empty());

    std::vector<PlaybackEndRecord> records;
    PlaybackEndRecord r;
    while (queue.PopReady(&r) == 0) records.push_back(r);
    EXPECT_THAT(records, ElementsAre(Record(400001, 9, false), Record(400002, 9, true)));
    AudioVoices_SetTable(nullptr, 0);
}

}  // namespace

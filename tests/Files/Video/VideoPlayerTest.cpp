// The video player over its own small Matroska fixtures: frames at their
// times, the end and the loop, the state cases, the sound blocks in the play
// queue, and the files and addresses it must refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../Sound/AudioTestSupport.h"
#include "Files/Run/Frame.h"
#include "Files/Video/VideoPlayer.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"
#include "support/VideoFixture.h"

namespace {

constexpr int kFrames = 5;
constexpr size_t kFrameBytes = size_t(video_fixture::kWidth) * video_fixture::kHeight * 4;

class VideoPlayerTest : public AudioRunnerTest {
protected:
    void SetUp() override
    {
        AudioRunnerTest::SetUp();
        silent = TempPath("silent.mkv");
        ASSERT_TRUE(video_fixture::Write(silent, kFrames, false));
        savedDelta = g_DeltaTime;
    }
    void TearDown() override
    {
        VideoPlayer_Shutdown();
        g_DeltaTime = savedDelta;
        std::remove(silent.c_str());
        AudioRunnerTest::TearDown();
    }

    // The player's frame into `frame`; its answer.
    int32_t Read(std::vector<uint8_t>& frame, int32_t rows = video_fixture::kHeight)
    {
        frame.assign(kFrameBytes + 4 * video_fixture::kWidth, 0xEE);
        return VideoPlayer_ReadFrame(frame.data(), video_fixture::kWidth, rows);
    }
    // A frame step of `micros` microseconds.
    static void Tick(int64_t micros)
    {
        g_DeltaTime = micros;
        VideoPlayer_Tick();
    }
    static std::vector<std::string> VideoEvents()
    {
        std::vector<std::string> types;
        for (const PostedEvent& e : PostedEvents())
            if (e.subType == 70) types.push_back(e.values.at("type"));
        return types;
    }
    static bool IsFrame(const std::vector<uint8_t>& frame, int n)
    {
        const std::vector<uint8_t> expected = video_fixture::ExpectedFrame(n);
        return std::memcmp(frame.data(), expected.data(), kFrameBytes) == 0;
    }

    std::string silent;
    int64_t savedDelta = 0;
};

TEST_F(VideoPlayerTest, FramesComeAtTheirTimesAndTheEndClosesThePlayer)
{
    VideoPlayer_Open(silent.c_str());
    EXPECT_EQ(VideoEvents(), std::vector<std::string>{"video_start"});
    EXPECT_EQ(VideoPlayer_GetStatus(), 2);
    EXPECT_EQ(VideoPlayer_GetWidth(), 64);
    EXPECT_EQ(VideoPlayer_GetHeight(), 48);
    EXPECT_EQ(VideoPlayer_GetDuration(), 500);

    std::vector<uint8_t> frame;
    ASSERT_EQ(Read(frame), 1);
    EXPECT_TRUE(IsFrame(frame, 0));
    EXPECT_EQ(frame[kFrameBytes], 0xEE) << "nothing past the frame is written";
    EXPECT_EQ(Read(frame), 2) << "the frame is still current";
    Tick(100000);
    ASSERT_EQ(Read(frame), 1);
    EXPECT_TRUE(IsFrame(frame, 1));
    EXPECT_EQ(VideoPlayer_GetPosition(), 200);
    Tick(150000);  // 250 ms: frame 2 is current
    ASSERT_EQ(Read(frame), 1);
    EXPECT_TRUE(IsFrame(frame, 2));
    Tick(100000);  // 350 ms: frame 3
    Tick(100000);  // 450 ms: frame 4, frame 3 ended unseen
    ASSERT_EQ(Read(frame), 1);
    EXPECT_TRUE(IsFrame(frame, 4)) << "the late frame is skipped";

    Tick(100000);
    EXPECT_EQ(Read(frame), 2);
    EXPECT_EQ(VideoPlayer_GetStatus(), 0) << "closing after the last frame";
    EXPECT_EQ(VideoPlayer_IsClosed(), 0);
    EXPECT_EQ(VideoEvents(), std::vector<std::string>{"video_start"});
    Tick(100000);
    EXPECT_EQ(VideoEvents(), (std::vector<std::string>{"video_start", "video_end"}));
    EXPECT_EQ(VideoPlayer_IsClosed(), -1);
    EXPECT_EQ(Read(frame), 0) << "no reader after the end";
}

TEST_F(VideoPlayerTest, WithLoopOnTheEndRestartsAtZeroWithoutAnEvent)
{
    VideoPlayer_Open(silent.c_str());
    VideoPlayer_SetLoop(1);
    EXPECT_EQ(VideoPlayer_IsLooping(), 1);
    std::vector<uint8_t> frame;
    ASSERT_EQ(Read(frame), 1);
    Tick(500000);
    ASSERT_EQ(Read(frame), 1);
    EXPECT_TRUE(IsFrame(frame, 4)) << "the last frame read before the end";
    EXPECT_EQ(VideoPlayer_Get()->clock, 0);
    EXPECT_EQ(VideoPlayer_Get()->frameEnd, 0);
    ASSERT_EQ(Read(frame), 1);
    EXPECT_TRUE(IsFrame(frame, 0));
    Tick(100000);
    ASSERT_EQ(Read(frame), 1);
    EXPECT_TRUE(IsFrame(frame, 1));
    EXPECT_EQ(VideoPlayer_GetStatus(), 2);
    EXPECT_EQ(VideoEvents(), std::vector<std::string>{"video_start"});
}

TEST_F(VideoPlayerTest, StateCases)
{
    ConsoleCapture console;
    std::vector<uint8_t> frame;
    VideoPlayer_Open(silent.c_str());
    VideoPlayer* player = VideoPlayer_Get();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(Read(frame), 1);

    struct Step {
        const char* what;
        std::function<void()> act;
        double status;
        const char* console;
    };
    const Step steps[] = {
        {"a second open is refused", [this] { VideoPlayer_Open(silent.c_str()); }, 2,
         "Please close video player before attempting to play a new one\n"},
        {"pause", [] { VideoPlayer_Pause(); }, 3, ""},
        {"paused: the clock stands", [] { Tick(300000); }, 3, ""},
        {"resume", [] { VideoPlayer_Resume(); }, 2, ""},
        {"a frame after the clock moved", [] { Tick(100000); }, 2, ""},
        {"close", [] { VideoPlayer_Close(); }, 0, ""},
        {"the tick ends it", [] { Tick(100000); }, 0, ""},
        {"seek without a reader", [] { VideoPlayer_Seek(100); }, 0,
         "Error seeking video (No capability)\n"},
        {"reopen", [this] { VideoPlayer_Open(silent.c_str()); }, 2, ""},
    };
    for (const Step& s : steps) {
        console.clear();
        s.act();
        EXPECT_EQ(VideoPlayer_GetStatus(), s.status) << s.what;
        EXPECT_EQ(console.text(), s.console) << s.what;
        if (std::string(s.what) == "paused: the clock stands") {
            EXPECT_EQ(player->clock, 0);
            EXPECT_EQ(Read(frame), 2);
        }
        if (std::string(s.what) == "a frame after the clock moved") {
            EXPECT_EQ(player->clock, 1000000);
            EXPECT_EQ(Read(frame, video_fixture::kHeight + 1), 0) << "more rows than the frame holds";
            EXPECT_EQ(frame[0], 0xEE) << "and nothing written";
        }
    }
    EXPECT_EQ(VideoPlayer_Get(), player) << "the player is reused";
    EXPECT_EQ(VideoEvents(), (std::vector<std::string>{"video_start", "video_end", "video_start"}));
    EXPECT_EQ(VideoPlayer_GetVolume(), 1) << "a video without sound";
    VideoPlayer_SetVolume(0.5);
    EXPECT_EQ(VideoPlayer_GetVolume(), 1);
    ASSERT_EQ(Read(frame), 1);
    EXPECT_TRUE(IsFrame(frame, 0)) << "the reopened video starts again";
    VideoPlayer_Seek(300);
    Tick(100000);
    ASSERT_EQ(Read(frame), 1);
    EXPECT_TRUE(IsFrame(frame, 3)) << "a seek forwards: the new frame shows and holds";
    Tick(100000);
    EXPECT_EQ(Read(frame), 2);
}

TEST_F(VideoPlayerTest, SoundBlocksFillTheQueueWholeUntilItsBuffersAreFull)
{
    Audio_SetThrowOnError(false);
    Audio_Init();
    ASSERT_EQ(Audio_GetState(), 1);
    const std::string path = TempPath("sound.mkv");
    ASSERT_TRUE(video_fixture::Write(path, 10, true));
    const std::vector<uint8_t> pcm = video_fixture::Sound(10);
    VideoPlayer_Open(path.c_str());
    ASSERT_EQ(VideoPlayer_GetStatus(), 2);
    const VideoPlayer* player = VideoPlayer_Get();
    EXPECT_EQ(player->audioFormat.channels, 2);
    EXPECT_EQ(player->audioFormat.samplesPerSec, uint32_t(video_fixture::kRate));
    EXPECT_EQ(player->audioFormat.bitsPerSample, 16);
    VideoAudioStream* audio = VideoPlayer_GetAudio();
    ASSERT_NE(audio, nullptr);

    std::vector<uint8_t> frame;
    bool checkedFirstBlock = false;
    for (int n = 0; n < 10 && VideoPlayer_GetStatus() == 2; ++n) {
        Read(frame);
        // Blocks of 8820 bytes take three buffers each: five fit whole.
        if (audio->bytesDecoded <= 5 * 8820) {
            EXPECT_EQ(audio->bytesQueued, audio->bytesDecoded) << "frame " << n;
        }
        EXPECT_LE(audio->bytesQueued, audio->bytesDecoded);
        if (!checkedFirstBlock && audio->bytesQueued >= 8820) {
            checkedFirstBlock = true;
            EXPECT_EQ(std::memcmp(GetIBuffer(audio->buffers[0])->data, pcm.data(), 4096), 0);
            EXPECT_EQ(std::memcmp(GetIBuffer(audio->buffers[1])->data, pcm.data() + 4096, 4096), 0);
            EXPECT_EQ(std::memcmp(GetIBuffer(audio->buffers[2])->data, pcm.data() + 8192, 8820 - 8192), 0);
            EXPECT_TRUE(Audio_SoundIsPlaying(audio->sound));
        }
        Tick(100000);
    }
    EXPECT_TRUE(checkedFirstBlock);
    EXPECT_GE(audio->bytesQueued, 5 * 8820 + 4096) << "the sixth block fills the last buffer";
    EXPECT_EQ(VideoPlayer_GetVolume(), 1);
    VideoPlayer_SetVolume(0.25);
    EXPECT_EQ(VideoPlayer_GetVolume(), 0.25);
    Audio_SoundStop(audio->sound);
    EXPECT_EQ(VideoPlayer_GetVolume(), 0) << "the queue's instance has stopped";
    VideoPlayer_Close();
    Tick(100000);
    EXPECT_EQ(VideoPlayer_GetAudio(), nullptr);
    std::remove(path.c_str());
}

TEST_F(VideoPlayerTest, BadFilesAndOtherProtocolsFailWithTheirConsoleLines)
{
    const std::string missing = TempPath("missing.mkv");
    const std::string truncated = TempPath("truncated.mkv");
    const std::string garbage = TempPath("garbage.mkv");
    const std::string soundOnly = TempPath("soundonly.mkv");
    const std::string whole = ReadFile(silent);
    std::ofstream(truncated, std::ios::binary) << whole.substr(0, 40);
    std::ofstream(garbage, std::ios::binary) << std::string(3000, 'x');
    ASSERT_TRUE(video_fixture::Write(soundOnly, 3, true, false));
    struct Case {
        std::string path;
        std::string firstLine;
    };
    const Case cases[] = {
        {missing, "Failed to create media source resolver for file."},
        {truncated, "Failed to create media"},
        {garbage, "Failed to create media source resolver for file."},
        {"concat:" + silent + "|" + silent, "Failed to create media source resolver for file."},
        {"subfile,,start,0,end,0,,:" + silent, "Failed to create media source resolver for file."},
        {"pipe:0", "Failed to create media source resolver for file."},
        {soundOnly, "Error retrieving current media type from first video stream."},
    };
    ConsoleCapture console;
    for (const Case& c : cases) {
        console.clear();
        HTTP_ResetForTests();
        VideoPlayer_Open(c.path.c_str());
        const std::string text = console.text();
        EXPECT_EQ(text.rfind(c.firstLine, 0), 0u) << c.path << ": " << text;
        EXPECT_NE(text.find(" Error: "), std::string::npos) << c.path;
        EXPECT_EQ(VideoPlayer_GetStatus(), 0) << c.path;
        EXPECT_TRUE(VideoEvents().empty()) << c.path;
        std::vector<uint8_t> frame;
        EXPECT_EQ(Read(frame), 0) << c.path;
        // The player stays in its first state until closed.
        VideoPlayer_Close();
        Tick(0);
    }
    console.clear();
    VideoPlayer_Open(("file:" + silent).c_str());
    EXPECT_EQ(VideoPlayer_GetStatus(), 2) << "the file protocol is allowed: " << console.text();
    for (const std::string& p : {truncated, garbage, soundOnly}) std::remove(p.c_str());
}

}  // namespace

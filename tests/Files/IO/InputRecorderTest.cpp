// The debug input recorder (record, save, load, play back through the
// per-frame update) and the raw recording of whole snapshots.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/InputRecorder.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/Random.h"
#include "Platform/MemoryManager.h"
#include "tests/support/TestFiles.h"

namespace {

// What a frame of the snapshot shows, for comparing a recording with its replay.
struct RecordedFrame {
    std::vector<uint8_t> keys;  // down, pressed, released of 'A'..'Z'
    std::vector<uint8_t> buttons;
    std::string typed;
    int32_t lastKey, currentKey, mouseX;
    bool operator==(const RecordedFrame&) const = default;
};

RecordedFrame LookAtSnapshot()
{
    const InputSnapshot& S = g_InputSnapshot;
    RecordedFrame s;
    for (int32_t k = 'A'; k <= 'Z'; ++k) {
        s.keys.push_back(S.keyDown[k]);
        s.keys.push_back(S.keyPressed[k]);
        s.keys.push_back(S.keyReleased[k]);
    }
    for (int32_t b = 0; b < IO_BUTTON_COUNT; ++b) {
        s.buttons.push_back(S.buttonDown[0][b]);
        s.buttons.push_back(S.buttonPressed[0][b]);
        s.buttons.push_back(S.buttonReleased[0][b]);
    }
    for (int32_t i = 0; S.keyboardString[i] != 0; ++i) s.typed += char(S.keyboardString[i]);
    s.lastKey = S.lastKey;
    s.currentKey = S.currentKey;
    s.mouseX = g_InputSide.deviceMouseX[0];
    return s;
}

class InputRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_save = TempPath("recorder") + "/";
        ::mkdir(m_save.c_str(), 0777);
        FileAreas_SetSaveFolder(m_save.c_str());
        RunConsoles_SetCapture(&m_log);
        Reset();
    }
    void TearDown() override
    {
        Reset();
        RunConsoles_SetCapture(nullptr);
        FileAreas_SetSaveFolder(nullptr);
        std::system(("rm -rf '" + m_save + "'").c_str());
    }
    static void Reset()
    {
        InputRecorder_Reset();
        HTTP_ResetForTests();
        IO_ResetInputForTests();
        g_GraphicsWindow.mouseLocked = false;
        IO_Update();
    }
    // Frame i of a scripted session: keys, characters and clicks.
    static void Feed(int32_t i)
    {
        const int32_t key = 'A' + i % 5;
        if (i % 3 == 0) IO_OnKeyDown(key, 0, false);
        if (i % 3 == 2) IO_OnKeyUp('A' + (i - 2) % 5, 0);
        if (i % 4 == 1) IO_OnChar(uint32_t('a' + i % 26));
        if (i % 7 == 3) IO_OnChar(8);
        IO_SetPendingMousePosition(10 * i, 5 * i);
        if (i % 6 == 0) IO_OnMouseButtonDown(1, 10 * i, 5 * i);
        if (i % 6 == 2) IO_OnMouseButtonUp(1, 10 * i, 5 * i);
    }
    std::string TakeLog()
    {
        std::string s = m_log;
        m_log.clear();
        return s;
    }
    // Writes a recorder file of raw stream bytes, compressed.
    void WritePacked(const char* name, const std::vector<uint8_t>& plain)
    {
        uLongf size = compressBound(uLong(plain.size()));
        std::vector<uint8_t> packed(size);
        ASSERT_EQ(compress(packed.data(), &size, plain.data(), uLong(plain.size())), Z_OK);
        ASSERT_TRUE(WriteSaveFile(name, packed.data(), int32_t(size)));
    }

    std::string m_save;
    std::string m_log;
};

TEST_F(InputRecorderTest, RoundTripReplaysTheSnapshotAndTheRandomDraws)
{
    RandomSetSeed(4242);
    RandomNext();
    InputRecorder_StartRecording(RECORD_MOUSE | RECORD_ALL_DEVICES | RECORD_KEYBOARD);
    std::vector<uint32_t> draws;
    for (int32_t i = 0; i < 5; ++i) draws.push_back(RandomNext());
    std::vector<RecordedFrame> recorded;
    for (int32_t i = 0; i < 30; ++i) {
        Feed(i);
        PointerTable_Copy();
        IO_Update();
        recorded.push_back(LookAtSnapshot());
    }
    EXPECT_EQ(g_InputRecorder.frameCount, 30);
    InputRecorder_Save("session.rec");
    EXPECT_EQ(g_InputRecorder.recordBuffer, -1);

    // Live input changes nothing the replay carries; the generator moved on.
    Reset();
    RandomSetSeed(1);
    InputRecorder_LoadPlayback("session.rec");
    InputRecorder_StartPlayback();
    EXPECT_NE(TakeLog().find("Found input playback of 30 frames \n"), std::string::npos);
    for (uint32_t d : draws) EXPECT_EQ(RandomNext(), d);
    // Replayed characters reach the snapshot's string one frame late.
    for (int32_t i = 0; i < 30; ++i) {
        IO_Update();
        RecordedFrame seen = LookAtSnapshot();
        RecordedFrame want = recorded[size_t(i)];
        if (i > 0) want.typed = recorded[size_t(i - 1)].typed;
        else want.typed.clear();
        EXPECT_EQ(seen.keys, want.keys) << "frame " << i;
        EXPECT_EQ(seen.buttons, want.buttons) << "frame " << i;
        EXPECT_EQ(seen.typed, want.typed) << "frame " << i;
        EXPECT_EQ(seen.lastKey, want.lastKey) << "frame " << i;
        EXPECT_EQ(seen.mouseX, want.mouseX) << "frame " << i;
    }
    EXPECT_EQ(g_InputRecorder.framesPlayed, 30);
    IO_Update();
    EXPECT_FALSE(g_InputRecorder.playing);
    EXPECT_NE(TakeLog().find("Ending playback as we have reached the end of the buffer"), std::string::npos);
    ASSERT_EQ(HTTP_ContextCount(), 1);
    HTTP_REQ_CONTEXT* posted = HTTP_ListHead();
    int32_t load = -1;
    EXPECT_EQ(PostedAsyncEvent_Process(posted, posted->userData, &load), 75);
    CDS_Map* map = DS_MapAt(load);
    ASSERT_NE(map, nullptr);
    RValue key{};
    RValue_InitString(&key, "type");
    const MapEntry* entry = map->Find(&key);
    RValue_ReleaseIfRef(&key);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(RValue_StringTextOrEmpty(&entry->value), "ReplayPlaybackStopped");
}

TEST_F(InputRecorderTest, FlagsZeroWritesTheHeaderAndCountOnly)
{
    RandomSetSeed(7);
    InputRecorder_StartRecording(0);
    for (int32_t i = 0; i < 4; ++i) {
        Feed(i);
        IO_Update();
    }
    InputRecorder_Save("empty.rec");
    int32_t size = 0;
    char* packed = LoadSaveFile("empty.rec", &size);
    ASSERT_NE(packed, nullptr);
    std::vector<uint8_t> plain(4096);
    uLongf length = uLongf(plain.size());
    ASSERT_EQ(uncompress(plain.data(), &length, reinterpret_cast<const Bytef*>(packed), uLong(size)), Z_OK);
    MemoryManager_Free(packed);
    // version, seed, index, 16 words, reserved, count, flags, then the text.
    ASSERT_EQ(length, 4u * 22 + 1);
    auto word = [&](size_t i) {
        uint32_t v;
        std::memcpy(&v, plain.data() + 4 * i, 4);
        return v;
    };
    EXPECT_EQ(word(0), 20833u);
    EXPECT_EQ(word(1), 7u);
    EXPECT_EQ(word(20), 4u);
    EXPECT_EQ(word(21), 0u);
}

TEST_F(InputRecorderTest, RefusalsAndAMissingFile)
{
    InputRecorder_RecordFrame();
    InputRecorder_Save("x.rec");
    InputRecorder_StartRecording(4);
    InputRecorder_StartRecording(4);
    InputRecorder_StartPlayback();
    EXPECT_EQ(TakeLog(),
              "Not recording, can't record frame\n"
              "Unable to find RecordBuffer, can't save recording\n"
              "Input already recording, can't record\n"
              "Input already recording, can't playback\n");
    InputRecorder_Reset();

    // A missing file still starts playback, which then logs on every frame.
    InputRecorder_LoadPlayback("nothing.rec");
    InputRecorder_StartPlayback();
    InputRecorder_StartPlayback();
    IO_Update();
    IO_Update();
    InputRecorder_StartRecording(1);
    EXPECT_EQ(TakeLog(),
              "Unable to load file unable to playback input nothing.rec\n"
              "Input already playing back\n"
              "Unable to find PlayBuffer, can't playback frame\n"
              "Unable to find PlayBuffer, can't playback frame\n"
              "Input already playing back, can't record\n");
}

// A header of the right version, then the given frame words.
std::vector<uint8_t> RecorderStream(int32_t version, int32_t flags, const std::vector<int32_t>& frames)
{
    std::vector<int32_t> words{version, 99, 3};
    for (int32_t i = 0; i < 16; ++i) words.push_back(i * 1000 + 1);
    words.insert(words.end(), {0, 1, flags});
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    bytes.push_back(0);  // the text
    const size_t at = bytes.size();
    bytes.resize(at + frames.size() * 4);
    if (!frames.empty()) std::memcpy(bytes.data() + at, frames.data(), frames.size() * 4);
    return bytes;
}

TEST_F(InputRecorderTest, CorruptedRecordingsFailCleanly)
{
    RandomSetSeed(5);
    const uint32_t next = [] {
        RandomState s;
        RandomSaveState(&s);
        const uint32_t v = RandomNext();
        RandomRestoreState(&s);
        return v;
    }();

    // Another version: dropped, the generator untouched, frames find no buffer.
    WritePacked("old.rec", RecorderStream(20832, 4, {}));
    InputRecorder_LoadPlayback("old.rec");
    InputRecorder_StartPlayback();
    IO_Update();
    EXPECT_EQ(TakeLog(),
              "Version mismatch in input playback 20832 to 20833 \n"
              "Unable to find PlayBuffer, can't playback frame\n");
    RandomState s;
    RandomSaveState(&s);
    EXPECT_EQ(RandomNext(), next);
    RandomRestoreState(&s);
    Reset();

    // Not zlib, and a header cut short: nothing loads, the generator stays.
    ASSERT_TRUE(WriteSaveFile("plain.rec", "not a stream at all", 19));
    InputRecorder_LoadPlayback("plain.rec");
    std::vector<uint8_t> cut = RecorderStream(20833, 4, {});
    cut.resize(30);
    WritePacked("cut.rec", cut);
    InputRecorder_LoadPlayback("cut.rec");
    EXPECT_EQ(g_InputRecorder.playBuffer, -1);
    const std::string log = TakeLog();
    EXPECT_NE(log.find("Unable to decompress input playback\n"), std::string::npos);
    EXPECT_NE(log.find("Unable to read input playback header\n"), std::string::npos);
    EXPECT_EQ(RandomNext(), next);

    // A frame claiming 2^31 - 1 characters, or -2^31: bounded by the stream
    // and by the string; the key table is read from what is left.
    for (int32_t count : {INT32_MAX, INT32_MIN, 5000}) {
        SCOPED_TRACE(count);
        Reset();
        std::vector<int32_t> frame{65, 65, 'z', count};
        for (int32_t i = 0; i < 5000; ++i) frame.push_back('q');
        WritePacked("huge.rec", RecorderStream(20833, 4, frame));
        InputRecorder_LoadPlayback("huge.rec");
        InputRecorder_StartPlayback();
        IO_Update();
        IO_Update();
        EXPECT_GE(g_InputSide.keyboardStringLength, 0);
        EXPECT_LE(g_InputSide.keyboardStringLength, IO_KEYBOARD_STRING_MAX);
        EXPECT_EQ(g_PendingInput.keyboardString[g_InputSide.keyboardStringLength], 0u);
        EXPECT_EQ(g_InputSnapshot.keyboardString[IO_KEYBOARD_STRING_SIZE - 1], 0u);
        TakeLog();
    }
}

TEST_F(InputRecorderTest, RawRecordingDrivesExactlyItsFrames)
{
    const std::string path = m_save + "raw.bin";
    RawInput_Open(path.c_str(), nullptr);
    ASSERT_TRUE(RawInput_RecordOn());
    for (int32_t i = 0; i < 10; ++i) {
        if (i == 2) IO_OnKeyDown('K', 0, false);
        IO_SetPendingMousePosition(i, 100 + i);
        IO_Update();
    }
    RawInput_Close();
    ASSERT_EQ(ReadFile(path).size(), size_t(10 * RAW_INPUT_FRAME_SIZE));
    // The frame layout: windowMouseX of frame 3 at its offset 5138.
    const std::string bytes = ReadFile(path);
    int32_t x = 0;
    std::memcpy(&x, bytes.data() + 3 * RAW_INPUT_FRAME_SIZE + 5138, 4);
    EXPECT_EQ(x, 3);

    Reset();
    RawInput_Open(nullptr, path.c_str());
    ASSERT_TRUE(RawInput_PlaybackOn());
    IO_OnKeyDown('Q', 0, false);  // live input is not taken
    std::vector<int32_t> xs;
    for (int32_t i = 0; i < 12; ++i) {
        IO_Update();
        xs.push_back(g_InputSnapshot.windowMouseX);
        if (i == 2) {
            EXPECT_TRUE(g_InputSnapshot.keyPressed['K']);
        }
    }
    EXPECT_EQ(xs, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}));
    EXPECT_TRUE(g_InputSnapshot.keyDown['K']);
    EXPECT_FALSE(g_InputSnapshot.keyPressed['K']);
    EXPECT_FALSE(g_InputSnapshot.keyDown['Q']);
    RawInput_Close();
}

TEST_F(InputRecorderTest, RawFrameDecodeKeepsUnreadFieldsAndTerminatesTheString)
{
    InputSnapshot in{};
    for (auto& c : in.keyboardString) c = 'x';
    in.windowMouseY = 77;
    in.keyDown[9] = 1;
    uint8_t frame[RAW_INPUT_FRAME_SIZE];
    RawInput_EncodeFrame(in, frame);
    InputSnapshot out{};
    out.windowMouseY = -5;
    RawInput_DecodeFrame(frame, 5142, out);  // the last field cut off
    EXPECT_EQ(out.keyboardString[IO_KEYBOARD_STRING_SIZE - 1], 0u);
    EXPECT_EQ(out.keyboardString[0], uint32_t('x'));
    EXPECT_EQ(out.keyDown[9], 1);
    EXPECT_EQ(out.windowMouseY, -5);
    RawInput_DecodeFrame(frame, sizeof frame, out);
    EXPECT_EQ(out.windowMouseY, 77);
}

}  // namespace

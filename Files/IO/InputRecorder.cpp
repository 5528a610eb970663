#include "Files/IO/InputRecorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Conversion.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/Random.h"
#include "Platform/MemoryManager.h"

InputRecorder g_InputRecorder;

namespace {

InputRecorder& R = g_InputRecorder;

constexpr int32_t kAsyncSystemEvent = 75;

// ---- Typed values through the buffer.

void PutS32(IBuffer* b, int32_t v)
{
    RValue value{};
    RValue_SetReal(&value, double(v));
    b->Write(buffer_s32, &value);
}

void PutU32(IBuffer* b, uint32_t v)
{
    RValue value{};
    RValue_SetReal(&value, double(v));
    b->Write(buffer_u32, &value);
}

// A failed read (past the end) gives -3, as the buffer reports it.
int64_t Get(IBuffer* b, int32_t type)
{
    RValue value{};
    b->Read(type, &value);
    const int64_t v = RValue_ToInt64(&value);
    RValue_Release(&value);
    return v;
}
int32_t GetS32(IBuffer* b) { return int32_t(Get(b, buffer_s32)); }
uint32_t GetU32(IBuffer* b) { return uint32_t(Get(b, buffer_u32)); }
uint8_t GetFlag(IBuffer* b) { return GetS32(b) > 0 ? 1 : 0; }

// Devices a frame carries under the flags: all ten, device 0, or none.
int32_t RecordedDevices(int32_t flags)
{
    if ((flags & RECORD_ALL_DEVICES) != 0) return IO_DEVICE_COUNT;
    return (flags & RECORD_MOUSE) != 0 ? 1 : 0;
}

void WriteFrame(IBuffer* b)
{
    const InputSnapshot& S = g_InputSnapshot;
    InputSideState& X = g_InputSide;
    for (int32_t d = 0; d < RecordedDevices(R.flags); ++d) {
        PutS32(b, X.deviceMouseX[d]);
        PutS32(b, X.deviceMouseY[d]);
        PutS32(b, S.lastButton[d]);
        PutS32(b, S.currentButton[d]);
        for (int32_t button = 0; button < IO_BUTTON_COUNT; ++button) {
            PutS32(b, S.buttonDown[d][button]);
            PutS32(b, S.buttonReleased[d][button]);
            PutS32(b, S.buttonPressed[d][button]);
        }
        PutS32(b, S.wheelUp[d]);
        PutS32(b, S.wheelDown[d]);
    }
    if ((R.flags & RECORD_KEYBOARD) == 0) return;
    PutS32(b, S.lastKey);
    PutS32(b, S.currentKey);
    PutU32(b, S.lastChar);
    const int32_t n = X.keyboardStringLength - R.stringMark;
    PutS32(b, n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t at = R.stringMark + i;
        PutU32(b, at >= 0 && at < IO_KEYBOARD_STRING_SIZE ? S.keyboardString[at] : 0);
    }
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
        PutS32(b, S.keyDown[k]);
        PutS32(b, S.keyReleased[k]);
        PutS32(b, S.keyPressed[k]);
    }
    PutS32(b, X.anyKeyPressed);
    PutS32(b, X.anyKeyReleased);
    PutS32(b, X.anyKeyHeld);
}

// A replayed character goes into the pending string as typing would put it:
// when the string is full only its last character stays.
void AppendPendingChar(uint32_t c)
{
    int32_t& length = g_InputSide.keyboardStringLength;
    uint32_t* string = g_PendingInput.keyboardString;
    if (length >= IO_KEYBOARD_STRING_MAX - 1) {
        string[0] = string[length - 1];
        length = 1;
    }
    string[length++] = c;
    string[length] = 0;
}

void ReadFrame(IBuffer* b)
{
    InputSnapshot& S = g_InputSnapshot;
    InputSideState& X = g_InputSide;
    for (int32_t d = 0; d < RecordedDevices(R.flags); ++d) {
        X.deviceMouseX[d] = GetS32(b);
        X.deviceMouseY[d] = GetS32(b);
        S.lastButton[d] = GetS32(b);
        S.currentButton[d] = GetS32(b);
        for (int32_t button = 0; button < IO_BUTTON_COUNT; ++button) {
            S.buttonDown[d][button] = GetFlag(b);
            S.buttonReleased[d][button] = GetFlag(b);
            S.buttonPressed[d][button] = GetFlag(b);
        }
        S.wheelUp[d] = GetFlag(b);
        S.wheelDown[d] = GetFlag(b);
    }
    if ((R.flags & RECORD_KEYBOARD) == 0) return;
    S.lastKey = GetS32(b);
    S.currentKey = GetS32(b);
    S.lastChar = GetU32(b);
    int64_t n = GetS32(b);
    if (n > 0) {
        // Never more characters than the stream still holds.
        const int64_t left = std::max<int64_t>(0, int64_t(b->usedSize) - b->position) / 4;
        n = std::min(n, left);
        for (int64_t i = 0; i < n; ++i) AppendPendingChar(GetU32(b));
    } else if (n < 0) {
        int32_t& length = X.keyboardStringLength;
        length = int32_t(std::max<int64_t>(0, int64_t(length) + n));
        g_PendingInput.keyboardString[length] = 0;
    }
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
        S.keyDown[k] = GetFlag(b);
        S.keyReleased[k] = GetFlag(b);
        S.keyPressed[k] = GetFlag(b);
    }
    X.anyKeyPressed = GetFlag(b);
    X.anyKeyReleased = GetFlag(b);
    X.anyKeyHeld = GetFlag(b);
}

void DropPlayBuffer()
{
    if (R.playBuffer >= 0) Buffer_Free(R.playBuffer);
    R.playBuffer = -1;
    R.playLength = 0;
}

}  // namespace

// ---- The debug recorder.

void InputRecorder_StartRecording(int32_t flags)
{
    if (R.playing) {
        g_RunnerConsole.Output("Input already playing back, can't record\n");
        return;
    }
    if (R.recording) {
        g_RunnerConsole.Output("Input already recording, can't record\n");
        return;
    }
    if (R.recordBuffer >= 0) {
        g_RunnerConsole.Output("Record buffer already set, can't record\n");
        return;
    }
    R.recordBuffer = Buffer_Create(1024, buffer_grow, 1);
    IBuffer* b = GetIBuffer(R.recordBuffer);
    if (b == nullptr) return;
    R.recording = true;
    R.flags = flags;
    R.frameCount = 0;
    RandomState random{};
    RandomSaveState(&random);
    PutS32(b, INPUT_RECORDER_VERSION);
    PutU32(b, random.seed);
    PutU32(b, random.index);
    for (uint32_t word : random.words) PutU32(b, word);
    PutS32(b, R.reserved);
    R.frameCountPos = b->position;
    PutS32(b, 0);
    PutS32(b, R.flags);
    b->WriteString(R.text.c_str());
    R.framesPlayed = 0;
    R.stringMark = g_InputSide.keyboardStringLength;
}

void InputRecorder_RecordFrame()
{
    if (!R.recording) {
        g_RunnerConsole.Output("Not recording, can't record frame\n");
        return;
    }
    IBuffer* b = GetIBuffer(R.recordBuffer);
    if (b == nullptr) {
        g_RunnerConsole.Output("Unable to find RecordBuffer, can't record frame\n");
        return;
    }
    ++R.frameCount;
    WriteFrame(b);
    R.stringMark = g_InputSide.keyboardStringLength;
}

void InputRecorder_Save(const char* name)
{
    R.recording = false;
    IBuffer* b = GetIBuffer(R.recordBuffer);
    if (b == nullptr) {
        g_RunnerConsole.Output("Unable to find RecordBuffer, can't save recording\n");
        return;
    }
    b->Seek(buffer_seek_start, R.frameCountPos);
    PutS32(b, R.frameCount);
    b->Seek(buffer_seek_end, 0);
    int32_t length = 0;
    uint8_t* packed = b->Compress(0, b->usedSize, &length);
    if (packed == nullptr) {
        g_RunnerConsole.Output("Unable to Compress buffer\n");
        return;
    }
    WriteSaveFile(name != nullptr ? name : "", packed, length);
    MemoryManager_Free(packed);
    Buffer_Free(R.recordBuffer);
    R.recordBuffer = -1;
}

void InputRecorder_LoadPlaybackBytes(const uint8_t* bytes, int32_t size)
{
    auto* copy = static_cast<uint8_t*>(MemoryManager_Allocate(size_t(std::max(size, 1)), __FILE__, __LINE__, false));
    if (size > 0) std::memcpy(copy, bytes, size_t(size));
    IBuffer packed(copy, size, buffer_grow, 1, true);
    packed.usedSize = size;
    int32_t length = 0;
    uint8_t* plain = packed.Decompress(&length);
    if (plain == nullptr) {
        g_RunnerConsole.Output("Unable to decompress input playback\n");
        return;
    }
    DropPlayBuffer();
    R.playBuffer = Buffer_CreateFromMemory(plain, length, true, buffer_grow, 1);
    R.playLength = length;
    IBuffer* b = GetIBuffer(R.playBuffer);
    const int32_t version = GetS32(b);
    // Seed, index, 16 words, reserved, frame count and flags.
    constexpr int32_t kHeaderRest = 4 * (2 + 16 + 3);
    if (version != INPUT_RECORDER_VERSION) {
        g_RunnerConsole.Output("Version mismatch in input playback %d to %d \n", version, INPUT_RECORDER_VERSION);
        // Frames of another format must never replay as this one's.
        DropPlayBuffer();
        return;
    }
    // A cut-short header is no recording: the generator stays as it was.
    if (int64_t(b->usedSize) - b->position < kHeaderRest) {
        g_RunnerConsole.Output("Unable to read input playback header\n");
        DropPlayBuffer();
        return;
    }
    RandomState random{};
    random.seed = GetU32(b);
    random.index = GetU32(b) & 15u;  // the generator indexes its words with it
    for (uint32_t& word : random.words) word = GetU32(b);
    RandomRestoreState(&random);
    GetS32(b);  // reserved
    R.frameCount = GetS32(b);
    R.flags = GetS32(b);
    char* text = b->ReadString();
    R.text = text != nullptr ? text : "";
    if (text != nullptr) MemoryManager_Free(text);
    R.framesPlayed = 0;
    g_RunnerConsole.Output("Found input playback of %d frames \n", R.frameCount);
}

void InputRecorder_LoadPlayback(const char* name)
{
    if (name == nullptr) name = "";
    int32_t size = 0;
    char* bytes = LoadBundleFile(name, &size);
    if (bytes == nullptr) bytes = LoadSaveFile(name, &size);
    if (bytes == nullptr) {
        g_RunnerConsole.Output("Unable to load file unable to playback input %s\n", name);
        return;
    }
    InputRecorder_LoadPlaybackBytes(reinterpret_cast<const uint8_t*>(bytes), size);
    MemoryManager_Free(bytes);
}

void InputRecorder_StartPlayback()
{
    if (R.playing) {
        g_RunnerConsole.Output("Input already playing back\n");
        return;
    }
    if (R.recording) {
        g_RunnerConsole.Output("Input already recording, can't playback\n");
        return;
    }
    R.playing = true;
}

void InputRecorder_PlayFrame()
{
    if (R.recording) {
        g_RunnerConsole.Output("Recording, can't playback frame\n");
        return;
    }
    IBuffer* b = GetIBuffer(R.playBuffer);
    if (b == nullptr) {
        g_RunnerConsole.Output("Unable to find PlayBuffer, can't playback frame\n");
        return;
    }
    if (int64_t(b->position) >= int64_t(R.playLength) - 16) {
        g_RunnerConsole.Output("Ending playback as we have reached the end of the buffer %d\n", R.playLength);
        R.playing = false;
        PostAsyncEvent(CreateDsMap(1, "type", 0.0, "ReplayPlaybackStopped"), kAsyncSystemEvent);
        return;
    }
    ++R.framesPlayed;
    ReadFrame(b);
}

void InputRecorder_Reset()
{
    if (R.recordBuffer >= 0) Buffer_Free(R.recordBuffer);
    DropPlayBuffer();
    R = InputRecorder{};
}

// ---- The raw recording.

namespace {

FILE* g_rawFile = nullptr;
bool g_rawRecord = false;
bool g_rawPlayback = false;

// Little-endian field copies, by size; `Field` moves a cursor over the frame.
struct FrameCursor {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;

    // The field's bytes when wholly present, else null (the cursor moves on).
    const uint8_t* Take(size_t n)
    {
        const uint8_t* p = at + n <= size ? bytes + at : nullptr;
        at += n;
        return p;
    }
    void U32(uint32_t* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (const uint8_t* p = Take(4)) out[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    void S32(int32_t* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            uint32_t v = 0;
            if (const uint8_t* p = Take(4)) {
                v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                out[i] = int32_t(v);
            }
        }
    }
    void Bytes(uint8_t* out, size_t count)
    {
        if (const uint8_t* p = Take(count)) std::memcpy(out, p, count);
    }
};

struct FrameWriter {
    uint8_t* out;
    size_t at = 0;
    void U32(const uint32_t* in, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = in[i];
            out[at++] = uint8_t(v);
            out[at++] = uint8_t(v >> 8);
            out[at++] = uint8_t(v >> 16);
            out[at++] = uint8_t(v >> 24);
        }
    }
    void S32(const int32_t* in, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = uint32_t(in[i]);
            U32(&v, 1);
        }
    }
    void Bytes(const uint8_t* in, size_t count)
    {
        std::memcpy(out + at, in, count);
        at += count;
    }
};

// One walk over the frame's fields in file order, shared by both directions.
template <typename Walker, typename Snapshot>
void WalkFrame(Walker& w, Snapshot& s)
{
    w.U32(&s.lastChar, 1);
    w.U32(s.keyboardString, IO_KEYBOARD_STRING_SIZE);
    w.S32(&s.lastKey, 1);
    w.S32(&s.currentKey, 1);
    w.Bytes(s.keyDown, IO_KEY_COUNT);
    w.Bytes(s.keyReleased, IO_KEY_COUNT);
    w.Bytes(s.keyPressed, IO_KEY_COUNT);
    w.S32(s.lastButton, IO_DEVICE_COUNT);
    w.S32(s.currentButton, IO_DEVICE_COUNT);
    w.Bytes(&s.buttonDown[0][0], IO_DEVICE_COUNT * IO_BUTTON_COUNT);
    w.Bytes(&s.buttonReleased[0][0], IO_DEVICE_COUNT * IO_BUTTON_COUNT);
    w.Bytes(&s.buttonPressed[0][0], IO_DEVICE_COUNT * IO_BUTTON_COUNT);
    w.Bytes(s.wheelUp, IO_DEVICE_COUNT);
    w.Bytes(s.wheelDown, IO_DEVICE_COUNT);
    w.S32(&s.cursorScreenX, 1);
    w.S32(&s.cursorScreenY, 1);
    w.S32(&s.windowMouseX, 1);
    w.S32(&s.windowMouseY, 1);
}

}  // namespace

void RawInput_DecodeFrame(const uint8_t* bytes, size_t size, InputSnapshot& out)
{
    FrameCursor cursor{bytes, size};
    WalkFrame(cursor, out);
    out.keyboardString[IO_KEYBOARD_STRING_SIZE - 1] = 0;
}

void RawInput_EncodeFrame(const InputSnapshot& in, uint8_t (&out)[RAW_INPUT_FRAME_SIZE])
{
    FrameWriter writer{out};
    // The walk takes non-const pointers; the writer only reads through them.
    WalkFrame(writer, const_cast<InputSnapshot&>(in));
}

void RawInput_Close()
{
    if (g_rawFile != nullptr) std::fclose(g_rawFile);
    g_rawFile = nullptr;
    g_rawRecord = g_rawPlayback = false;
}

void RawInput_Open(const char* recordFile, const char* playbackFile)
{
    RawInput_Close();
    if (recordFile != nullptr) {
        g_rawFile = FOpenUTF8(recordFile, "w+b");
        g_rawRecord = g_rawFile != nullptr;
    }
    if (playbackFile != nullptr) {
        if (g_rawFile != nullptr) std::fclose(g_rawFile);
        g_rawFile = FOpenUTF8(playbackFile, "rb");
        g_rawRecord = false;
        g_rawPlayback = g_rawFile != nullptr;
    }
    if (g_rawFile != nullptr) std::setvbuf(g_rawFile, nullptr, _IONBF, 0);
}

bool RawInput_PlaybackOn() { return g_rawPlayback; }
bool RawInput_RecordOn() { return g_rawRecord; }

void RawInput_ReadFrame()
{
    if (!g_rawPlayback || g_rawFile == nullptr || std::feof(g_rawFile) != 0) return;
    uint8_t frame[RAW_INPUT_FRAME_SIZE];
    const size_t got = std::fread(frame, 1, sizeof frame, g_rawFile);
    if (got > 0) RawInput_DecodeFrame(frame, got, g_InputSnapshot);
}

void RawInput_WriteFrame()
{
    if (!g_rawRecord || g_rawFile == nullptr) return;
    uint8_t frame[RAW_INPUT_FRAME_SIZE];
    RawInput_EncodeFrame(g_InputSnapshot, frame);
    std::fwrite(frame, 1, sizeof frame, g_rawFile);
    std::fflush(g_rawFile);
}

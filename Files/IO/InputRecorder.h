#pragma once
// Capturing and replaying input, two independent ways.
//
// The raw recording ("-record <file>", "-playback <file>" on the command
// line) writes the whole input snapshot of every frame to a file, or replaces
// live input with the frames of such a file. A frame is 5146 bytes,
// little-endian, written and read field by field in the snapshot's order.
//
// The debug recorder (debug_input_record, debug_input_save,
// debug_input_playback) writes a compact stream with the random generator's
// state, compressed into the save area; playing it back restores the
// generator and lays the recorded fields over live input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/IO/IO_Main.h"

constexpr int32_t INPUT_RECORDER_VERSION = 20833;
constexpr int32_t RAW_INPUT_FRAME_SIZE = 5146;

// Recorder flag bits.
constexpr int32_t RECORD_MOUSE = 1;        // device 0's mouse
constexpr int32_t RECORD_ALL_DEVICES = 2;  // all ten devices
constexpr int32_t RECORD_KEYBOARD = 4;

struct InputRecorder {
    std::string text;      // the recording's text (from a loaded playback)
    int32_t reserved = 0;
    int32_t recordBuffer = -1;
    int32_t playBuffer = -1;
    int32_t frameCount = 0;
    int32_t frameCountPos = 0;
    int32_t playLength = 0;
    int32_t flags = 0;
    int32_t framesPlayed = 0;
    int32_t stringMark = 0;
    bool playing = false;
    bool recording = false;
};
extern InputRecorder g_InputRecorder;

// ---- The debug recorder. Refusals write their message to the runner console
// and change nothing.
void InputRecorder_StartRecording(int32_t flags);
void InputRecorder_Save(const char* name);
// From the bundle area, else the save area.
void InputRecorder_LoadPlayback(const char* name);
// The loader behind it, on the file's bytes (compressed stream).
void InputRecorder_LoadPlaybackBytes(const uint8_t* bytes, int32_t size);
void InputRecorder_StartPlayback();
void InputRecorder_RecordFrame();
void InputRecorder_PlayFrame();
// Frees both buffers and puts the recorder back to its start.
void InputRecorder_Reset();

// ---- The raw recording.
// Opens the command line's file: "-record" for writing ("w+b"), "-playback"
// for reading ("rb", which turns recording off). A file already open is closed.
void RawInput_Open(const char* recordFile, const char* playbackFile);
void RawInput_Close();
bool RawInput_PlaybackOn();
bool RawInput_RecordOn();
// One frame from the playback file into the snapshot (nothing at its end).
void RawInput_ReadFrame();
// The snapshot appended to the record file as one frame, then flushed.
void RawInput_WriteFrame();
// A frame's bytes into the snapshot: only the fields wholly inside `size`
// change; the keyboard string's last entry is always 0 afterwards.
void RawInput_DecodeFrame(const uint8_t* bytes, size_t size, InputSnapshot& out);
void RawInput_EncodeFrame(const InputSnapshot& in, uint8_t (&out)[RAW_INPUT_FRAME_SIZE]);

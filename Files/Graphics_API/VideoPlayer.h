#pragma once
// The single video player: at most one exists, made by Video_Open.
//
// Least form until video decoding is built: opening always fails, so the
// player is freed again at once and none ever exists.
#include <atomic>
#include <cstdint>

#include "Files/Run/RunConsoles.h"

// Player states.
constexpr int32_t VIDEO_PREPARING = 1;
constexpr int32_t VIDEO_PLAYING = 2;
constexpr int32_t VIDEO_PAUSED = 5;
constexpr int32_t VIDEO_CLOSE_REQUESTED = 8;
constexpr int32_t VIDEO_CLOSED = 9;

struct VideoPlayer {
    // Written by the player's reading code too: change it with an exchange.
    std::atomic<int32_t> state{0};
    int32_t width = 1280;
    int32_t height = 720;
    int64_t duration = 0;  // 100-nanosecond units
    int64_t position = 0;
    bool loop = false;
    // The volume of the player's sound: 1 without a sound record, 0 once
    // that sound is gone.
    double volume = 1.0;
};

// The player, or null.
inline VideoPlayer* Video_Player() { return nullptr; }

// Opens a file path or an address.
inline void Video_Open(const char* /*pathOrAddress*/)
{
    RunConsole_Error().Output("Video player being freed\n");
}

// 0: no source; 1: a new frame copied as RGBA bytes; 2: no new frame due.
inline int32_t Video_CopyFrame(uint8_t* /*bytes*/, int32_t /*width*/, int32_t /*height*/) { return 0; }

inline void Video_RequestClose()
{
    if (VideoPlayer* p = Video_Player()) p->state.exchange(VIDEO_CLOSE_REQUESTED);
}
inline void Video_Seek(double /*milliseconds*/) {}
inline void Video_SetVolume(double /*volume*/) {}

#pragma once
// The main loop: one turn advances the clocks, waits until the next frame is
// due, runs the frame under the frame lock, presents it and acts on a pending
// room change. Also the start of a run (Run_Start, StartGame, Game_Prepare),
// the frames-per-second counter, and the pacing state behind the display
// timing built-ins.
//
// Frame pacing: while the game has a speed, a turn waits for what is left of
// the nominal frame (never more than a second, never catching up on late
// frames). With the vertical-blank timing method and a speed close to a whole
// fraction of the display's refresh rate the present itself paces the frame
// (swap interval n) and nothing sleeps. The system timing method never waits.
#include <atomic>
#include <cstdint>

#include "Files/Run/RoomChange.h"

// ---- Pacing state.

constexpr int32_t TIMING_METHOD_SLEEP = 0;
constexpr int32_t TIMING_METHOD_VBLANK = 1;
constexpr int32_t TIMING_METHOD_SYSTEM = 2;

struct FramePacing {
    bool pacingOn = true;  // off while the live-wallpaper mouse hook drives frames
    int32_t timingMethod = TIMING_METHOD_VBLANK;
    bool vblankCountingDisabled = false;  // set by the renderer when its waits go out of bounds
    bool vsyncWanted = false;             // from display_reset
    float refreshRate = 60.0f;            // Hz, kept current by the renderer
    int32_t swapInterval = 0;             // handed to the present
    int32_t vblanksPerFrame = 0;          // the present paces the frame on this many vertical blanks (0: it doesn't)
};
extern FramePacing g_FramePacing;

// What a turn does about waiting: the microseconds to wait, the swap interval
// of the present, and whether the wait runs at all (pacing on and a timing
// method other than system timing).
struct PacingDecision {
    int64_t wait;
    int32_t swapInterval;
    bool waits;
};
// `timed`: the frame timer has a speed; `speed`: the turn's integer speed;
// `spent`: microseconds since the frame started.
PacingDecision FramePacing_Decide(const FramePacing& pacing, bool timed, int32_t speed, int64_t spent);

// display_set_timing_method: 0, 1 or 2; other values are ignored.
void Display_SetTimingMethod(int32_t method);
int32_t Display_GetTimingMethod();
// display_set_sleep_margin / display_get_sleep_margin (milliseconds).
void Display_SetSleepMargin(int32_t milliseconds);
int32_t Display_GetSleepMargin();

// game_set_speed (type 0 frames per second, 1 microseconds per frame; other
// types do nothing); a negative value raises "game_set_speed() - game time
// can't run backwards". game_get_speed: 0 while no speed is set.
void GameSpeed_Set(double value, int32_t type);
double GameSpeed_Get(int32_t type);

// ---- Loop state.

// Frames counted in the last whole second (the built-in `fps`).
int32_t MainLoop_GetFps();
// The speed of the current turn as an integer (read by the renderer's
// vertical-blank wait).
int32_t MainLoop_GetSpeed();
// Frames run since the process started (read by the job manager's tidy step
// through Runner_FrameCounter).
int64_t MainLoop_FrameCount();

// Set while the remote debugger keeps the game waiting: turns run no frames.
extern bool g_WaitingForDebugger;

// Live wallpaper: whether the wallpaper window is hidden behind other windows.
// The test needs the desktop's window list, which this platform does not
// offer, so the wallpaper always counts as visible.
bool WallpaperOcclusion_Test();
bool Wallpaper_IsOccluded();

// ---- Turns and the start of a run.

// One turn (the steps above); returns the turn's speed, 60 when the game stopped.
int32_t MainLoopStep();
// Starts the run: the game (unless already running), the clocks, the banner,
// the profiler.
void Run_Start();
// Starts the game in its first room; false when an extension initialiser fails.
bool StartGame(bool restarting);
// Each preparation of the game: draw colour, game speed, legacy values, the
// drawn-frame counter, the cursor.
void Game_Prepare();

// Destroys pooled freed objects, kind after kind, checking the clock after
// every eighth one and stopping once more than `budget` microseconds passed.
// Returns what is left of the budget, at least 0.
int64_t TrimObjectPools(int64_t budget);

// Back to the state before the first run (tests).
void MainLoop_Reset();

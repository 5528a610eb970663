#pragma once
// One game frame and its update step, in their fixed order.
//
// DoFrame: delta time, a queued game_load, input, the update step, the draw,
// the collector's frame pass. DoUpdate runs the per-step phases; after each
// one ProcessInstanceListChanges applies the instance-list changes that scripts
// asked for during it, and as soon as a phase asked for a room change
// (PendingRoom is not -1) the rest of the update, the draw and the collection
// of that frame are skipped. The room changes after the frame.
//
// The rollback service can take over a frame: it installs a frame routine and
// drives the pieces of the frame itself.
#include <cstdint>
#include <vector>

class CInstance;

// ---- Frame state.

// Microseconds between the starts of the last two frames, and the start of the
// last frame (Run_Start sets it).
extern int64_t g_DeltaTime;
extern int64_t g_LastFrameStart;
// Frames that reached the draw part; reset by Game_Prepare.
extern int32_t g_DrawnFrameCount;
// draw_enable_drawevent: when false the frame draw is skipped and the frame is
// not presented.
extern bool g_DrawingEnabled;

// ---- The frame.

void DoFrame();
void DoUpdate();
// Applies the pending activation, object-change, depth-change and particle
// lists, in that order, then the audio sub-tick. Entries added while a list is
// processed are processed too.
void ProcessInstanceListChanges();
// Empties the object-change and depth-change lists.
void ResetPendingLists();

// Advances the instance's image by its image speed (scaled by its sprite's
// playback speed and speed type) and wraps it by the frame count, raising
// Animation End at each wrap.
void Instance_AdvanceImage(CInstance* instance);
// A stand-in for the loaded sprites (tests): a sprite's playback speed and its
// type (0 frames per second, otherwise frames per game frame); false when the
// index names no sprite. Without one, the loaded sprites answer.
using SpritePlaybackQuery = bool (*)(int32_t sprite, float* speed, int32_t* speedType);
void Instance_SetSpritePlayback(SpritePlaybackQuery query);

// ---- Rollback.

struct FrameContext;
using FrameRoutine = void (*)(FrameContext* context);
// Null removes the routine; the frame then runs as usual.
void SetFrameCallback(FrameRoutine routine);
FrameContext* GetFrameContext();
// The pieces of a frame, each callable alone.
void FramePiece_Start(FrameContext* context);
void FramePiece_Input(FrameContext* context);
void FramePiece_Update(FrameContext* context);
void FramePiece_Draw(FrameContext* context);
void FramePiece_Collect(FrameContext* context);
bool FramePiece_RoomChange(FrameContext* context);

void Rollback_SetCurrentFrame(int64_t frame);
int64_t Rollback_GetSyncedFrame();
void Rollback_SetSyncedFrame(int64_t frame);
bool Rollback_DeferDestroy();
void Rollback_SetDeferDestroy(bool defer);

// ---- Whether the game window is the active window (the frame pauses while it
// is not and the game pauses when inactive): the window's focus, and active
// while there is no window; tests put their own answer in its place (null
// goes back to the window's). The collision event pass, installed by its
// owner until it is wired.
using WindowActiveQuery = bool (*)();
void Frame_SetWindowActiveQuery(WindowActiveQuery query);
using CollisionEventPass = void (*)();
void Frame_SetCollisionEventPass(CollisionEventPass pass);

// ---- The order of a frame, as tests watch it.

enum class FramePhase : int32_t {
    // Main-loop turn.
    TimingWait,
    AudioTick,
    BeginScene,
    VirtualKeys,
    Present,
    NoPresent,
    RoomChange,
    // Frame.
    FrameStart,
    PendingLoad,
    Input,
    DrawPrepare,
    Draw,
    Video,
    Collect,
    // Update step.
    ImageAndPosition,
    Layers,
    BeginStep,
    Sockets,
    Timelines,
    TimeSources,
    Alarms,
    Keyboard,
    Joystick,
    Mouse,
    Step,
    SpriteMessages,
    Motion,
    Outside,
    Async,
    Collision,
    EndStep,
    Particles,
    Wallpaper,
    ListChanges,
};
const char* FramePhase_Name(FramePhase phase);
using FramePhaseObserver = void (*)(FramePhase phase);
// Called as each phase begins; null stops it.
void Frame_SetPhaseObserver(FramePhaseObserver observer);
void Frame_NotePhase(FramePhase phase);

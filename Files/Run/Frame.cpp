#include "Files/Run/Frame.h"

#include <algorithm>

#include "Files/Code/Collector.h"
#include "Files/Code/InstanceList.h"
#include "Files/Debug/FrameTiming.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/PlatformServices.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/InputEvents.h"
#include "Files/Network/Network_Main.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Object/InstanceImage.h"
#include "Files/Object/InstanceWalkAhead.h"
#include "Files/Object/RoomLink.h"
#include "Files/Option/Options.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/EventPasses.h"
#include "Files/Run/FrameStats.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/GameSave.h"
#include "Files/Run/RoomChange.h"
#include "Files/Run/RunnerState.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Video/VideoPlayer.h"
#include "Files/Shader/EffectsManager.h"

int64_t g_DeltaTime = 0;
int64_t g_LastFrameStart = 0;
int32_t g_DrawnFrameCount = 0;
bool g_DrawingEnabled = true;

struct FrameContext {
    void* data = nullptr;  // the rollback service's own record
};

namespace {

constexpr int32_t EVENT_OTHER = 7;
constexpr int32_t OTHER_ANIMATION_END = 7;

FrameRoutine g_frameRoutine = nullptr;
FrameContext g_frameContext;
int64_t g_syncedFrame = 0;
bool g_deferDestroy = false;
WindowActiveQuery g_windowActive = nullptr;
CollisionEventPass g_collisionPass = HandleCollisionEvents;
FramePhaseObserver g_phaseObserver = nullptr;
SpritePlaybackQuery g_spritePlayback = nullptr;

// The check between two phases: true when the update must stop.
bool PhaseEndsUpdate()
{
    ProcessInstanceListChanges();
    return PendingRoom != -1;
}

bool GameWindowActive()
{
    if (g_windowActive != nullptr) return g_windowActive();
    return GameWindow_Get() == nullptr || WindowBlock_Load().hasFocus != 0;
}

}  // namespace

// ---- Phases as tests watch them.

const char* FramePhase_Name(FramePhase phase)
{
    switch (phase) {
    case FramePhase::TimingWait: return "TimingWait";
    case FramePhase::AudioTick: return "AudioTick";
    case FramePhase::BeginScene: return "BeginScene";
    case FramePhase::VirtualKeys: return "VirtualKeys";
    case FramePhase::Present: return "Present";
    case FramePhase::NoPresent: return "NoPresent";
    case FramePhase::RoomChange: return "RoomChange";
    case FramePhase::FrameStart: return "FrameStart";
    case FramePhase::PendingLoad: return "PendingLoad";
    case FramePhase::Input: return "Input";
    case FramePhase::DrawPrepare: return "DrawPrepare";
    case FramePhase::Draw: return "Draw";
    case FramePhase::Video: return "Video";
    case FramePhase::Collect: return "Collect";
    case FramePhase::ImageAndPosition: return "ImageAndPosition";
    case FramePhase::Layers: return "Layers";
    case FramePhase::BeginStep: return "BeginStep";
    case FramePhase::Sockets: return "Sockets";
    case FramePhase::Timelines: return "Timelines";
    case FramePhase::TimeSources: return "TimeSources";
    case FramePhase::Alarms: return "Alarms";
    case FramePhase::Keyboard: return "Keyboard";
    case FramePhase::Joystick: return "Joystick";
    case FramePhase::Mouse: return "Mouse";
    case FramePhase::Step: return "Step";
    case FramePhase::SpriteMessages: return "SpriteMessages";
    case FramePhase::Motion: return "Motion";
    case FramePhase::Outside: return "Outside";
    case FramePhase::Async: return "Async";
    case FramePhase::Collision: return "Collision";
    case FramePhase::EndStep: return "EndStep";
    case FramePhase::Particles: return "Particles";
    case FramePhase::Wallpaper: return "Wallpaper";
    case FramePhase::ListChanges: return "ListChanges";
    }
    return "?";
}

void Frame_SetPhaseObserver(FramePhaseObserver observer) { g_phaseObserver = observer; }

void Frame_NotePhase(FramePhase phase)
{
    if (g_phaseObserver != nullptr) g_phaseObserver(phase);
}

void Frame_SetWindowActiveQuery(WindowActiveQuery query) { g_windowActive = query; }
void Frame_SetCollisionEventPass(CollisionEventPass pass) { g_collisionPass = pass; }

// ---- Instance-list changes.

void ProcessInstanceListChanges()
{
    Frame_NotePhase(FramePhase::ListChanges);
    if (g_profilerRunning) Profiler_PushNode(PROFILER_CATEGORY_SECTION, PROFILE_UpdateActiveLists);
    if (g_ActivationChangeList.count > 0) {
        // An instance joining the active list may be one that moves.
        Instance_NoteMotion();
        Room_ApplyActivationChanges();
        g_ActivationChangeList.count = 0;
    }
    // Counts are read again at every entry: processing may add entries.
    for (int32_t i = 0; i < g_ObjectChangeList.count; ++i) {
        CInstance* instance = g_ObjectChangeList.items[i];
        instance->RelinkObjectLists();
        instance->m_Instflags &= ~INSTANCE_OBJECT_CHANGED;
    }
    g_ObjectChangeList.count = 0;
    for (int32_t i = 0; i < g_DepthChangeList.count; ++i) Room_PlaceForDepth(g_DepthChangeList.items[i]);
    g_DepthChangeList.count = 0;
    ParticleSystem_ApplyPendingDepths();
    Audio_SubTick();
    if (g_profilerRunning) Profiler_PopNode();
}

void ResetPendingLists()
{
    g_ObjectChangeList.count = 0;
    g_DepthChangeList.count = 0;
}

// ---- Image animation.

void Instance_SetSpritePlayback(SpritePlaybackQuery query) { g_spritePlayback = query; }

namespace {

// What advancing an image needs of the last sprite an image walk looked up:
// the instances of a room mostly share a handful of sprites. Forgotten
// whenever code may have run (an event can delete or change a sprite, or set
// the game speed).
struct ImageLook {
    int32_t spriteIndex = -1;
    const CSprite* sprite = nullptr;  // a sprite without a frame sequence
    bool gameSpeedKnown = false;
    float gameSpeed = 0.0f;

    void Forget()
    {
        sprite = nullptr;
        gameSpeedKnown = false;
    }
    float GameSpeed()
    {
        if (!gameSpeedKnown) {
            gameSpeed = float(FrameTimer_GetFPS());
            gameSpeedKnown = true;
        }
        return gameSpeed;
    }
};

void AdvanceImage(CInstance* instance, ImageLook& look)
{
    float spriteSpeed = 0.0f;
    int32_t speedType = 0;
    // The frame count, when the sprite table answers it (-1: ask for it).
    int32_t frameCount = -1;
    if (g_spritePlayback == nullptr) {
        // The sprite's own playback speed, found with one look-up; only a
        // sprite with a frame sequence needs the sequence's look.
        const CSprite* sprite = look.sprite;
        if (sprite == nullptr || look.spriteIndex != instance->i_spriteindex) {
            sprite = Sprite_Get(instance->i_spriteindex);
            if (sprite == nullptr) {
                instance->i_imageindex += instance->i_imagespeed;
                return;
            }
            if (sprite->frameSequence == nullptr) {
                look.spriteIndex = instance->i_spriteindex;
                look.sprite = sprite;
            } else {
                look.Forget();
                if (Sequence_AdvanceInstanceImage(instance)) return;
            }
        }
        if (sprite == look.sprite && g_SpriteFrameCountAnswer == nullptr) frameCount = std::max(sprite->frameCount, 0);
        spriteSpeed = sprite->playbackSpeed;
        speedType = sprite->playbackSpeedType;
    } else {
        // A sprite played through its own sequence advances by the sequence head.
        look.Forget();
        if (Sequence_AdvanceInstanceImage(instance)) return;
        if (!g_spritePlayback(instance->i_spriteindex, &spriteSpeed, &speedType)) {
            instance->i_imageindex += instance->i_imagespeed;
            return;
        }
    }
    if (speedType != 0) {
        instance->i_imageindex += instance->i_imagespeed * spriteSpeed;
    } else {
        const float gameSpeed = look.GameSpeed();
        if (gameSpeed != 0.0f) instance->i_imageindex += spriteSpeed / gameSpeed * instance->i_imagespeed;
    }
    const float frames = frameCount >= 0 ? float(frameCount) : CInstance_GetImageNumber(instance);
    // A sprite without frames has nothing to wrap around.
    if (!(frames > 0.0f)) return;
    if (instance->i_imageindex >= frames) {
        instance->i_imageindex -= frames;
        instance->imageWrap += frames;
    } else if (instance->i_imageindex < 0.0f) {
        instance->i_imageindex += frames;
        instance->imageWrap -= frames;
    } else {
        return;
    }
    look.Forget();
    PerformEventSafe(instance, instance, EVENT_OTHER, OTHER_ANIMATION_END);
}

// Sets the motion note back once the update step is over, however it ends:
// outside the step the motion pass always walks.
struct MotionNoteRestore {
    ~MotionNoteRestore() { Instance_NoteMotion(); }
};

}  // namespace

void Instance_AdvanceImage(CInstance* instance)
{
    ImageLook look;
    AdvanceImage(instance, look);
}

// ---- The update step.

void DoUpdate()
{
    FrameTiming_Begin("Update", 0xFF0000FFu);

    Frame_NotePhase(FramePhase::ImageAndPosition);
    bool timelineRunning = false;
    bool pathFollower = false;
    // Until the motion phase, the motion pass walks only when this walk found
    // an instance it would move or something gave one motion since.
    MotionNoteRestore restoreMotionNote;
    g_InstanceMotionNoted = false;
    if (g_RoomLink.exists) {
        static InstanceWalkAhead ahead(kInstanceHotBytes);
        ahead.Begin();
        ImageLook look;
        bool motion = false;
        for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr;) {
            ahead.Visit(Instance_HotBlock(instance));
            CInstance* next = instance->next;
            Instance_SavePreviousPosition(instance);
            AdvanceImage(instance, look);
            if ((instance->m_Instflags & INSTANCE_TIMELINE_RUNNING) != 0) timelineRunning = true;
            if (instance->pPath != nullptr && instance->pPath->i_pathindex >= 0) pathFollower = true;
            motion = motion || Instance_HasMotion(instance);
            instance = next;
        }
        ahead.End();
        if (motion) Instance_NoteMotion();
    }

    Frame_NotePhase(FramePhase::Layers);
    Room_AdvanceLayers();

    Frame_NotePhase(FramePhase::BeginStep);
    Sequences_PlayEventTracks(3, STEP_BEGIN);
    HandleStepEvents(STEP_BEGIN);
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::Sockets);
    Network_HandleSocketEvents();
    if (PhaseEndsUpdate()) return;

    if (timelineRunning) {
        Frame_NotePhase(FramePhase::Timelines);
        HandleTimelines();
    }
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::TimeSources);
    HandleTimeSources();
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::Alarms);
    HandleAlarms();
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::Keyboard);
    Input_DispatchKeyboardEvents();
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::Joystick);
    HandleJoystickEvents();
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::Mouse);
    Input_DispatchMouseEvents();
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::Step);
    g_EffectsManager.Step(Room_Current());
    SequenceManager_UpdateInstances();
    Sequences_PlayEventTracks(3, STEP_NORMAL);
    HandleStepEvents(STEP_NORMAL);
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::SpriteMessages);
    SpriteSequence_QueueMessages();

    Frame_NotePhase(FramePhase::Motion);
    if (g_profilerRunning) Profiler_PushNode(PROFILER_CATEGORY_SECTION, PROFILE_HandleInstanceMovement);
    const bool physics = Room_HasPhysicsWorld();
    if (physics)
        Room_StepPhysics(float(int32_t(FrameTimer_GetFPS())), pathFollower);
    else
        Instances_MotionPass();
    Instance_NoteMotion();
    if (g_profilerRunning) Profiler_PopNode();
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::Outside);
    HandleOutsideEvents();
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::Async);
    HandleAsyncEvents();
    if (PhaseEndsUpdate()) return;

    // A physics world raises its own contact events.
    if (!physics) {
        Frame_NotePhase(FramePhase::Collision);
        if (g_collisionPass != nullptr) g_collisionPass();
    }
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::EndStep);
    Sequences_PlayEventTracks(3, STEP_END);
    HandleStepEvents(STEP_END);
    if (PhaseEndsUpdate()) return;

    Frame_NotePhase(FramePhase::Particles);
    ParticleSystem_UpdateAll();

    if (g_RunOptions.wallpaper) {
        Frame_NotePhase(FramePhase::Wallpaper);
        Wallpaper_ProcessLink();
    }

    FrameTiming_End();
}

// ---- The frame and its pieces.

void FramePiece_Start(FrameContext* /*context*/)
{
    Frame_NotePhase(FramePhase::FrameStart);
    const int64_t now = RunnerClock_Now();
    g_DeltaTime = now - g_LastFrameStart;
    g_FrameStats.deltaMicros = g_DeltaTime;
    g_LastFrameStart = now;
    FrameTiming_Begin("Garbage Collector", 0xFFFF0000u);
    FrameTiming_End();
    RenderStateManager::Flush();
}

void FramePiece_Input(FrameContext* /*context*/)
{
    Frame_NotePhase(FramePhase::Input);
    FrameTiming_Begin("IO&Quillon", 0xFF00FF00u);
    IO_Update();
    PauseEvent_Update();
    FrameTiming_End();
}

void FramePiece_Update(FrameContext* /*context*/) { DoUpdate(); }

void FramePiece_Draw(FrameContext* /*context*/)
{
    Frame_NotePhase(FramePhase::DrawPrepare);
    FrameTiming_Begin("Draw", 0xFF00FFFFu);
    TextureLoadManager_Update();
    Instances_RemoveDestroyed();
    if (g_DrawingEnabled) {
        Frame_NotePhase(FramePhase::Draw);
        Room_Draw();
        ProcessInstanceListChanges();
    }
    FrameTiming_End();
    Frame_NotePhase(FramePhase::Video);
    if (VideoPlayer_Get() != nullptr) VideoPlayer_Tick();
    ProcessInstanceListChanges();
    ++g_DrawnFrameCount;
}

void FramePiece_Collect(FrameContext* /*context*/)
{
    if (PendingRoom != -1) return;
    Frame_NotePhase(FramePhase::Collect);
    FrameTiming_Begin("Garbage Collector", 0xFFFF0000u);
    GC_Collect(-1);
    FrameTiming_End();
}

bool FramePiece_RoomChange(FrameContext* /*context*/)
{
    Frame_NotePhase(FramePhase::RoomChange);
    return HandleRoomChange();
}

void DoFrame()
{
    if (g_frameRoutine != nullptr) {
        g_frameRoutine(&g_frameContext);
        return;
    }
    FramePiece_Start(&g_frameContext);
    Frame_NotePhase(FramePhase::PendingLoad);
    SaveGame_RunPendingLoad();
    FramePiece_Input(&g_frameContext);
    // Paused while the window is inactive: input is still read, nothing else runs.
    if (g_GameOptions.foregroundOnly && !GameWindowActive()) return;
    FramePiece_Update(&g_frameContext);
    if (PendingRoom != -1) return;
    FramePiece_Draw(&g_frameContext);
    FramePiece_Collect(&g_frameContext);
}

// ---- Rollback.

void SetFrameCallback(FrameRoutine routine) { g_frameRoutine = routine; }
FrameContext* GetFrameContext() { return &g_frameContext; }

void Rollback_SetCurrentFrame(int64_t frame) { g_RollbackCurrentFrame = frame; }
int64_t Rollback_GetSyncedFrame() { return g_syncedFrame; }
void Rollback_SetSyncedFrame(int64_t frame) { g_syncedFrame = frame; }
bool Rollback_DeferDestroy() { return g_deferDestroy; }
void Rollback_SetDeferDestroy(bool defer) { g_deferDestroy = defer; }

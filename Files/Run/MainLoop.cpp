#include "Files/Run/MainLoop.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/Debugger_Main.h"
#include "Files/Debug/FrameTiming.h"
#include "Files/Debug/MemoryStats.h"
#include "Files/Debug/Profiler.h"
#include "Files/Extension/Extension.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Object.h"
#include "Files/Option/Options.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Frame.h"
#include "Files/Run/FrameCounter.h"
#include "Files/Run/FrameStats.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/SleepSettings.h"
#include "Files/Run/Startup.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Time/TimeSource_Main.h"
#include "Files/Variable/BuiltinVariableState.h"
#include "Files/Shader/EffectsManager.h"
#include "Platform/JobManager.h"
#include "Platform/Mutex.h"

FramePacing g_FramePacing;
bool g_WaitingForDebugger = false;

namespace {

struct LoopClock {
    int64_t previousTurn = 0;
    int64_t frameStart = 0;
    int32_t framesThisSecond = 0;
    int64_t secondStart = 0;
    std::atomic<int32_t> fps{0};
    std::atomic<int32_t> speed{60};
    int64_t turns = 0;
};
LoopClock g_loop;

struct WallpaperState {
    int64_t frames = 0;
    bool occluded = false;
};
WallpaperState g_wallpaper;


// The frame lock: the buffer lock, which threads filling buffers and extension
// calls take too, so that none of them runs during a frame.
class FrameLock {
public:
    FrameLock() { RunnerMutex_Lock(Buffer_FrameMutex()); }
    ~FrameLock() { Release(); }
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;
    void Release()
    {
        if (!m_held) return;
        m_held = false;
        RunnerMutex_Unlock(Buffer_FrameMutex());
    }

private:
    bool m_held = true;
};

void PrintMemoryLine(const char* label, int64_t bytes)
{
    if (bytes == 0) return;
    RunConsole_Error().Output("%s = %lld (0x%08llx) bytes %.2fMB\n", label, static_cast<long long>(bytes),
                              static_cast<unsigned long long>(bytes), double(bytes) / (1024.0 * 1024.0));
}

// The speed of a turn as an integer, kept inside the int32 range.
int32_t TurnSpeed(double fps)
{
    if (!(fps < 2147483647.0)) return 2147483647;
    return fps < 1.0 ? 0 : int32_t(fps);
}

// The wait at the end of the pacing: productive work first, then the sleep.
int64_t IdleWork(int64_t wait)
{
    if (g_JobManager != nullptr) wait = g_JobManager->RunMainJobs(wait);
    if (wait > 0) wait = TrimObjectPools(wait);
    return wait;
}

PacingInputs PacingInputsForRenderer()
{
    return PacingInputs{g_FramePacing.timingMethod, MainLoop_GetSpeed(), g_FramePacing.vblanksPerFrame};
}

void TimingWait(int64_t wait)
{
    FrameTiming_Begin("TimingWait", 0xFF804040u);
    if (g_profilerRunning) Profiler_PushNode(PROFILER_CATEGORY_SECTION, PROFILE_RoomSpeedSync);
    wait = IdleWork(wait);
    RunnerClock_Sleep(wait, true);
    if (g_profilerRunning) Profiler_PopNode();
    FrameTiming_End();
}

}  // namespace

// ---- Pacing.

PacingDecision FramePacing_Decide(const FramePacing& pacing, bool timed, int32_t speed, int64_t spent)
{
    PacingDecision d{0, pacing.swapInterval, false};
    if (timed) {
        // Single precision, as the display timing has always been computed.
        const float left = 1000000.0f / float(speed) - float(spent);
        d.wait = int64_t(std::min(std::max(left, 0.0f), 1000000.0f));
    }
    if (!pacing.pacingOn || pacing.timingMethod == TIMING_METHOD_SYSTEM) {
        d.wait = 0;
        return d;
    }
    d.waits = true;
    if (pacing.timingMethod == TIMING_METHOD_VBLANK && !pacing.vblankCountingDisabled) {
        d.swapInterval = pacing.vsyncWanted ? 1 : 0;
        if (timed) {
            const float ratio = pacing.refreshRate / float(speed);
            float n = std::floor(ratio);
            float f = ratio - n;
            if (f > 1.0f - f) {
                n = std::ceil(ratio);
                f = 1.0f - f;
            }
            // Close to a whole number of refreshes per frame: the present paces it.
            if (f < 0.1f && n < 5.0f) {
                d.swapInterval = std::max(d.swapInterval, int32_t(n));
                d.wait = 0;
            }
        }
    }
    return d;
}

void Display_SetTimingMethod(int32_t method)
{
    if (method >= TIMING_METHOD_SLEEP && method <= TIMING_METHOD_SYSTEM) g_FramePacing.timingMethod = method;
}

int32_t Display_GetTimingMethod() { return g_FramePacing.timingMethod; }

void Display_SetSleepMargin(int32_t milliseconds) { SleepMargin.store(milliseconds < 0 ? 0 : milliseconds); }

int32_t Display_GetSleepMargin() { return SleepMargin.load(); }

void GameSpeed_Set(double value, int32_t type)
{
    if (value < 0.0) {
        RuntimeError("game_set_speed() - game time can't run backwards");
        return;
    }
    if (value == 0.0)
        FrameTimer_SetFPS(0.0);  // whatever the type
    else if (type == 0)
        FrameTimer_SetFPS(value);
    else if (type == 1)  // microseconds per frame
        FrameTimer_SetFPS(1000000.0 / value);
}

double GameSpeed_Get(int32_t type)
{
    const double speed = g_FrameTimer.speed.load();
    if (!(speed > 0.0)) return 0.0;
    return type == 0 ? speed : 1000000.0 / speed;
}

// ---- Loop state.

int32_t MainLoop_GetFps() { return g_loop.fps.load(); }
int32_t MainLoop_GetSpeed() { return g_loop.speed.load(); }
int64_t MainLoop_FrameCount() { return Runner_FrameCounter(); }

bool WallpaperOcclusion_Test() { return false; }
bool Wallpaper_IsOccluded() { return g_wallpaper.occluded; }

void MainLoop_Reset()
{
    g_FramePacing = FramePacing{};
    g_WaitingForDebugger = false;
    g_loop.previousTurn = 0;
    g_loop.frameStart = 0;
    g_loop.framesThisSecond = 0;
    g_loop.secondStart = 0;
    g_loop.fps.store(0);
    g_loop.speed.store(60);
    g_loop.turns = 0;
    g_wallpaper = WallpaperState{};
    g_FrameTimer.speed.store(0.0);
    FrameTimer_Reset();
}

// ---- Pools.

int64_t TrimObjectPools(int64_t budget)
{
    const int64_t start = RunnerClock_Now();
    bool outOfTime = false;
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT && !outOfTime; ++kind) {
        int32_t destroyed = 0;
        while (VQObjectBase* object = ObjectPool_Pop(kind)) {
            delete object;
            if (++destroyed % 8 == 0 && RunnerClock_Now() - start > budget) {
                outOfTime = true;
                break;
            }
        }
    }
    return std::max<int64_t>(budget + start - RunnerClock_Now(), 0);
}

// ---- A turn.

int32_t MainLoopStep()
{
    Nursery_Reset();
    Profiler_BeginFrame();
    ++g_loop.turns;
    // The frame reads the pointers as they stand now.
    PointerTable_Copy();

    int64_t now = RunnerClock_Now();
    const int64_t delta = now - g_loop.previousTurn;
    g_loop.previousTurn = now;
    g_loop.frameStart = std::min(g_loop.frameStart, now);
    TimeSources_AdvanceRealTime(delta);

    FrameTimer_Update();
    const bool timed = g_FrameTimer.speed.load() > 0.0;
    const int32_t speed = timed ? TurnSpeed(FrameTimer_GetFPS()) : 60;
    g_loop.speed.store(speed);

    int64_t spent = now - g_loop.frameStart;
    if (g_profilerRunning) spent -= Profiler_PreviousFrameOverhead();

    // The renderer's vertical-blank pacing reports when it fell back to sleeping.
    if (Graphics::DeviceExists()) {
        g_FramePacing.vblankCountingDisabled = Graphics::GetSleepFallback();
        g_FramePacing.refreshRate = Graphics::GetDisplayRefreshRate();
    }
    const PacingDecision pacing = FramePacing_Decide(g_FramePacing, timed, speed, spent);
    g_FramePacing.swapInterval = pacing.swapInterval;
    // One path paces a frame: the present's vertical-blank wait only when this turn does not sleep for it.
    const bool presentPaces = pacing.waits && timed && pacing.wait == 0 &&
                              g_FramePacing.timingMethod == TIMING_METHOD_VBLANK &&
                              !g_FramePacing.vblankCountingDisabled;
    g_FramePacing.vblanksPerFrame = presentPaces ? pacing.swapInterval : 0;
    if (pacing.waits) {
        Frame_NotePhase(FramePhase::TimingWait);
        TimingWait(pacing.wait);
    }

    if (!g_GameRunning) {
        Profiler_EndFrame();
        return 60;
    }

    now = RunnerClock_Now();
    g_loop.frameStart = now;
    if (now / 1000000 > g_loop.secondStart / 1000000) {
        g_loop.fps.store(g_loop.framesThisSecond);
        g_FrameStats.framesLastSecond = g_loop.framesThisSecond;
        g_loop.framesThisSecond = 0;
        g_loop.secondStart = now;
    }
    ++g_loop.framesThisSecond;
    Runner_AdvanceFrameCounter();

    if (g_RunOptions.wallpaper) {
        ++g_wallpaper.frames;
        const int64_t every = g_wallpaper.occluded ? 10 : 60;
        if (g_wallpaper.frames % every == 0) g_wallpaper.occluded = WallpaperOcclusion_Test();
        if (g_wallpaper.occluded) {
            Audio_Tick();
            Profiler_EndFrame();
            RunnerClock_Sleep(speed > 0 ? 1000000 / speed : 0, false);
            return speed;
        }
    }

    FrameLock lock;
    try {
        Frame_NotePhase(FramePhase::AudioTick);
        Audio_Tick();
        if (!g_WaitingForDebugger) {
            // A resize settles over ten turns before the display is reset.
            if (g_WindowResizeCountdown > 1) {
                Window_ApplyPendingSize();
                --g_WindowResizeCountdown;
            } else if (g_WindowResizeCountdown == 1) {
                Graphics::ResetAfterResize();
                g_WindowResizeCountdown = 0;
            }

            Frame_NotePhase(FramePhase::BeginScene);
            g_Display.resetCountdown = g_WindowResizeCountdown;
            Graphics::BeginFrame();
            Profiler_BeginStep();
            DoFrame();
            Profiler_EndStep();
            Frame_NotePhase(FramePhase::VirtualKeys);
            IO_DrawVirtualKeys();

            // A frame that asked for another room, or whose drawing is off,
            // is not shown.
            if (PendingRoom < 0 && g_DrawingEnabled) {
                Frame_NotePhase(FramePhase::Present);
                Graphics::EndFrame(true);
            } else {
                Frame_NotePhase(FramePhase::NoPresent);
                Graphics::EndFrame(false);
            }

            Frame_NotePhase(FramePhase::RoomChange);
            if (HandleRoomChange()) return 60;
        }
        Profiler_EndFrame();
        Debugger_Tick();
    } catch (const VQPKXException& e) {
        lock.Release();
        Exception_ReportUnhandled(&e.Value());
    }
    return speed;
}

// ---- The start of a run.

void Run_Start()
{
    if (!g_GameRunning) {
        g_GameRunning = true;
        StartGame(false);
    }
    g_WaitingForDebugger = false;
    const int64_t now = RunnerClock_Now();
    g_loop.frameStart = now;
    // The first turn's real-time step starts here, not at the clock's start.
    g_loop.previousTurn = now;
    g_loop.fps.store(0);
    g_FrameStats.framesLastSecond = 0;
    g_loop.framesThisSecond = 0;
    g_loop.secondStart = now;
    ProcessWindowMessages();
    TConsole& release = RunConsole_Release();
    release.Output("**********************************.\n");
    release.Output("Entering main loop.\n");
    release.Output("**********************************.\n");
    g_LastFrameStart = now;
    // A present that does not wait for the vertical blank cannot pace frames:
    // the turns then sleep instead.
    Graphics::SetPacingSource(&PacingInputsForRenderer, &IdleWork);
    if (g_GameHeader.debugOffFlags == 0) Profiler_InitFromOptions();
    if (Debugger_WantsWaitAtStart()) {
        g_WaitingForDebugger = true;
        release.Output("...Waiting for debugger to connect...\n");
    }
}

bool StartGame(bool restarting)
{
    TConsole& release = RunConsole_Release();
    g_EffectsManager.Init();
    release.Output("Done g_EffectsManager.Init()\n");
    RenderStateManager::RestoreStates(false);
    RenderStateManager::SaveStates();
    release.Output("Done RenderStateManager\n");
    EventObjectLists_Build(g_GameHeader.runtimeOptions);
    release.Output("Done ObjectLists\n");

    if (!Extension_RunInitializers()) return false;
    release.Output("Done Extension_Initialize\n");

    Room_SizeRunningRooms();

    if (PersistentList_Count() > 0) {
        release.Output("Doing Persistent Instances\n");
        PersistentList_PrepareForStart(restarting);
        release.Output("Done Persistent Instances\n");
    }

    if (!g_WaitingForDebugger) {
        int32_t room = PendingRoom;
        if (room == -100 || room == -400) {
            RunConsole_Error().Output("Game ended before loading first room\n");
            g_GameRunning = false;
            return true;
        }
        if (room == -1 || room == -200) room = Room_First();
        // Without a room there is nothing to run; starting room -1 would index
        // outside the room table.
        if (room < 0) {
            RunConsole_Error().Output("No room to start: the room order is empty\n");
            g_GameRunning = false;
            return true;
        }
        release.Output("About to startroom\n");
        Room_Start(room, true);
        if (PendingRoom >= 0) RoomGotoInternal(PendingRoom);
    }
    g_EffectsManager.Step(Room_Current());

    int64_t total = 0;
    int64_t free = 0;
    int64_t peak = 0;
    MemoryStats_Collect(&total, &free, &peak);
    PrintMemoryLine("Total memory used", total);
    PrintMemoryLine("Free memory", free);
    PrintMemoryLine("Peak memory used", peak);
    return true;
}

void Game_Prepare()
{
    // "@@DrawColour" sets both the colour and the default; without it the
    // game starts drawing in opaque white.
    if (g_GameOptions.drawColourSet) DrawState_SetOptionColour(uint32_t(g_GameOptions.drawColour));
    DrawState_PrepareGame();
    FrameTimer_SetFPS(double(g_GameHeader.gameSpeed));
    LegacyGlobals_ResetForGamePrepare();
    g_DrawnFrameCount = 0;
    Window_SetCursor(g_GameOptions.showCursor ? 0 : -1);
}

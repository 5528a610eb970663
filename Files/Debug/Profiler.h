#pragma once
// The profiler: where a frame's time goes, as a call tree.
//
// Instrumented places test g_profilerRunning and, when it is set, bracket their
// work with Profiler_PushNode (category, id) and Profiler_PopNode (or end it
// with Profiler_EndSection). Each node adds up its calls and microseconds, with
// the profiler's own time taken out. Results leave as a text dump (the
// "-profiledump FILE SECONDS" option: every SECONDS and once more at shutdown)
// and as the debugger's profile-data record. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// Node categories.
constexpr int32_t PROFILER_CATEGORY_BUILTIN = 0;  // id: built-in function index
constexpr int32_t PROFILER_CATEGORY_CODE = 1;     // id: code entry index
constexpr int32_t PROFILER_CATEGORY_SECTION = 6;  // id: a runner section below

// Runner sections (category 6).
enum ProfilerSection : int32_t {
    PROFILE_HandleCollision = 0,
    PROFILE_Collision_Instance,
    PROFILE_Compute_BoundingBox,
    PROFILE_PreciseCollision,
    PROFILE_HandleStep,
    PROFILE_HandleInstanceMovement,
    PROFILE_PhysicsWorldUpdate,
    PROFILE_UpdateActiveLists,
    PROFILE_HandleAlarm,
    PROFILE_HandleMouse,
    PROFILE_HandleOther,
    PROFILE_ParticleSystem_UpdateAll,
    PROFILE_DrawRoom,
    PROFILE_DrawTheRoom,
    PROFILE_GraphicsFlush,
    PROFILE_SpriteDraw,
    PROFILE_SpriteDrawSimple,
    PROFILE_SoundTick,
    PROFILE_ProcessMessages,
    PROFILE_Mainloop_Process,
    PROFILE_RoomSpeedSync,
    PROFILE_DoAStep,
    PROFILE_RoundTrip,
    PROFILE_ProfileCode,
    PROFILE_TickDebugger,
    PROFILE_Start_Frame,
    PROFILE_End_Frame,
    PROFILE_SECTION_COUNT
};

struct ProfilerNode {
    uint32_t key;         // category << 28 | (id & 0x0FFFFFFF)
    uint64_t calls;
    uint64_t ticks;       // microseconds, the profiler's time taken out
    int32_t firstChild;   // -1 for none
    int32_t nextSibling;  // -1 for none
    int32_t frameTicks;   // microseconds in the current frame
};

struct ProfilerStackEntry {
    int32_t category;
    int32_t id;
    int32_t node;
    int64_t start;  // the time at push minus the overhead at push
};

struct Profiler {
    int64_t overhead = 0;  // microseconds spent inside the profiler since the frame began
    std::vector<ProfilerStackEntry> nodeStack;
    std::vector<ProfilerNode> nodeTable;  // node 0 is the root
    bool initialised = false;
    bool enabled = false;
    bool suspended = false;
    bool inFrame = false;
    bool streaming = false;  // the per-frame record stream; nothing switches it on
    bool dumpToFile = false;
    std::string dumpFileName;
    int64_t lastDumpTime = 0;
    std::vector<const char*> scriptNames;  // by code index, built at the first dump
    bool scriptNamesBuilt = false;
    int32_t dumpInterval = 0;  // seconds
    int32_t frameCount = 0;
    int32_t builtinCount = 0;
    int32_t codeCount = 0;
    int64_t frameStart = 0;
    int64_t frameTotal = 0;
    int64_t wallTotal = 0;
    int64_t stepStart = 0;
    int64_t stepTotal = 0;
    int64_t lastStep = 0;
    int32_t currentNode = 0;
};

extern Profiler g_profiler;
// Set only between a frame begin and the next suspension or disable while the
// profiler is enabled and not suspended.
extern bool g_profilerRunning;

// Called by Run_Start (unless quiet) with the "-profiledump" file and seconds
// (null and 0 without the option). A file name without a directory part is
// placed in the save area.
void Profiler_Init(const char* dumpFileName, int32_t intervalSeconds);
void Profiler_Shutdown();
void Profiler_FinalDump();
void Profiler_SetEnabled(bool enabled);
void Profiler_SetSuspended(bool suspended);

void Profiler_BeginFrame();
void Profiler_EndFrame();
// Around the update step ("DoAStep"); nothing while the profiler is not running.
void Profiler_BeginStep();
void Profiler_EndStep();

void Profiler_PushNode(int32_t category, int32_t id);
void Profiler_PopNode();
// Profiler_PopNode when running, else nothing.
void Profiler_EndSection();

// The debugger's profile-data record; resets the totals.
void Profiler_WriteDebugData(IBuffer* buffer);
void Profiler_DumpToFile();

// The profiler's own time in the previous frame; the main loop takes it out of
// its frame time while profiling runs.
int64_t Profiler_PreviousFrameOverhead();

// An exported node key: category * 100000 + id.
int32_t Profiler_ExportKey(uint32_t key);

// ---- What start-up hands over.

// "-profiledump FILE SECONDS"; Profiler_InitFromOptions then calls
// Profiler_Init with them (null and 0 when the option was not given).
void Profiler_SetDump(const char* path, int32_t seconds);
void Profiler_InitFromOptions();
// The game data file's name and the platform (GetOSType) for the dump's first line.
void Profiler_SetGameInfo(const char* gameFileName, int32_t osType);
// The code entries, for the names of category-1 nodes.
using ProfilerCodeCount = int32_t (*)();
using ProfilerCodeName = const char* (*)(int32_t index);
void Profiler_SetCodeEntrySource(ProfilerCodeCount count, ProfilerCodeName name);
// Places a bare file name in the save area; without one the name is used as given.
using ProfilerPathResolver = void (*)(const char* name, char* out, int32_t outSize);
void Profiler_SetSavePathResolver(ProfilerPathResolver resolver);
// The clock (microseconds); null goes back to Timing_NowMicros.
using ProfilerClock = int64_t (*)();
void Profiler_SetClock(ProfilerClock clock);

// Times a runner section (category 6) for its scope while the profiler runs.
class ProfileSectionScope {
public:
    explicit ProfileSectionScope(int32_t id) : m_on(g_profilerRunning)
    {
        if (m_on) Profiler_PushNode(PROFILER_CATEGORY_SECTION, id);
    }
    ~ProfileSectionScope()
    {
        if (m_on) Profiler_PopNode();
    }
    ProfileSectionScope(const ProfileSectionScope&) = delete;
    ProfileSectionScope& operator=(const ProfileSectionScope&) = delete;

private:
    bool m_on;
};

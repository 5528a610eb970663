#include "Files/Debug/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Function.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/Timing.h"

Profiler g_profiler;
bool g_profilerRunning = false;

namespace {

constexpr size_t kInitialStack = 10;
constexpr size_t kInitialNodes = 128;
constexpr int32_t kSavePathBytes = 1024;

const char* const kSectionNames[PROFILE_SECTION_COUNT] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

const char* const kPlatformNames[] = {
    "Win32", "MacOSX", "PSP",    "iOS",  "Android", "Symbian", "Linux", "WindowsPhone", "Tizen",       "Windows8Native",
    "WiiU",  "3DS",    "PSVita", "BB10", "PS4",     "XboxOne", "PS3",   "Xbox360",      "Windows UWP",
};

int64_t g_previousOverhead = 0;

// What start-up hands over.
std::string g_optionFile;
bool g_optionFileSet = false;
int32_t g_optionSeconds = 0;
std::string g_gameFileName;
int32_t g_osType = 0;
ProfilerCodeCount g_codeCount = nullptr;
ProfilerCodeName g_codeName = nullptr;
ProfilerPathResolver g_resolver = nullptr;
ProfilerClock g_clock = nullptr;

int64_t Now() { return g_clock != nullptr ? g_clock() : Timing_NowMicros(); }

uint32_t MakeKey(int32_t category, int32_t id)
{
    return (uint32_t(category) << 28) | (uint32_t(id) & 0x0FFFFFFFu);
}

void AppendRoot()
{
    g_profiler.nodeTable.push_back(ProfilerNode{0, 0, 0, -1, -1, 0});
    g_profiler.currentNode = 0;
}

// The child of the current node with this key, added after the last child when new.
int32_t FindOrAddChild(uint32_t key)
{
    std::vector<ProfilerNode>& nodes = g_profiler.nodeTable;
    int32_t parent = g_profiler.currentNode;
    int32_t last = -1;
    for (int32_t child = nodes[size_t(parent)].firstChild; child != -1; child = nodes[size_t(child)].nextSibling) {
        if (nodes[size_t(child)].key == key) return child;
        last = child;
    }
    int32_t added = int32_t(nodes.size());
    nodes.push_back(ProfilerNode{key, 0, 0, -1, -1, 0});
    if (last == -1)
        nodes[size_t(parent)].firstChild = added;
    else
        nodes[size_t(last)].nextSibling = added;
    return added;
}

bool HasDirectoryPart(const std::string& name)
{
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
}

// One line of the dump: at most 1022 characters, then "\n".
void PrintLine(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintLine(FILE* file, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, 1023, format, args);
    va_end(args);
    std::fputs(line, file);
    std::fputs("\n", file);
}

const char* RowName(uint32_t key, char* buffer, size_t size)
{
    uint32_t category = key >> 28;
    int32_t id = int32_t(key & 0x0FFFFFFFu);
    if (category == PROFILER_CATEGORY_BUILTIN && id < g_profiler.builtinCount) {
        const BuiltinFunctionEntry* entry = Function_Entry(id);
        if (entry != nullptr && entry->name != nullptr) return entry->name;
    } else if (category == PROFILER_CATEGORY_CODE && id < g_profiler.codeCount &&
               size_t(id) < g_profiler.scriptNames.size()) {
        if (g_profiler.scriptNames[size_t(id)] != nullptr) return g_profiler.scriptNames[size_t(id)];
    } else if (category == PROFILER_CATEGORY_SECTION && id < PROFILE_SECTION_COUNT) {
        std::snprintf(buffer, size, "[%s]", kSectionNames[id]);
        return buffer;
    }
    return "<?>";
}

struct DumpRow {
    uint32_t key;
    uint64_t calls;
    uint64_t ticks;
};

void WriteReal(IBuffer* buffer, int32_t type, double value)
{
    RValue v;
    RValue_InitReal(&v, value);
    buffer->Write(type, &v);
}

void ResetTotals()
{
    g_profiler.nodeStack.clear();
    g_profiler.frameCount = 0;
    g_profiler.frameTotal = 0;
    g_profiler.stepTotal = 0;
    g_profiler.wallTotal = 0;
    g_profiler.nodeTable.clear();
    AppendRoot();
}

}  // namespace

int32_t Profiler_ExportKey(uint32_t key)
{
    return int32_t((key >> 28) * 100000u + (key & 0x0FFFFFFFu));
}

void Profiler_Init(const char* dumpFileName, int32_t intervalSeconds)
{
    if (g_profiler.initialised) Profiler_Shutdown();
    Profiler& p = g_profiler;
    p.initialised = true;
    p.enabled = false;
    p.suspended = false;
    p.inFrame = false;
    p.dumpToFile = dumpFileName != nullptr;
    p.streaming = false;
    p.lastDumpTime = 0;
    p.scriptNames.clear();
    p.scriptNamesBuilt = false;
    p.dumpInterval = intervalSeconds;
    p.frameCount = 0;
    p.frameStart = 0;
    p.frameTotal = 0;
    p.wallTotal = 0;
    p.stepStart = 0;
    p.stepTotal = 0;
    p.lastStep = 0;
    p.overhead = 0;

    p.nodeStack.clear();
    p.nodeStack.reserve(kInitialStack);
    p.nodeTable.clear();
    p.nodeTable.reserve(kInitialNodes);
    p.builtinCount = Function_Count();
    p.codeCount = g_codeCount != nullptr ? g_codeCount() : 0;
    g_profilerRunning = false;
    AppendRoot();

    p.dumpFileName.clear();
    if (p.dumpToFile) {
        p.enabled = true;
        std::string name = dumpFileName;
        if (!HasDirectoryPart(name) && g_resolver != nullptr) {
            char resolved[kSavePathBytes];
            resolved[0] = '\0';
            g_resolver(name.c_str(), resolved, kSavePathBytes);
            resolved[kSavePathBytes - 1] = '\0';
            name = resolved;
        }
        p.dumpFileName = name;
    }
}

void Profiler_Shutdown()
{
    Profiler& p = g_profiler;
    if (!p.initialised) return;
    p.initialised = false;
    p.enabled = false;
    g_profilerRunning = false;
    p.nodeStack = {};
    p.nodeTable = {};
    p.scriptNames = {};
    p.scriptNamesBuilt = false;
    p.dumpFileName = {};
    p.dumpToFile = false;
}

void Profiler_FinalDump()
{
    if (g_profiler.initialised && g_profiler.dumpToFile && !g_profiler.dumpFileName.empty()) Profiler_DumpToFile();
}

void Profiler_SetEnabled(bool enabled)
{
    g_profiler.enabled = enabled;
    if (!enabled) g_profilerRunning = false;
}

void Profiler_SetSuspended(bool suspended)
{
    g_profiler.suspended = suspended;
    if (suspended) g_profilerRunning = false;
}

void Profiler_BeginFrame()
{
    Profiler& p = g_profiler;
    if (!p.initialised || !p.enabled || p.suspended) {
        g_profilerRunning = false;
        p.frameStart = 0;
        return;
    }
    g_profilerRunning = true;
    g_previousOverhead = p.overhead;
    p.inFrame = true;
    p.overhead = 0;
    p.nodeStack.clear();
    p.currentNode = 0;
    int64_t now = Now();
    if (p.frameStart != 0) p.wallTotal += now - p.frameStart;
    p.frameStart = now;
}

void Profiler_EndFrame()
{
    Profiler& p = g_profiler;
    p.inFrame = false;
    if (!g_profilerRunning) return;
    p.frameCount += 1;
    int64_t now = Now();
    int64_t frameTime = now - p.overhead - p.frameStart;
    p.frameTotal += frameTime;
    if (p.dumpToFile && p.dumpInterval > 0) {
        if (p.lastDumpTime == 0) p.lastDumpTime = now;
        if (now - p.lastDumpTime > int64_t(p.dumpInterval) * 1000000) {
            Profiler_DumpToFile();
            p.lastDumpTime = now;
        }
    }
}

void Profiler_BeginStep()
{
    if (!g_profilerRunning) return;
    g_profiler.stepStart = Now() - g_profiler.overhead;
    g_profiler.lastStep = 0;
    Profiler_PushNode(PROFILER_CATEGORY_SECTION, PROFILE_DoAStep);
}

void Profiler_EndStep()
{
    if (!g_profilerRunning) return;
    Profiler_PopNode();
    int64_t step = Now() - (g_profiler.overhead + g_profiler.stepStart);
    g_profiler.stepTotal += step;
    g_profiler.lastStep = step;
}

void Profiler_PushNode(int32_t category, int32_t id)
{
    Profiler& p = g_profiler;
    if (p.nodeTable.empty()) return;
    int64_t t0 = Now();
    int32_t node = FindOrAddChild(MakeKey(category, id));
    p.currentNode = node;
    p.nodeStack.push_back(ProfilerStackEntry{category, id, node, t0 - p.overhead});
    p.overhead += Now() - t0;
}

void Profiler_PopNode()
{
    Profiler& p = g_profiler;
    int64_t t = Now();
    if (p.nodeStack.empty()) return;
    ProfilerStackEntry entry = p.nodeStack.back();
    p.nodeStack.pop_back();
    uint32_t elapsed = uint32_t(uint64_t(t - p.overhead - entry.start));
    if (size_t(entry.node) < p.nodeTable.size()) {
        ProfilerNode& node = p.nodeTable[size_t(entry.node)];
        node.calls += 1;
        node.ticks += elapsed;
        node.frameTicks = int32_t(uint32_t(node.frameTicks) + elapsed);
    }
    p.currentNode = p.nodeStack.empty() ? 0 : p.nodeStack.back().node;
}

void Profiler_EndSection()
{
    if (g_profilerRunning) Profiler_PopNode();
}

int64_t Profiler_PreviousFrameOverhead() { return g_previousOverhead; }

void Profiler_DumpToFile()
{
    Profiler& p = g_profiler;
    g_DebugConsole.Output("Dumping profile data to %s\n", p.dumpFileName.c_str());
    FILE* file = std::fopen(p.dumpFileName.c_str(), "w");
    if (file == nullptr) {
        g_DebugConsole.Output("...FAILED to open file\n");
        return;
    }
    if (!p.scriptNamesBuilt) {
        p.scriptNames.assign(size_t(p.codeCount > 0 ? p.codeCount : 0), nullptr);
        for (int32_t i = 0; i < p.codeCount; ++i)
            p.scriptNames[size_t(i)] = g_codeName != nullptr ? g_codeName(i) : nullptr;
        p.scriptNamesBuilt = true;
    }

    std::vector<DumpRow> rows;
    for (size_t i = 1; i < p.nodeTable.size(); ++i) {
        const ProfilerNode& node = p.nodeTable[i];
        auto found = std::find_if(rows.begin(), rows.end(), [&](const DumpRow& row) { return row.key == node.key; });
        if (found == rows.end()) {
            rows.push_back(DumpRow{node.key, node.calls, node.ticks});
        } else {
            found->calls += node.calls;
            found->ticks += node.ticks;
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const DumpRow& a, const DumpRow& b) { return a.ticks > b.ticks; });

    const char* platform =
        g_osType >= 0 && g_osType < int32_t(std::size(kPlatformNames)) ? kPlatformNames[g_osType] : "?";
    PrintLine(file, "%s (%s)\n", g_gameFileName.c_str(), platform);
    PrintLine(file, "%-30s %d", "Frame Count:", p.frameCount);
    float frameMs = float(double(p.frameTotal) / 1000.0);
    float stepMs = float(double(p.stepTotal) / 1000.0);
    PrintLine(file, "%-30s %d", "Frame total ms:", int32_t(uint32_t(int64_t(frameMs))));
    PrintLine(file, "%-30s %.2f", "Average frame time(ms):", double(frameMs / float(p.frameCount)));
    PrintLine(file, "%-30s %.2f", "Average step time(ms):", double(stepMs / float(p.frameCount)));
    PrintLine(file, "%s", "");
    PrintLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const DumpRow& row : rows) {
        char nameBuffer[64];
        const char* name = RowName(row.key, nameBuffer, sizeof nameBuffer);
        double ticks = double(row.ticks);
        float perFrame = float(ticks / double(p.frameCount) * 0.001);
        float perCall = float(ticks / double(row.calls) * 0.001);
        float callsPerFrame = float(double(row.calls) / double(p.frameCount));
        PrintLine(file, "%-50s %-12.3f %-12.3f %.3f", name, double(perFrame), double(perCall), double(callsPerFrame));
    }
    std::fclose(file);
}

void Profiler_WriteDebugData(IBuffer* buffer)
{
    Profiler& p = g_profiler;
    if (p.inFrame || p.frameCount == 0) {
        WriteReal(buffer, buffer_s32, 0);
        return;
    }
    WriteReal(buffer, buffer_s32, p.frameCount);
    WriteReal(buffer, buffer_f32, double(p.frameTotal) / 1000.0);
    WriteReal(buffer, buffer_f32, double(p.stepTotal) / 1000.0);
    WriteReal(buffer, buffer_f32, double(p.wallTotal) / 1000.0);
    int32_t nodeCount = int32_t(p.nodeTable.size());
    WriteReal(buffer, buffer_s32, nodeCount);
    if (nodeCount >= 2) {
        for (const ProfilerNode& node : p.nodeTable) {
            WriteReal(buffer, buffer_u32, double(uint32_t(Profiler_ExportKey(node.key))));
            WriteReal(buffer, buffer_u32, double(uint32_t(node.calls)));
            WriteReal(buffer, buffer_u32, double(uint32_t(node.ticks)));
            WriteReal(buffer, buffer_s32, node.firstChild);
            WriteReal(buffer, buffer_s32, node.nextSibling);
        }
    }
    // The per-frame stream is never on in this runner.
    WriteReal(buffer, buffer_u32, 0);
    ResetTotals();
}

void Profiler_SetDump(const char* path, int32_t seconds)
{
    g_optionFileSet = path != nullptr;
    g_optionFile = path != nullptr ? path : "";
    g_optionSeconds = path != nullptr ? seconds : 0;
}

void Profiler_InitFromOptions()
{
    Profiler_Init(g_optionFileSet ? g_optionFile.c_str() : nullptr, g_optionSeconds);
}

void Profiler_SetGameInfo(const char* gameFileName, int32_t osType)
{
    g_gameFileName = gameFileName != nullptr ? gameFileName : "";
    g_osType = osType;
}

void Profiler_SetCodeEntrySource(ProfilerCodeCount count, ProfilerCodeName name)
{
    g_codeCount = count;
    g_codeName = name;
}

void Profiler_SetSavePathResolver(ProfilerPathResolver resolver) { g_resolver = resolver; }

void Profiler_SetClock(ProfilerClock clock) { g_clock = clock; }

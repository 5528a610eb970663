// The runner's headline figure: how many moving, drawn sprite instances a
// frame holds. A game written in-process with the data-file writer (one
// 1280 x 720 room, one object with a 32 x 32 four-frame sprite whose Step
// event moves it by its own dx and dy and bounces it off the room's edges)
// is started by the real start-up and run by the real main loop, frame after
// frame with no pacing, on SDL's offscreen driver.
//
// For each instance count it measures three modes:
//   (a) the whole frame at 1280 x 720;
//   (b) the same game in a 1 x 1 window, so that the rasteriser's fill is
//       left out and what remains is the runner's own work plus the driver's
//       cost per draw;
//   (c) the update step alone (drawing off), in the same run as (b).
// From (b) it prints the processor time of the main thread and of the
// device's rendering thread per frame (the driver's work runs on the latter),
// the main thread's per instance, and the largest count that stays under
// 16.7 ms in (a). After the run it checks the
// instances' positions against a plain loop doing the same arithmetic in
// single precision, so that speed never changes behaviour.
//
// It is a program of its own rather than a Google Benchmark registration: the
// modes share a started game and the table is the result.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Code/Collector.h"
#include "Files/Compiled/Compiled.h"
#include "Files/Compiled/CompiledProgram.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Object/Instance.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Frame.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/MainLoop.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/RoomChange.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/Startup.h"
#include "Files/Sprite/Sprite_Class.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/datafile/SpriteChunkWriter.h"
#include "tools/datafile/TextureChunkWriter.h"

using namespace pkx;

namespace framebench {

constexpr int32_t kRoomWidth = 1280, kRoomHeight = 720, kSize = 32, kFirstId = 100001;

// The instance's start and speed, from its number: speeds are multiples of
// 0.25 so that the event's arithmetic and the plain loop's agree exactly.
float StartX(int32_t i) { return float((i * 37) % (kRoomWidth - kSize)); }
float StartY(int32_t i) { return float((i * 91) % (kRoomHeight - kSize)); }
float SpeedX(int32_t i) { return float((i % 13) - 6) * 0.75f + 0.25f; }
float SpeedY(int32_t i) { return float((i % 11) - 5) * 0.5f + 0.25f; }

}  // namespace framebench

PKX_VAR_NAMED(fb_dx, "dx");
PKX_VAR_NAMED(fb_dy, "dy");
PKX_VAR_NAMED(fb_id, "id");

PKX_EVENT(oFrameBench, Create, 0)
{
    const int32_t i = int32_t(Value(self[fb_id]).toReal()) - framebench::kFirstId;
    self[fb_dx] = double(framebench::SpeedX(i));
    self[fb_dy] = double(framebench::SpeedY(i));
}

// x and y through the layer's direct accessors, as the game's code reads them.
PKX_EVENT(oFrameBench, Step, 0)
{
    using pkx::instance_vars::x;
    using pkx::instance_vars::y;
    self[x] += self[fb_dx];
    self[y] += self[fb_dy];
    if (self[x] < 0 || self[x] > framebench::kRoomWidth - framebench::kSize) self[fb_dx] = -self[fb_dx];
    if (self[y] < 0 || self[y] > framebench::kRoomHeight - framebench::kSize) self[fb_dy] = -self[fb_dy];
}

namespace framebench {

constexpr int32_t kCounts[] = {1000, 5000, 20000, 50000};
constexpr int32_t kWarmFrames = 5;

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The game with `count` instances, its window `window` pixels square or the
// room's size when 0.
bool WriteGame(const std::string& path, int32_t count, bool tinyWindow)
{
    DataFileWriter w;
    w.header->gameName = "FrameBench";
    w.header->projectName = "FrameBench";
    w.header->gameSpeed = 60.0f;
    w.header->roomOrder = {0};
    w.header->windowWidth = tinyWindow ? 1 : uint32_t(kRoomWidth);
    w.header->windowHeight = tinyWindow ? 1 : uint32_t(kRoomHeight);
    w.header->lastInstanceId = uint32_t(kFirstId + count);
    w.options = DataFileWriter::Options{};

    // Four 32 x 32 frames side by side on one page.
    std::vector<uint32_t> pixels(size_t(kSize) * 4 * kSize);
    for (size_t p = 0; p < pixels.size(); ++p) pixels[p] = 0xFF000000u | uint32_t(0x3F << ((p / kSize) % 4 * 6));
    TextureChunks textures;
    TexturePageDescription page;
    page.image = RawImage(kSize * 4, kSize, pixels);
    textures.pages = {page};
    for (int16_t f = 0; f < 4; ++f)
        textures.entries.push_back({int16_t(f * kSize), 0, kSize, kSize, 0, 0, kSize, kSize, kSize, kSize, 0});
    textures.AddTo(w);
    SpriteDescription sprite;
    sprite.name = "sFrameBench";
    sprite.width = sprite.height = kSize;
    sprite.bboxRight = sprite.bboxBottom = kSize - 1;
    sprite.collisionKind = COLLISION_KIND_BOX;
    sprite.frames = {0, 1, 2, 3};
    SpriteChunk sprites;
    sprites.sprites = {sprite};
    sprites.AddTo(w);

    ObjectImageEntry object;
    object.name = "oFrameBench";
    object.sprite = 0;
    object.events = {{0, 0, Program_CodeIndex("pkx_Object_oFrameBench_Create_0")},
                     {3, 0, Program_CodeIndex("pkx_Object_oFrameBench_Step_0")}};
    w.objects.emplace();
    w.objects->push_back(object);

    DataFileWriter::Room room;
    room.name = "rmFrameBench";
    room.width = uint32_t(kRoomWidth);
    room.height = uint32_t(kRoomHeight);
    room.speed = 60;
    for (int32_t i = 0; i < count; ++i) {
        room.placements.push_back(DataFileWriter::RoomPlacement::At(0, kFirstId + i, int32_t(StartX(i)), int32_t(StartY(i))));
        room.creationOrder.push_back(kFirstId + i);
    }
    w.rooms = std::vector<std::optional<DataFileWriter::Room>>{room};
    return w.WriteTo(path);
}

// Starts the game the way the runner's own start-up does, without its loop.
bool StartGame(const std::string& path)
{
    MainThread_Register();
    ParseCommandLineArgs({"runner", "-game", path});
    if (!PreInitRunner()) return false;
    if (!InitRunner()) return false;
    // No pacing: frames run back to back.
    Display_SetTimingMethod(TIMING_METHOD_SYSTEM);
    return g_GameRunning;
}

void StopGame()
{
    g_GameRunning = false;
    EndGame();
    FinishMainLoop();
    PostQuitToMainWindow();
    ShutdownRunner();
    g_GameFilePath.reset();
    GC_CollectFull();
}

struct Timing {
    double wallMs = 0;    // per frame
    double cpuMs = 0;     // main thread, per frame
    double renderMs = 0;  // the device's rendering thread, per frame
};

double RenderCpuSeconds() { return d3d11::RenderThreadSeconds(g_Display.device); }

Timing RunFrames(int32_t frames)
{
    for (int32_t i = 0; i < kWarmFrames; ++i) MainLoopStep();
    const double wall = WallSeconds(), cpu = ThreadCpuSeconds(), render = RenderCpuSeconds();
    for (int32_t i = 0; i < frames; ++i) {
        MainLoopStep();
        ProcessWindowMessages();
    }
    return {(WallSeconds() - wall) * 1000.0 / frames, (ThreadCpuSeconds() - cpu) * 1000.0 / frames,
            (RenderCpuSeconds() - render) * 1000.0 / frames};
}

// Frames enough for about a quarter of a second of the mode's work, at least 10.
int32_t FramesFor(int32_t count) { return std::max(10, 2000000 / std::max(count, 1) / 4); }

// Every instance where the plain loop puts it after `frames` steps.
bool PositionsMatch(int32_t count, int32_t frames)
{
    for (int32_t i = 0; i < count; ++i) {
        float x = StartX(i), y = StartY(i), dx = SpeedX(i), dy = SpeedY(i);
        for (int32_t f = 0; f < frames; ++f) {
            x += dx;
            y += dy;
            if (x < 0 || x > float(kRoomWidth - kSize)) dx = -dx;
            if (y < 0 || y > float(kRoomHeight - kSize)) dy = -dy;
        }
        const CInstance* inst = CInstance_FindById(kFirstId + i);
        if (inst == nullptr || inst->i_x != x || inst->i_y != y) {
            std::fprintf(stderr, "instance %d: at (%g, %g), the plain loop says (%g, %g)\n", i,
                         inst ? double(inst->i_x) : -1.0, inst ? double(inst->i_y) : -1.0, double(x), double(y));
            return false;
        }
    }
    return true;
}

}  // namespace framebench

// With a count as its argument it runs only modes (b) and (c) for that
// count, for profiling; a second argument sets the frames each mode runs.
int main(int argc, char** argv)
{
    using namespace framebench;
    std::vector<int32_t> counts(std::begin(kCounts), std::end(kCounts));
    const bool profiling = argc > 1;
    if (profiling) counts = {std::max(1, std::atoi(argv[1]))};
    const int32_t framesWanted = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ErrorDialog_SetFunction([](const char* text, bool) {
        std::fprintf(stderr, "error: %s\n", text);
        return false;
    });
    std::string quiet;
    RunConsoles_SetCapture(&quiet);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pkx_frame_sprites_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    std::printf("%10s %14s %14s %14s %15s %14s %16s %10s %10s\n", "instances", "(a) frame ms", "(b) 1x1 ms",
                "(b) cpu ms", "(b) render ms", "(c) update ms", "(b) cpu us/inst", "(b) draws", "vertices");
    int32_t best60 = 0;
    bool ok = true;
    for (int32_t count : counts) {
        const int32_t frames = framesWanted > 0 ? framesWanted : FramesFor(count);
        const std::string full = (dir / "full.win").string(), tiny = (dir / "tiny.win").string();
        if (!WriteGame(full, count, false) || !WriteGame(tiny, count, true)) {
            std::fprintf(stderr, "cannot write the game\n");
            return 1;
        }
        Timing a;
        if (!profiling) {
            if (!StartGame(full)) {
                std::fprintf(stderr, "the game did not start: %s\n", quiet.c_str());
                return 1;
            }
            a = RunFrames(frames);
            StopGame();
            quiet.clear();
        }

        if (!StartGame(tiny)) {
            std::fprintf(stderr, "the game did not start: %s\n", quiet.c_str());
            return 1;
        }
        const Timing b = RunFrames(frames);
        const uint32_t draws = g_Batch.stats.lastFrameBatches, vertices = g_Batch.stats.lastFrameVertices;
        g_DrawingEnabled = false;
        const Timing c = RunFrames(frames);
        g_DrawingEnabled = true;
        // Every turn steps each instance once: the warm-up turns, both timed
        // runs and their warm-ups.
        if (!PositionsMatch(count, 2 * (frames + kWarmFrames))) ok = false;
        StopGame();
        quiet.clear();

        if (!profiling && a.wallMs < 1000.0 / 60.0) best60 = count;
        std::printf("%10d %14.3f %14.3f %14.3f %15.3f %14.3f %16.4f %10u %10u\n", count, a.wallMs, b.wallMs, b.cpuMs,
                    b.renderMs, c.cpuMs, b.cpuMs * 1000.0 / count, draws, vertices);
        std::fflush(stdout);
    }
    std::printf("largest count under 16.7 ms a frame in (a): %d\n", best60);
    std::printf("positions against the plain loop: %s\n", ok ? "equal" : "DIFFERENT");
    RunConsoles_SetCapture(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok ? 0 : 1;
}

#include "Files/Graphics/Graphics_Support/CameraBuiltins.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Run/Startup.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Background/Background_Main.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Run/CrashHandler.h"
#include "Files/Debug/Profiler.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/AssetNames.h"
#include "Files/Function/PlatformServices.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Path/Path.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Debug/InputQuery.h"
#include "Files/IO/Http.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Skeleton_Main.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/AtFileRename.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Frame.h"
#include "Files/Run/GameControl.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/Highscore.h"
#include "Files/Run/MainLoop.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerPaths.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Run/SleepSettings.h"
#include "Files/Runner/GameData.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Code.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/BinaryFile.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/IniFile.h"
#include "Files/Support/RunnerFolders.h"
#include "Files/Support/TextFile.h"
#include "Files/Support/Timing.h"
#include "Files/Time/TimeSource_Main.h"
#include "Files/Variable/BuiltinVariableState.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/Crc32.h"
#include "Platform/JobManager.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Video/VideoPlayer.h"
#include "Platform/MemoryManager.h"

JobManager* g_JobManager = nullptr;
bool g_RestartRequested = false;
std::string g_CommandLineText;
int64_t g_GameStartTime = 0;

namespace {

// Timer capabilities of this platform, in milliseconds.
constexpr int32_t kTimerPeriodMin = 1;
constexpr int32_t kTimerPeriodMax = 1000000;

// Names of the loaded assets for error reports and value texts (asset kinds
// numbered as in reference values: 0 objects, 3 rooms).
bool g_schedulerSet = false;
int32_t g_schedulerPeriod = 0;
int32_t g_savedSleepMargin = 10;

void UnsetSchedulerResolution()
{
    if (!g_schedulerSet) return;
    RunConsole_Error().Output("Unsetting previous scheduler resolution of %d\n", g_schedulerPeriod);
    g_schedulerSet = false;
    SleepMargin.store(g_savedSleepMargin);
}

// The profiler names category-1 nodes after the code entries and puts a bare
// dump file name in the save area.
int32_t ProfiledCodeCount() { return Code_EntryCount(); }
const char* ProfiledCodeName(int32_t index)
{
    const CCode* entry = Code_GetEntry(index);
    return entry != nullptr ? entry->m_name : nullptr;
}
void ProfilerSavePath(const char* name, char* out, int32_t outSize) { ResolveSavePath(out, outSize, name); }

bool FileOpens(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

}  // namespace

void SetSchedulerResolution(int32_t milliseconds)
{
    UnsetSchedulerResolution();
    if (milliseconds <= 0) return;
    int32_t period = milliseconds < kTimerPeriodMin ? kTimerPeriodMin : milliseconds;
    if (period > kTimerPeriodMax) period = kTimerPeriodMax;
    g_schedulerPeriod = period;
    g_schedulerSet = true;
    RunConsole_Error().Output("Setting scheduler resolution to %d\n", period);
    g_savedSleepMargin = SleepMargin.load();
    if (period < g_savedSleepMargin) SleepMargin.store(period);
}

int32_t GetSchedulerResolution() { return g_schedulerSet ? g_schedulerPeriod : -1; }

bool Splash_IsEnabled() { return !GetGameDirectory().empty() && FileOpens(GetGameDirectory() + "splash.png"); }

namespace {

// The splash: the file's bytes (the texture's source, freed with it), the
// texture and how often it was drawn.
struct SplashState {
    uint8_t* bytes = nullptr;
    GPUTexture* texture = nullptr;
    int32_t calls = 0;
};
SplashState g_splash;

// Reads "splash.png" of the bundle area into a memory-manager block.
uint8_t* LoadSplashFile(uint32_t* size)
{
    FILE* f = std::fopen((GetGameDirectory() + "splash.png").c_str(), "rb");
    if (f == nullptr) return nullptr;
    uint8_t* block = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long length = std::ftell(f);
        if (length > 0 && length <= 0x7FFFFFFFL && std::fseek(f, 0, SEEK_SET) == 0) {
            block = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(length), __FILE__, __LINE__, false));
            if (std::fread(block, 1, size_t(length), f) != size_t(length)) {
                MemoryManager_Free(block);
                block = nullptr;
            } else {
                *size = uint32_t(length);
            }
        }
    }
    std::fclose(f);
    return block;
}

}  // namespace

void DrawSplash(int32_t frame)
{
    if (frame < 0) {
        // The texture owns the file's bytes as its source and frees them with itself.
        if (g_splash.texture != nullptr) {
            if (g_Batch.texture == g_splash.texture) Graphics::Flush();
            Graphics::FreeTexture(g_splash.texture);
        } else if (g_splash.bytes != nullptr) {
            MemoryManager_Free(g_splash.bytes);
        }
        g_splash = SplashState{};
        return;
    }
    if (!Graphics::DeviceExists()) return;
    if (g_splash.bytes == nullptr && Splash_IsEnabled()) {
        uint32_t size = 0;
        g_splash.bytes = LoadSplashFile(&size);
        if (g_splash.bytes != nullptr)
            g_splash.texture = Graphics::CreateTextureFromImage(g_splash.bytes, size, nullptr, 6, false);
    }
    if (g_splash.texture != nullptr) {
        const float designW = float(g_splash.texture->width), designH = float(g_splash.texture->height);
        const float width = float(Graphics::GetWindowWidth()), height = float(Graphics::GetWindowHeight());
        if (width > 0 && height > 0 && designW > 0 && designH > 0) {
            const float r = width / height, o = designW / designH;
            float marginX = 0.0f, marginY = 0.0f;
            if (r > o) marginX = (1.0f - o / r) / 2.0f;
            if (r < o) marginY = (1.0f - r / o) / 2.0f;
            Graphics::SetView2D(0.0f, 0.0f, width, height, 0.0f);
            const float x0 = marginX * width, x1 = width - x0, y0 = marginY * height, y1 = height - y0;
            const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
            const uint32_t alpha = 255;
            const uint32_t white = (alpha << 24) | 0xFFFFFFu;
            const uint32_t colours[4] = {white, white, white, white};
            Texture_WriteQuadAt(g_splash.texture, corners, 0.0f, 0.0f, 1.0f, 1.0f, colours, 0.0f);
        }
    }
    // About two seconds over the five frames.
    if (g_splash.calls++ > 0) Timing_Sleep(500000, false);
}

bool PreInitRunner()
{
    try {
        BuiltinImages_Init(BuiltinImages_Block());
        Timing_Init();
        Crc32_InitTable();
        MemoryManager_InitMutex();
        SharedRunnerBlock_Init();
        CreateTempDirectory();
        std::setlocale(LC_CTYPE, "C.UTF-8");
        std::setlocale(LC_NUMERIC, "C");
        std::setlocale(LC_TIME, "");
        RunState_Init();
        BuiltinVariables_Init();
        Particles_Reset();
        DrawState_StartUp();
        GraphicsWindow_Init();
        Object_Init();
        Path_ForgetTable();
        Instances_InstallServices();
        Profiler_SetCodeEntrySource(&ProfiledCodeCount, &ProfiledCodeName);
        Profiler_SetSavePathResolver(&ProfilerSavePath);
        GC_SetScratchRootSource(&Layer_AddScratchRoots);
        ResetPendingLists();
        Camera_RegisterBuiltins();
        ProcessWindowMessages();
    } catch (const VQPKXException& e) {
        Exception_ReportUnhandled(&e.Value());
    }
    return true;
}

bool InitRunner()
{
    TConsole& verbose = RunConsole_Verbose();
    try {
        MainThread_Register();
        Platform_InitServices();
        Highscore_Clear();
        verbose.Output("Create Error Form\n");
        ErrorDialog_Create();
        // Worker threads start when the first job arrives.
        if (g_JobManager == nullptr) g_JobManager = new JobManager();
        g_JobManager->Init();
        TextureLoadManager::Get().Init();

        if (!RunnerLoadGame()) {
            g_RunnerExitCode = 1;
            return false;
        }
        g_GameStartTime = int64_t(std::time(nullptr));
        // os_type answers 0 on this platform.
        Profiler_SetGameInfo(g_GameFilePath.has_value() ? g_GameFilePath->c_str() : "", 0);

        verbose.Output("Get Resolution\n");
        if (!ScanGameDataHeader(GameData_Image(), GameData_Size())) {
            RunConsole_Error().Output("Failed to load the game\n");
            g_RunnerExitCode = 1;
            return true;
        }

        verbose.Output("Create Window\n");
        Window_Create(int32_t(g_GameHeader.windowWidth), int32_t(g_GameHeader.windowHeight), g_GameHeader.flags);
        verbose.Output("Init Graphics\n");
        if (!Graphics_StartUp()) return true;
        verbose.Output("IO Init\n");
        IO_Init();
        verbose.Output("Process Messages\n");
        ProcessWindowMessages();

        verbose.Output("Splash!\n");
        if (!g_RunOptions.headless && Splash_IsEnabled()) {
            const bool filtering = Graphics::GetTextureInterpolation();
            Graphics::SetTextureInterpolation(true);
            for (int32_t i = 0; i < 5; ++i) {
                Graphics::BeginFrame();
                Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
                DrawSplash(i);
                Graphics::EndFrame(true);
                ProcessWindowMessages();
                Graphics::Flush();
            }
            Graphics::SetTextureInterpolation(filtering);
            DrawSplash(-1);
        }

        verbose.Output("Start Frame\n");
        Graphics::BeginFrame();
        verbose.Output("Part Create Textures\n");
        ParticleShapes_Init();
        verbose.Output("Debug Init Remote Interface\n");
        verbose.Output("VM Init\n");
        GC_Reset();
        if (g_RunOptions.wallpaper) verbose.Output("Wallpaper Network\n");
        verbose.Output("Create Load Form\n");
        verbose.Output("Do The Work\n");
        std::srand(unsigned(std::time(nullptr)));
        Crc32_InitTable();

        if (!LoadGameData()) {
            RunConsole_Error().Output("Failed to load the game\n");
            g_RunnerExitCode = 1;
        } else {
            Variable_InitGlobalFlags();
            RunConsole_Release().Output("Variable_Global_Init()\n");
            RunConsole_Release().Output("PrepareGame()\n");
            if (PrepareGame()) {
                RunConsole_Release().Output("Run_Start\n");
                Run_Start();
                Audio_PostSystemStatusEvent();
            } else {
                g_RunnerExitCode = 1;
            }
        }

        if (Skeleton_LoadErrorCount() > 0)
            RuntimeError("Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
                         Skeleton_LoadErrorCount(), Skeleton_LastLoadError());
    } catch (const VQPKXException& e) {
        Exception_ReportUnhandled(&e.Value());
    }
    return true;
}

void FinishMainLoop() { Profiler_FinalDump(); }

void ShutdownRunner()
{
    try {
        Highscore_Save();
        Platform_ShutdownServices();
        IO_Shutdown();
        Sequence_FreeTables();
        Function_FreeTable();
        Code_FreeEntries();
        Room_Free();
        PersistentList_Free();
        Object_Free();
        Particles_Shutdown();
        Sprite_FreeAll();
        TextFile_CloseAll();
        BinaryFile_CloseAll();
        Background_FreeAll();
        Script_Free();
        Font_Shutdown();
        Ini_Shutdown();
        TimeSource_DestroyAll();
        GameData_Free();
        Profiler_Shutdown();
        // The video's sound queue and block buffers go before the audio.
        VideoPlayer_Shutdown();
        Audio_Quit();
        VertexBuffer_FreeAll();
        VertexFormat_FreeAll();
        Graphics::Shutdown();
        DrawState_ResetAtShutdown();
        Window_Destroy();
        DeleteTempDirectory();
        GC_ClearRoots();
        // Request threads are stopped and joined before their contexts go.
        Dialogs_CloseAll();
        HTTP_ClearContexts();
        Buffer_AsyncReset();
        Buffer_FreeAll();
        DS_Lock();
        DS_DestroyAll();
        DS_Unlock();
        GC_CollectFull();
        GC_Reset();
        // Last: clean-up code run above may still read built-in variables.
        BuiltinVariable_Clear();
        RunState_Free();
    } catch (const VQPKXException& e) {
        Exception_ReportUnhandled(&e.Value());
    }
}

void PrepareRestartCommandLine()
{
    if (!g_RunOptions.exitGamePath.has_value()) return;
    g_CommandLineText = "-game \"" + *g_RunOptions.exitGamePath + "\"";
    g_RestartRequested = true;
    g_RunOptions.exitGamePath.reset();
    RunnerPaths_ResetPerPass();
    g_GameHeader.projectName.clear();
    g_ErrorShown = false;
}

int32_t Runner_Main(const std::vector<std::string>& args)
{
    g_RunnerExitCode = 0;
    MainThread_Register();
    bool firstPass = true;
    bool renamed = false;
    do {
        g_RestartRequested = false;
        g_GameFilePath.reset();
        const std::string beside = DefaultGameFilePath();
        if (FileOpens(beside)) g_GameFilePath = beside;
        if (firstPass)
            ParseCommandLineArgs(args);
        else
            ParseCommandLine(g_CommandLineText.c_str());
        if (g_GameFilePath.has_value() && !g_GameFilePath->empty()) g_GameFilePath = Path_MakeAbsolute(*g_GameFilePath);

        // Once per process, inside the game's own folder.
        if (!renamed) {
            renamed = true;
            std::string folder = GetExecutableDirectory();
            if (g_GameFilePath.has_value() && !g_GameFilePath->empty())
                folder = g_GameFilePath->substr(0, g_GameFilePath->find_last_of('/') + 1);
            RenameAtFiles(folder);
        }

        if (g_RunOptions.minidump)
            CrashHandler_Install(g_RunOptions.minidumpDir ? g_RunOptions.minidumpDir->c_str() : nullptr,
                                 g_RunOptions.fullMinidump);
        if (!PreInitRunner()) return 0;
        SetSchedulerResolution(kTimerPeriodMin);
        if (!InitRunner()) return g_RunnerExitCode;
        // The save area is known now: reports without a folder of their own go there.
        if (g_RunOptions.minidump && !g_RunOptions.minidumpDir) CrashHandler_Install(nullptr, g_RunOptions.fullMinidump);

        if (!g_RunOptions.headless && g_GameRunning) {
            while (g_GameRunning) {
                MainLoopStep();
                if (MainThread_IsCurrent()) ProcessWindowMessages();
            }
        }
        if (!g_GameRunning) EndGame();

        FinishMainLoop();
        PostQuitToMainWindow();
        ShutdownRunner();
        PrepareRestartCommandLine();
        g_GameFilePath.reset();
        GC_CollectFull();
        firstPass = false;
    } while (g_RestartRequested);

    UnsetSchedulerResolution();
    return g_RunnerExitCode;
}

// End-to-end: the runner executable started on data files made by the writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

// Runs a program with the arguments in `cwd`; extra "NAME=value" entries are
// added to the environment.
RunResult RunProgram(const char* program, const std::vector<std::string>& args, const fs::path& cwd,
                     const std::vector<std::string>& env = {})
{
    const fs::path out = cwd / "runner_stdout.txt";
    // Everything the child needs is prepared before the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // LeakSanitizer's exit scan reads the dynamic thread-local blocks it saw
    // handed out; under some memory layouts it follows a stale one left by a
    // library the graphics driver loaded and crashes itself ("Tracer caught
    // signal 11"), failing a child that did nothing wrong. The child runs
    // without that tracking; the in-process tests still check for leaks.
    std::string sanitizerOptions = "ASAN_OPTIONS=intercept_tls_get_addr=0";
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) {
            sanitizerOptions = std::string(*e) + ":intercept_tls_get_addr=0";
            continue;
        }
        envp.push_back(*e);
    }
    envp.push_back(sanitizerOptions.data());
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        execve(program, argv.data(), envp.data());
        _exit(127);
    }
    RunResult r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream f(out);
    r.output.assign(std::istreambuf_iterator<char>(f), {});
    return r;
}

RunResult RunRunner(const std::vector<std::string>& args, const fs::path& cwd,
                    const std::vector<std::string>& env = {})
{
    return RunProgram(PKX_RUNNER_PATH, args, cwd, env);
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class RunnerProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("pkx_runner_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path WriteGame(const std::string& name, DataFileWriter w = DataFileWriter())
    {
        const fs::path p = dir / name;
        EXPECT_TRUE(w.WriteTo(p.string()));
        return p;
    }
    fs::path dir;
};

TEST_F(RunnerProcessTest, StartsAGameAndReachesTheMainLoop)
{
    DataFileWriter w;
    w.options = DataFileWriter::Options{};
    w.globalInit = std::vector<int32_t>{};
    w.AddRawChunk("SPRT", {0, 0, 0, 0});
    const fs::path game = WriteGame("game.win", w);
    const fs::path log = dir / "run.log";
    const fs::path debugLog = dir / "debug.log";
    const RunResult r = RunRunner({"-game", game.string(), "-output", log.string(), "-debugoutput", debugLog.string()}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;

    // The run log holds the release console's start-up steps in order.
    const std::string run = ReadFile(log);
    size_t at = 0;
    for (const char* step : {"Loaded File ", "Variable_Global_Init()\n", "PrepareGame()\n", "Audio_Init()\n",
                             "Game_Prepare()\n", "Script_Prepare() \n", "TimeLine_Prepare() \n", "Object_Prepare() \n",
                             "Room_Prepare() \n", "Finished PrepareGame() \n", "Run_Start\n", "Entering main loop.\n"}) {
        const size_t found = run.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << run;
        at = found;
    }
    // The verbose steps go to the "-debugoutput" file.
    const std::string verbose = ReadFile(debugLog);
    at = 0;
    for (const char* step : {"Create Error Form\n", "RunnerLoadGame: ", "VQH Game launching. Game file: ",
                             "Get Resolution\n", "Get Header Information\n", "InitPKXFunctions\n", "Create Window\n",
                             "Init Graphics\n", "GR_D3D_Init()\n", "IO Init\n", "Process Messages\n", "Splash!\n",
                             "Start Frame\n", "Part Create Textures\n", "Debug Init Remote Interface\n", "VM Init\n",
                             "Create Load Form\n", "Do The Work\n", "LoadGameData()\n", "initialise everything!",
                             "Process Chunk: GEN8", "Process Chunk: OPTN", "Process Chunk: SPRT"}) {
        const size_t found = verbose.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << verbose;
        at = found;
    }
    // The renderer started on the window (SDL's offscreen driver draws with Mesa).
    EXPECT_NE(verbose.find("DirectX11: Using hardware device\n"), std::string::npos) << verbose;
}

TEST_F(RunnerProcessTest, MissingGameEndsWithExitCodeOne)
{
    const fs::path missing = dir / "missing.win";
    RunResult r = RunRunner({"-headless", "-game", missing.string()}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Unable to find game!!: " + missing.string()), std::string::npos) << r.output;

    // Headless without any game: exit code 1 and no message box. (The build
    // puts the game's data file beside the runner, so a link to it in an
    // empty folder stands in.)
    const fs::path alone = dir / "runner";
    std::error_code ec;
    fs::create_hard_link(PKX_RUNNER_PATH, alone, ec);
    if (ec) fs::copy_file(PKX_RUNNER_PATH, alone);
    const auto runAlone = [&](const std::vector<std::string>& args) { return RunProgram(alone.c_str(), args, dir, {}); };
    r = runAlone({"-headless"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output.find("Unable to find game"), std::string::npos) << r.output;

    // Not headless: there is no file dialog here, so the message names where
    // the game was looked for.
    r = runAlone({});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Unable to find game!!: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("data.win"), std::string::npos) << r.output;
}

TEST_F(RunnerProcessTest, DamagedOrUnknownChunksStopTheGame)
{
    // A chunk size that runs past the end of the file.
    DataFileWriter w;
    std::vector<uint8_t> bytes = w.Build();
    const uint32_t lengthAt = w.Find("GEN8")->headerAt + 4;
    bytes[lengthAt + 3] = 0x7F;
    const fs::path damaged = dir / "damaged.win";
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    RunResult r = RunRunner({"-game", damaged.string()}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Game data file is damaged: chunk GEN8: its size"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Failed to load the game\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Entering main loop."), std::string::npos);

    // An unknown chunk: the second pass fails and the game does not start.
    DataFileWriter u;
    u.AddRawChunk("WHAT", {1, 2, 3, 4});
    r = RunRunner({"-game", WriteGame("unknown.win", u).string()}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("unknown Chunk WHAT:"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Entering main loop."), std::string::npos);
}

TEST_F(RunnerProcessTest, HeadlessRunsNoMainLoop)
{
    // The game starts in its first room, and nothing would ever end it: the
    // process only ends because "-headless" runs no frames.
    DataFileWriter w;
    w.header->roomOrder = {0};
    const RunResult r = RunRunner({"-headless", "-game", WriteGame("game.win", w).string()}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Run_Start\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("About to startroom\n"), std::string::npos) << r.output;
}

TEST_F(RunnerProcessTest, AGameWithoutRoomsStopsBeforeItsFirstFrame)
{
    const RunResult r = RunRunner({"-game", WriteGame("game.win").string()}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("No room to start: the room order is empty\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("About to startroom"), std::string::npos) << r.output;
}

TEST_F(RunnerProcessTest, ExitOptionRunsTheNextGameInTheSameProcess)
{
    DataFileWriter second;
    second.header->projectName = "SecondGame";
    const fs::path a = WriteGame("first.win");
    fs::create_directories(dir / "next dir");
    const fs::path b = dir / "next dir" / "second.win";
    ASSERT_TRUE(second.WriteTo(b.string()));
    const fs::path log = dir / "run.log";
    const RunResult r = RunRunner({"-game", a.string(), "-exit", b.string(), "-output", log.string()}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string run = ReadFile(log);
    const size_t first = run.find("Loaded File " + a.string());
    const size_t next = run.find("Loaded File " + b.string());
    ASSERT_NE(first, std::string::npos) << run;
    ASSERT_NE(next, std::string::npos) << run;
    EXPECT_LT(first, next);
    // Both passes reached the main loop; the second pass has no "-exit", so it is the last.
    const size_t loop1 = run.find("Entering main loop.");
    ASSERT_NE(loop1, std::string::npos);
    EXPECT_NE(run.find("Entering main loop.", loop1 + 1), std::string::npos);
}

TEST_F(RunnerProcessTest, AtFilesBesideTheGameAreMovedIntoFolders)
{
    const fs::path game = WriteGame("game.win");
    std::ofstream(dir / "sprites@ship.png") << "png";
    const RunResult r = RunRunner({"-headless", "-game", game.string()}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir / "sprites" / "ship.png"));
}

TEST_F(RunnerProcessTest, UnusableInheritedRunnerBlockEndsTheProcess)
{
    const RunResult r = RunRunner({"-headless", "-game", WriteGame("game.win").string()}, dir,
                                  {"KILNMARK_RUNNER_BLOCK_HANDLE=7FFF"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Unable to map inherited SharedRunnerBlock (error "), std::string::npos) << r.output;
}

// The demonstration game, written by its tool and run with no display: the
// log of its objects' events shows the order of a run from the first room's
// creation events to the game end.
TEST_F(RunnerProcessTest, DemonstrationGameRunsItsRoomsAndEnds)
{
    const fs::path game = dir / "demo.win";
    RunResult made = RunProgram(PKX_MAKE_DEMO_PATH, {game.string()}, dir);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path log = dir / "run.log";
    const RunResult r = RunRunner({"-game", game.string(), "-output", log.string()}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;

    // The objects' lines, in order.
    std::vector<std::string> lines;
    {
        std::istringstream in(ReadFile(log));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("oDemo", 0) == 0) lines.push_back(line);
    }
    std::vector<std::string> expected = {
        "oDemoLogger pre-create in ref room rmDemoFirst", "oDemoLogger create in ref room rmDemoFirst", "oDemoCarrier create in ref room rmDemoFirst",
        "oDemoLogger game start in ref room rmDemoFirst", "oDemoLogger room start in ref room rmDemoFirst", "oDemoCarrier room start in ref room rmDemoFirst"};
    // Three steps in the first room; the third Step's room_goto skips the
    // rest of that frame (no End Step).
    for (int step = 1; step <= 3; ++step) {
        expected.push_back("oDemoLogger begin step " + std::to_string(step));
        expected.push_back("oDemoLogger step " + std::to_string(step));
        if (step < 3) expected.push_back("oDemoLogger end step " + std::to_string(step));
    }
    // The persistent carrier comes along without being made again, at the
    // head of the room's instances.
    for (const char* line : {"oDemoLogger room end in ref room rmDemoFirst", "oDemoLogger pre-create in ref room rmDemoLast",
                             "oDemoLogger create in ref room rmDemoLast", "oDemoCarrier room start in ref room rmDemoLast",
                             "oDemoLogger room start in ref room rmDemoLast"})
        expected.push_back(line);
    // Three seconds of steps at 60 frames a second; game_end in the last Step
    // skips the rest of its frame too.
    for (int step = 1; step <= 180; ++step) {
        expected.push_back("oDemoLogger begin step " + std::to_string(step));
        expected.push_back("oDemoLogger step " + std::to_string(step));
        if (step < 180) expected.push_back("oDemoLogger end step " + std::to_string(step));
    }
    for (const char* line :
         {"oDemoLogger room end in ref room rmDemoLast", "oDemoCarrier game end in ref room rmDemoLast", "oDemoLogger game end in ref room rmDemoLast"})
        expected.push_back(line);
    ASSERT_EQ(lines.size(), expected.size()) << ReadFile(log);
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << "line " << i;
}

TEST_F(RunnerProcessTest, DemonstrationToolRefusesBadArguments)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--fps", "0", "x.win"}, {"--fps", "abc", "x.win"}, {"a.win", "b.win"}}) {
        const RunResult r = RunProgram(PKX_MAKE_DEMO_PATH, args, dir);
        EXPECT_EQ(r.exitCode, 2) << r.output;
    }
    EXPECT_EQ(RunProgram(PKX_MAKE_DEMO_PATH, {(dir / "no such dir" / "x.win").string()}, dir).exitCode, 1);
}

}  // namespace

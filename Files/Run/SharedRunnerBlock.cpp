#include "Files/Run/SharedRunnerBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"

namespace {

constexpr const char* kVariable = "KILNMARK_RUNNER_BLOCK_HANDLE";

uint8_t g_default[SHARED_RUNNER_BLOCK_SIZE];
uint8_t* g_block = nullptr;
int g_fd = -1;

void FillDefaults(uint8_t* block)
{
    static const int32_t words[17] = {640, 480, 640, 480, 0, 0, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1, 1};
    std::memset(block, 0, SHARED_RUNNER_BLOCK_SIZE);
    std::memcpy(block, words, sizeof words);
}

}  // namespace

void SharedRunnerBlock_Init()
{
    if (g_block != nullptr) return;
    FillDefaults(g_default);
    if (const char* inherited = std::getenv(kVariable)) {
        char* end = nullptr;
        const unsigned long long fd = std::strtoull(inherited, &end, 16);
        void* map = MAP_FAILED;
        if (end != inherited && fd <= 0x7FFFFFFF)
            map = mmap(nullptr, SHARED_RUNNER_BLOCK_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, int(fd), 0);
        if (map == MAP_FAILED) {
            RunConsole_Error().Output("Unable to map inherited SharedRunnerBlock (error %u)!\n", unsigned(errno));
            Runner_EndProcess(1);
        }
        g_fd = int(fd);
        g_block = static_cast<uint8_t*>(map);
        unsetenv(kVariable);
        return;
    }
    const int fd = memfd_create("SharedRunnerBlock", 0);
    if (fd < 0 || ftruncate(fd, SHARED_RUNNER_BLOCK_SIZE) != 0) {
        RunConsole_Error().Output(
            "Unable to create file mapping for SharedRunnerBlock (error %u), game_change() will be unavailable\n",
            unsigned(errno));
        if (fd >= 0) close(fd);
        g_block = g_default;
        return;
    }
    void* map = mmap(nullptr, SHARED_RUNNER_BLOCK_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        RunConsole_Error().Output("Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n",
                                  unsigned(errno));
        close(fd);
        g_block = g_default;
        return;
    }
    g_fd = fd;
    g_block = static_cast<uint8_t*>(map);
    FillDefaults(g_block);
}

uint8_t* SharedRunnerBlock_Get()
{
    if (g_block == nullptr) {
        FillDefaults(g_default);
        return g_default;
    }
    return g_block;
}

bool SharedRunnerBlock_IsShared() { return g_fd >= 0; }

void SharedRunnerBlock_Publish()
{
    if (g_fd < 0) return;
    char text[32];
    std::snprintf(text, sizeof text, "%llX", (unsigned long long)g_fd);
    setenv(kVariable, text, 1);
}

void SharedRunnerBlock_Unpublish() { unsetenv(kVariable); }

#pragma once
// The game's header ("GEN8"): what the game is called, its window, its option
// bits, the room order and the game speed. The first pass over the data file
// reads what the window and the built-in table need; the second pass reads it
// again with the room order and speed.
#include <cstdint>
#include <string>
#include <vector>

class ChunkReader;

// Flags word bits the runner uses.
constexpr uint32_t HEADER_FLAG_FULLSCREEN = 0x1;
constexpr uint32_t HEADER_FLAG_KEEP_ASPECT = 0x10;
constexpr uint32_t HEADER_FLAG_SHOW_CURSOR = 0x20;
constexpr uint32_t HEADER_FLAG_RESIZABLE = 0x40;
constexpr uint32_t HEADER_FLAG_NO_EXTERNAL_CALLS = 0x1000;
constexpr uint32_t HEADER_FLAG_ROAMING_SAVE = 0x2000;
constexpr uint32_t HEADER_FLAG_BORDERLESS = 0x4000;
constexpr uint32_t HEADER_FLAG_INTERFACE_97 = 0x10000;

struct GameHeader {
    bool read = false;                  // a header chunk has been read
    uint8_t debugOffFlags = 0;          // non-zero: no debugger events, no profiler
    uint8_t version = 0;
    std::string gameName;
    std::string configName = "Default";
    std::string projectName;
    std::string displayName = "Made with Kilnmark";
    uint32_t lastInstanceId = 0;
    uint32_t lastTileId = 0;
    uint32_t gameId = 0;
    uint32_t gameIdWords[4] = {0, 0, 0, 0};
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 480;
    uint32_t initialWindowWidth = 800;
    uint32_t initialWindowHeight = 480;
    uint32_t flags = 2;
    bool externalCallsOff = false;      // flags bit 12
    bool interfaceFlag97 = false;       // flags bit 16
    uint64_t runtimeOptions = ~uint64_t(0);
    bool formatAtLeast15 = false;
    std::vector<int32_t> roomOrder;
    bool gameSpeedSet = false;
    float gameSpeed = 0.0f;             // frames per second (version 14 on)

    // debug_mode: true while bit 0 of the debug-off flags is clear.
    bool DebugMode() const { return (debugOffFlags & 1) == 0; }
};

extern GameHeader g_GameHeader;

// Reads one of "GEN7", "GEN8", "GENL" before the window exists; ends by
// registering every built-in family. False when the chunk is damaged.
bool Header_ReadFirstPass(ChunkReader& chunk);
// The second pass: instance and tile ids, window again, room order, speed.
bool Header_ReadSecondPass(ChunkReader& chunk);
bool RoomOrder_Load(ChunkReader& chunk);

// Back to the values before any header was read (tests, shutdown).
void GameHeader_Reset();

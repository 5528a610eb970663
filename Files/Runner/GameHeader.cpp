#include "Files/Runner/GameHeader.h"

#include "Files/Run/CommandLine.h"
#include "Files/Run/GameIdentity.h"
#include "Files/Run/FunctionRegistry.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Runner/ChunkReader.h"

GameHeader g_GameHeader;

void GameHeader_Reset() { g_GameHeader = GameHeader(); }

namespace {

bool ReadWindow(ChunkReader& c)
{
    GameHeader& h = g_GameHeader;
    if (!c.U32(60, h.windowWidth, "window width") || !c.U32(64, h.windowHeight, "window height") ||
        !c.U32(68, h.flags, "flags word"))
        return false;
    if (g_RunOptions.inAWindow) h.flags &= ~HEADER_FLAG_FULLSCREEN;
    return true;
}

// Where the room order lies for each format version.
uint32_t RoomOrderOffset(uint8_t version)
{
    if (version < 8) return 44;
    if (version < 10) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

}  // namespace

bool Header_ReadFirstPass(ChunkReader& c)
{
    GameHeader& h = g_GameHeader;
    uint32_t text = 0;
    const char* s = nullptr;
    if (!c.U8(0, h.debugOffFlags, "debug flags") || !c.U8(1, h.version, "format version")) return false;

    if (!c.U32(8, text, "configuration name") || !c.Text(text, s, "configuration name")) return false;
    h.configName = s != nullptr ? s : "Default";
    if (!c.U32(4, text, "game name") || !c.Text(text, s, "game name")) return false;
    h.gameName = s != nullptr ? s : "";
    if (!c.U32(40, text, "project name") || !c.Text(text, s, "project name")) return false;
    h.projectName = s != nullptr ? s : "";
    if (!c.U32(20, h.gameId, "game id")) return false;

    uint32_t flags = 0;
    if (!c.U32(68, flags, "flags word")) return false;
    h.externalCallsOff = (flags & HEADER_FLAG_NO_EXTERNAL_CALLS) != 0;
    h.interfaceFlag97 = (flags & HEADER_FLAG_INTERFACE_97) != 0;

    if (h.version >= 10) {
        if (!c.U32(100, text, "display name") || !c.Text(text, s, "display name")) return false;
        if (s != nullptr) h.displayName = s;
    }
    if (h.version >= 12) {
        if (!c.U64(112, h.runtimeOptions, "run-time options")) return false;
    } else {
        h.runtimeOptions = ~uint64_t(0);
    }
    if (h.version >= 8) {
        if (!ReadWindow(c)) return false;
        h.initialWindowWidth = h.windowWidth;
        h.initialWindowHeight = h.windowHeight;
        // The application surface starts at the game's window size.
        g_FrameDraw.appSurfaceWidth = int32_t(h.windowWidth);
        g_FrameDraw.appSurfaceHeight = int32_t(h.windowHeight);
    }
    h.formatAtLeast15 = h.version >= 15;
    h.read = true;
    // The file areas name the save, temporary and cache folders after the game.
    GameIdentity_SetName(h.projectName.c_str());
    GameIdentity_SetOptionFlags(flags);

    RunConsole_Verbose().Output("InitPKXFunctions\n");
    Function_RegisterAll();
    return true;
}

bool RoomOrder_Load(ChunkReader& c)
{
    GameHeader& h = g_GameHeader;
    const uint32_t at = RoomOrderOffset(h.version);
    uint32_t count = 0;
    if (!c.U32(at, count, "room order count")) return false;
    if (!c.CountFits(at + 4, count, 4, "room order")) return false;
    h.roomOrder.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t room = 0;
        c.U32(at + 4 + 4 * i, room, "room order");
        h.roomOrder[i] = int32_t(room);
    }
    return true;
}

bool Header_ReadSecondPass(ChunkReader& c)
{
    GameHeader& h = g_GameHeader;
    if (!c.U8(1, h.version, "format version")) return false;
    if (!c.U32(20, h.gameId, "game id")) return false;
    for (uint32_t i = 0; i < 4; ++i)
        if (!c.U32(24 + 4 * i, h.gameIdWords[i], "game id words")) return false;
    if (!c.U32(12, h.lastInstanceId, "last instance id") || !c.U32(16, h.lastTileId, "last tile id")) return false;
    if (h.version >= 8 && !ReadWindow(c)) return false;
    if (!RoomOrder_Load(c)) return false;
    if (h.version < 14) return true;
    const uint64_t speedAt = 172 + 4 * uint64_t(h.roomOrder.size());
    if (speedAt > UINT32_MAX || !c.F32(uint32_t(speedAt), h.gameSpeed, "game speed")) {
        if (speedAt > UINT32_MAX) c.Fail("game speed lies past the chunk's end");
        return false;
    }
    h.gameSpeedSet = true;
    return true;
}

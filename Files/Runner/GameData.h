#pragma once
// The game data file: found, read whole into memory and interpreted in two
// passes.
//
// The first pass (ScanGameDataHeader) runs before the window exists and takes
// what the window, the built-in table and the variable tables need: header,
// strings, code names, variables, extensions. The second pass
// (LoadGameDataChunks) resets the asset tables, creates the global object and
// hands every chunk to the reader of its asset kind. PrepareGame then prepares
// the loaded assets in a fixed order.
//
// The file is never trusted: every offset, count and length read from it is
// checked against its size, and a damaged file fails the load with a message
// that names the chunk.
#include <cstdint>
#include <string>

class IniFile;
struct CompiledGameInfo;

// Finds and reads the game file, "options.ini" beside it and the debug
// companion file. True when the game file was read. False when there is no game
// to run: the message (if any) has been shown and the caller ends the process
// with exit code 1.
bool RunnerLoadGame();

// The first pass. False when the file is damaged or a variable cannot be bound
// (the error has been reported); start-up then stops.
bool ScanGameDataHeader(uint8_t* image, uint32_t size);
// "LoadGameData()" and the second pass over the loaded image.
bool LoadGameData();
// The second pass. False for a null image, an unknown chunk tag, a damaged
// chunk or a function reference that cannot be bound.
bool LoadGameDataChunks(uint8_t* image, uint32_t size);
// Asset preparation in order; false (after a message) when a step fails.
bool PrepareGame();
// The graphics start: device, tileset and sprite textures.
bool Graphics_StartUp();
// Shutdown: frees the image, the companion file and the tables that point into them.
void GameData_Free();

// The loaded image (null when none) and its size.
uint8_t* GameData_Image();
uint32_t GameData_Size();
// Whether a text lies inside the loaded image (texts there are never freed).
bool IsStaticString(const void* text);
// Loader-owned copy of an image, for tests that drive the passes directly.
void GameData_SetImage(const uint8_t* bytes, uint32_t size);

// The compiled game's record the load binds: the program's own (filled on
// first use) unless one was handed over (tests build games in memory; null
// goes back to the program's). Shutdown forgets it.
void GameData_UseCompiledGame(const CompiledGameInfo* info);
const CompiledGameInfo* GameData_CompiledGame();

// "options.ini" as read by RunnerLoadGame; null when there was none.
IniFile* GameData_OptionsIni();

// The open-file dialog used when no game file is known; this platform has
// none, so it always gives null (as a cancelled dialog would).
const char* ChooseGameFile();

// ---- The debug companion file (".vqdebug" beside the game file).
// The debug record of a code entry, or null.
const uint8_t* DebugInfo_GetCodeEntry(int32_t codeIndex);
// Reads a companion image (tests); false when its stored length is wrong.
bool DebugInfo_Load(const uint8_t* bytes, uint32_t size);

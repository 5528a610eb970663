#pragma once
// The runner's table of ten named scores and its file "hiscore.dat" in the
// save area: reset at start-up, read the first time a highscore built-in needs
// it, changed in memory, written back at shutdown when it changed.
//
// "hiscore.dat", little-endian: "HISC", the file's size (u32), then ten
// records in place order: the name's length L (u32, 0 for no name), L name
// bytes, 0xF0 bytes up to the next multiple of 4, the value (i32). A place
// without a name is two zero words.
#include <cstdint>
#include <string>

constexpr int32_t HIGHSCORE_PLACES = 10;

// Every place: "<nobody>" and 0. The table counts as unchanged.
void Highscore_Clear();
// Inserts before the first place whose value is lower; equal values keep the
// older score above. Nothing when no place is lower.
void Highscore_Add(const char* name, int32_t value);
// Place 1..10; other places answer "" and 0.
std::string Highscore_GetName(int32_t place);
int32_t Highscore_GetValue(int32_t place);
// Reads "hiscore.dat" from the save area; a missing, short or foreign file
// leaves the table as it was. The table then counts as unchanged.
void HighScore_Load();
// The reading of a file's bytes (the loader's and the fuzzer's entry).
void Highscore_LoadBytes(const uint8_t* bytes, size_t size);
// Writes the file when the table changed since it was last read or written.
// The new file replaces the old one only once complete; a file that cannot be
// written is reported on the error console and the table stays changed.
void Highscore_Save();
// The file's bytes for the table as it is.
std::string Highscore_Serialise();
bool Highscore_Changed();

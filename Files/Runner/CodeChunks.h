#pragma once
// The chunks that bind the game's code: the string table ("STRG"), the code
// table ("CODE"), the byte-code variable and function references ("VARI",
// "FUNC"), the global-initialisation and game-end code lists ("GLOB",
// "BXEN"), the feature list ("FEAT") and the language tables ("LANG").
//
// Texts kept here point into the loaded game data image and live as long as it.
#include <cstdint>
#include <vector>

class ChunkReader;

// ---- STRG: each entry is a u32 length followed by the zero-terminated text.
bool StringTable_Load(ChunkReader& chunk);
int32_t StringTable_Count();
// The text of entry i; null outside 0 .. count-1.
const char* StringTable_Get(int32_t index);

// ---- CODE.
// First pass: only notes that the chunk exists (the runner always runs the
// compiled game, which names its code entries itself).
void Code_NoteChunk();
bool Code_ChunkSeen();
// Second pass: walks (format 15 on) or converts in place (earlier formats)
// the byte code of every entry.
bool Code_ConvertByteCode(ChunkReader& chunk);
// The old-format opcode conversion of one instruction word.
uint32_t Code_ConvertOldInstruction(uint32_t word);

// ---- VARI (first pass) and FUNC (second pass): bind the byte code's
// variable and function references. False when the chunk is damaged (the load
// error is set) or a name cannot be bound (reported here, load error empty);
// either way the game does not start.
bool Variables_BindByteCode(ChunkReader& chunk);
bool Functions_BindByteCode(ChunkReader& chunk);

// ---- GLOB and BXEN: code-entry index lists.
bool CodeList_Load(ChunkReader& chunk, std::vector<int32_t>& out);
extern std::vector<int32_t> g_GlobalInitCode;  // "GLOB"
extern std::vector<int32_t> g_GameEndCode;     // "BXEN"

// ---- FEAT.
bool Features_Load(ChunkReader& chunk);
extern std::vector<const char*> g_FeatureNames;

// ---- LANG.
struct LanguageEntry {
    const char* name;
    const char* region;
    std::vector<const char*> texts;  // one per key
};
struct LanguageTables {
    std::vector<const char*> keys;
    std::vector<LanguageEntry> languages;
    int32_t current = -1;
};
extern LanguageTables g_Languages;
bool Language_Load(ChunkReader& chunk);

// Forgets everything read from these chunks (shutdown, tests).
void CodeChunks_Reset();

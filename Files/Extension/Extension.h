#pragma once
// Extension packages and their native libraries, as start-up sees them.
//
// Least form until extensions are built: the "EXTN" chunk is accepted and
// skipped, no library is bound and the pre-graphics calls of options.ini do
// nothing but say so on the verbose console.
#include <cstdint>

class ChunkReader;

// The "EXTN" reader of the first pass.
bool Extension_LoadChunk(ChunkReader& chunk);
// Loads and binds the libraries the packages name.
void Extension_BindLibraries();
// Calls `entry` (with `arg`) in every library of the ';'-separated list before
// the graphics start.
void DLL_RunPreGraphicsInit(const char* libraries, const char* entry, const char* arg);
// Runs every extension file's initialisation function at the game start;
// false when one fails. Least form: there is none to run.
inline bool Extension_RunInitializers() { return true; }
// Runs every extension file's finalisation function; false when one fails.
inline bool Extension_RunFinalizers() { return true; }

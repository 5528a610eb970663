#pragma once
// What every fuzz target shares: the consoles written to nowhere (a reader's
// messages for damaged input are expected, and printing them would cost most
// of each run), no dialogs, and the program's main thread registered once.
#include <cstdint>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Run/MainThread.h"
#include "Files/Runner/ChunkReader.h"

inline void Fuzz_SilenceConsoles()
{
    for (TConsole* console : {&g_RunnerConsole, &g_DebugConsole, &g_VerboseConsole}) {
        console->SetStdoutEnabled(false);
        console->SetSilent(true);
    }
}

inline void Fuzz_QuietRuntime()
{
    // Set again for every input: the targets' resets between inputs clear it.
    ErrorDialog_SetFunction([](const char*, bool) { return true; });
    static bool done = false;
    if (done) return;
    done = true;
    MainThread_Register();
    Fuzz_SilenceConsoles();
}

// Hands each chunk of a game data file image (after the "FORM" header) to
// `read` as the loader would, stopping at the first chunk that reaches past
// the image.
template <typename Read>
void Fuzz_ForEachChunk(std::vector<uint8_t>& image, Read&& read)
{
    uint32_t at = 8;
    while (uint64_t(at) + 8 <= image.size()) {
        const uint32_t tag = ReadLE32(image.data() + at);
        const uint32_t length = ReadLE32(image.data() + at + 4);
        const uint32_t payload = at + 8;
        if (uint64_t(payload) + length > image.size()) break;
        ChunkReader chunk(tag, image.data(), uint32_t(image.size()), payload, length);
        read(tag, chunk);
        at = payload + length;
    }
}

#pragma once
// What every fuzz target shares: the consoles written to nowhere (a reader's
// messages for damaged input are expected, and printing them would cost most
// of each run), no dialogs, and the program's main thread registered once.
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Run/MainThread.h"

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

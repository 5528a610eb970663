#pragma once
// The runner's consoles: every runner message and diagnostic goes through one
// of them.
//
// - g_RunnerConsole: runner messages ("Entering main loop.", "ERROR!!! :: ...");
//   appends to the "-output" file.
// - g_DebugConsole: diagnostics; appends to the "-debugoutput" file.
// - g_VerboseConsole: start-up progress; writes nothing until "-debugoutput" is
//   given, then prints like the others and appends to the "-debugoutput" file.
//
// Output may come from any thread. Each line is handed, in this order, to the
// debugger's capture buffer (while capturing), the console's output callback,
// the debug-string output (standard error here), the console's log file
// (opened "a+" and closed again per line) and standard output. One lock keeps
// lines whole and guards the capture buffer, the callbacks and the options;
// a callback may print to a console again on the same thread.
#include <cstdarg>
#include <string>

#include "Files/Debug/IConsole.h"

class TConsole : public tagIConsole {
public:
    using Callback = void (*)(void* user, const char* text);

    // useDebugFile: the console appends to the "-debugoutput" file (else to the
    // "-output" file). A silent console writes nothing at all until switched on.
    constexpr explicit TConsole(bool useDebugFile, bool silent = false)
        : m_useDebugFile(useDebugFile), m_silent(silent)
    {
    }

    bool Query() override { return true; }
    // printf-style; formats into a 4096-byte buffer (longer texts are cut); a
    // null format writes "\n".
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args);
    // Writes a finished text as it is (never read as a format).
    void OutputText(const char* text);

    // The callback gets every line; after SetOutputCallback returns, the old
    // callback is no longer running on any thread.
    void SetOutputCallback(Callback cb, void* user);
    void SetStdoutEnabled(bool on);
    void SetSilent(bool silent);
    bool IsSilent() const;
    bool UsesDebugFile() const { return m_useDebugFile; }

private:
    bool m_useDebugFile;
    bool m_silent;
    bool m_stdout = true;
    Callback m_callback = nullptr;
    void* m_user = nullptr;
};

extern TConsole g_RunnerConsole;
extern TConsole g_DebugConsole;
extern TConsole g_VerboseConsole;

TConsole& RunnerConsole();
TConsole& DebugConsole();
TConsole& VerboseConsole();
// Start-up progress lines: the verbose console.
TConsole& StartupLog();

// printf into a 1024-byte buffer (longer texts are cut), then to the debug console.
void DebugConsole_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Command-line options (start-up sets them before the game runs).

// "-output FILE": g_RunnerConsole appends to FILE. Null or empty switches it off.
void Console_SetOutputFile(const char* path);
// "-debugoutput FILE": g_DebugConsole and the verbose console append to FILE,
// and the verbose console starts printing. Null switches the file off and
// silences the verbose console again.
void Console_SetDebugOutputFile(const char* path);
// "-outputdebugstring" and debug_event "OutputDebugOn"/"OutputDebugOff": every
// line also goes to the debug-string output (standard error on this platform).
void Console_SetOutputDebugString(bool on);
bool Console_OutputDebugString();

// ---- The debugger's console capture.

// While capture is on every line (of every console that prints) is kept, up to
// 32766 bytes; a line that would go beyond is dropped whole. The buffer exists
// from the first time capture is switched on.
void Console_SetCaptureEnabled(bool on);
bool Console_CaptureExists();
// The captured text; the buffer is emptied.
std::string Console_TakeCapture();

// Back to the start state: no files, no debug-string output, capture off and
// empty, the verbose console silent. Callbacks and stdout switches stay.
void Console_ResetForTests();

#pragma once
// The consoles that start-up, loading and the main loop write to, by role:
//   error   - warnings and errors (the debug console: standard output and the
//             "-debugoutput" file);
//   release - the run log (the runner console: standard output and the
//             "-output" file);
//   verbose - start-up diagnostics (silent unless "-debugoutput" is given).
#include <string>

#include "Files/Debug/DebugConsole.h"

inline TConsole& RunConsole_Error() { return g_DebugConsole; }
inline TConsole& RunConsole_Release() { return g_RunnerConsole; }
inline TConsole& RunConsole_Verbose() { return g_VerboseConsole; }

// Hands the two file options to the consoles. Null or empty names switch a
// file off; the verbose console prints only while a "-debugoutput" file is named.
void RunConsoles_Configure(const char* outputFile, const char* debugOutputFile);

// Tests: every line of the three consoles (the verbose one included) goes into
// the text, and nothing to standard output, until called with null.
void RunConsoles_SetCapture(std::string* capture);

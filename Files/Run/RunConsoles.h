#pragma once
// The three consoles that start-up, loading and the main loop write to:
//   error   - warnings and errors; standard output, and the "-debugoutput" file;
//   release - the run log; standard output, and the "-output" file;
//   verbose - start-up diagnostics; silent unless "-debugoutput" is given, then
//             like the error console.
//
// Least form until the debugger area's consoles exist: three TConsole objects
// of our own whose output callback appends to the option's file (opened "a+"
// for each line, so a crash never loses what was written). When the real
// consoles land, these three accessors forward to them and
// RunConsoles_Configure hands them the two file options.
#include <string>

#include "Files/Debug/DebugConsole.h"

TConsole& RunConsole_Error();
TConsole& RunConsole_Release();
TConsole& RunConsole_Verbose();

// Null or empty names switch a file off. The verbose console prints only when
// a "-debugoutput" file is named.
void RunConsoles_Configure(const char* outputFile, const char* debugOutputFile);

// Tests: route all three consoles into one text (null stops it); standard
// output stays off while a capture is installed.
void RunConsoles_SetCapture(std::string* capture);

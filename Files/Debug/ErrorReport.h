#pragma once
// The runtime error report: builds the report of a script error and either
// throws it as a script exception (once the game's variable tables exist) or
// shows it and asks the game to quit.
//
// Least form: the report is the message alone (the stack-trace lines travel
// in the exception struct); the headline that names the event, timeline or
// room, and the dialog window, come with the debugger and error-reporting
// area. Headless runs show no dialog.
#include <cstdint>

// abort 1 ends the game after showing; no-throw 1 never throws.
void ShowRuntimeError(const char* message, int32_t abort, int32_t noThrow);
// Shows a finished report: dialog, pending error text, log line, quit on abort.
void ShowErrorMessage(const char* text, int32_t abort);

// Set by "-headless": no error dialogs.
extern bool g_ErrorDialogsSuppressed;
// The dialog; returns whether the user chose to abort (a dialog without the
// choice always aborts). Tests install one to see what is shown.
using ErrorDialogFunction = bool (*)(const char* text, int32_t abort);
void ErrorDialog_SetFunction(ErrorDialogFunction dialog);

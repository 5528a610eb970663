#pragma once
// The error dialog, "Code Error": shows the text of a runtime error report and
// lets the user copy it, clear it, end the game (Abort) or, for errors that
// allow it, go on (Ignore).
//
// Where a display exists it is an SDL message box; without one the text goes
// to standard error and the answer is Abort (Ignore when that is offered).
// Tests install a function of their own in its place.
#include <cstdint>

// The dialog's record: the laid-out text (null after Clear) and whether the
// Ignore button is shown. Every error sets both before the dialog runs.
const char* ErrorDialog_Text();
bool ErrorDialog_AllowIgnore();

// Start-up's "Create Error Form" step.
void ErrorDialog_Create();

// Lays the text out for the dialog ("\r\n" line ends, a rule of underscores on
// top, tabs as seven spaces, one break per "\r\n"/"\n\r" pair), stores it with
// allowIgnore and runs the dialog. True when the user chose Abort.
bool ErrorDialog_ShowText(const char* text, bool allowIgnore);

// Runs the dialog on the record: 1 for Abort, 0 for Ignore.
int32_t ErrorDialog_Run();

// The dialog's Copy (the text to the clipboard; nothing after Clear) and Clear
// (the record's text becomes null, the dialog shows one space).
void ErrorDialog_Copy();
void ErrorDialog_Clear();

// debug_event "BreakOnError": the dialog first stops in an attached native
// debugger (nothing happens when none is attached).
void ErrorDialog_SetBreakOnError(bool on);
bool ErrorDialog_BreakOnError();

// A replacement for the dialog window: gets the laid-out text and whether
// Ignore is offered, returns true for Abort. Null restores the real dialog.
using ErrorDialogFunction = bool (*)(const char* text, bool allowIgnore);
void ErrorDialog_SetFunction(ErrorDialogFunction dialog);

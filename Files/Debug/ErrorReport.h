#pragma once
// The runtime error report: turns a failed script operation into one error
// text that names what was running (room creation code, a shader compilation,
// a timeline moment, or an object's event and action) followed by the message.
// Once the game's variable tables exist the report is thrown into the script
// as a VQPKXException; before that (or when asked not to throw) it is shown:
// the error dialog (unless "-headless" or "-noerrors"), the pending error
// text, the line "ERROR!!! :: <text>" on the runner console, and, on abort, the
// request that ends the game.
#include <cstdint>

#include "Files/Debug/ErrorDialog.h"

// abort 1 ends the game after showing; noThrow 1 never throws. The message is
// data, never a format.
void ShowRuntimeError(const char* message, int32_t abort, int32_t noThrow);
// Shows a finished report; nothing happens while an earlier error is ending
// the game.
void ShowErrorMessage(const char* text, int32_t abort);

// ---- Options.

// "-headless": no error dialogs.
extern bool g_ErrorDialogsSuppressed;
void ErrorDialog_SetHeadless(bool on);
// "-noerrors": error reporting off: no dialog; the error is still printed and
// ends the game.
void ErrorDialog_SetNoErrors(bool on);
// The game's option to abort on every error (options chunk): every shown error
// ends the game.
void ErrorReport_SetAbortOnEveryError(bool on);

// Options back to their defaults and the real dialog back in place.
void ErrorReport_ResetForTests();

#pragma once
// Our own small dialog windows, shaped like the desktop's template dialogs:
// a template lists the controls (push buttons, one-line edits, static texts)
// with ids and positions in dialog units; a dialog procedure receives the
// initialisation and the commands (a button pressed, Enter for the default
// button, Escape and the close box as IDCANCEL) and ends the dialog.
//
// Each dialog is an SDL2 window of its own, kept on top, drawn with SDL's
// software renderer and SDL2_ttf in DejaVu Sans. Keys: Tab and Shift+Tab move
// the focus between buttons and edits, Enter presses the focused button or
// else the default one, Space presses the focused button, Escape sends
// IDCANCEL; typed text goes to the focused edit (Backspace deletes). A
// password edit shows its characters hidden.
//
// Modeless dialogs are served by the game's message pump (the window layer
// hands their platform events here); a modal dialog runs its own loop until it
// ends, taking the keyboard whichever window it is sent to, and leaves the
// other events queued for the game. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "compat/window/window.h"

namespace dlg {

enum class ControlKind { Button, Edit, Static };
enum : uint32_t { CONTROL_DEFAULT = 1, CONTROL_PASSWORD = 2, CONTROL_CENTRED = 4 };

struct ControlTemplate {
    int32_t id;
    ControlKind kind;
    const char* text;
    int32_t x, y, width, height;  // dialog units
    uint32_t flags;
};

struct DialogTemplate {
    const char* caption;
    int32_t width, height;  // dialog units
    std::vector<ControlTemplate> controls;
};

// Messages to a dialog procedure.
enum : uint32_t { DM_INITDIALOG = 0x0110, DM_COMMAND = 0x0111 };
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;

struct Dialog;
// wParam: the control id for DM_COMMAND. Returns whether the message was handled.
using DialogProc = intptr_t (*)(Dialog* dialog, uint32_t message, uintptr_t wParam);

// Whether dialog windows can be made (video is up and the font loads).
bool Available();

// A modeless dialog: made hidden, DM_INITDIALOG sent, then shown. Null when no
// window can be made.
Dialog* CreateDialog(const DialogTemplate& templ, DialogProc proc, void* user);
// A modal dialog: runs until the procedure ends it; returns the result given
// to EndDialog (-1 when no window can be made).
intptr_t RunModal(const DialogTemplate& templ, DialogProc proc, void* user);
// Ends the dialog with a result: a modeless one is destroyed once its
// procedure returns, a modal one ends its loop.
void EndDialog(Dialog* dialog, intptr_t result);

// Destroys every open modeless dialog without a message (tests, game end).
void CloseAll();

void* GetUser(const Dialog* dialog);
uint32_t GetWindowID(const Dialog* dialog);
// Dialogs open now (modeless and modal).
int32_t OpenCount();
// The open dialogs, oldest first.
std::vector<Dialog*> OpenDialogs();

void SetCaption(Dialog* dialog, const char* utf8);
std::string GetCaption(const Dialog* dialog);
bool HasItem(const Dialog* dialog, int32_t id);
void SetItemText(Dialog* dialog, int32_t id, const char* utf8);
std::string GetItemText(const Dialog* dialog, int32_t id);
void SetFocusItem(Dialog* dialog, int32_t id);
int32_t GetFocusItem(const Dialog* dialog);

// Geometry in pixels, relative to the dialog's client area.
wnd::Rect GetDialogRect(const Dialog* dialog);
void SetDialogSize(Dialog* dialog, int32_t width, int32_t height);
bool GetItemRect(const Dialog* dialog, int32_t id, wnd::Rect* out);
void SetItemRect(Dialog* dialog, int32_t id, const wnd::Rect& rect);
// Height of a text drawn word-wrapped in the width, -1 without a font.
int32_t MeasureTextHeight(const char* utf8, size_t length, int32_t width);

// Takes a platform event that belongs to an open dialog (the window layer's
// filter); true when it was taken.
bool HandleEvent(const SDL_Event& event);

}  // namespace dlg

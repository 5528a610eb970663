#pragma once
// The interaction family: the message, question and input dialogs (modal and
// queued), the open and save file dialogs, the highscore table, then the
// keyboard and mouse built-ins and the gesture family.
void RegisterInteractionFunctions();
// The keyboard and mouse built-ins alone (checks, key map, clearing, wheel,
// num lock, synthetic keys, the on-screen keyboard status).
void Interaction_RegisterInputBuiltins();
// window_handle and window_device (the miscellaneous family).
void Window_RegisterHandleBuiltins();
// clipboard_get_text, clipboard_has_text, clipboard_set_text.
void Clipboard_RegisterBuiltins();
// Tests: the highscore table is read from its file again on next use.
void Interaction_ForgetHighscoreLoad();

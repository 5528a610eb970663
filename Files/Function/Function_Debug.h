#pragma once
// The built-ins through which scripts talk to the developer and set the game
// speed: show_debug_message, show_debug_message_ext, game_set_speed and
// game_get_speed.
//
// Messages go to the output console (the runner console, whose lines also go
// to the "-output" file) and, unless the game data file switches the debugger
// off, to the debugger's event log.

// Registers them all; the miscellaneous family registers the three groups
// apart, each in its place among the family's other built-ins.
void Debug_RegisterBuiltins();
// The messages, the overlay switches and debug_event.
void Debug_RegisterOutputBuiltins();
// gc_*.
void Debug_RegisterCollectorBuiltins();
// game_set_speed, game_get_speed.
void Debug_RegisterSpeedBuiltins();

// Writes a message to the output console: a text of up to 1024 bytes as one
// line; a longer one in pieces of 1023 bytes without a line end, then the rest
// ending the line. Then, unless the debugger is off, logs it as a user event.
void Debug_PrintMessage(const char* text);

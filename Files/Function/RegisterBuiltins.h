#pragma once
// Enters every built-in family into the built-in function table, in order.
// Start-up runs it once, after the game data file's header is read and before
// the compiled game's calls are bound by name.
void RegisterBuiltinFunctions();

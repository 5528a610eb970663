#pragma once
// Saved games as the frame uses them.
//
// Least form until saved games are built: no load is ever queued.

// Carries out a queued game_load at the start of a frame.
inline void Game_ApplyPendingLoad() {}

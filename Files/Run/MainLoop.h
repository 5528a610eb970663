#pragma once
// The game's run as start-up drives it: preparation, the start in the first
// room, the frames and the end of the game.
//
// Least form until the main loop is built: the game is prepared with nothing
// to do, Run_Start marks it running, and the first main-loop step ends it the
// way a quit message would, so a start-up runs through to a clean shutdown.

bool Game_Prepare();
void Run_Start();
// One turn of the main loop.
void MainLoopStep();
// Ends the game once the main loop has stopped.
void EndGame();

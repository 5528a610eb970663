#pragma once
// The queue of a saved game to load, applied at the start of a frame.
class IBuffer;

// Queues a buffer for Game_ApplyPendingLoad. A buffer made for a file load
// belongs to the queue from here on (it is deleted after applying, or at once
// when refused). While a load is queued a further one is refused with a
// warning; false then.
bool Game_QueueLoad(IBuffer* buffer, bool madeForFileLoad);
bool Game_LoadQueued();
// Takes the queued buffer and reads it from the start, block by block,
// stopping at the first block that fails: game state header, global
// variables, cameras, rooms with their instances, virtual keys. False when
// nothing was queued or a block failed (what was read stays).
bool Game_ApplyPendingLoad();
// Drops a queued load without applying it (game end).
void Game_DropPendingLoad();

// The block readers, in reading order; the subsystems' own unless replaced.
struct SaveGameReaders {
    bool (*header)(IBuffer*);
    bool (*globals)(IBuffer*);
    bool (*cameras)(IBuffer*);
    bool (*rooms)(IBuffer*);
    bool (*virtualKeys)(IBuffer*);
};
// Null puts the subsystems' own back.
void Game_SetSaveGameReaders(const SaveGameReaders* readers);

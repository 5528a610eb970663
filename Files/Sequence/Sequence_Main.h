#pragma once
// Sequences and animation curves as preparation and shutdown use them.
//
// Least form until sequences are built: none are loaded ("SEQN" and "ACRV" are
// accepted and skipped by the loader) and preparing them succeeds.
#include <cstdint>

class CRoom;

inline bool Sequence_Prepare() { return true; }
inline void Sequence_Free() {}
// The sequence list of a room record: `count` little-endian sequence indices
// at `indices`. Least form: no sequence exists, so the room gets nothing.
inline void SequenceManager_AddRoomSequences(CRoom* /*room*/, int32_t /*count*/, const uint8_t* /*indices*/) {}
// The frame's sequence work: the event tracks of the current room's sequences
// for an event (type 3 with the step sub-type), the update of the sequence
// instances with their step tracks, and the sprite-sequence messages handed
// on as asynchronous events.
inline void Sequences_PlayEventTracks(int32_t /*type*/, int32_t /*subType*/) {}
inline void SequenceManager_UpdateInstances() {}
inline void SpriteSequence_QueueMessages() {}

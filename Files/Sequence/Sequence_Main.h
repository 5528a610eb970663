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
// The sequence instances that layer elements stand for. A new instance of the
// sequence with the head position and speed scale: its slot in the manager's
// instance table, or -1 when none can be made (least form: never). Events are
// dispatched on an instance by kind (0 create, 12 clean-up); a freed slot is
// given back.
inline int32_t SequenceManager_NewInstance(int32_t /*sequence*/, float /*headPosition*/, float /*speedScale*/)
{
    return -1;
}
inline void SequenceManager_DispatchSequenceEvent(int32_t /*instance*/, int32_t /*kind*/) {}
inline void SequenceManager_FreeInstance(int32_t /*instance*/) {}

#pragma once
// Sequences as start-up, rooms and the frame use them. The tables, loading
// and preparation are those of SequenceManager.h; playback (the frame's
// sequence work and event dispatch) is a least form until the player lands.
#include <cstdint>

#include "Files/Sequence/SequenceManager.h"

class CRoom;

// The sequence list of a room record: `count` little-endian sequence indices
// at `indices`.
void SequenceManager_AddRoomSequences(CRoom* room, int32_t count, const uint8_t* indices);
// The frame's sequence work: the event tracks of the current room's sequences
// for an event (type 3 with the step sub-type), the update of the sequence
// instances with their step tracks, and the sprite-sequence messages handed
// on as asynchronous events. Least form: nothing plays yet.
inline void Sequences_PlayEventTracks(int32_t /*type*/, int32_t /*subType*/) {}
inline void SequenceManager_UpdateInstances() {}
inline void SpriteSequence_QueueMessages() {}
// The sequence instances that layer elements stand for. A new instance of the
// sequence with the head position and speed scale: its slot in the manager's
// instance table, or -1 when none can be made. Events are dispatched on an
// instance by kind (0 create, 12 clean-up; least form: none runs); a freed
// slot is given back.
int32_t SequenceManager_NewInstance(int32_t sequence, float headPosition, float speedScale);
inline void SequenceManager_DispatchSequenceEvent(int32_t /*instance*/, int32_t /*kind*/) {}
void SequenceManager_FreeInstance(int32_t instance);

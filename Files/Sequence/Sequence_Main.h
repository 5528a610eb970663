#pragma once
// Sequences as start-up, rooms and the frame use them. The tables, loading
// and preparation are those of SequenceManager.h; playback is SequencePlayer.h.
#include <cstdint>

#include "Files/Sequence/SequenceManager.h"

class CRoom;
class CInstance;
struct CLayerSequenceElement;
struct CLayerSpriteElement;

// The sequence list of a room record: `count` little-endian sequence indices
// at `indices`.
void SequenceManager_AddRoomSequences(CRoom* room, int32_t count, const uint8_t* indices);
// The frame's sequence work on the current room: the event methods of its
// playing sequence instances for an event (type 3 with the step number, type
// 7 with 75 or 76), the update of every sequence element with the dispatch of
// the crossed message and moment keys, and the sprite messages queued during
// the step.
void Sequences_PlayEventTracks(int32_t type, int32_t subType);
void SequenceManager_UpdateInstances();
void SpriteSequence_QueueMessages();
// The sequence instances that layer elements stand for. A new instance of the
// sequence with the head position and speed scale: its slot in the manager's
// instance table, or -1 when none can be made. Event methods run on an
// instance by event type (0 create, 1 destroy, 12 clean-up); freeing releases
// what the instance made and gives the slot back.
int32_t SequenceManager_NewInstance(int32_t sequence, float headPosition, float speedScale);
void SequenceManager_DispatchSequenceEvent(int32_t instance, int32_t kind);
void SequenceManager_FreeInstance(int32_t instance);
// The image advance of an instance whose sprite is played through its own
// sequence (the head moves, the head gives the frame); false when the sprite
// has none and the ordinary advance applies.
bool Sequence_AdvanceInstanceImage(CInstance* instance);
// A sprite change left the image index beyond the new sprite's frames: the
// head goes to the first key of the sprite's frames track.
void Sequence_ResetInstanceHead(CInstance* instance);
// The update of a sequence element that changed since its last step, run by
// layer drawing before the element is drawn.
void SequenceManager_UpdateForDraw(CLayerSequenceElement* element);
// The per-step advance of a sprite element whose sprite is played through its
// own sequence (the head wraps by the sequence's mode and gives the frame;
// crossed message keys are queued); false for any other sprite.
bool Sequence_AdvanceSpriteElement(CLayerSpriteElement* element, double fps);

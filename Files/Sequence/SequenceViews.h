#pragma once
// Attaching the script views of sequence objects, and the list operations
// their setters share.
#include <cstdint>

class CSequence;
class CSequenceBaseTrack;
class KeyframeBase;
class CTrackKeyBase;
class IKeyframeStore;

void Sequence_InitScriptProperties(CSequence* sequence);
// "SequenceTrack", then the variant's view for real, colour, audio-effect and
// clip-mask tracks (the variant's prototype is the one that stays).
void SequenceTrack_InitScriptProperties(CSequenceBaseTrack* track);
void Keyframe_InitScriptProperties(KeyframeBase* keyframe);
// The view named by the key's class ("SequenceGraphicKeyframeData", ...).
void TrackKey_InitScriptProperties(CTrackKeyBase* key, const char* viewName);
// The store's own member "keyframes".
void KeyframeStore_InitScriptProperties(IKeyframeStore* store);

// Puts the sub-track in the place of the track's first sub-track of the type,
// or at the head of the list when there is none.
void SequenceTrack_ReplaceSubTrackOfType(CSequenceBaseTrack* track, CSequenceBaseTrack* replacement, int32_t type);
// Takes a track out of the list that holds it (its parent's, or a sequence's
// of the table); nothing when no list does.
void Sequence_UnlinkTrack(CSequenceBaseTrack* track);

// Forgets the prototypes (a teardown that frees every object).
void SequenceViews_DropPrototypeHolders();

#pragma once
// Sequences and animation curves as preparation and shutdown use them.
//
// Least form until sequences are built: none are loaded ("SEQN" and "ACRV" are
// accepted and skipped by the loader) and preparing them succeeds.
inline bool Sequence_Prepare() { return true; }
inline void Sequence_Free() {}

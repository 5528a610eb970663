#pragma once
// The cameras block of a saved game.
//
// Least form until cameras are built: the block cannot be read.
class IBuffer;

inline bool Camera_ReadState(IBuffer* /*buffer*/) { return false; }

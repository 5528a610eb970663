#pragma once
// Rooms, the room order and the cameras as loading and shutdown use them.
//
// Least form until rooms are built: the tables are empty ("ROOM" is accepted
// and skipped by the loader) and preparing rooms succeeds. The camera manager's
// reset and the default camera are the camera manager's own.
#include "Files/Graphics/Graphics_Support/CameraManager.h"

inline void Room_Init() {}
inline bool Room_Prepare() { return true; }
inline void Room_Free() {}

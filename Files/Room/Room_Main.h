#pragma once
// Rooms, the room order and the cameras as loading and shutdown use them.
//
// Least form until rooms are built: the tables are empty ("ROOM" is accepted
// and skipped by the loader), there is no camera and preparing rooms succeeds.
inline void Room_Init() {}
inline bool Room_Prepare() { return true; }
inline void Room_Free() {}
inline void CameraManager_Reset() {}
inline void Camera_CreateDefault() {}

#pragma once
// What cameras read of the current room: whether there is one, its size for
// the follow clamp, and the camera id of each of its views.
#include <cstdint>

bool CameraRoom_Exists();
// The current room's width and height; false (and nothing written) without one.
bool CameraRoom_GetSize(int32_t* width, int32_t* height);
// The camera id of view 0..7 of the current room; -1 without a room or view.
int32_t CameraRoom_ViewCameraId(int32_t view);

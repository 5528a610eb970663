#include "Files/Graphics/Graphics_Support/CameraRoom.h"

bool CameraRoom_Exists() { return false; }
bool CameraRoom_GetSize(int32_t*, int32_t*) { return false; }
int32_t CameraRoom_ViewCameraId(int32_t) { return -1; }

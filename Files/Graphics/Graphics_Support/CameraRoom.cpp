#include "Files/Graphics/Graphics_Support/CameraRoom.h"

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

bool CameraRoom_Exists() { return Room_Current() != nullptr; }

bool CameraRoom_GetSize(int32_t* width, int32_t* height)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    *width = room->width;
    *height = room->height;
    return true;
}

int32_t CameraRoom_ViewCameraId(int32_t view)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return -1;
    CView* record = room->View(view);
    return record != nullptr ? record->cameraID : -1;
}

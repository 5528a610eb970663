#pragma once
// Pointing cameras at a rectangle for the surface stack and the frame draw.
// The bodies of Camera_SetViewRect, Camera_SetDefaultViewRect and
// Gui_BeginDraw are the frame draw's (Files/Room/Room_Draw.cpp).
#include <cstdint>

class CCamera;

struct CameraViewRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f, angle = 0.0f;
};

// Points a camera at the rectangle (angle in degrees) through the frame
// draw's 16-entry cache of camera set-ups, applies it and remembers the
// rectangle as the last view. Nothing for a null camera.
void Camera_SetViewRect(float x, float y, float width, float height, float angle, CCamera* camera);
// Camera_SetViewRect on the default camera (the camera with the default id,
// else the manager's fallback camera), which then becomes the active camera;
// returns the camera active before.
CCamera* Camera_SetDefaultViewRect(float x, float y, float width, float height, float angle);
// The last view rectangle and angle: of the last Camera_SetViewRect or of the
// renderer's own 2D view set-up, whichever came later.
CameraViewRect Camera_GetLastView();

// Whether the frame draw's GUI pass is running, and its set-up (viewport,
// projection, GUI transform, view matrix and cull rectangle).
bool FrameDraw_InGuiPass();
void Gui_BeginDraw();

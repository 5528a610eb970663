#pragma once
// Pointing cameras at a rectangle for the surface stack and the frame draw:
// Camera_SetView, the default view, and the GUI pass's view.
//
// The GUI view and the GUI-pass flag are least forms until the frame draw is
// built: the flag is only set by whoever runs a GUI pass (tests for now).
#include <cstdint>

class CCamera;

struct CameraViewRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f, angle = 0.0f;
};

// Points an orthographic camera at the rectangle (its centre, turned by the
// angle in degrees), applies it and remembers the rectangle as the last view.
// Nothing for a null camera.
void Camera_SetView(float x, float y, float width, float height, float angle, CCamera* camera);
// Camera_SetView on the default camera (the camera with the default id, else
// the manager's fallback camera), which then becomes the active camera.
void Camera_ApplyDefaultView(float x, float y, float width, float height, float angle);
// The last view rectangle and angle: of the last Camera_SetView or of the
// renderer's own 2D view set-up, whichever came later.
CameraViewRect Camera_GetLastView();

// Whether the frame draw's GUI pass is running.
extern bool g_GUIPassRunning;
// The viewport over the whole back buffer and the GUI pass's view and projection.
void View_ApplyGUIView();

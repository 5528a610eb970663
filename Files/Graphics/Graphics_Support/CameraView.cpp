#include "Files/Graphics/Graphics_Support/CameraView.h"

#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

bool g_GUIPassRunning = false;

void Camera_SetView(float x, float y, float width, float height, float angle, CCamera* camera)
{
    if (camera == nullptr) return;
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(width);
    camera->SetViewHeight(height);
    camera->SetAngle(angle);
    // Only orthographic cameras are pointed at rectangles; a perspective one
    // keeps its projection and follows the new centre.
    camera->Rebuild();
    camera->Apply();
    Graphics::RecordViewRect(ViewRect{x, y, width, height, angle});
}

void Camera_ApplyDefaultView(float x, float y, float width, float height, float angle)
{
    CCamera* camera = g_DefaultCameraId != -1 ? g_CameraManager.GetCamera(g_DefaultCameraId) : nullptr;
    if (camera == nullptr) camera = g_CameraManager.GetFallbackCamera();
    Camera_SetView(x, y, width, height, angle, camera);
    g_CameraManager.activeCamera = camera;
}

CameraViewRect Camera_GetLastView()
{
    const ViewRect& v = Graphics::GetViewRect();
    return CameraViewRect{v.x, v.y, v.width, v.height, v.angle};
}

void View_ApplyGUIView()
{
    const int32_t w = g_Display.swapWidth, h = g_Display.swapHeight;
    Graphics::SetViewport(0, 0, w, h);
    Graphics::SetView2D(0.0f, 0.0f, float(w), float(h), 0.0f);
}

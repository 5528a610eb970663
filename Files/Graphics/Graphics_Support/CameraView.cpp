#include "Files/Graphics/Graphics_Support/CameraView.h"

#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

CameraViewRect Camera_GetLastView()
{
    const ViewRect& v = Graphics::GetViewRect();
    return CameraViewRect{v.x, v.y, v.width, v.height, v.angle};
}

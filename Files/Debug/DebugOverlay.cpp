#include "Files/Debug/DebugOverlay.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

namespace {

float g_savedMatrices[3][16];

}  // namespace

void DebugOverlay_BeginDraw()
{
    Graphics::Flush();
    RenderStateManager::SaveStates();
    Graphics::GetMatrix(MATRIX_VIEW, g_savedMatrices[0]);
    Graphics::GetMatrix(MATRIX_PROJECTION, g_savedMatrices[1]);
    Graphics::GetMatrix(MATRIX_WORLD, g_savedMatrices[2]);
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(MATRIX_WORLD, identity);
    Graphics::SetView2D(0.0f, 0.0f, float(Window_GetClientWidth()), float(Window_GetClientHeight()), 0.0f);
}

void DebugOverlay_EndDraw()
{
    Graphics::Flush();
    Graphics::SetMatrix(MATRIX_VIEW, g_savedMatrices[0]);
    Graphics::SetMatrix(MATRIX_PROJECTION, g_savedMatrices[1]);
    Graphics::SetMatrix(MATRIX_WORLD, g_savedMatrices[2]);
    RenderStateManager::RestoreStates(false);
}

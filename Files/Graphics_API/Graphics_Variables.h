#pragma once
// What scripts read of the renderer and the drawing module: the application
// surface's id (application_surface) and the multisample levels the display
// device supports (display_aa: 2, 4, 8 and 16 as a bit set).
#include <cstdint>

#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

inline int32_t Graphics_ApplicationSurfaceId() { return g_ApplicationSurface.id; }
inline int32_t Graphics_DisplayAALevels() { return int32_t(g_Display.aaSupport); }

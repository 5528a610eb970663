#pragma once
// What scripts read of the renderer and the drawing module: the application
// surface's id (application_surface) and the multisample levels the display
// device supports (display_aa: 2, 4, 8 and 16 as a bit set).
//
// Least form until the renderer and surfaces are built: no application surface
// (-1) and no multisampling.
#include <cstdint>

inline int32_t Graphics_ApplicationSurfaceId() { return -1; }
inline int32_t Graphics_DisplayAALevels() { return 0; }

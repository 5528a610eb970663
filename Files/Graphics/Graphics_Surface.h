#pragma once
// Surfaces: off-screen images that drawing can be redirected into and that
// can then be drawn like textures. The surface table (ids are never reused
// while the game runs), the surface formats, the application surface as the
// surface code sees it, and the render-target stack that redirects drawing
// into a surface and comes back (viewport, camera, matrices, target ids and
// the sprite-culling flag are saved per entry).
//
// A surface's colour and depth buffers are ordinary texture-table entries
// whose GPU textures are render targets. Main thread only.
#include <cstdint>

struct SurfaceRecord {
    int32_t id = -1;
    int32_t colourTexture = -1;  // -1 while a resize is in progress
    int32_t depthTexture = -1;   // -1: no depth buffer
    int32_t width = 0;
    int32_t height = 0;
};

// ---- formats
enum : uint32_t {
    SURFACE_RGBA8UNORM = 6,
    SURFACE_DEPTH = 8,
    SURFACE_R16FLOAT = 9,
    SURFACE_R32FLOAT = 10,
    SURFACE_RGBA4UNORM = 11,
    SURFACE_R8UNORM = 12,
    SURFACE_RG8UNORM = 13,
    SURFACE_RGBA16FLOAT = 14,
    SURFACE_RGBA32FLOAT = 15,
};
// The formats a script may ask for: 6 and 9 to 15.
bool SurfaceFormat_IsValid(uint32_t format);
// "surface_rgba8unorm", ...; "surface_unknown" for any other code.
const char* SurfaceFormat_GetName(uint32_t format);
// Valid and renderable on this device.
bool Surface_IsFormatSupported(uint32_t format);

// ---- the application surface
constexpr int32_t APPLICATION_SURFACE_NONE_ID = int32_t(0xFEEEDEADu);
struct ApplicationSurfaceState {
    int32_t id = APPLICATION_SURFACE_NONE_ID;
    // The size recorded whenever the surface with that id is (re)created; 1 x 1
    // after a failed creation; what the width and height queries answer.
    int32_t width = -1;
    int32_t height = -1;
    // surface_resize of the application surface only stores the size here;
    // the frame draw applies it at the start of its next draw.
    int32_t pendingWidth = -1;
    int32_t pendingHeight = -1;
    bool pendingResize = false;
    bool enabled = true;
    bool inUse = true;
    bool drawEnabled = true;
    int32_t keptWidth = -1;  // the size kept while disabled
    int32_t keptHeight = -1;
};
extern ApplicationSurfaceState g_ApplicationSurface;
// Every value to its start value (a new run).
void ApplicationSurface_Reset();

// ---- the surface table
// Id -1 (any negative id): a new surface with the first free id from the
// counter up. Another id re-creates the textures of that existing record.
// Returns the id, or -1 when a texture could not be made (the record is gone).
int32_t Surface_Create(int32_t width, int32_t height, int32_t id, uint32_t format);
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
// The application surface only when forced.
void Surface_Free(int32_t id, bool force);
void Surface_FreeAll();
bool Surface_Exists(int32_t id);
SurfaceRecord* Surface_Get(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
int32_t Surface_GetDepthTexture(int32_t id);
uint32_t Surface_GetFormat(int32_t id);
bool Surface_HasDepth(int32_t id);
bool Surface_IsInUse(int32_t id);
SurfaceRecord* Surface_ReleaseTextures(int32_t id);
// Surfaces in the table (the resource report's "surfaceCount").
int32_t Surface_Count();
// surface_depth_disable's setting: whether new surfaces get a depth buffer.
void Surface_SetDepthEnabled(bool enabled);
bool Surface_GetDepthEnabled();

// ---- the render-target stack
constexpr int32_t SURFACE_STACK_SIZE = 17;
bool Surface_PushTarget(int32_t stage, int32_t surface, int32_t depthSurface);
bool Surface_PopTarget();
// surface_set_target for compiled code: stage 0, depth -1 standing for the surface itself.
bool SurfaceSetTarget(int32_t surface, int32_t depthSurface);
int32_t Surface_GetTarget();
int32_t Surface_GetDepthTarget();
int32_t Surface_GetTargetExt(int32_t stage);
int32_t Surface_StackCount();
// A destroyed camera: entries that saved it get -2.
void Surface_ForgetCamera(int32_t cameraId);
// The sprite-culling flag the stack saves and restores (gpu_set_sprite_cull).
extern bool g_SpriteCullEnabled;

// Back to the process start state: no surfaces, counter 0, empty stack (tests).
void Surface_ResetForTests();

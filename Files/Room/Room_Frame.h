#pragma once
// The current room as the frame uses it: its layers' animation, its physics
// world, its draw (views, application surface, layers, the GUI pass), and the
// moves of instances between its lists.
//
// The frame draw's state lives in one place each: the application surface's
// record is the surfaces' (g_ApplicationSurface), the view scale factors are
// the window's (g_GraphicsWindow, which the window-to-room mapping reads), the
// current view is the run state's, the default camera id the camera
// manager's, and the cull rectangle the renderer's (Graphics::GetCullRect).
// FrameDrawState holds the rest.
#include <cstdint>

#include "Files/Graphics/Graphics_Support/Camera.h"
#include "Files/Graphics/Graphics_Support/CameraView.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"

class CInstance;
class CCamera;
class CBackground;
struct GPUTexture;
struct CLayerTilemapElement;
struct CLayerBackgroundElement;

// Draw event sub-types (event type 8).
constexpr int32_t DRAW_NORMAL = 0;
constexpr int32_t DRAW_GUI = 64;
constexpr int32_t DRAW_BEGIN = 72;
constexpr int32_t DRAW_END = 73;
constexpr int32_t DRAW_GUI_BEGIN = 74;
constexpr int32_t DRAW_GUI_END = 75;
constexpr int32_t DRAW_PRE = 76;
constexpr int32_t DRAW_POST = 77;

// An offset given to display_set_gui_maximise is left out when it holds this.
constexpr float GUI_OFFSET_NONE = 2147483648.0f;
constexpr int32_t CAMERA_RECT_CACHE_SIZE = 16;

struct CameraRectCacheEntry {
    CCamera camera;
    int32_t stamp = -1;  // -1: free
};

struct FrameDrawState {
    // The application surface's current size (the game header sets it) and
    // its size at the last creation (read as the game area's size).
    int32_t appSurfaceWidth = 640;
    int32_t appSurfaceHeight = 480;
    int32_t appSurfaceCreatedWidth = 640;
    int32_t appSurfaceCreatedHeight = 480;
    bool inGuiPass = false;
    GPUTexture* viewSurfaceTexture = nullptr;
    int32_t guiWidth = -1;
    int32_t guiHeight = -1;
    bool guiMaximise = false;
    float guiScaleX = 1.0f;
    float guiScaleY = 1.0f;
    float guiOffsetX = GUI_OFFSET_NONE;
    float guiOffsetY = GUI_OFFSET_NONE;
    Matrix44 guiInverse = Matrix44::Identity();
    CameraRectCacheEntry cameraRectCache[CAMERA_RECT_CACHE_SIZE];
};
extern FrameDrawState g_FrameDraw;

// The GUI settings, the view scale factors and the GUI-pass flag back to
// their start values, the camera cache emptied (before the game data is read).
void FrameDraw_Reset();

// ---- The frame draw.
void Room_Draw();
void Room_DrawView(const float cullRect[4], float viewWidth, float viewHeight);
void Room_PrepareViews();
void Room_ApplyWindowSize();
void DrawApplicationSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height, bool keepAspect,
                            bool resetStates);
void Gui_ComputeTransform(Matrix44* gui, Matrix44* inverse, float* sx, float* sy, float* ox, float* oy);
void Gui_GetVisibleRect(int32_t out[4]);
void Gui_ApplyViewMatrix();
// The cull rectangle as four edges (left, top, right, bottom).
void FrameDraw_SetCullRect(float left, float top, float right, float bottom);

// Float to int32 for the draw's pixel arithmetic: saturating, NaN as 0.
int32_t Draw_SaturateInt(double value);

// ---- The layer walks and their hooks.
void Layers_Draw(int32_t mask);
void Layers_PerformDrawEvent(const float rect[4], int32_t type, int32_t sub, int32_t mask);
bool Layers_PerformPreDrawEvent(const float rect[4], int32_t type, int32_t sub, bool clear);
void Layer_CallEffectHook(CLayer* layer, const char* method, int32_t type, int32_t sub);
void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t sub);
void Layer_ApplyShader(int32_t shader);
// layer_force_draw_depth's setting.
void Layer_SetForcedDepth(bool on, int32_t depth);
bool Layer_IsDepthForced();
int32_t Layer_ForcedDepth();

// ---- Backgrounds and tilemaps.
void Layer_DrawBackground(const float cullRect[4], CLayer* layer, CLayerBackgroundElement* element);
void Layer_DrawTilemap(const float cullRect[4], CLayer* layer, CLayerTilemapElement* element, float x, float y,
                       float depth);
void Tilemap_DrawTile(void* target, CBackground* tileset, uint32_t cell, int32_t frame, float x, float y, float depth);

// ---- Instances and sequences on layers.
// Draws an instance as the layer render does: its draw event when its object
// has one (as the drawing instance), else its sprite.
void Layer_DrawInstanceNow(CInstance* instance);
// Whether an instance is visible and still taking part.
bool Layer_InstanceDrawable(const CInstance* instance);
// The tracks of a sequence element's instance, as the sequence system last
// evaluated them, under the element's position, scale and rotation.
void Layer_DrawSequence(const float cullRect[4], CLayer* layer, CLayerSequenceElement* element);

// ---- Layer animation (once per update step, before the step events).
void CRoom_UpdateLayers(CRoom* room);
int32_t Sprite_GetFrameCount(int32_t index);
inline void Room_AdvanceLayers() { CRoom_UpdateLayers(Room_Current()); }

// Whether the current room has a physics world, and its step (game speed in
// frames per second; whether some instance follows a path). Least form until
// physics worlds exist: no room has one.
inline bool Room_HasPhysicsWorld() { return false; }
inline void Room_StepPhysics(float /*speed*/, bool /*pathFollowers*/) {}
// Moves every instance whose deactivated flag changed between the room's
// active and deactivated lists.
inline void Room_ApplyActivationChanges() { CRoom_ApplyActivationChanges(Room_Current()); }
// Re-places an instance for its new depth.
inline void Room_PlaceForDepth(CInstance* instance) { CRoom_UpdateInstanceDepth(Room_Current(), instance); }

// ---- The tilemap cell word.
constexpr uint32_t TILE_INDEX_MASK = 0x0007FFFFu;
constexpr uint32_t TILE_MIRROR = 0x10000000u;
constexpr uint32_t TILE_FLIP = 0x20000000u;
constexpr uint32_t TILE_ROTATE = 0x40000000u;
constexpr uint32_t TILE_DEFAULT_MASK = 0x7FFFFFFFu;

// Every layer, element, tilemap and tile built-in, family by family.
void Layer_RegisterBuiltins();
// Changes a tilemap's size (at least 1 x 1), keeping the cells of the overlap;
// false (nothing changed) when the cells cannot be allocated.
bool CLayerTilemapElement_Resize(CLayerTilemapElement* element, int32_t width, int32_t height);
// Cells still in the compressed block of the loaded game data become the
// element's own array; false when it cannot be allocated.
bool CLayerTilemapElement_OwnCells(CLayerTilemapElement* element);

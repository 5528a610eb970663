// The frame draw: the application surface, the views with their cameras,
// ports and surfaces, the draw-event passes around them, the copy of the
// application surface into the window, the GUI pass and the cursor.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Support/CameraView.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Run/Frame.h"
#include "Files/Run/GameControl.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/BuiltinVariableState.h"

FrameDrawState g_FrameDraw;

namespace {

constexpr int32_t kProfileRoomDraw = 12;
constexpr int32_t kProfileDrawView = 13;

struct ProfileNode {
    explicit ProfileNode(int32_t id) : on(g_profilerRunning)
    {
        if (on) Profiler_PushNode(PROFILER_CATEGORY_SECTION, id);
    }
    ~ProfileNode()
    {
        if (on) Profiler_PopNode();
    }
    bool on;
};

int32_t WindowWidth() { return g_Display.swapWidth; }
int32_t WindowHeight() { return g_Display.swapHeight; }

void SetViewScale(float sx, float sy)
{
    g_GraphicsWindow.viewScaleX = sx;
    g_GraphicsWindow.viewScaleY = sy;
}

void Settle() { ProcessInstanceListChanges(); }

bool SurfaceLive(int32_t id) { return id >= 0 && Surface_Exists(id); }

GPUTexture* SurfaceTexture(int32_t id)
{
    const TexturePage* page = Texture_Get(Surface_GetTexture(id));
    return page != nullptr ? page->texture : nullptr;
}

// Application surface upkeep at the start of a room draw.
void UpkeepApplicationSurface()
{
    ApplicationSurfaceState& as = g_ApplicationSurface;
    FrameDrawState& fd = g_FrameDraw;
    if (!Graphics::DeviceExists()) {
        // Nothing to draw into: the room is drawn (its passes run) without it.
        as.inUse = false;
        return;
    }
    if (as.enabled) {
        if (!as.inUse && as.keptWidth > 0 && as.keptHeight > 0) {
            fd.appSurfaceWidth = as.keptWidth;
            fd.appSurfaceHeight = as.keptHeight;
        }
        if (!SurfaceLive(as.id)) {
            const int32_t id = Surface_Create(fd.appSurfaceWidth, fd.appSurfaceHeight, -1, SURFACE_RGBA8UNORM);
            as.id = id >= 0 ? id : APPLICATION_SURFACE_NONE_ID;
            if (id >= 0) {
                as.width = fd.appSurfaceWidth;
                as.height = fd.appSurfaceHeight;
            }
            fd.appSurfaceCreatedWidth = fd.appSurfaceWidth;
            fd.appSurfaceCreatedHeight = fd.appSurfaceHeight;
        }
        if (as.pendingResize) {
            as.pendingResize = false;
            if (SurfaceLive(as.id) && Surface_Resize(as.id, as.pendingWidth, as.pendingHeight)) {
                fd.appSurfaceWidth = as.pendingWidth;
                fd.appSurfaceHeight = as.pendingHeight;
                as.width = as.pendingWidth;
                as.height = as.pendingHeight;
            }
        }
    } else {
        fd.appSurfaceWidth = WindowWidth();
        fd.appSurfaceHeight = WindowHeight();
        if (SurfaceLive(as.id)) Surface_Free(as.id, true);
        as.id = APPLICATION_SURFACE_NONE_ID;
    }
    as.inUse = as.enabled && SurfaceLive(as.id);
}

CCamera* DefaultCamera()
{
    CCamera* camera = g_DefaultCameraId != -1 ? g_CameraManager.GetCamera(g_DefaultCameraId) : nullptr;
    return camera != nullptr ? camera : g_CameraManager.GetFallbackCamera();
}

// Runs the active camera's begin script and applies it; the camera is looked
// up again after its script, which may have destroyed it. Gives the view
// size through w and h when a camera was applied.
void BeginActiveCamera(float* w, float* h)
{
    CCamera* camera = g_CameraManager.GetActiveCamera();
    if (camera == nullptr) return;
    const int32_t id = camera->GetId();
    camera->RunBeginScript();
    camera = g_CameraManager.GetCamera(id);
    if (camera == nullptr) return;
    camera->Apply();
    *w = camera->GetViewWidth();
    *h = camera->GetViewHeight();
}

void DrawViews(CRoom* room)
{
    FrameDrawState& fd = g_FrameDraw;
    if (room->clearViewportBackground) DrawClear(Window_GetColour());
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        g_RunState.currentView = i;
        const CView* view = room->View(i);
        if (view == nullptr || !view->visible) continue;
        const float savedX = g_GraphicsWindow.viewScaleX, savedY = g_GraphicsWindow.viewScaleY;
        float portW = 0, portH = 0;
        bool pushed = false;
        if (SurfaceLive(view->surface_id)) {
            Graphics::Flush();
            g_CameraManager.SetActiveCamera(view->cameraID);
            pushed = Surface_PushTarget(0, view->surface_id, -1);
            if (pushed) fd.viewSurfaceTexture = SurfaceTexture(view->surface_id);
            const int32_t sw = Surface_GetWidth(view->surface_id), sh = Surface_GetHeight(view->surface_id);
            Graphics::SetViewport(0, 0, sw, sh);
            portW = float(sw);
            portH = float(sh);
        } else {
            const double sx = savedX, sy = savedY;
            Graphics::SetViewport(Draw_SaturateInt(view->xport * sx), Draw_SaturateInt(view->yport * sy),
                                  Draw_SaturateInt(view->wport * sx), Draw_SaturateInt(view->hport * sy));
            portW = float(view->wport);
            portH = float(view->hport);
        }
        g_CameraManager.SetActiveCamera(view->cameraID);
        float w = portW, h = portH;
        BeginActiveCamera(&w, &h);
        const CullRect c = Graphics::GetCullRect();
        const float rect[4] = {c.left, c.top, c.right, c.bottom};
        Room_DrawView(rect, w, h);
        g_CameraManager.SetActiveCamera(view->cameraID);
        if (CCamera* camera = g_CameraManager.GetActiveCamera()) camera->RunEndScript();
        g_CameraManager.SetActiveCamera(-1);
        if (pushed) {
            fd.viewSurfaceTexture = nullptr;
            Surface_PopTarget();
        }
        SetViewScale(savedX, savedY);
    }
    Graphics::Flush();
}

void DrawWithoutViews(CRoom* room)
{
    FrameDrawState& fd = g_FrameDraw;
    g_RunState.currentView = 0;
    Graphics::Flush();
    Graphics::SetViewport(0, 0, fd.appSurfaceWidth, fd.appSurfaceHeight);
    Camera_SetDefaultViewRect(0.0f, 0.0f, float(room->width), float(room->height), 0.0f);
    float w = float(fd.appSurfaceWidth), h = float(fd.appSurfaceHeight);
    BeginActiveCamera(&w, &h);
    const CullRect c = Graphics::GetCullRect();
    const float rect[4] = {c.left, c.top, c.right, c.bottom};
    Room_DrawView(rect, w, h);
    if (CCamera* camera = DefaultCamera()) camera->RunEndScript();
    g_CameraManager.SetActiveCamera(-1);
}

void DrawCursor()
{
    const int32_t sprite = g_LegacyGlobals.cursorSprite;
    CSprite* s = Sprite_Get(sprite);
    if (s == nullptr) return;
    const float W = float(WindowWidth()), H = float(WindowHeight());
    Matrix44 view = Matrix44::Identity();
    view.m[12] = -W / 2;
    view.m[13] = -H / 2;
    view.m[14] = 16000.0f;
    Graphics::SetMatrix(MATRIX_VIEW, view.m);
    const bool cull = g_SpriteCullEnabled;
    g_SpriteCullEnabled = false;
    s->Draw(float(g_RunState.cursorFrame), float(DeviceMouseRawX(0)), float(DeviceMouseRawY(0)),
            1.0f, 1.0f, 0.0f, 0xFFFFFFu, 1.0f);
    g_SpriteCullEnabled = cull;
}

void GuiPass()
{
    FrameDrawState& fd = g_FrameDraw;
    fd.inGuiPass = true;
    Gui_BeginDraw();
    int32_t edges[4];
    Gui_GetVisibleRect(edges);
    const float rect[4] = {float(edges[0]), float(edges[1]), float(edges[2]), float(edges[3])};
    Layers_PerformDrawEvent(rect, EVENT_DRAW, DRAW_BEGIN, LAYER_TYPE_GUI_UI);
    Settle();
    Layers_PerformDrawEvent(rect, EVENT_DRAW, DRAW_GUI_BEGIN, LAYER_TYPE_ROOM | LAYER_TYPE_VIEW_UI);
    Settle();
    Layers_Draw(LAYER_TYPE_GUI_UI);
    Settle();
    Layers_PerformDrawEvent(rect, EVENT_DRAW, DRAW_GUI, LAYER_TYPE_ROOM | LAYER_TYPE_VIEW_UI);
    Settle();
    Layers_PerformDrawEvent(rect, EVENT_DRAW, DRAW_END, LAYER_TYPE_GUI_UI);
    Settle();
    Layers_PerformDrawEvent(rect, EVENT_DRAW, DRAW_GUI_END, LAYER_TYPE_ROOM | LAYER_TYPE_VIEW_UI);
    Settle();
    fd.inGuiPass = false;
}

}  // namespace

int32_t Draw_SaturateInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

void FrameDraw_SetCullRect(float left, float top, float right, float bottom)
{
    // The renderer keeps the rectangle; a 2D view of it widened by nothing.
    Graphics::SetCullRectEdges(CullRect{left, top, right, bottom});
}

bool FrameDraw_InGuiPass() { return g_FrameDraw.inGuiPass; }

void FrameDraw_Reset()
{
    FrameDrawState& fd = g_FrameDraw;
    fd.guiWidth = fd.guiHeight = -1;
    fd.guiMaximise = false;
    fd.guiScaleX = fd.guiScaleY = 1.0f;
    fd.guiOffsetX = fd.guiOffsetY = GUI_OFFSET_NONE;
    fd.inGuiPass = false;
    fd.viewSurfaceTexture = nullptr;
    for (CameraRectCacheEntry& e : fd.cameraRectCache) e.stamp = -1;
    SetViewScale(1.0f, 1.0f);
}

void Room_Draw()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    ProfileNode profile(kProfileRoomDraw);
    FrameDrawState& fd = g_FrameDraw;
    UpkeepApplicationSurface();
    bool useSurface = g_ApplicationSurface.inUse;
    const int32_t W = WindowWidth(), H = WindowHeight();
    const float windowRect[4] = {0.0f, 0.0f, float(W), float(H)};

    Graphics::SetViewport(0, 0, W, H);
    Camera_SetDefaultViewRect(0.0f, 0.0f, float(W), float(H), 0.0f);
    SetViewScale(1.0f, 1.0f);

    const bool cleared = Layers_PerformPreDrawEvent(windowRect, EVENT_DRAW, DRAW_PRE, room->clearDisplayBuffer != 0);
    Settle();
    room = Room_Current();
    if (room == nullptr) return;
    bool deferredClear = false;
    if (room->clearDisplayBuffer && !cleared) {
        if (useSurface) deferredClear = true;
        else DrawClear(Window_GetColour());
    }
    if (useSurface && !Surface_PushTarget(0, g_ApplicationSurface.id, -1)) {
        // Drawn straight into the window this frame, cleared there as well.
        useSurface = false;
        if (deferredClear) DrawClear(Window_GetColour());
        deferredClear = false;
    }

    Room_PrepareViews();
    fd.viewSurfaceTexture = nullptr;
    if (room->enableViews) DrawViews(room);
    else DrawWithoutViews(room);
    g_RunState.currentView = 0;

    if (useSurface) Surface_PopTarget();
    Graphics::SetViewport(0, 0, W, H);
    Graphics::SetView2D(0.0f, 0.0f, float(W), float(H), 0.0f);
    const float keptX = g_GraphicsWindow.viewScaleX, keptY = g_GraphicsWindow.viewScaleY;
    SetViewScale(1.0f, 1.0f);
    if (deferredClear) DrawClear(Window_GetColour());
    Layers_PerformDrawEvent(windowRect, EVENT_DRAW, DRAW_POST, LAYER_TYPE_ROOM | LAYER_TYPE_VIEW_UI);
    Settle();

    const int32_t depth = Surface_StackCount();
    if (depth != 0) {
        SetViewScale(keptX, keptY);
        RuntimeError("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n", depth);
        return;
    }
    SetViewScale(keptX, keptY);
    SetDrawDepth(0.0f);
    if (g_ApplicationSurface.drawEnabled && g_ApplicationSurface.inUse)
        DrawApplicationSurface(g_ApplicationSurface.id, 0, 0, W, H, g_Display.keepAspect != 0, true);

    GuiPass();
    DrawCursor();
    g_RunState.currentView = 0;
}

void Room_DrawView(const float cullRect[4], float viewWidth, float viewHeight)
{
    ProfileNode profile(kProfileDrawView);
    FrameDraw_SetCullRect(cullRect[0], cullRect[1], cullRect[2], cullRect[3]);
    CRoom* room = Room_Current();
    if (room != nullptr && room->clearDisplayBuffer) Graphics::Clear(0, 1.0f, 0, 2 | 4);
    (void)viewWidth;
    (void)viewHeight;
    const CullRect c = Graphics::GetCullRect();
    const float rect[4] = {c.left, c.top, c.right, c.bottom};
    Layers_PerformDrawEvent(rect, EVENT_DRAW, DRAW_BEGIN, LAYER_TYPE_ROOM | LAYER_TYPE_VIEW_UI);
    Settle();
    FrameDraw_SetCullRect(rect[0], rect[1], rect[2], rect[3]);
    Layers_Draw(LAYER_TYPE_ROOM | LAYER_TYPE_VIEW_UI);
    Settle();
    Layers_PerformDrawEvent(rect, EVENT_DRAW, DRAW_END, LAYER_TYPE_ROOM | LAYER_TYPE_VIEW_UI);
    Settle();
}

void Room_PrepareViews()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    if (!room->enableViews) {
        for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) View_ClearPortEntry(i);
        return;
    }
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        const CView* view = room->View(i);
        if (view == nullptr || !view->visible || view->cameraID == -1) continue;
        if (CCamera* camera = g_CameraManager.GetCamera(view->cameraID)) {
            g_RunState.currentView = i;
            camera->Update();
        }
    }
    g_RunState.currentView = 0;
    float minLeft = 999999.0f, minTop = 999999.0f, maxRight = -999999.0f, maxBottom = -999999.0f;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        View_ClearPortEntry(i);
        const CView* view = room->View(i);
        if (view == nullptr || !view->visible) continue;
        View_SetPortEntry(i, float(view->xport), float(view->yport), float(view->wport), float(view->hport),
                          view->xview, view->yview, view->wview, view->hview, view->angle, float(view->surface_id),
                          view->cameraID);
        minLeft = std::min(minLeft, float(view->xport));
        minTop = std::min(minTop, float(view->yport));
        maxRight = std::max(maxRight, float(view->xport + view->wport));
        maxBottom = std::max(maxBottom, float(view->yport + view->hport));
    }
    // Without any visible port with an area the scales stay at 1.
    const float w = maxRight - minLeft, h = maxBottom - minTop;
    const float sx = w > 0.0f ? float(g_FrameDraw.appSurfaceWidth) / w : 1.0f;
    const float sy = h > 0.0f ? float(g_FrameDraw.appSurfaceHeight) / h : 1.0f;
    SetViewScale(std::isfinite(sx) ? sx : 1.0f, std::isfinite(sy) ? sy : 1.0f);
}

void Room_ApplyWindowSize()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    int32_t width = room->width, height = room->height;
    if (room->enableViews) {
        width = height = 8;
        for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
            const CView* view = room->View(i);
            if (view == nullptr || !view->visible) continue;
            width = std::max(width, view->xport + view->wport);
            height = std::max(height, view->yport + view->hport);
        }
    }
    const int32_t dw = Graphics::GetDisplayWidth(), dh = Graphics::GetDisplayHeight();
    if (dw > 0) width = std::min(width, dw);
    if (dh > 0) height = std::min(height, dh);
    if (width != g_FrameDraw.appSurfaceCreatedWidth || height != g_FrameDraw.appSurfaceCreatedHeight)
        Graphics::SetRenderSize(width, height);
}

void DrawApplicationSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height, bool keepAspect,
                            bool resetStates)
{
    Graphics::Flush();
    const TexturePage* page = Texture_Get(Surface_GetTexture(surface));
    if (page == nullptr || !page->Ready()) return;
    CShader* shader = Shader_GetCurrent();
    if (resetStates) {
        RenderStateManager::SaveStates();
        for (int32_t state : {RS_CULLMODE, RS_ZTESTENABLE, RS_LIGHTINGENABLE, RS_FOGENABLE, RS_BLENDENABLE,
                              RS_ALPHATESTENABLE, RS_STENCILENABLE})
            RenderStateManager::SetRenderState(state, 0);
        Shader_SetPending(nullptr);
    }
    double dx = x, dy = y, dw = width, dh = height;
    if (keepAspect) {
        const double sw = Surface_GetWidth(surface), sh = Surface_GetHeight(surface);
        if (sw > 0 && sh > 0) {
            const double fitted = dw * sh / sw;
            if (dh > fitted) {
                dy += (dh - fitted) / 2;
                dh = fitted;
            } else if (fitted > dh) {
                const double fittedW = dh * sw / sh;
                dx += (dw - fittedW) / 2;
                dw = fittedW;
            }
        }
    }
    Surface_DrawStretchedExt(surface, float(dx), float(dy), float(dw), float(dh), 0xFFFFFFu, 1.0f);
    Graphics::Flush();
    if (resetStates) {
        RenderStateManager::RestoreStates(false);
        Shader_SetPending(shader);
    }
}

void Gui_ComputeTransform(Matrix44* gui, Matrix44* inverse, float* sxOut, float* syOut, float* oxOut, float* oyOut)
{
    const FrameDrawState& fd = g_FrameDraw;
    const bool surface = g_ApplicationSurface.inUse && SurfaceLive(g_ApplicationSurface.id);
    const float W = float(WindowWidth()), H = float(WindowHeight());
    float gw = float(fd.guiWidth), gh = float(fd.guiHeight);
    if (fd.guiWidth < 0) gw = surface ? float(Surface_GetWidth(g_ApplicationSurface.id)) : W;
    if (fd.guiHeight < 0) gh = surface ? float(Surface_GetHeight(g_ApplicationSurface.id)) : H;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    const float w = float(x2 - x1), h = float(y2 - y1);
    float sx, sy, ox, oy;
    if (fd.guiMaximise) {
        ox = -std::floor(W * 0.5f) + (fd.guiOffsetX == GUI_OFFSET_NONE ? 0.0f : fd.guiOffsetX);
        oy = -std::floor(H * 0.5f) + (fd.guiOffsetY == GUI_OFFSET_NONE ? 0.0f : fd.guiOffsetY);
        sx = fd.guiScaleX;
        sy = fd.guiScaleY;
    } else {
        sx = gw != 0.0f ? w / gw : 1.0f;
        sy = gh != 0.0f ? h / gh : 1.0f;
        ox = -(w * 0.5f);
        oy = -(h * 0.5f);
    }
    Matrix44 m = Matrix44::Identity();
    m.m[0] = sx;
    m.m[5] = sy;
    m.m[12] = ox;
    m.m[13] = oy;
    m.m[14] = 16000.0f;
    Matrix44 inv = Matrix44::Identity();
    inv.m[0] = 1.0f / sx;
    inv.m[5] = 1.0f / sy;
    inv.m[12] = -(W * 0.5f + ox) / sx;
    inv.m[13] = -(H * 0.5f + oy) / sy;
    inv.m[14] = -1.0f;
    if (gui != nullptr) *gui = m;
    if (inverse != nullptr) *inverse = inv;
    if (sxOut != nullptr) *sxOut = sx;
    if (syOut != nullptr) *syOut = sy;
    if (oxOut != nullptr) *oxOut = ox;
    if (oyOut != nullptr) *oyOut = oy;
}

void Gui_GetVisibleRect(int32_t out[4])
{
    float sx = 1, sy = 1, ox = 0, oy = 0;
    Gui_ComputeTransform(nullptr, nullptr, &sx, &sy, &ox, &oy);
    const double W = WindowWidth(), H = WindowHeight();
    out[0] = Draw_SaturateInt(std::floor((-W / 2 - ox) / sx));
    out[1] = Draw_SaturateInt(std::floor((-H / 2 - oy) / sy));
    out[2] = Draw_SaturateInt(std::ceil((W / 2 - ox) / sx));
    out[3] = Draw_SaturateInt(std::ceil((H / 2 - oy) / sy));
}

void Gui_ApplyViewMatrix()
{
    Matrix44 m;
    Gui_ComputeTransform(&m, &g_FrameDraw.guiInverse, nullptr, nullptr, nullptr, nullptr);
    // Pointer positions are carried into GUI coordinates through the same settings.
    std::copy(std::begin(g_FrameDraw.guiInverse.m), std::end(g_FrameDraw.guiInverse.m), g_WindowToGUI.m);
    g_WindowToGUI.guiWidth = g_FrameDraw.guiWidth;
    g_WindowToGUI.guiHeight = g_FrameDraw.guiHeight;
    Graphics::SetMatrix(MATRIX_VIEW, m.m);
    int32_t e[4];
    Gui_GetVisibleRect(e);
    FrameDraw_SetCullRect(float(e[0]), float(e[1]), float(e[2]), float(e[3]));
}

void Gui_BeginDraw()
{
    const int32_t W = WindowWidth(), H = WindowHeight();
    Graphics::SetViewport(0, 0, W, H);
    const Matrix44 projection = Matrix_BuildOrtho(float(W), -float(H), 1.0f, 32000.0f);
    Graphics::SetMatrix(MATRIX_PROJECTION, projection.m);
    Gui_ApplyViewMatrix();
}

void Camera_SetViewRect(float x, float y, float w, float h, float angle, CCamera* camera)
{
    if (camera == nullptr) return;
    if (!camera->Is2D()) {
        const float a = -angle * CAMERA_DEG_TO_RAD;
        const float cx = x + w / 2, cy = y + h / 2;
        camera->SetViewMat(Matrix_BuildLookAt(Vec3{cx, cy, -w}, Vec3{cx, cy, 0.0f}, Vec3{std::sin(a), std::cos(a), 0.0f}));
        camera->SetProjMat(Matrix_BuildPerspective(1.0f, w != 0.0f ? -h / w : 0.0f, 1.0f, 32000.0f));
        camera->Apply();
        Graphics::RecordViewRect(ViewRect{x, y, w, h, angle});
        Graphics::SetCullRect(x, y, w, h, angle);
        return;
    }
    const int32_t stamp = int32_t(g_Display.presentCount);
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-05f; };
    for (CameraRectCacheEntry& e : g_FrameDraw.cameraRectCache) {
        if (e.stamp == -1) continue;
        const CCamera& c = e.camera;
        if (near(c.viewHeight, h) && near(c.viewWidth, w) && near(c.viewX, x) && near(c.viewY, y) &&
            near(c.angle, angle)) {
            e.stamp = stamp;
            camera->CopyViewFrom(c);
            camera->Apply();
            Graphics::RecordViewRect(ViewRect{x, y, w, h, angle});
            return;
        }
    }
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(w);
    camera->SetViewHeight(h);
    camera->SetAngle(angle);
    camera->BuildOrtho(x + w / 2, y + h / 2);
    camera->Apply();
    Graphics::RecordViewRect(ViewRect{x, y, w, h, angle});
    CameraRectCacheEntry* slot = nullptr;
    for (CameraRectCacheEntry& e : g_FrameDraw.cameraRectCache)
        if (e.stamp == -1) {
            slot = &e;
            break;
        }
    if (slot == nullptr) {
        slot = &g_FrameDraw.cameraRectCache[0];
        for (CameraRectCacheEntry& e : g_FrameDraw.cameraRectCache)
            if (e.stamp < slot->stamp) slot = &e;
    }
    slot->camera.CopyViewFrom(*camera);
    slot->stamp = stamp;
}

CCamera* Camera_SetDefaultViewRect(float x, float y, float w, float h, float angle)
{
    CCamera* before = g_CameraManager.GetActiveCamera();
    CCamera* camera = DefaultCamera();
    Camera_SetViewRect(x, y, w, h, angle, camera);
    g_CameraManager.activeCamera = camera;
    return before;
}

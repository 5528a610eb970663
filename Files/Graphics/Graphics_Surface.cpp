#include "Files/Graphics/Graphics_Surface.h"

#include <array>
#include <list>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Support/CameraView.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

ApplicationSurfaceState g_ApplicationSurface;
bool g_SpriteCullEnabled = true;

namespace {

struct Node {
    int32_t id;
    SurfaceRecord* record;
};

struct SurfaceTable {
    std::array<std::list<Node>, 128> buckets;
    int32_t count = 0;
    int32_t nextId = 0;
    bool depthEnabled = true;
};
SurfaceTable g_table;

struct StackEntry {
    int32_t viewport[4];
    float view[5];  // x, y, width, height, angle
    Matrix44 viewMatrix;
    Matrix44 projectionMatrix;
    int32_t cameraId;
    bool spriteCull;
    int32_t targets[5];  // stages 0..3, then depth
};
StackEntry g_stack[SURFACE_STACK_SIZE];
int32_t g_stackCount = 0;
// The surfaces bound at stages 0..3 and the surface whose depth buffer is bound.
int32_t g_targets[5] = {-1, -1, -1, -1, -1};
constexpr int32_t kDepthSlot = 4;

std::list<Node>& Bucket(int32_t id) { return g_table.buckets[size_t(uint32_t(id) & 127u)]; }

Node* FindNode(int32_t id)
{
    for (Node& n : Bucket(id))
        if (n.id == id) return &n;
    return nullptr;
}

bool IsApplicationSurface(int32_t id)
{
    return g_ApplicationSurface.id != APPLICATION_SURFACE_NONE_ID && id == g_ApplicationSurface.id;
}

void RecordApplicationSize(int32_t id, int32_t width, int32_t height)
{
    if (!IsApplicationSurface(id)) return;
    g_ApplicationSurface.width = width;
    g_ApplicationSurface.height = height;
}

void RemoveRecord(int32_t id)
{
    std::list<Node>& bucket = Bucket(id);
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->id != id) continue;
        delete it->record;
        bucket.erase(it);
        --g_table.count;
        return;
    }
}

GPUTexture* ColourGPUTexture(const SurfaceRecord* record)
{
    return record->colourTexture < 0 ? nullptr : Texture_GetGPUTexture(record->colourTexture);
}

}  // namespace

// ---------------------------------------------------------------- formats

bool SurfaceFormat_IsValid(uint32_t format) { return format == 6 || (format >= 9 && format <= 15); }

const char* SurfaceFormat_GetName(uint32_t format)
{
    switch (format) {
    case 6: return "surface_rgba8unorm";
    case 9: return "surface_r16float";
    case 10: return "surface_r32float";
    case 11: return "surface_rgba4unorm";
    case 12: return "surface_r8unorm";
    case 13: return "surface_rg8unorm";
    case 14: return "surface_rgba16float";
    case 15: return "surface_rgba32float";
    default: return "surface_unknown";
    }
}

bool Surface_IsFormatSupported(uint32_t format)
{
    return SurfaceFormat_IsValid(format) && Graphics::CheckSurfaceFormat(format);
}

void ApplicationSurface_Reset() { g_ApplicationSurface = ApplicationSurfaceState{}; }

// ---------------------------------------------------------------- table

int32_t Surface_Create(int32_t width, int32_t height, int32_t id, uint32_t format)
{
    SurfaceRecord* record = nullptr;
    if (id < 0) {
        id = g_table.nextId;
        while (FindNode(id) != nullptr) ++id;
        record = new SurfaceRecord{};
        record->id = id;
        g_table.nextId = id + 1;
        Bucket(id).push_back(Node{id, record});
        ++g_table.count;
    } else {
        Node* node = FindNode(id);
        if (node == nullptr || node->record == nullptr) return -1;
        record = node->record;
    }
    const int32_t colour = Texture_CreateEmpty(width, height, true, format);
    if (colour < 0) {
        RecordApplicationSize(id, 1, 1);
        RemoveRecord(id);
        return -1;
    }
    int32_t depth = -1;
    if (g_table.depthEnabled) {
        depth = Texture_CreateEmpty(width, height, false, SURFACE_DEPTH);
        if (depth < 0) {
            // The colour buffer made a moment ago goes with the record.
            Texture_Unload(colour);
            RecordApplicationSize(id, 1, 1);
            RemoveRecord(id);
            return -1;
        }
    }
    record->colourTexture = colour;
    record->depthTexture = depth;
    record->width = width;
    record->height = height;
    RecordApplicationSize(id, width, height);
    return id;
}

bool Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    if (Surface_IsInUse(id)) {
        RuntimeError(
            "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
            "surface stack.");
        return false;
    }
    const uint32_t format = Surface_GetFormat(id);
    Graphics::Flush();
    SurfaceRecord* record = Surface_ReleaseTextures(id);
    if (record == nullptr) return false;
    record->colourTexture = -1;
    record->depthTexture = -1;
    record->width = 0;
    record->height = 0;
    RecordApplicationSize(id, 1, 1);
    return Surface_Create(width, height, id, format) >= 0;
}

void Surface_Free(int32_t id, bool force)
{
    if (!force && IsApplicationSurface(id)) return;
    Graphics::Flush();
    Surface_ReleaseTextures(id);
    RemoveRecord(id);
}

void Surface_FreeAll()
{
    for (auto& bucket : g_table.buckets)
        for (Node& n : bucket)
            if (n.record != nullptr) Surface_ReleaseTextures(n.id);
    for (size_t b = g_table.buckets.size(); b-- > 0;) {
        for (Node& n : g_table.buckets[b]) delete n.record;
        g_table.buckets[b].clear();
    }
    g_table.count = 0;
    g_ApplicationSurface.id = APPLICATION_SURFACE_NONE_ID;
}

bool Surface_Exists(int32_t id)
{
    const Node* node = FindNode(id);
    return node != nullptr && node->record != nullptr;
}

SurfaceRecord* Surface_Get(int32_t id)
{
    Node* node = FindNode(id);
    return node == nullptr ? nullptr : node->record;
}

int32_t Surface_GetWidth(int32_t id)
{
    if (IsApplicationSurface(id)) return g_ApplicationSurface.width;
    const SurfaceRecord* r = Surface_Get(id);
    return r == nullptr ? -1 : r->width;
}

int32_t Surface_GetHeight(int32_t id)
{
    if (IsApplicationSurface(id)) return g_ApplicationSurface.height;
    const SurfaceRecord* r = Surface_Get(id);
    return r == nullptr ? -1 : r->height;
}

int32_t Surface_GetTexture(int32_t id)
{
    const SurfaceRecord* r = Surface_Get(id);
    return r == nullptr ? -1 : r->colourTexture;
}

int32_t Surface_GetDepthTexture(int32_t id)
{
    const SurfaceRecord* r = Surface_Get(id);
    return r == nullptr ? -1 : r->depthTexture;
}

uint32_t Surface_GetFormat(int32_t id)
{
    const SurfaceRecord* r = Surface_Get(id);
    const GPUTexture* t = r == nullptr ? nullptr : ColourGPUTexture(r);
    return t == nullptr ? 0u : t->format;
}

bool Surface_HasDepth(int32_t id)
{
    const SurfaceRecord* r = Surface_Get(id);
    return r != nullptr && r->depthTexture != -1;
}

bool Surface_IsInUse(int32_t id)
{
    for (int32_t s = 0; s < 4; ++s)
        if (g_targets[s] == id) return true;
    if (id >= 0 && g_targets[kDepthSlot] == id) return true;
    for (int32_t e = 0; e < g_stackCount; ++e)
        for (int32_t s = 0; s < 5; ++s)
            if (g_stack[e].targets[s] == id) return true;
    return false;
}

SurfaceRecord* Surface_ReleaseTextures(int32_t id)
{
    SurfaceRecord* record = Surface_Get(id);
    if (record == nullptr) return nullptr;
    bool bound = g_targets[kDepthSlot] == id;
    for (int32_t s = 0; s < 4; ++s) bound = bound || g_targets[s] == id;
    if (bound) Surface_PopTarget();
    if (record->colourTexture >= 0) Texture_Unload(record->colourTexture);
    if (record->depthTexture >= 0) Texture_Unload(record->depthTexture);
    return record;
}

int32_t Surface_Count() { return g_table.count; }
void Surface_SetDepthEnabled(bool enabled) { g_table.depthEnabled = enabled; }
bool Surface_GetDepthEnabled() { return g_table.depthEnabled; }

// ---------------------------------------------------------------- target stack

bool Surface_PushTarget(int32_t stage, int32_t surface, int32_t depth)
{
    if (stage == 0 && depth == -1) depth = surface;
    if (uint32_t(stage) > 3u) {
        DebugConsole().Output("surface_set_target failing as stage not valid %d %d\n", stage, g_stackCount);
        return false;
    }
    const bool change = surface != g_targets[stage] || (stage == 0 && depth != g_targets[kDepthSlot]);
    if (change) {
        if (!Graphics::DeviceExists()) {
            DebugConsole().Output("surface_set_target failing as graphics are not valid %d\n", g_stackCount);
            return false;
        }
        Graphics::Flush();
    }
    const SurfaceRecord* record = Surface_Get(surface);
    if (record == nullptr) {
        RuntimeError("Trying to set a surface target that does not exist.");
        return false;
    }
    GPUTexture* depthTexture = nullptr;
    if (depth != -1) {
        const SurfaceRecord* depthRecord = Surface_Get(depth);
        if (depthRecord == nullptr) {
            RuntimeError("Trying to use a depth buffer of a surface target that does not exist.");
            return false;
        }
        if (depthRecord->depthTexture >= 0) depthTexture = Texture_GetGPUTexture(depthRecord->depthTexture);
    }
    GPUTexture* colour = ColourGPUTexture(record);
    if (colour == nullptr) {
        DebugConsole().Output("surface_set_target failing as texture is NULL\n");
        return false;
    }
    if (g_stackCount > 16) {
        RuntimeError("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (stage != 0) {
        if (!change) return true;
        g_targets[stage] = surface;
        return Graphics::SetRenderTarget(stage, colour, nullptr);
    }

    StackEntry& e = g_stack[g_stackCount];
    Graphics::GetViewport(&e.viewport[0], &e.viewport[1], &e.viewport[2], &e.viewport[3]);
    if (const CCamera* camera = g_CameraManager.GetActiveCamera()) {
        e.view[0] = camera->GetViewX();
        e.view[1] = camera->GetViewY();
        e.view[2] = camera->GetViewWidth();
        e.view[3] = camera->GetViewHeight();
        e.view[4] = camera->GetAngle();
        e.viewMatrix = camera->GetViewMat();
        e.projectionMatrix = camera->GetProjMat();
        e.cameraId = camera->GetId();
    } else {
        const CameraViewRect last = Camera_GetLastView();
        e.view[0] = last.x, e.view[1] = last.y, e.view[2] = last.width, e.view[3] = last.height;
        e.view[4] = last.angle;
        e.cameraId = -1;
    }
    e.spriteCull = g_SpriteCullEnabled;
    ++g_stackCount;
    for (int32_t s = 0; s < 5; ++s) e.targets[s] = g_targets[s];
    if (!change) return true;

    if (!Graphics::PushRenderTargets()) {
        RuntimeError("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!Graphics::SetRenderTarget(0, colour, depthTexture)) {
        // The renderer's saved entry would otherwise stay behind with nothing
        // to pop it; the surface-stack entry stays, so the reset still balances.
        Graphics::PopRenderTargets();
        DebugConsole().Output("surface_set_target failing as SetRenderTarget failed %d\n", g_stackCount);
        return false;
    }
    Graphics::SetViewport(0, 0, record->width, record->height);
    Camera_SetDefaultViewRect(0.0f, 0.0f, float(record->width), float(record->height), 0.0f);
    g_targets[0] = surface;
    g_targets[kDepthSlot] = depth;
    return true;
}

bool Surface_PopTarget()
{
    if (g_stackCount <= 0) {
        RuntimeError("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const StackEntry& e = g_stack[g_stackCount - 1];
    bool changed = e.targets[kDepthSlot] != g_targets[kDepthSlot];
    for (int32_t s = 3; s >= 0 && !changed; --s) changed = e.targets[s] != g_targets[s];
    if (changed) {
        if (!Graphics::DeviceExists()) {
            DebugConsole().Output("surface_reset_target failing as graphics not valid %d\n", g_stackCount);
            return false;
        }
        Graphics::Flush();
        if (!Graphics::PopRenderTargets()) {
            DebugConsole().Output("surface_reset_target failing as RestoreRenderTarget fails %d\n", g_stackCount);
            return false;
        }
    }
    --g_stackCount;
    for (int32_t s = 0; s < 5; ++s) g_targets[s] = e.targets[s];
    g_SpriteCullEnabled = e.spriteCull;
    if (FrameDraw_InGuiPass() && g_stackCount == 0) {
        Gui_BeginDraw();
        return true;
    }
    if (!changed) return true;
    Graphics::SetViewport(e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]);
    if (e.cameraId != -1 && e.cameraId != -2) {
        if (CCamera* camera = g_CameraManager.GetCamera(e.cameraId)) {
            g_CameraManager.SetActiveCamera(e.cameraId);
            camera->SetViewMat(e.viewMatrix);
            camera->SetProjMat(e.projectionMatrix);
            camera->Apply();
            if (e.cameraId != g_DefaultCameraId) return true;
        }
    }
    CCamera* active = g_CameraManager.GetActiveCamera();
    Camera_SetViewRect(e.view[0], e.view[1], e.view[2], e.view[3], e.view[4], active);
    // Without a camera at the push no matrices were saved: the camera keeps
    // those Camera_SetViewRect just built from the saved rectangle.
    if (active != nullptr && e.cameraId != -1) {
        active->SetViewMat(e.viewMatrix);
        active->SetProjMat(e.projectionMatrix);
        active->Apply();
    }
    return true;
}

bool SurfaceSetTarget(int32_t surface, int32_t depthSurface)
{
    return Surface_PushTarget(0, surface, depthSurface == -1 ? surface : depthSurface);
}

int32_t Surface_GetTarget() { return g_targets[0]; }
int32_t Surface_GetDepthTarget() { return g_targets[kDepthSlot]; }
int32_t Surface_GetTargetExt(int32_t stage) { return uint32_t(stage) <= 3u ? g_targets[stage] : -1; }
int32_t Surface_StackCount() { return g_stackCount; }

void Surface_ForgetCamera(int32_t cameraId)
{
    for (int32_t e = 0; e < g_stackCount; ++e)
        if (g_stack[e].cameraId == cameraId) g_stack[e].cameraId = -2;
}

void Surface_ResetForTests()
{
    for (auto& bucket : g_table.buckets) {
        for (Node& n : bucket) delete n.record;
        bucket.clear();
    }
    g_table = SurfaceTable{};
    g_stackCount = 0;
    for (int32_t& t : g_targets) t = -1;
    g_SpriteCullEnabled = true;
    ApplicationSurface_Reset();
}

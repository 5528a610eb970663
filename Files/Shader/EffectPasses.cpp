// The two passes of a filter around a layer. In full-screen mode "layer_end"
// runs everything drawn so far into the target surface through the filter's
// shader; in single-layer mode "layer_begin" gives the layer a surface of its
// own, which "layer_end" lays over the target through the shader.
#include <cmath>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Function/Function_Sprite.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceDraw.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Object/Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameControl.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t kDrawEvent = 8;

bool InDrawEvent() { return g_EventType == kDrawEvent && g_EventNumber == 0; }

bool SingleLayer(FilterHost* host)
{
    bool found = false;
    RValue* flag = FindPropertyIfSet(host, kSingleLayerMember, &found);
    return found && RValue_ToBool(flag);
}

Matrix44 ToMatrix(const float m[16])
{
    Matrix44 out;
    for (int32_t i = 0; i < 16; ++i) out.m[i] = m[i];
    return out;
}

void SetIdentityMatrices()
{
    const Matrix44 identity = Matrix44::Identity();
    Graphics::SetMatrix(MATRIX_WORLD, identity.m);
    Graphics::SetMatrix(MATRIX_VIEW, identity.m);
    Graphics::SetMatrix(MATRIX_PROJECTION, identity.m);
}

float Reciprocal(float size) { return size < 1.0f ? 0.0f : 1.0f / size; }

void SetSize(int32_t handle, float width, float height)
{
    const float v[4] = {width, height, 0, 0};
    Shader_SetUniformF(handle, 2, v);
}

void SetTexelSize(int32_t handle, float width, float height)
{
    const float v[4] = {Reciprocal(width), Reciprocal(height), 0, 0};
    Shader_SetUniformF(handle, 2, v);
}

// Draws surface `id` over the whole clip space, its top row at y = +1.
void DrawCovering(int32_t id, int32_t w, int32_t h)
{
    Surface_DrawExt(id, -1.0f, 1.0f, 2.0f / float(w), -2.0f / float(h), 0.0f, 0xFFFFFFu, 1.0f);
    Graphics::Flush();
}

// A sampler parameter: the sprite's first frame bound to the parameter's
// sampler, its size and texel size, and the sampler's addressing and filter.
void UploadSampler(FilterHost* host, size_t i, const EffectParameter& p, RValue* value)
{
    const int32_t index = ArgAsRefIndexBounded(value, 0, REFTYPE_TAG_SPRITE, Sprite_SlotCount(), nullptr, false, false);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr || sprite->kind != SPRITE_KIND_BITMAP) return;
    const int32_t stage = host->paramHandles[i];
    RValue args[2];
    RValue_InitReal(&args[0], stage);
    args[1].v64 = 0;
    args[1].ptr = reinterpret_cast<void*>(sprite->GetTexture(0));
    args[1].flags = 0;
    args[1].kind = VALUE_PTR;
    TextureSetStage(args);
    SetSize(host->dimensionHandles[i], float(sprite->width), float(sprite->height));
    SetTexelSize(host->texelHandles[i], float(sprite->width), float(sprite->height));
    if (stage < 0 || stage >= kSamplerStageCount) return;
    RenderStateManager::SetSamplerState(stage, SS_ADDRESSU, p.repeat ? 0 : 1);
    RenderStateManager::SetSamplerState(stage, SS_ADDRESSV, p.repeat ? 0 : 1);
    RenderStateManager::SetSamplerState(stage, SS_MAGFILTER, p.filter ? 1 : 0);
    RenderStateManager::SetSamplerState(stage, SS_MINFILTER, p.filter ? 1 : 0);
}

void UploadParameters(FilterHost* host, double time)
{
    const EffectDescription* d = host->description;
    if (d == nullptr || host->paramHandles.size() != d->params.size()) return;
    for (size_t i = 0; i < d->params.size(); ++i) {
        const EffectParameter& p = d->params[i];
        if (!p.name) continue;
        bool found = false;
        RValue* value = FindPropertyIfSet(host, p.name->c_str(), &found);
        if (!found) continue;
        const int32_t handle = host->paramHandles[i];
        if (RValue_Kind(value) == VALUE_ARRAY) {
            ArrayRef* array = value->arr;
            const int32_t n = ArrayRef_Length(array);
            if (p.type == EFFECT_PARAM_FLOAT) {
                std::vector<float> v(static_cast<size_t>(n));
                for (int32_t k = 0; k < n; ++k)
                    v[size_t(k)] = float(Effect_TimeModulate(RValue_ToReal(ArrayRef_ItemAt(array, k)), p.timeModulation, time));
                Shader_SetUniformFArray(handle, n, v.data());
            } else if (p.type == EFFECT_PARAM_INT || p.type == EFFECT_PARAM_BOOL) {
                std::vector<int32_t> v(static_cast<size_t>(n));
                for (int32_t k = 0; k < n; ++k) v[size_t(k)] = RValue_ToInt32(ArrayRef_ItemAt(array, k));
                Shader_SetUniformIArray(handle, n, v.data());
            }
            continue;
        }
        switch (p.type) {
        case EFFECT_PARAM_FLOAT: {
            const float v[4] = {float(Effect_TimeModulate(RValue_ToReal(value), p.timeModulation, time)), 0, 0, 0};
            Shader_SetUniformF(handle, 1, v);
            break;
        }
        case EFFECT_PARAM_INT:
        case EFFECT_PARAM_BOOL: {
            const int32_t v[4] = {RValue_ToInt32(value), 0, 0, 0};
            Shader_SetUniformIAlt(handle, 1, v);
            break;
        }
        case EFFECT_PARAM_SAMPLER:
            UploadSampler(host, i, p, value);
            break;
        default:
            break;
        }
    }
}

// The scissor of the view being drawn, when the room draws with views.
void SetViewScissor()
{
    CRoom* room = Room_Current();
    if (room == nullptr || !room->enableViews) return;
    const CView* view = room->View(g_RunState.currentView);
    if (view == nullptr) return;
    if (view->surface_id < 0 || !Surface_Exists(view->surface_id)) {
        const double sx = g_GraphicsWindow.viewScaleX, sy = g_GraphicsWindow.viewScaleY;
        Graphics::SetScissorRect(int32_t(view->xport * sx), int32_t(view->yport * sy), int32_t(view->wport * sx),
                                 int32_t(view->hport * sy));
    } else {
        Graphics::SetScissorRect(0, 0, Surface_GetWidth(view->surface_id), Surface_GetHeight(view->surface_id));
    }
}

}  // namespace

double Effect_TimeModulate(double value, float modulation, double time)
{
    const double magnitude = std::fabs(value);
    if (!(modulation > 0.0f) || !(magnitude > 0.0)) return value;
    const double period = double(modulation) / magnitude;
    return (value > 0 ? 1.0 : -1.0) * std::fmod(time, period) / period;
}

void FilterHost_LayerBegin(FilterHost* host)
{
    if (host == nullptr || !InDrawEvent() || !SingleLayer(host)) return;
    const int32_t target = Surface_GetTarget();
    int32_t width = g_Display.swapWidth, height = g_Display.swapHeight;
    if (target >= 0 && Surface_Exists(target)) {
        width = Surface_GetWidth(target);
        height = Surface_GetHeight(target);
    }
    const int32_t surface = g_EffectsManager.AcquireTempSurface(width, height);
    if (surface < 0) return;
    host->tempSurface = surface;
    Graphics::GetMatrix(MATRIX_WORLD, host->savedWorld);
    Graphics::GetMatrix(MATRIX_VIEW, host->savedView);
    float projection[16];
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    Matrix44 mirror = Matrix44::Identity();
    mirror.m[5] = -1.0f;
    const Matrix44 mirrored = Matrix_Multiply(ToMatrix(projection), mirror);
    for (int32_t i = 0; i < 16; ++i) host->savedProjection[i] = mirrored.m[i];

    Surface_PushTarget(0, surface, -1);
    DrawClearAlpha(0, 0.0f);
    Graphics::SetMatrix(MATRIX_WORLD, host->savedWorld);
    if (CCamera* camera = g_CameraManager.GetActiveCamera()) {
        camera->SetViewMat(ToMatrix(host->savedView));
        camera->SetProjMat(ToMatrix(host->savedProjection));
        camera->Apply();
    } else {
        Graphics::SetMatrix(MATRIX_VIEW, host->savedView);
        Graphics::SetMatrix(MATRIX_PROJECTION, host->savedProjection);
    }
    RenderStateManager::SaveStates();
    if (RenderStateManager::GetRenderState(RS_SEPALPHAENABLE) == 0 &&
        RenderStateManager::GetRenderState(RS_SRCBLEND) == 5 && RenderStateManager::GetRenderState(RS_DESTBLEND) == 6) {
        RenderStateManager::SetRenderState(RS_SEPALPHAENABLE, 1);
        RenderStateManager::SetRenderState(RS_SRCBLENDALPHA, 8);
        RenderStateManager::SetRenderState(RS_DESTBLENDALPHA, 2);
    }
}

void FilterHost_LayerEnd(FilterHost* host)
{
    if (host == nullptr || !InDrawEvent()) return;
    const int32_t source = Surface_GetTarget();
    if (source < 0 || !Surface_Exists(source)) return;
    const int32_t w = Surface_GetWidth(source), h = Surface_GetHeight(source);
    const bool single = host->tempSurface != -1;
    int32_t work = -1;
    if (!single) {
        work = g_EffectsManager.AcquireTempSurface(w, h);
        // No work surface: the picture stays unfiltered.
        if (work < 0) return;
    } else {
        RenderStateManager::RestoreStates(true);
        Surface_PopTarget();
        Graphics::SetMatrix(MATRIX_WORLD, host->savedWorld);
        if (CCamera* fallback = g_CameraManager.GetFallbackCamera()) {
            fallback->SetViewMat(ToMatrix(host->savedView));
            fallback->SetProjMat(ToMatrix(host->savedProjection));
            fallback->Apply();
        }
    }

    CShader* savedShader = Shader_GetCurrent();
    RenderStateManager::SaveStates();
    float savedMatrices[3][16];
    Graphics::GetMatrix(MATRIX_WORLD, savedMatrices[0]);
    Graphics::GetMatrix(MATRIX_VIEW, savedMatrices[1]);
    Graphics::GetMatrix(MATRIX_PROJECTION, savedMatrices[2]);
    const float savedDepth = GetDrawDepth();
    float camOffset[4] = {0, 0, 0, 0};
    if (CCamera* camera = g_CameraManager.GetActiveCamera()) {
        camOffset[0] = camera->GetViewX();
        camOffset[1] = camera->GetViewY();
    }

    if (!single) Surface_PushTarget(0, work, -1);
    Shader_SetPending(host->shader);
    Shader_Apply();
    RenderStateManager::SetRenderState(RS_ZTESTENABLE, 0);
    RenderStateManager::SetRenderState(RS_ZWRITEENABLE, 0);
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    RenderStateManager::SetRenderState(RS_COLORWRITEENABLE, int32_t(0xFFFFFFFFu));
    RenderStateManager::SetRenderState(RS_CULLMODE, 0);
    SetIdentityMatrices();

    const double time = double(host->elapsed) / 1000000.0;
    const float t[4] = {float(time), 0, 0, 0};
    Shader_SetUniformF(host->constants[FILTER_VTIME], 1, t);
    Shader_SetUniformF(host->constants[FILTER_PTIME], 1, t);
    SetSize(host->constants[FILTER_SURFACE_DIMENSIONS], float(w), float(h));
    SetTexelSize(host->constants[FILTER_SURFACE_TEXEL_SIZE], float(w), float(h));
    Shader_SetUniformF(host->constants[FILTER_CAM_OFFSET], 2, camOffset);
    const float premultiplied[4] = {single ? 1.0f : 0.0f, 0, 0, 0};
    Shader_SetUniformF(host->constants[FILTER_PREMULTIPLY_ALPHA], 1, premultiplied);
    UploadParameters(host, time);

    if (single) {
        RenderStateManager::SetRenderState(RS_BLENDENABLE, 1);
        RenderStateManager::SetRenderState(RS_SEPALPHAENABLE, 0);
        RenderStateManager::SetRenderState(RS_SRCBLEND, 2);
        RenderStateManager::SetRenderState(RS_DESTBLEND, 6);
    }
    SetDrawDepth(0.0f);
    SetViewScissor();
    DrawCovering(source, w, h);

    if (single) {
        g_EffectsManager.ReleaseTempSurface(host->tempSurface);
        host->tempSurface = -1;
    } else {
        Surface_PopTarget();
        Graphics::SetViewport(0, 0, w, h);
        SetIdentityMatrices();
        Shader_SetPending(nullptr);
        Shader_Apply();
        DrawCovering(work, w, h);
        g_EffectsManager.ReleaseTempSurface(work);
    }

    RenderStateManager::RestoreStates(true);
    Shader_SetPending(savedShader);
    Shader_Apply();
    SetDrawDepth(savedDepth);
    Graphics::SetMatrix(MATRIX_WORLD, savedMatrices[0]);
    Graphics::SetMatrix(MATRIX_VIEW, savedMatrices[1]);
    Graphics::SetMatrix(MATRIX_PROJECTION, savedMatrices[2]);
}

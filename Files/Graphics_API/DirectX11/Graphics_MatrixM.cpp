// The five transform matrices, the plain 2D camera, the culling rectangle and
// the frustum planes.
#include <cmath>
#include <cstring>

#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

namespace {

struct MatrixState {
    float m[5][16] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    };
    bool cameraChanged = true;
    ViewRect view{0, 0, 0, 0, 0};
    CullRect cull{0, 0, 0, 0};
    ProjectionRecord projection{1, 1.0f, 32000.0f};
    Frustum frustum{};
};
MatrixState g_mx;

constexpr float kDegToRad = 0.017453292f;

void Multiply(float out[16], const float a[16], const float b[16])
{
    Matrix44 ma, mb;
    std::memcpy(ma.m, a, 64);
    std::memcpy(mb.m, b, 64);
    const Matrix44 r = Matrix_Multiply(ma, mb);
    std::memcpy(out, r.m, 64);
}

void UpdateProducts(bool worldView)
{
    if (worldView) Multiply(g_mx.m[MATRIX_WORLD_VIEW], g_mx.m[MATRIX_WORLD], g_mx.m[MATRIX_VIEW]);
    Multiply(g_mx.m[MATRIX_WVP], g_mx.m[MATRIX_WORLD_VIEW], g_mx.m[MATRIX_PROJECTION]);
}

// The five matrices go to the current shader's bx_Matrices and the built-in buffer.
void PublishMatrices()
{
    if (CShader* shader = Shader_GetCurrent()) {
        float all[5 * 16];
        for (int32_t i = 0; i < 5; ++i) std::memcpy(all + 16 * i, g_mx.m[i], 64);
        Shader_SetUniformMatrix(shader->standard[0], 5, all);
    }
    StateManager::DirtyFlags() |= SM_DIRTY_MATRICES;
}

// v x M for a point (x, y, z, 1), divided by w.
void Transform(const float m[16], float x, float y, float z, float out[3])
{
    const float r[4] = {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                        x * m[2] + y * m[6] + z * m[10] + m[14], x * m[3] + y * m[7] + z * m[11] + m[15]};
    const float w = r[3] != 0.0f ? r[3] : 1.0f;
    out[0] = r[0] / w, out[1] = r[1] / w, out[2] = r[2] / w;
}

}  // namespace

void Graphics::SetMatrix(int32_t slot, const float m[16])
{
    if (!DeviceExists() || slot < 0 || slot > 4) return;
    Flush();
    std::memcpy(g_mx.m[slot], m, 64);
    UpdateProducts(true);
    PublishMatrices();
    if (slot == MATRIX_VIEW || slot == MATRIX_PROJECTION) g_mx.cameraChanged = true;
}

void Graphics::SetMatrices(const Matrix44* world, const Matrix44* view, const Matrix44* projection)
{
    if (!DeviceExists()) return;
    Flush();
    if (view) {
        std::memcpy(g_mx.m[MATRIX_VIEW], view->m, 64);
        g_mx.cameraChanged = true;
    }
    if (projection) {
        std::memcpy(g_mx.m[MATRIX_PROJECTION], projection->m, 64);
        g_mx.cameraChanged = true;
    }
    if (world) std::memcpy(g_mx.m[MATRIX_WORLD], world->m, 64);
    UpdateProducts(view != nullptr || world != nullptr);
    PublishMatrices();
}

void Graphics::GetMatrix(int32_t slot, float out[16])
{
    if (slot < 0 || slot > 4) return;
    std::memcpy(out, g_mx.m[slot], 64);
}

float* Graphics::GetMatrixSlot(int32_t slot) { return slot >= 0 && slot <= 4 ? g_mx.m[slot] : nullptr; }

void Graphics::SetView2D(float x, float y, float w, float h, float angle)
{
    g_mx.view = ViewRect{x, y, w, h, angle};
    SetCullRect(x, y, w, h, angle);
    const float a = -angle * kDegToRad;
    const float cx = x + w / 2, cy = y + h / 2;
    const Matrix44 view = Matrix_BuildLookAt(Vec3{cx, cy, -16000.0f}, Vec3{cx, cy, 0.0f},
                                             Vec3{std::sin(a), std::cos(a), 0.0f});
    g_mx.projection = ProjectionRecord{1, 1.0f, 32000.0f};
    const Matrix44 projection = Matrix_BuildOrtho(w, -h, 1.0f, 32000.0f);
    SetMatrices(nullptr, &view, &projection);
}

void Graphics::SetCullRect(float x, float y, float w, float h, float angle)
{
    if (std::fabs(angle) < 0.001f) {
        g_mx.cull = CullRect{x - 0.999f, y - 0.999f, x + w + 0.999f, y + h + 0.999f};
        return;
    }
    const float r = angle * kDegToRad;
    const float c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
    const float W = c * w + s * h, H = s * w + c * h;
    g_mx.cull = CullRect{x + (w - W) / 2, y + (h - H) / 2, x + (w + W) / 2, y + (h + H) / 2};
}

void Graphics::SetCullRectFromMatrices(const Matrix44& view, const Matrix44& projection, const Matrix44* inverseView,
                                       const Matrix44* inverseViewProjection)
{
    if (projection.m[11] != 0.0f) {
        float w = 1, h = 1;
        if (CRoom* room = Room_Current()) w = float(room->width), h = float(room->height);
        g_mx.view = ViewRect{0, 0, w, h, 0};
        SetCullRect(0, 0, w, h, 0);
        return;
    }
    Matrix44 invView = inverseView ? *inverseView : view;
    if (!inverseView) invView.Invert();
    Matrix44 invVP;
    if (inverseViewProjection) {
        invVP = *inverseViewProjection;
    } else {
        invVP = Matrix_Multiply(view, projection);
        invVP.Invert();
    }
    float px1[3], px0[3], py1[3], py0[3];
    Transform(invVP.m, 1, 0, 0, px1);
    Transform(invVP.m, -1, 0, 0, px0);
    Transform(invVP.m, 0, 1, 0, py1);
    Transform(invVP.m, 0, -1, 0, py0);
    const float dxw[3] = {px1[0] - px0[0], px1[1] - px0[1], px1[2] - px0[2]};
    const float dyh[3] = {py1[0] - py0[0], py1[1] - py0[1], py1[2] - py0[2]};
    const float width = std::sqrt(dxw[0] * dxw[0] + dxw[1] * dxw[1] + dxw[2] * dxw[2]);
    const float height = std::sqrt(dyh[0] * dyh[0] + dyh[1] * dyh[1] + dyh[2] * dyh[2]);
    const float x = invView.m[12] - width / 2, y = invView.m[13] - height / 2;
    const float twoPi = 6.2831855f;
    float angle = 0.0f;
    if (height > 0.0f) {
        float cosq = dyh[1] / height;
        cosq = cosq < -1.0f ? -1.0f : (cosq > 1.0f ? 1.0f : cosq);
        const float q = std::acos(cosq);
        angle = dyh[0] < 0.0f ? (twoPi - q) / twoPi * 360.0f : q / twoPi * 360.0f;
    }
    g_mx.view = ViewRect{x, y, width, height, angle};
    SetCullRect(x, y, width, height, angle);
}

const Frustum& Graphics::GetFrustumPlanes()
{
    if (g_mx.cameraChanged) {
        float m[16];
        Multiply(m, g_mx.m[MATRIX_VIEW], g_mx.m[MATRIX_PROJECTION]);
        Frustum::SetFromMatrix(&g_mx.frustum, m);
        g_mx.cameraChanged = false;
    }
    return g_mx.frustum;
}

void Frustum::SetFromMatrix(Frustum* f, const float m[16])
{
    auto col = [m](int32_t j, float out[4]) {
        for (int32_t r = 0; r < 4; ++r) out[r] = m[r * 4 + j];
    };
    float c0[4], c1[4], c2[4], c3[4];
    col(0, c0), col(1, c1), col(2, c2), col(3, c3);
    for (int32_t i = 0; i < 4; ++i) {
        f->planes[0][i] = c3[i] + c0[i];
        f->planes[1][i] = c3[i] - c0[i];
        f->planes[2][i] = c3[i] - c1[i];
        f->planes[3][i] = c3[i] + c1[i];
        f->planes[4][i] = c2[i];
        f->planes[5][i] = c3[i] - c2[i];
    }
    for (float* p : f->planes) {
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len == 0.0f) continue;
        const float inv = 1.0f / len;
        for (int32_t i = 0; i < 4; ++i) p[i] *= inv;
    }
}

const ViewRect& Graphics::GetViewRect() { return g_mx.view; }
void Graphics::RecordViewRect(const ViewRect& view) { g_mx.view = view; }
const CullRect& Graphics::GetCullRect() { return g_mx.cull; }
void Graphics::SetCullRectEdges(const CullRect& rect) { g_mx.cull = rect; }
const ProjectionRecord& Graphics::GetProjectionRecord() { return g_mx.projection; }
bool Graphics::CameraChanged() { return g_mx.cameraChanged; }

void Graphics::SaveMatricesAsIdentity(float saved[3][16])
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int32_t slots[3] = {MATRIX_WORLD, MATRIX_VIEW, MATRIX_PROJECTION};
    for (int32_t i = 0; i < 3; ++i) {
        GetMatrix(slots[i], saved[i]);
        SetMatrix(slots[i], kIdentity);
    }
}

void Graphics::RestoreMatrices(const float saved[3][16])
{
    const int32_t slots[3] = {MATRIX_WORLD, MATRIX_VIEW, MATRIX_PROJECTION};
    for (int32_t i = 0; i < 3; ++i) SetMatrix(slots[i], saved[i]);
}

void Matrix_SetFromValue(int32_t slot, const RValue* value)
{
    if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr) {
        RuntimeError("Illegal argument type, expecting matrix");
        return;
    }
    if (ArrayRef_Length(value->arr) != 16) {
        RuntimeError("Illegal matrix");
        return;
    }
    Matrix44 m;
    for (int32_t i = 0; i < 16; ++i) m.m[i] = float(RValue_ToReal(ArrayRef_ItemAt(value->arr, i)));
    if (slot == MATRIX_WORLD) {
        Graphics::SetMatrix(MATRIX_WORLD, m.m);
        return;
    }
    if (slot != MATRIX_VIEW && slot != MATRIX_PROJECTION) return;
    Graphics::SetMatrix(slot, m.m);
    Matrix44 view, projection;
    std::memcpy(view.m, g_mx.m[MATRIX_VIEW], 64);
    std::memcpy(projection.m, g_mx.m[MATRIX_PROJECTION], 64);
    // A surface target draws upside down relative to the back buffer.
    if (Surface_GetTarget() >= 0)
        for (int32_t r = 0; r < 4; ++r) projection.m[r * 4 + 1] = -projection.m[r * 4 + 1];
    Graphics::SetCullRectFromMatrices(view, projection, nullptr, nullptr);
}

// Drawing vector sprites: a frame of an SWF timeline (objects placed with a
// matrix and a colour transform, some of them stencil masks over the objects
// up to their clip depth) or the one SVG shape, each subshape's triangles
// and lines with an optional soft fringe whose width follows the on-screen
// scale, into the batch in chunks it can take.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"

namespace {

constexpr int32_t kTriangleList = 4;

// The shared scratch of every vector draw: transformed points and the
// colours of the current subshape.
struct Scratch {
    std::vector<float> fill, fillFringe, line, lineFringe;
    std::vector<uint32_t> inner, fringe;
    Scratch()
        : fill(kVectorMaxPoints * 2), fillFringe(kVectorMaxPoints * 2), line(kVectorMaxPoints * 2),
          lineFringe(kVectorMaxPoints * 2), inner(kVectorMaxPoints), fringe(kVectorMaxPoints)
    {
    }
};

Scratch& Tables()
{
    static Scratch scratch;
    return scratch;
}

Matrix44 ToMatrix(const float m[16])
{
    Matrix44 out;
    std::copy(m, m + 16, out.m);
    return out;
}

Matrix44 Translation(float x, float y)
{
    Matrix44 m = Matrix44::Identity();
    m.m[12] = x, m.m[13] = y;
    return m;
}

Matrix44 Scaling(float x, float y)
{
    Matrix44 m = Matrix44::Identity();
    m.m[0] = x, m.m[5] = y;
    return m;
}

void Transform(const float* m, const float* in, uint32_t count, float* out)
{
    for (uint32_t i = 0; i < count; ++i) {
        const float x = in[i * 2], y = in[i * 2 + 1];
        out[i * 2] = x * m[0] + y * m[4] + m[12];
        out[i * 2 + 1] = x * m[1] + y * m[5] + m[13];
    }
}

// Fringe point k = point k + the matrix's linear part applied to offset k x f.
void Fringe(const float* m, const float* points, const float* offsets, uint32_t count, float f, float* out)
{
    for (uint32_t i = 0; i < count; ++i) {
        const float x = offsets[i * 2] * f, y = offsets[i * 2 + 1] * f;
        out[i * 2] = points[i * 2] + x * m[0] + y * m[4];
        out[i * 2 + 1] = points[i * 2 + 1] + x * m[1] + y * m[5];
    }
}

// State changes apply to whatever is still queued, so the queue is drawn
// first whenever a state really changes.
void SetRS(int32_t index, int32_t value)
{
    if (RenderStateManager::GetRenderState(index) == value) return;
    Graphics::Flush();
    RenderStateManager::SetRenderState(index, value);
}

void SetAddressModes(int32_t mode)
{
    if (RenderStateManager::GetSamplerState(0, SS_ADDRESSU) == mode &&
        RenderStateManager::GetSamplerState(0, SS_ADDRESSV) == mode)
        return;
    Graphics::Flush();
    RenderStateManager::SetSamplerState(0, SS_ADDRESSU, mode);
    RenderStateManager::SetSamplerState(0, SS_ADDRESSV, mode);
}

uint8_t Clamp(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }

// A colour word under the draw colour and the object's transform.
uint32_t Tint(uint32_t w, const uint8_t draw[4], const int32_t* mult, const int32_t* add)
{
    uint32_t out = 0;
    for (int32_t k = 0; k < 4; ++k) {
        const int64_t c = (int64_t((w >> (8 * k)) & 0xFF) * draw[k]) >> 8;
        out |= uint32_t(Clamp(((int64_t(mult[k]) * c) >> 8) + add[k])) << (8 * k);
    }
    return out;
}

// The colour of a textured fill: the draw colour under the transform.
uint32_t TintPlain(const uint8_t draw[4], const int32_t* mult, const int32_t* add)
{
    uint32_t out = 0;
    for (int32_t k = 0; k < 4; ++k)
        out |= uint32_t(Clamp(((int64_t(mult[k]) * draw[k]) >> 8) + add[k])) << (8 * k);
    return out;
}

// Writes a vertex of the subshape: inner or fringe point `index`.
using PutVertex = void (*)(void* ctx, uint8_t* at, bool fringe, uint16_t index);

void EmitTriangles(const std::vector<uint16_t>& indices, uint32_t stride, GPUTexture* texture, PutVertex put,
                   void* ctx)
{
    const uint32_t total = uint32_t(indices.size() / 3), chunk = Graphics::GetMaxBatchVertices() / 3;
    for (uint32_t done = 0; done < total;) {
        const uint32_t n = std::min(chunk, total - done);
        auto* v = static_cast<uint8_t*>(Graphics::AllocVerts(kTriangleList, texture, stride, n * 3));
        if (v == nullptr) return;
        for (uint32_t i = 0; i < n * 3; ++i) put(ctx, v + size_t(i) * stride, false, indices[done * 3 + i]);
        done += n;
    }
}

// Two triangles per outline edge (a, b): (inner a, inner b, fringe a) and
// (fringe a, inner b, fringe b).
void EmitFringe(const std::vector<uint16_t>& edges, uint32_t stride, GPUTexture* texture, PutVertex put, void* ctx)
{
    const uint32_t total = uint32_t(edges.size() / 2), chunk = Graphics::GetMaxBatchVertices() / 6;
    for (uint32_t done = 0; done < total;) {
        const uint32_t n = std::min(chunk, total - done);
        auto* v = static_cast<uint8_t*>(Graphics::AllocVerts(kTriangleList, texture, stride, n * 6));
        if (v == nullptr) return;
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t a = edges[(done + i) * 2], b = edges[(done + i) * 2 + 1];
            uint8_t* q = v + size_t(i) * 6 * stride;
            put(ctx, q, false, a);
            put(ctx, q + stride, false, b);
            put(ctx, q + 2 * stride, true, a);
            put(ctx, q + 3 * stride, true, a);
            put(ctx, q + 4 * stride, false, b);
            put(ctx, q + 5 * stride, true, b);
        }
        done += n;
    }
}

void Write16(uint8_t* at, float x, float y, float z, uint32_t colour)
{
    const float xyz[3] = {x, y, z};
    std::memcpy(at, xyz, 12);
    std::memcpy(at + 12, &colour, 4);
}

void Write24(uint8_t* at, float u, float v, uint32_t colour, float x, float y, float z)
{
    const float uv[2] = {u, v}, xyz[3] = {x, y, z};
    std::memcpy(at, uv, 8);
    std::memcpy(at + 8, &colour, 4);
    std::memcpy(at + 12, xyz, 12);
}

// Untextured colouring: per-vertex (or one) colours, optionally with the
// sprite's texel for a shader that samples.
struct ColouredCtx {
    const float* points;
    const float* fringePoints;
    const uint32_t* inner;
    const uint32_t* fringe;
    bool perVertex;
    float z;
    float u, v;
};

// 16-byte vertices, or 24-byte ones carrying the texel.
template <bool Textured>
void PutColoured(void* c, uint8_t* at, bool fringe, uint16_t i)
{
    const auto& x = *static_cast<ColouredCtx*>(c);
    const float* p = fringe ? x.fringePoints : x.points;
    const uint32_t colour = (fringe ? x.fringe : x.inner)[x.perVertex ? i : 0];
    if constexpr (Textured) Write24(at, x.u, x.v, colour, p[i * 2], p[i * 2 + 1], x.z);
    else Write16(at, p[i * 2], p[i * 2 + 1], x.z, colour);
}

// Textured fills: texture coordinates from the untransformed shape position
// (fringe points: vertex + offset x f) through the fill's mapping.
struct TexturedCtx {
    const float* points;
    const float* fringePoints;
    const float* shapePoints;
    const float* offsets;
    float f;
    uint32_t inner, fringe;
    float z;
    float map[16];  // shape position -> texture coordinates
};

void PutTextured(void* c, uint8_t* at, bool fringe, uint16_t i)
{
    const auto& x = *static_cast<TexturedCtx*>(c);
    float sx = x.shapePoints[i * 2], sy = x.shapePoints[i * 2 + 1];
    if (fringe) sx += x.offsets[i * 2] * x.f, sy += x.offsets[i * 2 + 1] * x.f;
    const float u = sx * x.map[0] + sy * x.map[4] + x.map[12], v = sx * x.map[1] + sy * x.map[5] + x.map[13];
    const float* p = fringe ? x.fringePoints : x.points;
    Write24(at, u, v, fringe ? x.fringe : x.inner, p[i * 2], p[i * 2 + 1], x.z);
}

// The page texture of a sprite's page entry; null when it cannot be had.
TexturePage* EntryPage(const CSprite* sprite, int32_t entryIndex, const TPE** entry)
{
    if (entryIndex < 0 || size_t(entryIndex) >= sprite->pageEntries.size()) return nullptr;
    *entry = sprite->pageEntries[size_t(entryIndex)];
    if (*entry == nullptr) return nullptr;
    TexturePage* page = Texture_GetForDraw(TPE_TextureId(*entry));
    return page != nullptr && page->texture != nullptr && page->width > 0 && page->height > 0 ? page : nullptr;
}

enum class FillResult { Drawn, Skip, SkipGroup };

// A gradient without baked colours or a bitmap fill: the mapping from shape
// position to texture coordinates, the texture and the address mode.
FillResult TexturedMapping(CSprite* sprite, const VectorFillStyle& fill, const float* gradientSpace, float map[16],
                           GPUTexture** texture, int32_t* address)
{
    const Matrix44 fillMatrix = ToMatrix(fill.matrix);
    if (fill.type == VECTOR_FILL_GRADIENT) {
        Matrix44 m = Matrix_Multiply(fillMatrix, ToMatrix(gradientSpace));
        *address = 1;
        if (fill.entryIndex < 0) {
            if (fill.rampGPU == nullptr) return FillResult::Skip;
            *texture = fill.rampGPU;
        } else {
            const TPE* e = nullptr;
            TexturePage* page = EntryPage(sprite, fill.entryIndex, &e);
            if (page == nullptr) return FillResult::SkipGroup;
            *texture = page->texture;
            const float sx = float(e->width - 1) / float(page->width), sy = float(e->height - 1) / float(page->height);
            m = Matrix_Multiply(m, Scaling(sx, sy));
            m = Matrix_Multiply(m, Translation(float(e->x) / float(page->width), float(e->y) / float(page->height)));
        }
        std::copy(m.m, m.m + 16, map);
        return FillResult::Drawn;
    }
    // Bitmap: only SWF sprites have items to name.
    const VectorData* data = sprite->vector;
    if (fill.itemIndex < 0 || data == nullptr || size_t(fill.itemIndex) >= data->items.size()) return FillResult::Skip;
    const SWFItem& item = data->items[size_t(fill.itemIndex)];
    *address = (fill.bitmapKind & 1) != 0 ? 1 : 0;
    Matrix44 m = fillMatrix;
    if (item.entryIndex >= 0) {
        const TPE* e = nullptr;
        TexturePage* page = EntryPage(sprite, item.entryIndex, &e);
        if (page == nullptr) return FillResult::SkipGroup;
        if (item.width == 0 || item.height == 0) return FillResult::Skip;
        *texture = page->texture;
        m = Matrix_Multiply(m, Scaling(float(e->width) / float(item.width) / float(page->width),
                                       float(e->height) / float(item.height) / float(page->height)));
        m = Matrix_Multiply(m, Translation(float(e->x) / float(page->width), float(e->y) / float(page->height)));
    } else if (item.gpu != nullptr && item.width > 0 && item.height > 0) {
        *texture = item.gpu;
        m = Matrix_Multiply(m, Scaling(1.0f / float(item.width), 1.0f / float(item.height)));
    } else {
        return FillResult::Skip;
    }
    std::copy(m.m, m.m + 16, map);
    return FillResult::Drawn;
}

// One colour per fill, or one per vertex colour word.
void BuildColours(const uint32_t* words, uint32_t count, bool fringe, const VectorDrawParams& p,
                  Scratch& t)
{
    for (uint32_t i = 0; i < count; ++i) {
        t.inner[i] = Tint(words[i], p.draw, p.mult, p.add);
        if (fringe) t.fringe[i] = Tint(words[i], p.drawClear, p.mult, p.fringeAdd);
    }
}

}  // namespace

void Vector_DrawShape(CSprite* sprite, const VectorShape& shape, const VectorDrawParams& p)
{
    Scratch& t = Tables();
    const float z = GetDrawDepth();
    const float* m = p.matrix;
    const uint32_t stride = p.shader ? 24 : 16;
    GPUTexture* plainTexture = p.shader ? p.texture : nullptr;
    const PutVertex plainPut = p.shader ? &PutColoured<true> : &PutColoured<false>;
    for (const VectorStyleGroup& group : shape.groups) {
        for (const VectorSubShape& s : group.subshapes) {
            if (s.fillStyle >= 0 && !s.triangles.empty()) {
                if (s.vertexCount > kVectorMaxPoints) {
                    DebugConsole().Output("SWF/Vector subshape has too many verts!!\n");
                    continue;
                }
                Transform(m, s.vertices.data(), s.vertexCount, t.fill.data());
                bool fringe = false;
                if (p.antialias && s.fillAAPointCount > 0) {
                    if (s.fillAAPointCount > kVectorMaxPoints) {
                        DebugConsole().Output("SWF/Vector subshape has too many aa verts!!\n");
                        continue;
                    }
                    Fringe(m, t.fill.data(), s.fillAAPoints.data(), std::min(s.fillAAPointCount, s.vertexCount),
                           p.aaScale, t.fillFringe.data());
                    fringe = true;
                }
                const VectorFillStyle& fill = group.fills[size_t(s.fillStyle)];
                const bool gradient = fill.type == VECTOR_FILL_GRADIENT;
                if (fill.type == VECTOR_FILL_SOLID || (gradient && !s.colours.empty())) {
                    const bool perVertex = gradient;
                    if (gradient) BuildColours(s.colours.data(), uint32_t(std::min<size_t>(s.colours.size(), kVectorMaxPoints)),
                                               fringe, p, t);
                    else BuildColours(&fill.colour, 1, fringe, p, t);
                    ColouredCtx ctx{t.fill.data(), t.fillFringe.data(), t.inner.data(), t.fringe.data(),
                                    perVertex, z, p.u, p.v};
                    if (fringe) EmitFringe(s.fillAAEdges, stride, plainTexture, plainPut, &ctx);
                    EmitTriangles(s.triangles, stride, plainTexture, plainPut, &ctx);
                } else if (gradient || fill.type == VECTOR_FILL_BITMAP) {
                    TexturedCtx ctx{t.fill.data(), t.fillFringe.data(), s.vertices.data(), s.fillAAPoints.data(),
                                    p.aaScale, TintPlain(p.draw, p.mult, p.add),
                                    TintPlain(p.drawClear, p.mult, p.fringeAdd), z, {}};
                    GPUTexture* texture = nullptr;
                    int32_t address = 0;
                    const FillResult r = TexturedMapping(sprite, fill, p.gradientSpace, ctx.map, &texture, &address);
                    if (r == FillResult::SkipGroup) break;
                    if (r == FillResult::Drawn) {
                        SetAddressModes(address);
                        if (fringe) EmitFringe(s.fillAAEdges, 24, texture, &PutTextured, &ctx);
                        EmitTriangles(s.triangles, 24, texture, &PutTextured, &ctx);
                    }
                }
            }
            if (s.lineColour >= 0 && !s.lineTriangles.empty()) {
                const uint32_t n = std::min(s.lineVertexCount, kVectorMaxPoints);
                Transform(m, s.lineVertices.data(), n, t.line.data());
                const bool fringe = p.antialias && s.lineAAPointCount > 0;
                if (fringe)
                    Fringe(m, t.line.data(), s.lineAAPoints.data(),
                           std::min({s.lineAAPointCount, kVectorMaxPoints, n}), p.aaScale, t.lineFringe.data());
                BuildColours(&group.lineColours[size_t(s.lineColour)], 1, fringe, p, t);
                ColouredCtx ctx{t.line.data(), t.lineFringe.data(), t.inner.data(), t.fringe.data(), false, z, p.u, p.v};
                if (fringe) EmitFringe(s.lineAAEdges, stride, plainTexture, plainPut, &ctx);
                EmitTriangles(s.lineTriangles, stride, plainTexture, plainPut, &ctx);
            }
        }
    }
}

namespace {

struct SavedStates {
    int32_t addressU, addressV, stencilRef, stencilEnable, stencilFunc, stencilPass, colourWrite, depthWrite;
    SavedStates()
        : addressU(RenderStateManager::GetSamplerState(0, SS_ADDRESSU)),
          addressV(RenderStateManager::GetSamplerState(0, SS_ADDRESSV)),
          stencilRef(RenderStateManager::GetRenderState(RS_STENCILREF)),
          stencilEnable(RenderStateManager::GetRenderState(RS_STENCILENABLE)),
          stencilFunc(RenderStateManager::GetRenderState(RS_STENCILFUNC)),
          stencilPass(RenderStateManager::GetRenderState(RS_STENCILPASS)),
          colourWrite(RenderStateManager::GetRenderState(RS_COLORWRITEENABLE)),
          depthWrite(RenderStateManager::GetRenderState(RS_ZWRITEENABLE))
    {
    }
    ~SavedStates()
    {
        if (RenderStateManager::GetSamplerState(0, SS_ADDRESSU) != addressU ||
            RenderStateManager::GetSamplerState(0, SS_ADDRESSV) != addressV) {
            Graphics::Flush();
            RenderStateManager::SetSamplerState(0, SS_ADDRESSU, addressU);
            RenderStateManager::SetSamplerState(0, SS_ADDRESSV, addressV);
        }
        SetRS(RS_STENCILREF, stencilRef);
        SetRS(RS_STENCILENABLE, stencilEnable);
        SetRS(RS_STENCILFUNC, stencilFunc);
        SetRS(RS_STENCILPASS, stencilPass);
        SetRS(RS_COLORWRITEENABLE, colourWrite);
        SetRS(RS_ZWRITEENABLE, depthWrite);
    }
};

constexpr int32_t kCmpEqual = 3, kCmpAlways = 8;
constexpr int32_t kOpKeep = 1, kOpIncr = 7, kOpDecr = 8;

// Mask drawing: stencil only, no colour or depth.
void MaskWriteStates(int32_t op)
{
    SetRS(RS_STENCILFUNC, kCmpAlways);
    SetRS(RS_STENCILPASS, op);
    SetRS(RS_COLORWRITEENABLE, 0);
    SetRS(RS_ZWRITEENABLE, 0);
}

// Drawing inside the masks at `level`.
void MaskTestStates(int32_t level, const SavedStates& saved)
{
    SetRS(RS_STENCILREF, level);
    SetRS(RS_STENCILFUNC, kCmpEqual);
    SetRS(RS_STENCILPASS, kOpKeep);
    SetRS(RS_COLORWRITEENABLE, saved.colourWrite);
    SetRS(RS_ZWRITEENABLE, saved.depthWrite);
}

// The draw colour with alpha, and with alpha 0, as bytes R G B A.
void DrawColours(uint32_t colour, float alpha, uint8_t draw[4], uint8_t clear[4])
{
    const float a = alpha * 255.0f;
    const uint8_t alphaByte = a > 255.0f ? 255 : (a > 0.0f ? uint8_t(a) : 0);
    for (int32_t k = 0; k < 3; ++k) draw[k] = clear[k] = uint8_t(colour >> (8 * k));
    draw[3] = alphaByte;
    clear[3] = 0;
}

// rows: origin translation, scale, rotation, position.
Matrix44 FrameMatrix(float ox, float oy, float sx, float sy, float angle, float x, float y)
{
    Matrix44 m = Matrix_Multiply(Translation(-ox, -oy), Scaling(sx, sy));
    m = Matrix_Multiply(m, Matrix_BuildRotationZ(angle));
    return Matrix_Multiply(m, Translation(x, y));
}

Matrix44 GradientSpace() { return Matrix_Multiply(Scaling(1.0f / 32768.0f, 1.0f / 32768.0f), Translation(0.5f, 0.5f)); }

// How many shape units one screen pixel spans, from the full transform, times the level.
float AntialiasScale(const float objectMatrix[16], float level)
{
    const Matrix44 full = Matrix_Multiply(ToMatrix(objectMatrix), ToMatrix(Graphics::GetMatrixSlot(MATRIX_WVP)));
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    Graphics::GetViewport(&vx, &vy, &vw, &vh);
    const float z = GetDrawDepth();
    float px[3], py[3];
    const float in[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    const float* m = full.m;
    for (int32_t i = 0; i < 3; ++i) {
        const float x = in[i][0], y = in[i][1];
        const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
        px[i] = (x * m[0] + y * m[4] + z * m[8] + m[12]) / w * float(vw);
        py[i] = (x * m[1] + y * m[5] + z * m[9] + m[13]) / w * float(vh);
    }
    const float l = std::max(std::hypot(px[1] - px[0], py[1] - py[0]), std::hypot(px[2] - px[0], py[2] - py[0]));
    const float r = l * 0.5f;
    return (r > 0.0f ? 1.0f / r : 1.0f) * level;
}

// The sprite's first page entry's top-left texel, for shaders that sample.
GPUTexture* FirstTexel(const CSprite* sprite, float* u, float* v)
{
    *u = *v = 0.0f;
    const TPE* e = nullptr;
    TexturePage* page = EntryPage(sprite, 0, &e);
    if (page == nullptr || page->texture->width <= 0 || page->texture->height <= 0) return nullptr;
    *u = float(e->x) / float(page->texture->width);
    *v = float(e->y) / float(page->texture->height);
    return page->texture;
}

}  // namespace

void CSprite::DrawSWFObject(const SWFFrameObject& object, const float frameMatrix[16], const float gradientSpace[16],
                            const uint8_t draw[4], const uint8_t drawClear[4], bool antialias)
{
    if (object.id == 0 || vector == nullptr || size_t(object.itemIndex) >= vector->items.size()) return;
    const Matrix44 m = Matrix_Multiply(ToMatrix(object.matrix), ToMatrix(frameMatrix));
    VectorDrawParams p{};
    p.matrix = m.m;
    p.antialias = antialias;
    p.aaScale = antialias ? AntialiasScale(m.m, g_DrawState.swfAALevel) : 1.0f;
    p.texture = FirstTexel(this, &p.u, &p.v);
    p.shader = Shader_GetCurrent() != nullptr && p.texture != nullptr;
    p.gradientSpace = gradientSpace;
    std::copy(draw, draw + 4, p.draw);
    std::copy(drawClear, drawClear + 4, p.drawClear);
    p.mult = object.mult, p.add = object.add, p.fringeAdd = object.fringeAdd;
    Vector_DrawShape(this, vector->items[size_t(object.itemIndex)].shape, p);
}

void CSprite::DrawSVGShape(const float frameMatrix[16], const float gradientSpace[16], const uint8_t draw[4],
                           const uint8_t drawClear[4], bool antialias)
{
    static const int32_t kMult[4] = {255, 255, 255, 255}, kZero[4] = {0, 0, 0, 0};
    VectorDrawParams p{};
    p.matrix = frameMatrix;
    p.antialias = antialias;
    p.aaScale = antialias ? AntialiasScale(frameMatrix, g_DrawState.svgAALevel) : 1.0f;
    p.texture = FirstTexel(this, &p.u, &p.v);
    if (pageEntries.empty()) {
        p.texture = Graphics::GetWhiteTexture();
        p.u = p.v = 0.0f;
    }
    p.shader = Shader_GetCurrent() != nullptr && p.texture != nullptr;
    p.gradientSpace = gradientSpace;
    std::copy(draw, draw + 4, p.draw);
    std::copy(drawClear, drawClear + 4, p.drawClear);
    p.mult = kMult, p.add = kZero, p.fringeAdd = kZero;
    Vector_DrawShape(this, vector->shape, p);
}

void CSprite::DrawSWF(int32_t frame, float xorig, float yorig, float x, float y, float xscale, float yscale,
                      float angle, uint32_t colour, float alpha)
{
    if (vector == nullptr || vector->items.empty() || vector->timeline.frames.empty()) return;
    const int32_t n = int32_t(vector->timeline.frames.size());
    int32_t f = frame % n;
    if (f < 0) f += n;
    const SavedStates saved;
    uint8_t draw[4], clear[4];
    DrawColours(colour, alpha, draw, clear);
    const Matrix44 fm = FrameMatrix(xorig * 20.0f, yorig * 20.0f, xscale * 0.05f, yscale * 0.05f, angle, x, y);
    const Matrix44 gs = GradientSpace();
    std::vector<const SWFFrameObject*> masks;
    int32_t level = 0;
    const bool aa = g_DrawState.swfAAEnabled;
    for (const SWFFrameObject& o : vector->timeline.frames[size_t(f)].objects) {
        for (size_t i = 0; i < masks.size();) {
            if (masks[i]->clipDepth >= o.depth) {
                ++i;
                continue;
            }
            MaskWriteStates(kOpDecr);
            DrawSWFObject(*masks[i], fm.m, gs.m, draw, clear, false);
            --level;
            MaskTestStates(level, saved);
            masks.erase(masks.begin() + std::ptrdiff_t(i));
        }
        const bool mask = o.clipDepth > 0;
        if (mask) {
            masks.push_back(&o);
            ++level;
            SetRS(RS_STENCILENABLE, 1);
            MaskWriteStates(kOpIncr);
        }
        if (level == 0) SetRS(RS_STENCILENABLE, 0);
        DrawSWFObject(o, fm.m, gs.m, draw, clear, !mask && aa);
        if (mask) MaskTestStates(level, saved);
    }
    for (const SWFFrameObject* o : masks) {
        MaskWriteStates(kOpDecr);
        DrawSWFObject(*o, fm.m, gs.m, draw, clear, false);
    }
}

void CSprite::DrawSVG(int32_t /*frame*/, float xorig, float yorig, float x, float y, float xscale, float yscale,
                      float angle, uint32_t colour, float alpha)
{
    if (vector == nullptr) return;
    const SavedStates saved;
    uint8_t draw[4], clear[4];
    DrawColours(colour, alpha, draw, clear);
    const Matrix44 fm = FrameMatrix(xorig, yorig, xscale, yscale, angle, x, y);
    const Matrix44 gs = GradientSpace();
    DrawSVGShape(fm.m, gs.m, draw, clear, g_DrawState.svgAAEnabled);
}

void CSprite::DrawVector(int32_t frame, float xorig, float yorig, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha)
{
    if (kind == SPRITE_KIND_SWF) DrawSWF(frame, xorig, yorig, x, y, xscale, yscale, angle, colour, alpha);
    else DrawSVG(frame, xorig, yorig, x, y, xscale, yscale, angle, colour, alpha);
}

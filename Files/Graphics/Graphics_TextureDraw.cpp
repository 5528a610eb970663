// The texture quad primitives.
#include <algorithm>
#include <cmath>

#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Support/Camera.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Room/Room_Class.h"

namespace {

constexpr float kQuadThreshold = 0.001f;
constexpr float kGeneralThreshold = 0.0001f;

// Corners TL, TR, BR, BL of the local rectangle rotated about (cx, cy).
void PlaceCorners(float cx, float cy, float left, float top, float right, float bottom, float angle, float threshold,
                  float out[8])
{
    if (std::fabs(angle) < threshold) {
        const float c[8] = {cx + left, cy + top, cx + right, cy + top, cx + right, cy + bottom, cx + left, cy + bottom};
        std::copy(c, c + 8, out);
        return;
    }
    const float s = std::sin(angle), co = std::cos(angle);
    const float px[4] = {left, right, right, left}, py[4] = {top, top, bottom, bottom};
    for (int32_t i = 0; i < 4; ++i) {
        out[i * 2] = cx + px[i] * co + py[i] * s;
        out[i * 2 + 1] = cy - px[i] * s + py[i] * co;
    }
}

// Four corner words of one colour and an alpha byte, with the corner ids when on.
void CornerColours(uint32_t alphaByte, const uint32_t rgb[4], uint32_t out[4])
{
    for (int32_t i = 0; i < 4; ++i) out[i] = (alphaByte << 24) | (rgb[i] & 0xFFFFFFu);
    if (!g_DrawState.cornerIdEnabled) return;
    static const uint32_t kIds[4] = {0u, 1u, 0x10000u, 0x10001u};
    for (int32_t i = 0; i < 4; ++i) out[i] = (out[i] & ~0x10001u) | kIds[i];
}

uint32_t ClampByte(float v)
{
    if (std::isnan(v) || v < 0.0f) return 0;
    return v > 255.0f ? 255u : uint32_t(v);
}

// A texture id's record when it can be drawn now.
TexturePage* DrawableTexture(int32_t id)
{
    if (!Texture_RequestLoad(id, false, false, false, true)) return nullptr;
    TexturePage* page = Texture_GetForDraw(id, false, false, false, true);
    return page != nullptr && page->texture != nullptr ? page : nullptr;
}

TexturePage* EntryTexture(const TPE* entry)
{
    if (entry == nullptr) return nullptr;
    TexturePage* page = Texture_GetForDraw(TPE_TextureId(entry), false, false, false, true);
    return page != nullptr && page->texture != nullptr ? page : nullptr;
}

void FixCroppedSize(TPE* entry)
{
    if (entry->croppedWidth == 0) entry->croppedWidth = 1;
    if (entry->croppedHeight == 0) entry->croppedHeight = 1;
}

void WriteVertex(TexturedVertex& v, float x, float y, float z, float u, float vv, uint32_t colour)
{
    v.u = u, v.v = vv, v.colour = colour, v.x = x, v.y = y, v.z = z;
}

}  // namespace

void Texture_WriteQuad(GPUTexture* texture, const float k[8], float uL, float vT, float uR, float vB,
                       const uint32_t c[4])
{
    Texture_WriteQuadAt(texture, k, uL, vT, uR, vB, c, GetDrawDepth());
}

void Texture_WriteQuadAt(GPUTexture* texture, const float k[8], float uL, float vT, float uR, float vB,
                         const uint32_t c[4], float z)
{
    TexturedVertex* v = Graphics::AllocQuads(texture, 1);
    if (v == nullptr) return;
    WriteVertex(v[0], k[0], k[1], z, uL, vT, c[0]);
    WriteVertex(v[1], k[2], k[3], z, uR, vT, c[1]);
    WriteVertex(v[2], k[4], k[5], z, uR, vB, c[2]);
    WriteVertex(v[3], k[6], k[7], z, uL, vB, c[3]);
}

bool Texture_Draw(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
                  uint32_t colour, float alpha)
{
    TexturePage* page = DrawableTexture(id);
    if (page == nullptr) return false;
    if (page->width == 0 || page->height == 0) {
        page->width = page->height = page->textureWidth = page->textureHeight = 8;
        page->invWidth = page->invHeight = 0.125f;
    }
    const float left = -xOrigin * xScale, top = -yOrigin * yScale;
    float k[8];
    PlaceCorners(x, y, left, top, left + float(page->width) * xScale, top + float(page->height) * yScale, angle,
                 kQuadThreshold, k);
    Texture_WriteQuad(page->texture, k, 0.0f, 0.0f, float(page->width) * page->invWidth,
                      float(page->height) * page->invHeight, GetQuadColours(colour, alpha));
    return true;
}

bool TPE_Draw(TPE* entry, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
              uint32_t colour, float alpha)
{
    TexturePage* page = EntryTexture(entry);
    if (page == nullptr) return false;
    FixCroppedSize(entry);
    const float left = (float(entry->xOffset) - xOrigin) * xScale, top = (float(entry->yOffset) - yOrigin) * yScale;
    float k[8];
    PlaceCorners(x, y, left, top, left + float(entry->croppedWidth) * xScale,
                 top + float(entry->croppedHeight) * yScale, angle, kQuadThreshold, k);
    Texture_WriteQuad(page->texture, k, float(entry->x) * page->invWidth, float(entry->y) * page->invHeight,
                      float(entry->x + entry->width) * page->invWidth, float(entry->y + entry->height) * page->invHeight,
                      GetQuadColours(colour, alpha));
    return true;
}

bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, float angle, uint32_t colour, float alpha)
{
    TexturePage* page = DrawableTexture(id);
    if (page == nullptr) return false;
    float k[8];
    PlaceCorners(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kQuadThreshold, k);
    Texture_WriteQuad(page->texture, k, left * page->invWidth, top * page->invHeight, (left + width) * page->invWidth,
                      (top + height) * page->invHeight, GetQuadColours(colour, alpha));
    return true;
}

namespace {

// Trims a part rectangle given in untrimmed-frame pixels to the entry's
// cropped image, moving the draw position with it.
void TrimPart(const TPE* e, float& left, float& top, float& width, float& height, float& x, float& y, float xScale,
              float yScale, float angle)
{
    const float s = std::sin(angle), c = std::cos(angle);
    if (float(e->xOffset) > left) {
        const float d = float(e->xOffset) - left;
        width -= d;
        left = 0.0f;
        x += d * c * xScale;
        y -= d * s * yScale;
    } else {
        left -= float(e->xOffset);
    }
    if (float(e->yOffset) > top) {
        const float d = float(e->yOffset) - top;
        height -= d;
        top = 0.0f;
        x += d * s * xScale;
        y += d * c * yScale;
    } else {
        top -= float(e->yOffset);
    }
}

}  // namespace

bool TPE_DrawPart(TPE* entry, float left, float top, float width, float height, float x, float y, float xScale,
                  float yScale, float angle, uint32_t colour, float alpha)
{
    TexturePage* page = EntryTexture(entry);
    if (page == nullptr) return false;
    FixCroppedSize(entry);
    TrimPart(entry, left, top, width, height, x, y, xScale, yScale, angle);
    if (left + width > float(entry->croppedWidth)) width = float(entry->croppedWidth) - left;
    if (top + height > float(entry->croppedHeight)) height = float(entry->croppedHeight) - top;
    if (width <= 0.0f || height <= 0.0f) return true;
    float k[8];
    PlaceCorners(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kQuadThreshold, k);
    const float rx = float(entry->width) / float(entry->croppedWidth);
    const float ry = float(entry->height) / float(entry->croppedHeight);
    const float u0 = float(entry->x) + left * rx, v0 = float(entry->y) + top * ry;
    Texture_WriteQuad(page->texture, k, u0 * page->invWidth, v0 * page->invHeight, (u0 + width * rx) * page->invWidth,
                      (v0 + height * ry) * page->invHeight, GetQuadColours(colour, alpha));
    return true;
}

bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    TexturePage* page = DrawableTexture(id);
    if (page == nullptr) return false;
    float k[8];
    PlaceCorners(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kGeneralThreshold, k);
    const uint32_t rgb[4] = {c1, c2, c3, c4};
    uint32_t colours[4];
    CornerColours(ClampByte(std::trunc(alpha * 255.0f)), rgb, colours);
    Texture_WriteQuad(page->texture, k, left * page->invWidth, top * page->invHeight, (left + width) * page->invWidth,
                      (top + height) * page->invHeight, colours);
    return true;
}

bool TPE_DrawGeneral(TPE* entry, float left, float top, float width, float height, float x, float y, float xScale,
                     float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    TexturePage* page = EntryTexture(entry);
    if (page == nullptr) return false;
    TrimPart(entry, left, top, width, height, x, y, xScale, yScale, angle);
    width = std::min(float(entry->croppedWidth), width);
    height = std::min(float(entry->croppedHeight), height);
    float k[8];
    PlaceCorners(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kGeneralThreshold, k);
    const uint32_t rgb[4] = {c1, c2, c3, c4};
    uint32_t colours[4];
    CornerColours(ClampByte(std::round(alpha * 255.0f)), rgb, colours);
    const float u0 = float(entry->x) + left, v0 = float(entry->y) + top;
    Texture_WriteQuad(page->texture, k, u0 * page->invWidth, v0 * page->invHeight, (u0 + width) * page->invWidth,
                      (v0 + height) * page->invHeight, colours);
    return true;
}

bool TPE_DrawPos(TPE* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha)
{
    TexturePage* page = EntryTexture(entry);
    if (page == nullptr) return false;
    const float k[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    Texture_WriteQuad(page->texture, k, float(entry->x) * page->invWidth, float(entry->y) * page->invHeight,
                      float(entry->x + entry->width) * page->invWidth, float(entry->y + entry->height) * page->invHeight,
                      GetQuadColours(colour, alpha));
    return true;
}

bool Texture_DrawSimple(int32_t id, float x, float y)
{
    TexturePage* page = DrawableTexture(id);
    if (page == nullptr) return false;
    const float r = x + float(page->width), b = y + float(page->height);
    const float k[8] = {x, y, r, y, r, b, x, b};
    Texture_WriteQuad(page->texture, k, 0.0f, 0.0f, float(page->width) * page->invWidth,
                      float(page->height) * page->invHeight, GetQuadColours(0xFFFFFFFFu, DrawGetAlpha()));
    return true;
}

bool TPE_LoadPlain(TPE* entry, PlainEntry& out)
{
    TexturePage* page = EntryTexture(entry);
    if (page == nullptr) return false;
    FixCroppedSize(entry);
    out.entry = entry;
    out.texture = page->texture;
    out.reusable = page->borrowed == 0;
    out.uL = float(entry->x) * page->invWidth;
    out.vT = float(entry->y) * page->invHeight;
    out.uR = float(entry->x + entry->width) * page->invWidth;
    out.vB = float(entry->y + entry->height) * page->invHeight;
    out.xOffset = float(entry->xOffset);
    out.yOffset = float(entry->yOffset);
    out.width = float(entry->croppedWidth);
    out.height = float(entry->croppedHeight);
    return true;
}

void TPE_WritePlain(const PlainEntry& e, float x, float y, const uint32_t colours[4], float depth)
{
    const float l = x + e.xOffset, t = y + e.yOffset;
    const float r = l + e.width, b = t + e.height;
    const float k[8] = {l, t, r, t, r, b, l, b};
    Texture_WriteQuadAt(e.texture, k, e.uL, e.vT, e.uR, e.vB, colours, depth);
}

bool TPE_DrawSimple(TPE* entry, float x, float y)
{
    PlainEntry e;
    if (!TPE_LoadPlain(entry, e)) return false;
    TPE_WritePlain(e, x, y, GetQuadColours(0xFFFFFFFFu, DrawGetAlpha()), GetDrawDepth());
    return true;
}

namespace {

// The first tile position at or left of the region edge: the remainder of the
// rounded position by the tile size, moved into (-size, 0], then stepped on.
int32_t FirstTile(float position, int32_t size, float regionStart)
{
    int32_t m = int32_t(std::lround(position)) % size;
    if (m > 0) m -= size;
    while (float(m + size) < regionStart) m += size;
    return m;
}

}  // namespace

bool Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                       bool tileAcross, bool tileDown, float regionLeft, float regionTop, float regionWidth,
                       float regionHeight, uint32_t colour, float alpha)
{
    TexturePage* page = DrawableTexture(id);
    if (page == nullptr) return false;
    const float fw = float(page->width) * xScale, fh = float(page->height) * yScale;
    const int32_t tw = int32_t(fw), th = int32_t(fh);
    if (tw <= 0 || th <= 0) return true;
    const uint32_t rgb[4] = {colour, colour, colour, colour};
    uint32_t c[4];
    CornerColours(ClampByte(std::round(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)), rgb, c);
    const float uR = float(page->width) * page->invWidth, vB = float(page->height) * page->invHeight;
    const float right = regionLeft + regionWidth, bottom = regionTop + regionHeight;
    const int32_t firstM = tileAcross ? FirstTile(x, tw, regionLeft) : int32_t(std::lround(x));
    const int32_t firstN = tileDown ? FirstTile(y, th, regionTop) : int32_t(std::lround(y));
    const float z = GetDrawDepth();
    for (int32_t m = firstM; float(m) < right; m += tw) {
        for (int32_t n = firstN; float(n) < bottom; n += th) {
            const float l = float(m) - xOrigin * xScale, t = float(n) - yOrigin * yScale;
            auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(6, page->texture, 24, 4));
            if (v == nullptr) return true;
            WriteVertex(v[0], l, t, z, 0.0f, 0.0f, c[0]);
            WriteVertex(v[1], l + fw, t, z, uR, 0.0f, c[1]);
            WriteVertex(v[2], l + fw, t + fh, z, uR, vB, c[2]);
            WriteVertex(v[3], l, t + fh, z, 0.0f, vB, c[3]);
            if (!tileDown) break;
        }
        if (!tileAcross) break;
    }
    return true;
}

bool TPE_DrawTiled(TPE* entry, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                   bool tileAcross, bool tileDown, float /*regionLeft*/, float /*regionTop*/, float /*regionWidth*/,
                   float /*regionHeight*/, uint32_t colour, float alpha)
{
    if (std::fabs(xScale) < 0.0001f || std::fabs(yScale) < 0.0001f) return false;
    TexturePage* page = EntryTexture(entry);
    if (page == nullptr) return false;
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    const bool perspective = camera != nullptr && camera->GetProjMat().m[11] != 0.0f;
    if (perspective || (!tileAcross && !tileDown))
        return TPE_Draw(entry, xOrigin, yOrigin, x, y, xScale, yScale, 0.0f, colour, alpha);
    FixCroppedSize(entry);
    const CullRect& view = Graphics::GetCullRect();
    const float sx = float(entry->frameWidth) * std::fabs(xScale), sy = float(entry->frameHeight) * std::fabs(yScale);
    if (!(sx > 0.0f) || !(sy > 0.0f)) return true;
    float spanX = sx, startX = x, spanY = sy, startY = y;
    if (tileAcross) {
        spanX = ((view.right - view.left + sx - 1.0f) / sx + 2.0f) * sx;
        startX = std::fmod(x - view.left, sx) + view.left - sx;
    }
    if (tileDown) {
        spanY = ((view.bottom - view.top + sy - 1.0f) / sy + 2.0f) * sy;
        startY = std::fmod(y - view.top, sy) + view.top - sy;
    }
    const int64_t columns = int64_t(spanX / sx), rows = int64_t(spanY / sy);
    const uint32_t* c = GetQuadColours(colour, alpha);
    const float uL = float(entry->x) * page->invWidth, vT = float(entry->y) * page->invHeight;
    const float uR = float(entry->x + entry->width) * page->invWidth;
    const float vB = float(entry->y + entry->height) * page->invHeight;
    const float w = float(entry->croppedWidth) * xScale, h = float(entry->croppedHeight) * yScale;
    const float z = GetDrawDepth();
    int64_t remaining = columns * rows * 6;
    int64_t tile = 0;
    const int64_t piece = int64_t(Graphics::GetMaxBatchVertices()) / 6 * 6;
    while (remaining > 0) {
        const int64_t n = std::min(remaining, piece);
        auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(4, page->texture, 24, uint32_t(n)));
        if (v == nullptr) return true;
        for (int64_t q = 0; q < n / 6; ++q, ++tile) {
            const int64_t i = tile / rows, j = tile % rows;
            const float l = startX + float(entry->xOffset) * std::fabs(xScale) + float(i) * sx;
            const float t = startY + float(entry->yOffset) * std::fabs(yScale) + float(j) * sy;
            TexturedVertex* o = v + q * 6;
            WriteVertex(o[0], l, t, z, uL, vT, c[0]);
            WriteVertex(o[1], l + w, t, z, uR, vT, c[1]);
            WriteVertex(o[2], l + w, t + h, z, uR, vB, c[2]);
            WriteVertex(o[3], l, t, z, uL, vT, c[0]);
            WriteVertex(o[4], l + w, t + h, z, uR, vB, c[2]);
            WriteVertex(o[5], l, t + h, z, uL, vB, c[3]);
        }
        remaining -= n;
    }
    return true;
}

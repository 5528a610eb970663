// Nine-slice drawing: the four corners keep their size, the edges and the
// centre fill the rest. With every region stretched the 54 vertices go
// straight into the batch; with any tiled region the geometry is built once
// per size, frame and sprite into the settings' cache and only placed and
// copied on later draws.
#include <algorithm>
#include <cmath>

#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t kPrimTriangleList = 4;
constexpr uint32_t kTexturedVertexFormat = 24;
// A region needing more tiles than this is not drawn: a script asking for a
// panel millions of tiles wide would otherwise exhaust memory.
constexpr double kMaxTilesPerRegion = 262144.0;

// Where a frame lies on its texture and how frame pixels become texture
// coordinates.
struct FrameSource {
    GPUTexture* texture = nullptr;
    float pageX = 0.0f, pageY = 0.0f;
    float xOffset = 0.0f, yOffset = 0.0f;
    float cropWidth = 0.0f, cropHeight = 0.0f;
    float rX = 1.0f, rY = 1.0f;
    float pageWidth = 1.0f, pageHeight = 1.0f;

    float U(float s) const { return (pageX * rX + (s - xOffset)) / (pageWidth * rX); }
    float V(float t) const { return (pageY * rY + (t - yOffset)) / (pageHeight * rY); }
};

bool LookUpFrame(const CSprite* sprite, int32_t frame, FrameSource& out)
{
    TexturePage* page = nullptr;
    if (!sprite->pageEntries.empty()) {
        const TPE* e = size_t(frame) < sprite->pageEntries.size() ? sprite->pageEntries[size_t(frame)] : nullptr;
        if (e == nullptr || e->width <= 0 || e->height <= 0 || e->croppedWidth <= 0 || e->croppedHeight <= 0)
            return false;
        page = Texture_GetForDraw(TPE_TextureId(e));
        out.pageX = e->x, out.pageY = e->y;
        out.xOffset = e->xOffset, out.yOffset = e->yOffset;
        out.cropWidth = e->croppedWidth, out.cropHeight = e->croppedHeight;
        out.rX = float(e->croppedWidth) / float(e->width);
        out.rY = float(e->croppedHeight) / float(e->height);
    } else {
        const int32_t id = size_t(frame) < sprite->textures.size() ? sprite->textures[size_t(frame)] : -1;
        if (id < 0) return false;
        page = Texture_GetForDraw(id);
        out.cropWidth = float(sprite->width), out.cropHeight = float(sprite->height);
    }
    if (page == nullptr || page->texture == nullptr || page->width <= 0 || page->height <= 0) return false;
    out.texture = page->texture;
    out.pageWidth = page->width, out.pageHeight = page->height;
    return true;
}

// One axis of the grid: source edges in frame pixels, target edges in target
// units (unsigned), and the scale of the middle band.
struct Axis {
    float s[4];
    float t[4];
    float scale;
};

// Borders keep their size; a target too small for both shows the first
// border whole (or cropped) and the start of the second, with an empty
// middle. Borders are taken within 0 .. frame size so no edge leaves the frame.
Axis Grid(float extent, int32_t first, int32_t second, int32_t size)
{
    const float a = float(std::clamp(first, 0, std::max(size, 0)));
    const float b = float(std::clamp(second, 0, std::max(size, 0)));
    const float mid = float(size) - a - b;
    Axis g{};
    g.scale = mid > 0.0f ? (extent - a - b) / mid : 0.0f;
    float a2 = a, b2 = b;
    if (a > extent) {
        a2 = extent, b2 = 0.0f, g.scale = 0.0f;
    } else if (a + b > extent) {
        b2 = extent - a, g.scale = 0.0f;
    }
    g.s[0] = 0.0f;
    g.s[1] = a2;
    g.s[2] = a2 + mid;
    g.s[3] = g.s[2] + b2;
    return g;
}

// Target edges from (possibly clamped) source edges.
void Targets(Axis& g)
{
    g.t[0] = g.s[0];
    g.t[1] = g.s[1];
    g.t[2] = g.s[1] + (g.s[2] - g.s[1]) * g.scale;
    g.t[3] = g.t[2] + (g.s[3] - g.s[2]);
}

uint32_t VertexColour(uint32_t colour, float alpha)
{
    const float a = std::trunc(alpha * 255.0f);
    const uint32_t byte = !(a > 0.0f) ? 0u : a > 255.0f ? 255u : uint32_t(a);
    return (byte << 24) | (colour & 0xFFFFFFu);
}

struct Corner {
    float x, y, u, v;
};

// The six vertices of a quad in drawing order; `flipped` when exactly one
// axis is mirrored, so the triangles keep their winding.
void QuadOrder(const Corner& tl, const Corner& tr, const Corner& br, const Corner& bl, bool flipped,
               const Corner* out[6])
{
    if (!flipped) {
        out[0] = &tl, out[1] = &tr, out[2] = &bl, out[3] = &bl, out[4] = &tr, out[5] = &br;
    } else {
        out[0] = &bl, out[1] = &tr, out[2] = &tl, out[3] = &br, out[4] = &tr, out[5] = &bl;
    }
}

// Placement of a point relative to the draw position: less the origin, turned
// by the angle (screen counter-clockwise), then moved to (x, y).
struct Placement {
    float x, y, ox, oy, c, s;
    bool turned;

    Placement(float px, float py, float angle, float originX, float originY)
        : x(px), y(py), ox(originX), oy(originY), c(1.0f), s(0.0f), turned(angle != 0.0f)
    {
        if (turned) {
            const float r = angle * kPi / 180.0f;
            c = std::cos(r), s = std::sin(r);
        }
    }
    void Apply(float px, float py, float& outX, float& outY) const
    {
        const float qx = px - ox, qy = py - oy;
        if (!turned) {
            outX = qx + x, outY = qy + y;
            return;
        }
        outX = qx * c + qy * s + x;
        outY = -qx * s + qy * c + y;
    }
};

int32_t RegionMode(const CNineSliceData& d, int32_t row, int32_t column)
{
    // Left edge, top edge, right edge, bottom edge, centre; corners stretch.
    static const int32_t kModeOf[3][3] = {{-1, 1, -1}, {0, 4, 2}, {-1, 3, -1}};
    const int32_t item = kModeOf[row][column];
    if (item < 0) return NINESLICE_STRETCH;
    const int32_t mode = d.tileMode[item];
    return uint32_t(mode) > uint32_t(NINESLICE_HIDE) ? int32_t(NINESLICE_ONCE) : mode;
}

// Where one tile of a repeated region lies along one axis: tile `index` of
// `size` from `start`, showing the window [v0, v1) of its source, which
// begins at `source`; odd tiles mirrored when asked; a tile running past
// `end` is cut there with its source span cut in proportion. False when the
// tile starts at or past `end`.
struct TileSpan {
    float p0, p1;  // target
    float s0, s1;  // source
};
bool PlaceTile(int32_t index, bool mirror, float start, float size, float v0, float v1, float source, float end,
               TileSpan* out)
{
    const bool flip = mirror && (index & 1) != 0;
    const float origin = start + float(index) * size;
    float p0 = origin + (flip ? size - v1 : v0), p1 = origin + (flip ? size - v0 : v1);
    float s0 = flip ? source + v1 : source + v0, s1 = flip ? source + v0 : source + v1;
    if (p0 >= end) return false;
    if (p1 > end) {
        s1 = s0 + (s1 - s0) * (end - p0) / (p1 - p0);
        p1 = end;
    }
    *out = {p0, p1, s0, s1};
    return true;
}

}  // namespace

void CNineSliceData::Draw(float x, float y, float width, float height, float angle, uint32_t colour, float alpha,
                          int32_t frame, CSprite* sprite, bool ignoreOrigin)
{
    if (sprite == nullptr || sprite->kind != SPRITE_KIND_BITMAP || sprite->frameCount < 1) return;
    if (sprite->width <= 0 || sprite->height <= 0) return;
    if (!std::isfinite(width) || !std::isfinite(height)) return;
    frame %= sprite->frameCount;
    if (frame < 0) frame += sprite->frameCount;
    for (int32_t mode : tileMode) {
        if (mode != NINESLICE_STRETCH) {
            if (cacheDirty || cacheWidth != width || cacheHeight != height || cacheSprite != sprite->index ||
                cacheFrame != frame)
                BuildTileCache(width, height, frame, sprite);
            DrawTileCache(x, y, angle, colour, alpha, sprite, ignoreOrigin);
            return;
        }
    }

    FrameSource src;
    if (!LookUpFrame(sprite, frame, src)) return;
    const float W = std::fabs(width), H = std::fabs(height);
    const float signX = width < 0.0f ? -1.0f : 1.0f, signY = height < 0.0f ? -1.0f : 1.0f;
    Axis gx = Grid(W, left, right, sprite->width), gy = Grid(H, top, bottom, sprite->height);
    float ox = 0.0f, oy = 0.0f;
    if (!ignoreOrigin) {
        ox = W / float(sprite->width) * float(sprite->xorigin) * signX;
        oy = H / float(sprite->height) * float(sprite->yorigin) * signY;
    }
    // Only the trimmed image is on the texture: edges outside it move onto it.
    auto clamp = [](Axis& g, float offset, float crop, int32_t size) {
        for (float& e : g.s) {
            if (offset > 0.0f && e < offset) e = offset;
            if (float(size) > offset + crop && e > offset + crop) e = offset + crop;
        }
    };
    clamp(gx, src.xOffset, src.cropWidth, sprite->width);
    clamp(gy, src.yOffset, src.cropHeight, sprite->height);
    Targets(gx);
    Targets(gy);

    const Placement place(x, y, angle, ox, oy);
    Corner grid[4][4];
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t c = 0; c < 4; ++c) {
            Corner& p = grid[r][c];
            place.Apply(gx.t[c] * signX, gy.t[r] * signY, p.x, p.y);
            p.u = src.U(gx.s[c]);
            p.v = src.V(gy.s[r]);
        }
    }
    auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(kPrimTriangleList, src.texture, kTexturedVertexFormat, 54));
    if (v == nullptr) return;
    const uint32_t col = VertexColour(colour, alpha);
    const float z = GetDrawDepth();
    const bool flipped = (width < 0.0f) != (height < 0.0f);
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            const Corner* order[6];
            QuadOrder(grid[r][c], grid[r][c + 1], grid[r + 1][c + 1], grid[r + 1][c], flipped, order);
            for (const Corner* k : order) *v++ = TexturedVertex{k->u, k->v, col, k->x, k->y, z};
        }
    }
}

void CNineSliceData::BuildTileCache(float width, float height, int32_t frame, CSprite* sprite)
{
    cacheFrame = frame;
    cacheWidth = width;
    cacheHeight = height;
    cacheSprite = sprite->index;
    cacheCount = 0;
    FrameSource src;
    // Without a texture yet the cache stays dirty, so the panel appears once
    // the frame's texture has arrived.
    cacheDirty = !LookUpFrame(sprite, frame, src);
    if (cacheDirty) return;

    const float W = std::fabs(width), H = std::fabs(height);
    const float signX = width < 0.0f ? -1.0f : 1.0f, signY = height < 0.0f ? -1.0f : 1.0f;
    Axis gx = Grid(W, left, right, sprite->width), gy = Grid(H, top, bottom, sprite->height);
    Targets(gx);
    Targets(gy);
    cacheOriginX = W / float(sprite->width) * float(sprite->xorigin) * signX;
    cacheOriginY = H / float(sprite->height) * float(sprite->yorigin) * signY;
    const bool flipped = (width < 0.0f) != (height < 0.0f);
    const float trimRight = src.xOffset + src.cropWidth, trimBottom = src.yOffset + src.cropHeight;

    // Target rectangle [x0, x1] x [y0, y1] showing source [s0, s1] x [t0, t1]
    // (s1 < s0 for a mirrored tile).
    auto quad = [&](float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
        const Corner tl{x0 * signX, y0 * signY, src.U(s0), src.V(t0)};
        const Corner tr{x1 * signX, y0 * signY, src.U(s1), src.V(t0)};
        const Corner br{x1 * signX, y1 * signY, src.U(s1), src.V(t1)};
        const Corner bl{x0 * signX, y1 * signY, src.U(s0), src.V(t1)};
        const Corner* order[6];
        QuadOrder(tl, tr, br, bl, flipped, order);
        for (const Corner* k : order) AppendCacheVertex(k->x, k->y, k->u, k->v);
    };

    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t mode = RegionMode(*this, r, c);
            float s0 = gx.s[c], s1 = gx.s[c + 1], t0 = gy.s[r], t1 = gy.s[r + 1];
            float x0 = gx.t[c], x1 = gx.t[c + 1], y0 = gy.t[r], y1 = gy.t[r + 1];
            if (mode == NINESLICE_HIDE || !(s1 > s0) || !(t1 > t0)) continue;
            if (src.xOffset > s1 || src.yOffset > t1) continue;

            if (mode == NINESLICE_STRETCH) {
                // Clip to the trimmed image side by side, moving each target
                // edge by the fraction its source edge moved.
                if (s0 < src.xOffset) {
                    x0 += (src.xOffset - s0) / (s1 - s0) * (x1 - x0);
                    s0 = src.xOffset;
                }
                if (t0 < src.yOffset) {
                    y0 += (src.yOffset - t0) / (t1 - t0) * (y1 - y0);
                    t0 = src.yOffset;
                }
                if (s0 >= trimRight || t0 >= trimBottom) continue;
                if (s1 > trimRight) {
                    x1 -= (s1 - trimRight) / (s1 - s0) * (x1 - x0);
                    s1 = trimRight;
                }
                if (t1 > trimBottom) {
                    y1 -= (t1 - trimBottom) / (t1 - t0) * (y1 - y0);
                    t1 = trimBottom;
                }
                if (!(x1 > x0) || !(y1 > y0)) continue;
                quad(x0, y0, x1, y1, s0, t0, s1, t1);
                continue;
            }

            const float tileW = s1 - s0, tileH = t1 - t0;
            double n = 1.0, m = 1.0;
            if (mode == NINESLICE_REPEAT || mode == NINESLICE_MIRROR) {
                n = std::ceil(double(x1 - x0) / double(tileW));
                m = std::ceil(double(y1 - y0) / double(tileH));
            }
            if (!(n > 0.0) || !(m > 0.0) || n * m > kMaxTilesPerRegion) continue;
            // The visible window inside a tile: the part of its source on the texture.
            const float w0 = std::max(s0, src.xOffset) - s0, w1 = std::min(s1, trimRight) - s0;
            const float h0 = std::max(t0, src.yOffset) - t0, h1 = std::min(t1, trimBottom) - t0;
            if (!(w1 > w0) || !(h1 > h0)) continue;
            const bool mirror = mode == NINESLICE_MIRROR;
            for (int32_t j = 0; j < int32_t(m); ++j) {
                TileSpan v;
                if (!PlaceTile(j, mirror, y0, tileH, h0, h1, t0, y1, &v)) continue;
                for (int32_t i = 0; i < int32_t(n); ++i) {
                    TileSpan h;
                    if (!PlaceTile(i, mirror, x0, tileW, w0, w1, s0, x1, &h)) continue;
                    quad(h.p0, v.p0, h.p1, v.p1, h.s0, v.s0, h.s1, v.s1);
                }
            }
        }
    }
}

void CNineSliceData::DrawTileCache(float x, float y, float angle, uint32_t colour, float alpha, CSprite* sprite,
                                   bool ignoreOrigin)
{
    FrameSource src;
    if (cacheCount < 3 || !LookUpFrame(sprite, cacheFrame, src)) return;
    const uint32_t col = VertexColour(colour, alpha);
    const float z = GetDrawDepth();
    const Placement place(x, y, angle, ignoreOrigin ? 0.0f : cacheOriginX, ignoreOrigin ? 0.0f : cacheOriginY);
    const int32_t chunk = int32_t(Graphics::GetMaxBatchVertices() / 3) * 3;
    for (int32_t start = 0; start + 3 <= cacheCount; start += chunk) {
        const int32_t count = std::min(chunk, (cacheCount - start) / 3 * 3);
        auto* v = static_cast<TexturedVertex*>(
            Graphics::AllocVerts(kPrimTriangleList, src.texture, kTexturedVertexFormat, uint32_t(count)));
        if (v == nullptr) return;
        for (int32_t i = start; i < start + count; ++i) {
            const float* p = cachePositions + size_t(i) * 2;
            const float* uv = cacheUVs + size_t(i) * 2;
            float px, py;
            place.Apply(p[0], p[1], px, py);
            *v++ = TexturedVertex{uv[0], uv[1], col, px, py, z};
        }
    }
}

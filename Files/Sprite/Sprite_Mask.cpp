// Collision masks and bounding boxes: the box from the box mode, the cull
// radius, default and shaped masks, run-length masks, the box scaled for an
// instance and the bounds of one frame.
//
// Every mask keeps the box it was built for and is read with it. Built masks
// cover the part of the box that lies on the frame: a manual box may reach
// past the frame, but pixels out there count as transparent.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Option/Options.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

void SetBit(CSprite::OwnedMask& mask, int32_t x, int32_t y)
{
    const int64_t dx = int64_t(x) - mask.left, dy = int64_t(y) - mask.top;
    if (dx < 0 || dy < 0 || dx >= mask.width || dy >= mask.height) return;
    const uint64_t at = uint64_t(dx >> 3) + uint64_t(dy) * uint64_t(mask.rowBytes);
    if (at < mask.bytes.size()) mask.bytes[at] |= uint8_t(0x80u >> (dx & 7));
}

SpriteMask View(const CSprite::OwnedMask& mask)
{
    SpriteMask view;
    view.present = true;
    view.bytes = mask.bytes.data();
    view.size = uint32_t(mask.bytes.size());
    view.left = mask.left;
    view.top = mask.top;
    view.width = mask.width;
    view.height = mask.height;
    view.rowBytes = mask.rowBytes;
    return view;
}

int32_t Wrap(int32_t i, int32_t n)
{
    const int32_t r = i % n;
    return r < 0 ? r + n : r;
}

// Whole-number conversion of a real that may lie far outside the int range.
int32_t ToInt(float v)
{
    if (!(v > -2147483520.0f)) return INT32_MIN;
    if (!(v < 2147483520.0f)) return INT32_MAX;
    return int32_t(v);
}

}  // namespace

SpriteMask CSprite::GetMask(int32_t imageIndex) const
{
    if (!runtimeMasks.empty()) {
        const int32_t n = int32_t(runtimeMasks.size());
        return View(runtimeMasks[size_t(masksPerFrame == 0 ? 0 : Wrap(imageIndex, n))]);
    }
    if (fileMasks != nullptr && fileMaskCount > 0) {
        SpriteMask view;
        view.present = true;
        view.left = fileMaskLeft;
        view.top = fileMaskTop;
        view.width = fileMaskWidth;
        view.height = fileMaskHeight;
        view.rowBytes = (fileMaskWidth + 7) >> 3;
        view.size = uint32_t(view.rowBytes) * uint32_t(fileMaskHeight);
        const int32_t n = masksPerFrame == 0 ? 0 : Wrap(imageIndex, fileMaskCount);
        view.bytes = fileMasks + size_t(n) * view.size;
        return view;
    }
    return SpriteMask{};
}

bool CSprite::Sample(const CSprite* sprite, const SpriteMask* mask, int32_t sx, int32_t sy)
{
    const float fx = float(sx), fy = float(sy);
    if (fx < sprite->bboxLeft || fx > sprite->bboxRight || fy < sprite->bboxTop || fy > sprite->bboxBottom)
        return false;
    return mask->Bit(sx, sy);
}

bool CSprite::MaskPointTest(const CSprite* sprite, int32_t x, int32_t y, const SpriteMask* mask)
{
    if (mask == nullptr) return true;
    return Sample(sprite, mask, x, y);
}

void CSprite::ComputeCullRadius()
{
    const float ox = float(xorigin), oy = float(yorigin), w = float(width), h = float(height);
    const float d[4] = {std::sqrt(ox * ox + oy * oy), std::sqrt((w - ox) * (w - ox) + oy * oy),
                        std::sqrt(ox * ox + (h - oy) * (h - oy)), std::sqrt((w - ox) * (w - ox) + (h - oy) * (h - oy))};
    int32_t radius = 0;
    for (float v : d) radius = std::max(radius, ToInt(std::ceil(v)));
    cullRadius = radius;
}

void CSprite::ComputeBoundingBox()
{
    ComputeCullRadius();
    if (bboxMode == 2) return;
    if (transparent == 0 || bboxMode == 1) {
        // Skeleton bounds come with skeletal animation; until then a
        // skeleton sprite keeps its box.
        if (kind != SPRITE_KIND_SKELETON) {
            bboxLeft = bboxTop = 0.0f;
            bboxRight = float(width - 1);
            bboxBottom = float(height - 1);
        }
    }
    if (frameCount == 0) bboxLeft = bboxTop = bboxRight = bboxBottom = 0.0f;
    // Vector sprites take their shapes' bounds when vector shapes are read.
    if (kind == SPRITE_KIND_SWF || kind == SPRITE_KIND_SVG) return;
    if (bboxMode != 0 || transparent == 0) return;
    std::vector<CBitmap32*> generated;
    const std::vector<CBitmap32*>* source = &bitmaps;
    if (bitmaps.empty() && kind == SPRITE_KIND_BITMAP) {
        for (int32_t i = 0; i < frameCount; ++i) {
            CBitmap32* bitmap = GenerateBitmapDataForFrame(i);
            if (bitmap == nullptr) break;
            generated.push_back(bitmap);
        }
        source = &generated;
    }
    if (!source->empty()) {
        bboxLeft = float(width - 1);
        bboxTop = float(height - 1);
        bboxRight = 0.0f;
        bboxBottom = 0.0f;
        for (const CBitmap32* bitmap : *source) {
            if (bitmap == nullptr) continue;
            float l, t, r, b;
            bitmap->GetOpaqueBounds(&l, &t, &r, &b);
            bboxLeft = std::min(bboxLeft, l);
            bboxTop = std::min(bboxTop, t);
            bboxRight = std::max(bboxRight, r);
            bboxBottom = std::max(bboxBottom, b);
        }
    }
    for (CBitmap32* bitmap : generated) delete bitmap;
}

CSprite::OwnedMask CSprite::NewMask() const
{
    OwnedMask mask;
    const int64_t left = ToInt(bboxLeft), top = ToInt(bboxTop);
    const int64_t right = left + int64_t(ToInt(bboxRight - bboxLeft + 1.0f));
    const int64_t bottom = top + int64_t(ToInt(bboxBottom - bboxTop + 1.0f));
    const int64_t l = std::max<int64_t>(left, 0), t = std::max<int64_t>(top, 0);
    const int64_t r = std::min<int64_t>(right, width), b = std::min<int64_t>(bottom, height);
    mask.left = int32_t(l);
    mask.top = int32_t(t);
    mask.width = int32_t(std::max<int64_t>(r - l, 0));
    mask.height = int32_t(std::max<int64_t>(b - t, 0));
    mask.rowBytes = (mask.width + 7) >> 3;
    mask.bytes.assign(size_t(mask.rowBytes) * size_t(mask.height), 0);
    return mask;
}

void CSprite::BuildPreciseMasks()
{
    FreeMasks();
    if (collisionKind != COLLISION_KIND_PRECISE || transparent != 1 || frameCount == 0 ||
        kind != SPRITE_KIND_BITMAP || bitmaps.empty() || (!pageEntries.empty() && pageEntriesOwned == 0))
        return;
    runtimeMasks.assign(size_t(frameCount), NewMask());
    for (size_t i = 0; i < runtimeMasks.size() && i < bitmaps.size(); ++i)
        if (bitmaps[i] != nullptr) BuildFrameMask(nullptr, runtimeMasks[i], bitmaps[i], MASK_SHAPE_PRECISE, 0);
    runtimeMasksOwned = 1;
}

void CSprite::BuildFrameMask(const OwnedMask* accumulated, OwnedMask& target, const CBitmap32* bitmap, int32_t shape,
                             uint32_t threshold) const
{
    std::fill(target.bytes.begin(), target.bytes.end(), uint8_t(0));
    const int32_t x0 = target.left, y0 = target.top;
    const int32_t x1 = target.left + target.width, y1 = target.top + target.height;
    if (shape == MASK_SHAPE_PRECISE && bitmap != nullptr) {
        const int32_t bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
        const uint32_t* pixels = bitmap->Pixels();
        for (int32_t y = y0; y < y1 && y < bh; ++y)
            for (int32_t x = x0; x < x1 && x < bw; ++x)
                if ((pixels[size_t(y) * size_t(bw) + size_t(x)] & 0xFF000000u) > threshold) SetBit(target, x, y);
    } else if (shape == MASK_SHAPE_ELLIPSE || shape == MASK_SHAPE_DIAMOND) {
        const float cx = (bboxRight + bboxLeft) / 2.0f, cy = (bboxBottom + bboxTop) / 2.0f;
        const float rx = cx - bboxLeft + 0.5f, ry = cy - bboxTop + 0.5f;
        if (rx > 0.0f && ry > 0.0f) {
            const int32_t xa = std::max(x0, ToInt(bboxLeft)), xb = std::min(x1 - 1, ToInt(bboxRight));
            const int32_t ya = std::max(y0, ToInt(bboxTop)), yb = std::min(y1 - 1, ToInt(bboxBottom));
            for (int32_t y = ya; y <= yb; ++y)
                for (int32_t x = xa; x <= xb; ++x) {
                    const float u = (float(x) - cx) / rx, v = (float(y) - cy) / ry;
                    const bool inside =
                        shape == MASK_SHAPE_ELLIPSE ? u * u + v * v < 1.0f : std::fabs(u) + std::fabs(v) < 1.0f;
                    if (inside) SetBit(target, x, y);
                }
        }
    }
    if (accumulated != nullptr) {
        const size_t n = std::min(target.bytes.size(), accumulated->bytes.size());
        for (size_t i = 0; i < n; ++i) target.bytes[i] |= accumulated->bytes[i];
    }
}

void CSprite::SetCollisionMask(bool separate, int32_t bboxModeArg, const float box[4], int32_t shape,
                               uint32_t threshold)
{
    if (kind != SPRITE_KIND_BITMAP) return;
    FreeMasks();
    if (!pageEntries.empty() && pageEntriesOwned == 0) return;
    std::vector<CBitmap32*> generated;
    const bool own = !bitmaps.empty();
    if (!own && !(bboxModeArg != 0 && shape == MASK_SHAPE_RECTANGLE))
        for (int32_t i = 0; i < frameCount; ++i) generated.push_back(GenerateBitmapDataForFrame(i));
    const std::vector<CBitmap32*>& source = own ? bitmaps : generated;

    bboxMode = bboxModeArg;
    if (bboxModeArg == 1) {
        bboxLeft = bboxTop = 0.0f;
        bboxRight = float(width - 1);
        bboxBottom = float(height - 1);
    } else if (bboxModeArg == 2) {
        if (shape == MASK_SHAPE_ELLIPSE || shape == MASK_SHAPE_DIAMOND) {
            bboxLeft = box[0];
            bboxTop = box[1];
            bboxRight = box[2];
            bboxBottom = box[3];
        } else {
            auto clampTo = [](float v, int32_t size) { return v < 0.0f ? 0.0f : std::min(v, float(size - 1)); };
            bboxLeft = clampTo(box[0], width);
            bboxTop = clampTo(box[1], height);
            bboxRight = clampTo(box[2], width);
            bboxBottom = clampTo(box[3], height);
        }
    } else if (bboxModeArg == 0) {
        float l = FLT_MAX, t = FLT_MAX, r = -FLT_MAX, b = -FLT_MAX;
        const bool trim = pageEntriesOwned != 0 && own;
        for (size_t f = 0; f < source.size(); ++f) {
            const CBitmap32* bitmap = source[f];
            if (bitmap == nullptr) continue;
            const int32_t bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
            const uint32_t* pixels = bitmap->Pixels();
            int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
            for (int32_t y = 0; y < bh; ++y)
                for (int32_t x = 0; x < bw; ++x) {
                    const uint32_t p = pixels[size_t(y) * size_t(bw) + size_t(x)];
                    if ((p & 0xFF000000u) > threshold) {
                        l = std::min(l, float(x));
                        t = std::min(t, float(y));
                        r = std::max(r, float(x));
                        b = std::max(b, float(y));
                    }
                    if ((p & 0xFF000000u) != 0) {
                        minX = std::min(minX, x);
                        minY = std::min(minY, y);
                        maxX = std::max(maxX, x);
                        maxY = std::max(maxY, y);
                    }
                }
            if (trim && f < pageEntries.size() && pageEntries[f] != nullptr) {
                TPE* e = pageEntries[f];
                if (maxX < 0) {
                    e->xOffset = e->yOffset = 0;
                    e->croppedWidth = e->croppedHeight = 1;
                } else {
                    e->x = int16_t(e->x + minX);
                    e->y = int16_t(e->y + minY);
                    e->xOffset = int16_t(minX);
                    e->yOffset = int16_t(minY);
                    e->width = e->croppedWidth = int16_t(maxX - minX + 1);
                    e->height = e->croppedHeight = int16_t(maxY - minY + 1);
                }
            }
        }
        if (l == FLT_MAX) l = t = r = b = 0.0f;
        bboxLeft = l;
        bboxTop = t;
        bboxRight = r;
        bboxBottom = b;
    }
    if (shape != MASK_SHAPE_RECTANGLE && frameCount > 0) {
        runtimeMasks.assign(size_t(frameCount), NewMask());
        for (size_t j = 0; j < runtimeMasks.size(); ++j) {
            const CBitmap32* bitmap = j < source.size() ? source[j] : nullptr;
            const OwnedMask* accumulated = (separate || j == 0) ? nullptr : &runtimeMasks[0];
            BuildFrameMask(accumulated, runtimeMasks[j], bitmap, shape, threshold);
        }
        runtimeMasksOwned = 1;
    }
    for (CBitmap32* bitmap : generated) delete bitmap;
}

void CSprite::LoadRunLengthMasks(const uint8_t* const* streams, const uint32_t* sizes, int32_t count)
{
    FreeMasks();
    if (collisionKind != COLLISION_KIND_PRECISE || count <= 0) return;
    // Run-length masks cover the whole box, bits that fill rows included.
    OwnedMask shape;
    shape.left = ToInt(bboxLeft);
    shape.top = ToInt(bboxTop);
    shape.width = std::max(ToInt(bboxRight - bboxLeft + 1.0f), 0);
    shape.height = std::max(ToInt(bboxBottom - bboxTop + 1.0f), 0);
    shape.rowBytes = (shape.width + 7) >> 3;
    shape.bytes.assign(size_t(shape.rowBytes) * size_t(shape.height), 0);
    runtimeMasks.assign(size_t(count), shape);
    for (int32_t m = 0; m < count; ++m) {
        std::vector<uint8_t>& bytes = runtimeMasks[size_t(m)].bytes;
        const uint64_t totalBits = uint64_t(bytes.size()) * 8u;
        uint64_t bit = 0;
        for (uint32_t i = 0; i < sizes[m] && bit < totalBits; ++i) {
            const uint8_t run = streams[m][i];
            const uint64_t length = uint64_t(run & 0x7F) + 1u;
            if ((run & 0x80) != 0)
                for (uint64_t k = 0; k < length && bit + k < totalBits; ++k)
                    bytes[(bit + k) >> 3] |= uint8_t(0x80u >> ((bit + k) & 7));
            bit += length;
        }
    }
    runtimeMasksOwned = 1;
}

void CSprite::SetBBoxMode(uint32_t mode)
{
    if (mode > 2 || int32_t(mode) == bboxMode) return;
    bboxMode = int32_t(mode);
    ComputeBoundingBox();
}

void CSprite::SetManualBBox(const float box[4])
{
    if (bboxMode != 2) return;
    const bool changed = box[0] != bboxLeft || box[1] != bboxTop || box[2] != bboxRight || box[3] != bboxBottom;
    bboxLeft = box[0];
    bboxTop = box[1];
    bboxRight = box[2];
    bboxBottom = box[3];
    if (changed) BuildPreciseMasks();
}

float* CSprite::GetScaledBBox(float out[4], float xscale, float yscale) const
{
    const float c = g_GameOptions.collisionRules ? 1.0f : 0.0f;
    const float ax = std::fabs(xscale), ay = std::fabs(yscale);
    const float L = bboxLeft, T = bboxTop, R = bboxRight + 1.0f, B = bboxBottom + 1.0f;
    const float ox = float(xorigin), oy = float(yorigin);
    if (!UsesNineSlice()) {
        out[0] = (L - ox) * ax;
        out[1] = (T - oy) * ay;
        out[2] = (R - ox) * ax;
        out[3] = (B - oy) * ay;
    } else if (L == 0.0f && T == 0.0f && ToInt(R) == ToInt(float(width - 1) + c) &&
               ToInt(B) == ToInt(float(height - 1) + c)) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = R * ax;
        out[3] = B * ay;
        out[0] -= ox * ax;
        out[2] -= ox * ax;
        out[1] -= oy * ay;
        out[3] -= oy * ay;
    } else {
        auto mapAxis = [](float e, float size, float scale, float b0, float b1) {
            const float scaled = size * scale;
            float F, G;
            if (b0 > scaled) {
                F = scaled;
                G = 0.0f;
            } else {
                F = b0;
                G = scaled >= b0 + b1 ? scaled - (b0 + b1) : 0.0f;
            }
            float v;
            if (e <= b0) v = e;
            else if (e >= size - b1) v = e - (size - b1) + G + F;
            else v = (e - b0) / (size - b1 - b0) * G + F;
            return std::min(v, scaled);
        };
        const CNineSliceData& n = *nineSlice;
        const float w = float(width), h = float(height);
        out[0] = mapAxis(L, w, ax, float(n.left), float(n.right)) - ox * ax;
        out[2] = mapAxis(R, w, ax, float(n.left), float(n.right)) - ox * ax;
        out[1] = mapAxis(T, h, ay, float(n.top), float(n.bottom)) - oy * ay;
        out[3] = mapAxis(B, h, ay, float(n.top), float(n.bottom)) - oy * ay;
    }
    if (xscale < 0.0f) {
        out[0] = -out[0];
        out[2] = -out[2];
    }
    if (yscale < 0.0f) {
        out[1] = -out[1];
        out[3] = -out[3];
    }
    if (out[0] > out[2]) std::swap(out[0], out[2]);
    if (out[1] > out[3]) std::swap(out[1], out[3]);
    out[2] -= c;
    out[3] -= c;
    return out;
}

float* CSprite::GetFrameBounds(float out[4], int32_t imageIndex) const
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (imageIndex < 0 || imageIndex >= frameCount) return out;
    if (kind == SPRITE_KIND_SWF || kind == SPRITE_KIND_SVG) return out;
    if (!pageEntries.empty()) {
        const TPE* e = size_t(imageIndex) < pageEntries.size() ? pageEntries[size_t(imageIndex)] : nullptr;
        if (e != nullptr) {
            out[0] = e->xOffset;
            out[1] = e->yOffset;
            out[2] = float(e->xOffset + e->width);
            out[3] = float(e->yOffset + e->height);
        }
    } else if (size_t(imageIndex) < bitmaps.size() && bitmaps[size_t(imageIndex)] != nullptr) {
        bitmaps[size_t(imageIndex)]->GetOpaqueBounds(&out[0], &out[1], &out[2], &out[3]);
    }
    return out;
}

// Sprite drawing: the frame from a real image index, culling against the
// view, and the bitmap frames as textured quads through the page entry and
// texture primitives, or by slices when the sprite's nine-slice settings are
// enabled, and vector sprites through their own drawing. Skeleton sprites
// draw nothing until skeletal animation exists.
#include <algorithm>
#include <cmath>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceImage.h"
#include "Files/Sprite/SpritePlainDraw.h"
#include "Files/Sprite/Sprite_Class.h"

uint8_t g_SpriteCullOff = 0;
CInstance* g_DrawingInstance = nullptr;

namespace {

constexpr float kPi = 3.1415927f;
constexpr const char* kNotLoaded = "Error: Texture page for %s is not loaded\n";

float Radians(float degrees) { return degrees * kPi / 180.0f; }

bool Culled(const CSprite* sprite, float x, float y, float radius)
{
    return g_SpriteCullOff == 0 && sprite->kind != SPRITE_KIND_SKELETON && !Sprite_InView(x, y, radius);
}

bool IsVector(const CSprite* sprite) { return sprite->kind == SPRITE_KIND_SWF || sprite->kind == SPRITE_KIND_SVG; }

int32_t TruncFrame(float imageIndex)
{
    const float t = std::trunc(imageIndex);
    return t == t ? int32_t(std::clamp(t, -2147483520.0f, 2147483520.0f)) : 0;
}

bool DrawsBitmaps(const CSprite* sprite)
{
    return sprite->kind != SPRITE_KIND_SWF && sprite->kind != SPRITE_KIND_SVG && sprite->kind != SPRITE_KIND_SKELETON;
}

void Report(const char* format, const CSprite* sprite)
{
    DebugConsole().Output(format, sprite->name != nullptr ? sprite->name : "");
}

}  // namespace

void SpriteViewCull::Load()
{
    w = Graphics::GetMatrixSlot(MATRIX_WORLD);
    planes = Graphics::GetFrustumPlanes().planes;
    scale = 0.0f;
    for (int32_t c = 0; c < 3; ++c)
        scale = std::max(scale, std::sqrt(w[c] * w[c] + w[4 + c] * w[4 + c] + w[8 + c] * w[8 + c]));
    depth = GetDrawDepth();
}

bool Sprite_InView(float x, float y, float radius)
{
    SpriteViewCull cull;
    cull.Load();
    return cull.Contains(x, y, radius);
}

int32_t CSprite::FrameOf(float imageIndex) const
{
    const double n = double(frameCount);
    double r = std::fmod(std::floor(double(imageIndex)), n);
    if (!(r == r)) return 0;
    if (r < 0.0) r += n;
    return std::min(int32_t(r), frameCount - 1);
}

bool CSprite::RefuseNineSlice() const
{
    if (!UsesNineSlice()) return false;
    RuntimeError("This function can't be used to draw sprites that have nine-slice drawing enabled");
    return true;
}

void CSprite::DrawBitmapFrame(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                              uint32_t colour, float alpha, const char* entryMessage, const char* textureMessage)
{
    if (!pageEntries.empty()) {
        TPE* entry = size_t(frame) < pageEntries.size() ? pageEntries[size_t(frame)] : nullptr;
        if (entry == nullptr) Report(kNotLoaded, this);
        else if (!TPE_Draw(entry, float(xorigin), float(yorigin), x, y, xscale, yscale, angle, colour, alpha))
            Report(entryMessage, this);
        return;
    }
    const int32_t id = size_t(frame) < textures.size() ? textures[size_t(frame)] : -1;
    if (!Texture_Draw(id, float(xorigin), float(yorigin), x, y, xscale, yscale, angle, colour, alpha))
        Report(textureMessage, this);
}

void CSprite::DrawPlainFrame(int32_t frame, float x, float y, const char* entryMessage, const char* textureMessage)
{
    if (!pageEntries.empty()) {
        TPE* entry = size_t(frame) < pageEntries.size() ? pageEntries[size_t(frame)] : nullptr;
        if (entry == nullptr) Report(kNotLoaded, this);
        else if (!TPE_DrawSimple(entry, x - float(xorigin), y - float(yorigin))) Report(entryMessage, this);
        return;
    }
    const int32_t id = size_t(frame) < textures.size() ? textures[size_t(frame)] : -1;
    if (!Texture_DrawSimple(id, x - float(xorigin), y - float(yorigin))) Report(textureMessage, this);
}

void CSprite::Draw(float imageIndex, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha)
{
    ProfileSectionScope profile(PROFILE_SpriteDraw);
    if (frameCount < 1 || (HasFrameSequence() && imageIndex < 0.0f)) return;
    const int32_t frame = FrameOf(imageIndex);
    if (Culled(this, x, y, float(cullRadius) * std::max(std::fabs(xscale), std::fabs(yscale)))) return;
    if (IsVector(this)) {
        DrawVector(frame, float(xorigin), float(yorigin), x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (!DrawsBitmaps(this)) return;
    if (UsesNineSlice()) {
        nineSlice->Draw(x, y, float(width) * xscale, float(height) * yscale, angle, colour, alpha, frame, this, false);
        return;
    }
    DrawBitmapFrame(frame, x, y, xscale, yscale, Radians(angle), colour, alpha, "Error attempting to draw sprite %s\n",
                    "Error attempting to draw sprite %s\n");
}

void CSprite::DrawInstance(CInstance* instance)
{
    if (frameCount <= 0) return;
    ProfileSectionScope profile(PROFILE_SpriteDraw);
    const float xs = instance->i_imagescalex, ys = instance->i_imagescaley;
    const float x = instance->i_x, y = instance->i_y;
    if (Culled(this, x, y, float(cullRadius) * std::max(std::fabs(xs), std::fabs(ys)))) return;
    const float imageIndex = CInstance_GetImageIndex(instance);
    const int32_t frame = FrameOf(imageIndex);
    if (kind == SPRITE_KIND_SKELETON) {
        // The pending frame advance belongs to the skeleton's pose.
        instance->imageWrap = 0.0f;
        return;
    }
    if (IsVector(this)) {
        DrawVector(frame, float(xorigin), float(yorigin), x, y, xs, ys, instance->i_imageangle,
                   instance->i_imageblend, instance->i_imagealpha);
        return;
    }
    if (!DrawsBitmaps(this)) return;
    if (UsesNineSlice()) {
        nineSlice->Draw(x, y, float(width) * xs, float(height) * ys, instance->i_imageangle, instance->i_imageblend,
                        instance->i_imagealpha, frame, this, false);
        return;
    }
    DrawBitmapFrame(frame, x, y, xs, ys, Radians(instance->i_imageangle), instance->i_imageblend,
                    instance->i_imagealpha, "Error attempting to draw sprite (3) %s\n",
                    "Error attempting to draw sprite (4) %s\n");
}

void CSprite::DrawPlain(float imageIndex, float x, float y)
{
    ProfileSectionScope profile(PROFILE_SpriteDrawSimple);
    if (frameCount < 1 || (HasFrameSequence() && imageIndex < 0.0f)) return;
    const int32_t frame = kind == SPRITE_KIND_SKELETON ? 0 : FrameOf(imageIndex);
    if (Culled(this, x, y, float(cullRadius))) return;
    if (IsVector(this)) {
        DrawVector(frame, float(xorigin), float(yorigin), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFu, 1.0f);
        return;
    }
    if (!DrawsBitmaps(this)) return;
    if (UsesNineSlice()) {
        nineSlice->Draw(x, y, float(width), float(height), 0.0f, 0xFFFFFFFFu, 1.0f, frame, this, false);
        return;
    }
    DrawPlainFrame(frame, x, y, "Error attempting to draw sprite (7) %s\n", "Error attempting to draw sprite (6) %s\n");
}

void CSprite::DrawInstancePlain(CInstance* instance, PlainDrawRun& run)
{
    ProfileSectionScope profile(PROFILE_SpriteDrawSimple);
    const float x = instance->i_x, y = instance->i_y;
    if (g_SpriteCullOff == 0 && kind != SPRITE_KIND_SKELETON) {
        if (!run.stateRead) ReadPlainState(run);
        if (!run.cull.Contains(x, y, float(cullRadius))) return;
    }
    if (frameCount <= 0) return;
    const float imageIndex =
        CInstance_ImageIndexForCount(instance, Instance_SpriteFrameCountOf(instance->i_spriteindex, frameCount));
    int32_t frame;
    if (imageIndex >= 0.0f && imageIndex < float(frameCount)) {
        frame = int32_t(imageIndex);
    } else {
        const double n = double(frameCount);
        double r = std::fmod(std::trunc(double(imageIndex)), n);
        if (!(r == r)) r = 0.0;
        if (r < 0.0) r += n;
        frame = std::min(int32_t(r), frameCount - 1);
    }
    if (kind == SPRITE_KIND_SKELETON) {
        instance->imageWrap = 0.0f;
        return;
    }
    if (IsVector(this)) {
        run.Reset();
        DrawVector(frame, float(xorigin), float(yorigin), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFu, 1.0f);
        return;
    }
    if (!DrawsBitmaps(this)) return;
    if (UsesNineSlice()) {
        run.Reset();
        nineSlice->Draw(x, y, float(width), float(height), 0.0f, 0xFFFFFFFFu, 1.0f, frame, this, false);
        return;
    }
    if (pageEntries.empty()) {
        DrawPlainFrame(frame, x, y, "Error attempting to draw sprite (9) %s\n", "Error attempting to draw sprite (8) %s\n");
        return;
    }
    TPE* entry = size_t(frame) < pageEntries.size() ? pageEntries[size_t(frame)] : nullptr;
    if (entry == nullptr) {
        Report(kNotLoaded, this);
        return;
    }
    if (run.entry.entry != entry) {
        if (!TPE_LoadPlain(entry, run.entry)) {
            run.entry.entry = nullptr;
            Report("Error attempting to draw sprite (9) %s\n", this);
            return;
        }
    }
    if (!run.stateRead) ReadPlainState(run);
    TPE_WritePlain(run.entry, x - float(xorigin), y - float(yorigin), run.colours, run.cull.depth);
    if (!run.entry.reusable) run.entry.entry = nullptr;
}

void CSprite::ReadPlainState(PlainDrawRun& run)
{
    run.cull.Load();
    std::copy_n(GetQuadColours(0xFFFFFFFFu, DrawGetAlpha()), 4, run.colours);
    run.stateRead = true;
}

void CSprite::DrawGeneral(float imageIndex, float left, float top, float w, float h, float x, float y, float xscale,
                          float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    if (frameCount < 1 || (HasFrameSequence() && imageIndex < 0.0f)) return;
    const int32_t frame = FrameOf(imageIndex);
    if (kind != SPRITE_KIND_BITMAP) return;
    const double r = double(angle) * 3.141592653589793 / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    const double ws = double(w) * xscale, hs = double(h) * yscale;
    const float cx = float(x + (ws * c + hs * s) / 2.0), cy = float(y + (hs * c - ws * s) / 2.0);
    if (g_SpriteCullOff == 0 && !Sprite_InView(cx, cy, float(std::sqrt(ws * ws + hs * hs) / 2.0))) return;
    if (RefuseNineSlice()) return;
    if (!pageEntries.empty()) {
        TPE* entry = size_t(frame) < pageEntries.size() ? pageEntries[size_t(frame)] : nullptr;
        if (entry == nullptr) Report(kNotLoaded, this);
        else if (!TPE_DrawGeneral(entry, left, top, w, h, x, y, xscale, yscale, float(r), c1, c2, c3, c4, alpha))
            Report("Error attempting to draw sprite (14) %s\n", this);
        return;
    }
    const int32_t id = size_t(frame) < textures.size() ? textures[size_t(frame)] : -1;
    if (!Texture_DrawGeneral(id, left, top, w, h, x, y, xscale, yscale, float(r), c1, c2, c3, c4, alpha))
        Report("Error attempting to draw sprite (15) %s\n", this);
}

void CSprite::DrawPart(float imageIndex, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha)
{
    if (frameCount < 1 || (HasFrameSequence() && imageIndex < 0.0f)) return;
    const int32_t frame = FrameOf(imageIndex);
    if (kind != SPRITE_KIND_BITMAP) return;
    if (RefuseNineSlice()) return;
    if (!pageEntries.empty()) {
        TPE* entry = size_t(frame) < pageEntries.size() ? pageEntries[size_t(frame)] : nullptr;
        if (entry == nullptr) Report(kNotLoaded, this);
        else if (!TPE_DrawPart(entry, left, top, w, h, x, y, xscale, yscale, 0.0f, colour, alpha))
            Report("Error attempting to draw sprite (12) %s\n", this);
        return;
    }
    const int32_t id = size_t(frame) < textures.size() ? textures[size_t(frame)] : -1;
    if (!Texture_DrawPart(id, left, top, w, h, x, y, xscale, yscale, 0.0f, colour, alpha))
        Report("Error attempting to draw sprite (13) %s\n", this);
}

void CSprite::DrawPos(float imageIndex, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha)
{
    if (frameCount < 1 || (HasFrameSequence() && imageIndex < 0.0f)) return;
    const int32_t frame = FrameOf(imageIndex);
    if (RefuseNineSlice() || pageEntries.empty()) return;
    TPE* entry = size_t(frame) < pageEntries.size() ? pageEntries[size_t(frame)] : nullptr;
    if (entry == nullptr) Report(kNotLoaded, this);
    else if (!TPE_DrawPos(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        Report("Error attempting to draw sprite (5) %s\n", this);
}

void CSprite::DrawStretched(float imageIndex, float x, float y, float w, float h, uint32_t colour, float alpha)
{
    if (frameCount < 1 || w <= 0.0f || h <= 0.0f || width <= 0 || height <= 0) return;
    if (HasFrameSequence() && imageIndex < 0.0f) return;
    const float sx = w / float(width), sy = h / float(height);
    if (IsVector(this)) {
        DrawVector(TruncFrame(imageIndex), 0.0f, 0.0f, x, y, sx, sy, 0.0f, colour, alpha);
        return;
    }
    if (!DrawsBitmaps(this)) return;
    const int32_t frame = FrameOf(imageIndex);
    if (UsesNineSlice()) {
        nineSlice->Draw(x, y, w, h, 0.0f, colour, alpha, frame, this, true);
        return;
    }
    if (!pageEntries.empty()) {
        TPE* entry = size_t(frame) < pageEntries.size() ? pageEntries[size_t(frame)] : nullptr;
        if (entry == nullptr) Report(kNotLoaded, this);
        else if (!TPE_Draw(entry, 0.0f, 0.0f, x, y, sx, sy, 0.0f, colour, alpha))
            Report("Error attempting to draw sprite (10) %s\n", this);
        return;
    }
    const int32_t id = size_t(frame) < textures.size() ? textures[size_t(frame)] : -1;
    if (!Texture_Draw(id, 0.0f, 0.0f, x, y, sx, sy, 0.0f, colour, alpha))
        Report("Error attempting to draw sprite (11) %s\n", this);
}

void CSprite::DrawTiled(float imageIndex, float x, float y, float xscale, float yscale, bool tileAcross,
                        bool tileDown, float regionX, float regionY, float regionWidth, float regionHeight,
                        uint32_t colour, float alpha)
{
    if (frameCount < 1 || (HasFrameSequence() && imageIndex < 0.0f)) return;
    if (IsVector(this)) {
        DrawVectorTiled(TruncFrame(imageIndex), x, y, xscale, yscale, tileAcross, tileDown, regionX, regionY,
                        regionWidth, regionHeight, colour, alpha);
        return;
    }
    if (!DrawsBitmaps(this)) return;
    const int32_t frame = FrameOf(imageIndex);
    if (RefuseNineSlice()) return;
    const float ox = float(xorigin), oy = float(yorigin);
    if (!pageEntries.empty()) {
        TPE* entry = size_t(frame) < pageEntries.size() ? pageEntries[size_t(frame)] : nullptr;
        if (entry == nullptr) Report(kNotLoaded, this);
        else if (!TPE_DrawTiled(entry, ox, oy, x, y, xscale, yscale, tileAcross, tileDown, regionX, regionY,
                                regionWidth, regionHeight, colour, alpha))
            Report("Error attempting to draw sprite (16) %s\n", this);
        return;
    }
    const int32_t id = size_t(frame) < textures.size() ? textures[size_t(frame)] : -1;
    if (!Texture_DrawTiled(id, ox, oy, x, y, xscale, yscale, tileAcross, tileDown, regionX, regionY, regionWidth,
                           regionHeight, colour, alpha))
        Report("Error attempting to draw sprite (17) %s\n", this);
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileAcross,
                              bool tileDown, float regionX, float regionY, float regionWidth, float regionHeight,
                              uint32_t colour, float alpha)
{
    if (xscale == 0.0f || yscale == 0.0f) return;
    const float tw = std::fabs(xscale) * float(width), th = std::fabs(yscale) * float(height);
    const float ox = float(xorigin) * xscale + (xscale < 0.0f ? tw : 0.0f);
    const float oy = float(yorigin) * yscale + (yscale < 0.0f ? th : 0.0f);
    const float rx = tileAcross ? regionX : 0.0f, ry = tileDown ? regionY : 0.0f;
    float cx = x - rx - ox, cy = y - ry - oy;
    if (tw > 0.0f && (cx < 0.0f || cx > tw)) cx = FloatWrap(cx, tw);
    if (th > 0.0f && (cy < 0.0f || cy > th)) cy = FloatWrap(cy, th);
    const float sx = ox + rx + (cx > 0.0f ? cx - tw : cx), sy = oy + ry + (cy > 0.0f ? cy - th : cy);
    // A tile too small to count would ask for more draws than any view holds.
    const double columns = tileAcross ? std::ceil(double(regionWidth) / double(tw)) + 1.0 : 1.0;
    const double rows = tileDown ? std::ceil(double(regionHeight) / double(th)) + 1.0 : 1.0;
    if (!(columns >= 1.0 && rows >= 1.0 && columns * rows <= 1048576.0)) return;
    for (int32_t i = 0; i < int32_t(rows); ++i)
        for (int32_t j = 0; j < int32_t(columns); ++j)
            DrawVector(frame, float(xorigin), float(yorigin), sx + float(j) * tw, sy + float(i) * th, xscale, yscale,
                       0.0f, colour, alpha);
}

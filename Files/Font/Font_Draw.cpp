// One line of text as glyph quads: the five draw methods of the font record
// and its width measures. Quads grow by one texel on every side so that
// filtering at the glyph's edge reads the page's empty border.
#include <algorithm>
#include <cmath>

#include "Files/Font/Font_Class.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

uint32_t AlphaWord(uint32_t colour, float alpha)
{
    const int32_t a = int32_t(alpha * 255.0f);
    const uint32_t byte = a >= 255 ? 255u : (a < 0 ? 0u : uint32_t(a));
    return (colour & 0xFFFFFFu) | (byte << 24);
}

// The four corner colours (TL, TR, BR, BL), with the corner ids when on.
void Corners(uint32_t word, uint32_t out[4])
{
    for (int32_t i = 0; i < 4; ++i) out[i] = word;
    if (g_DrawState.cornerIdEnabled) {
        out[0] &= ~0x10001u;
        out[1] = (out[1] & ~0x10001u) | 0x1u;
        out[2] = (out[2] & ~0x10001u) | 0x10000u;
        out[3] |= 0x10001u;
    }
}

struct GradientStep {
    uint32_t tl, tr, br, bl;
};
GradientStep Gradient(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float advanced, float shift, float total)
{
    const float t0 = total != 0.0f ? advanced / total : 0.0f;
    const float t1 = total != 0.0f ? (advanced + shift) / total : 0.0f;
    return {Colour_Merge(c1, c2, t0), Colour_Merge(c1, c2, t1), Colour_Merge(c4, c3, t1), Colour_Merge(c4, c3, t0)};
}

// The page glyph quads are drawn from, their colours and texture origin.
struct GlyphQuads {
    TexturePage* page = nullptr;
    uint32_t colours[4];
    float pad = 0.0f, ex = 0.0f, ey = 0.0f;

    bool Start(TexturePage* drawPage, const TPE* entry, float padding, uint32_t colour, float alpha)
    {
        page = drawPage;
        if (page == nullptr) return false;
        Corners(AlphaWord(colour, alpha), colours);
        pad = padding;
        ex = entry != nullptr ? entry->x : 0;
        ey = entry != nullptr ? entry->y : 0;
        return true;
    }
    // The glyph's image grown by one texel on every side, at the corners k.
    void Write(const Glyph* g, const float k[8]) const
    {
        const float u = (ex + float(g->x) - 1.0f) * page->invWidth, v = (ey + float(g->y) - 1.0f) * page->invHeight;
        Texture_WriteQuad(page->texture, k, u, v, u + float(g->w + 2) * page->invWidth,
                          v + float(g->h + 2) * page->invHeight, colours);
    }
};

}  // namespace

TexturePage* CFontBX::DrawPage() const
{
    if (pageEntry != nullptr) return Texture_GetForDraw(TPE_TextureId(pageEntry));
    if (texture != -1) return Texture_GetForDraw(texture);
    return nullptr;
}

// ---------------------------------------------------------------- measuring

int32_t CFontBX::GetTextWidth(const uint32_t* text, float extra) const
{
    float a = 0.0f;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p);
        const float r = float(g != nullptr ? g->shift : 0) * scaleX + a;
        if (p[1] == 0) return Font_ToInt(r);
        a = float(Font_ToInt(r)) + extra;
    }
    return 0;
}

float CFontBX::GetTextWidthRange(const uint32_t* text, int32_t count, float extra) const
{
    float sum = 0.0f;
    for (int32_t i = 0; i < count && text[i] != 0; ++i) {
        const Glyph* g = GetGlyph(text[i]);
        sum += float(g != nullptr ? g->shift : 0) * scaleX;
        if (text[i + 1] != 0) sum += extra;
    }
    return sum;
}

// ---------------------------------------------------------------- drawing

void CFontBX::DrawSpriteRun(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float charSpacing)
{
    CSprite* s = Sprite_Get(sprite);
    if (s == nullptr) return;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g == nullptr) continue;
        if (*p != 32)
            s->Draw(float(g->w), x + float(g->offset) * scaleX, y + float(g->yoffset) * scaleY, scaleX, scaleY, 0.0f,
                    colour, alpha);
        x += float(g->shift) * scaleX + charSpacing;
    }
}

void CFontBX::DrawGlyphRun(float x, float y, const uint32_t* text, uint32_t colour, float alpha, bool scaledTop,
                           float charSpacing, float spaceExtra)
{
    GlyphQuads q;
    if (!q.Start(DrawPage(), pageEntry, sdfEnabled != 0 ? float(sdfSpread) : 0.0f, colour, alpha)) return;
    const float pad = q.pad;
    bool havePrevious = false;
    uint32_t previous = 0;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g != nullptr) {
            if (havePrevious && g->kerningCount > 0)
                if (const int16_t* k = FindKerning(g, int32_t(previous))) x += float(k[1]) * scaleX;
            if (g->w * g->h > 0) {
                const float left = x + (float(g->offset) - pad) * scaleX - 1.0f;
                const float top =
                    scaledTop ? y + (float(g->yoffset) - pad) * scaleY - 1.0f : y + float(g->yoffset) - pad - 1.0f;
                const float right = left + float(g->w + 2) * scaleX, bottom = top + float(g->h + 2) * scaleY;
                const float k[8] = {left, top, right, top, right, bottom, left, bottom};
                q.Write(g, k);
            }
            x += float(g->shift) * scaleX;
            havePrevious = true;
            previous = *p;
        } else {
            // A missing glyph ends the kerning chain and advances nothing.
            havePrevious = false;
        }
        x += charSpacing;
        if (*p == 32) x += spaceExtra;
    }
}

void CFontBX::Draw(float x, float y, const uint32_t* text, uint32_t colour, float alpha)
{
    y -= float(ascenderOffset) * scaleY;
    if (sprite >= 0) DrawSpriteRun(x, y, text, colour, alpha, 0.0f);
    else DrawGlyphRun(x, y, text, colour, alpha, true, 0.0f, 0.0f);
}

void CFontBX::DrawColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha)
{
    y -= float(ascenderOffset) * scaleY;
    const float total = float(GetTextWidth(text, 0.0f));
    float advanced = 0.0f;
    if (sprite >= 0) {
        CSprite* s = Sprite_Get(sprite);
        if (s == nullptr) return;
        x -= float(s->xorigin) * scaleX;
        y -= float(s->yorigin) * scaleY;
        for (const uint32_t* p = text; *p != 0; ++p) {
            const Glyph* g = GetGlyph(*p, true);
            if (g == nullptr) continue;
            const float shift = float(g->shift) * scaleX;
            if (*p != 32) {
                const GradientStep c = Gradient(c1, c2, c3, c4, advanced, shift, total);
                s->DrawGeneral(float(g->w), 0.0f, 0.0f, float(s->width), float(s->height),
                               x + float(g->offset) * scaleX, y + float(g->yoffset) * scaleY, scaleX, scaleY, 0.0f,
                               c.tl, c.tr, c.br, c.bl, alpha);
            }
            x += shift;
            advanced += shift;
        }
        return;
    }
    if (pageEntry == nullptr && texture == -1) return;
    const float pad = sdfEnabled != 0 ? float(sdfSpread) : 0.0f;
    bool havePrevious = false;
    uint32_t previous = 0;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g == nullptr) continue;
        if (havePrevious && g->kerningCount > 0)
            if (const int16_t* k = FindKerning(g, int32_t(previous))) x += float(k[1]) * scaleX;
        const float shift = float(g->shift) * scaleX;
        if (g->w * g->h > 0) {
            const GradientStep c = Gradient(c1, c2, c3, c4, advanced, shift, total);
            const float px = x + float(g->offset) - pad - 1.0f, py = y + float(g->yoffset) - pad - 1.0f;
            if (pageEntry != nullptr)
                TPE_DrawGeneral(pageEntry, float(g->x - 1), float(g->y - 1), float(g->w + 2), float(g->h + 2), px,
                                py, scaleX, scaleY, 0.0f, c.tl, c.tr, c.br, c.bl, alpha);
            else
                Texture_DrawGeneral(texture, float(g->x - 1), float(g->y - 1), float(g->w + 2), float(g->h + 2), px,
                                    py, 1.0f, 1.0f, 0.0f, c.tl, c.tr, c.br, c.bl, alpha);
        }
        x += shift;
        advanced += shift;
        havePrevious = true;
        previous = *p;
    }
}

void CFontBX::DrawSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float charSpacing,
                         float spaceExtra, const FontEffects* /*settings*/, bool baseline)
{
    if (baseline) y += float(lineHeight - ascender - ascenderOffset) * scaleY;
    if (sprite >= 0) {
        // The sprite's origin cancels out.
        const CSprite* s = Sprite_Get(sprite);
        if (s != nullptr)
            DrawSpriteRun(x + float(s->xorigin) * scaleX, y + float(s->yorigin) * scaleY, text, colour, alpha,
                          charSpacing);
        return;
    }
    DrawGlyphRun(x, y, text, colour, alpha, false, charSpacing, spaceExtra);
}

void CFontBX::DrawTransformed(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                              uint32_t colour, float alpha)
{
    const bool rotated = std::fabs(angle) >= 0.001f;
    const float theta = angle * kDegToRad;
    const float s = rotated ? std::sin(theta) : 0.0f, c = rotated ? std::cos(theta) : 1.0f;
    x -= float(ascenderOffset) * yscale * s;
    y -= float(ascenderOffset) * yscale * c;
    if (sprite >= 0) {
        CSprite* sp = Sprite_Get(sprite);
        if (sp == nullptr) return;
        for (const uint32_t* p = text; *p != 0; ++p) {
            const Glyph* g = GetGlyph(*p, true);
            if (g == nullptr) continue;
            if (*p != 32) {
                const float ox = float(g->offset) * xscale, oy = float(g->yoffset) * yscale;
                sp->Draw(float(g->w), x + ox * c + oy * s, y - ox * s + oy * c, xscale, yscale, angle, colour, alpha);
            }
            x += float(g->shift) * xscale * c;
            y -= float(g->shift) * xscale * s;
        }
        return;
    }
    GlyphQuads q;
    if (!q.Start(DrawPage(), pageEntry, sdfEnabled != 0 ? float(sdfSpread) : 0.0f, colour, alpha)) return;
    const float pad = q.pad;
    bool havePrevious = false;
    uint32_t previous = 0;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g == nullptr) continue;
        if (havePrevious && g->kerningCount > 0)
            if (const int16_t* k = FindKerning(g, int32_t(previous))) {
                x += float(k[1]) * xscale * c;
                y -= float(k[1]) * xscale * s;
            }
        if (g->w * g->h > 0) {
            const float ox = (float(g->offset) - pad - 1.0f) * xscale, oy = (float(g->yoffset) - pad - 1.0f) * yscale;
            const float w = float(g->w + 2) * xscale, h = float(g->h + 2) * yscale;
            float k[8];
            if (!rotated) {
                k[0] = k[6] = x + ox;
                k[1] = k[3] = y + oy;
                k[2] = k[4] = x + ox + w;
                k[5] = k[7] = y + oy + h;
            } else {
                const float tlx = x + ox * c + oy * s, tly = y - ox * s + oy * c;
                k[0] = tlx, k[1] = tly;
                k[2] = tlx + w * c, k[3] = tly - w * s;
                k[6] = tlx + h * s, k[7] = tly + h * c;
                k[4] = k[2] + h * s, k[5] = k[3] + h * c;
            }
            q.Write(g, k);
        }
        x += float(g->shift) * xscale * c;
        y -= float(g->shift) * xscale * s;
        havePrevious = true;
        previous = *p;
    }
}

void CFontBX::DrawTransformedColour(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                                    uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    const float theta = angle * kDegToRad;
    const float s = std::sin(theta), c = std::cos(theta);
    x -= float(ascenderOffset) * yscale * s;
    y -= float(ascenderOffset) * yscale * c;
    const float total = float(GetTextWidth(text, 0.0f));
    float advanced = 0.0f;
    CSprite* sp = sprite >= 0 ? Sprite_Get(sprite) : nullptr;
    if (sprite >= 0) {
        if (sp == nullptr) return;
        const float ox = float(sp->xorigin) * xscale, oy = float(sp->yorigin) * xscale;
        x -= ox * c + oy * s;
        y -= -ox * s + oy * c;
    } else if (pageEntry == nullptr && texture == -1) {
        return;
    }
    const float pad = sdfEnabled != 0 ? float(sdfSpread) : 0.0f;
    bool havePrevious = false;
    uint32_t previous = 0;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const Glyph* g = GetGlyph(*p, true);
        if (g == nullptr) continue;
        if (sp == nullptr && havePrevious && g->kerningCount > 0)
            if (const int16_t* k = FindKerning(g, int32_t(previous))) {
                x += float(k[1]) * xscale * c;
                y -= float(k[1]) * xscale * s;
            }
        const float shift = float(g->shift) * xscale;
        const GradientStep col = Gradient(c1, c2, c3, c4, advanced, shift, total);
        if (sp != nullptr) {
            if (*p != 32) {
                const float ox = float(g->offset) * xscale, oy = float(g->yoffset) * yscale;
                sp->DrawGeneral(float(g->w), 0.0f, 0.0f, float(sp->width), float(sp->height), x + ox * c + oy * s,
                                y - ox * s + oy * c, xscale, yscale, theta, col.tl, col.tr, col.br, col.bl, alpha);
            }
        } else if (g->w * g->h > 0) {
            const float ox = (float(g->offset) - pad - 1.0f) * xscale, oy = (float(g->yoffset) - pad - 1.0f) * yscale;
            const float px = x + ox * c + oy * s, py = y - ox * s + oy * c;
            if (pageEntry != nullptr)
                TPE_DrawGeneral(pageEntry, float(g->x - 1), float(g->y - 1), float(g->w + 2), float(g->h + 2), px,
                                py, xscale, yscale, theta, col.tl, col.tr, col.br, col.bl, alpha);
            else
                Texture_DrawGeneral(texture, float(g->x - 1), float(g->y - 1), float(g->w + 2), float(g->h + 2), px,
                                    py, xscale, yscale, theta, col.tl, col.tr, col.br, col.bl, alpha);
        }
        x += shift * c;
        y -= shift * s;
        advanced += shift;
        havePrevious = true;
        previous = *p;
    }
}

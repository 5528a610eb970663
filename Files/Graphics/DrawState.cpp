// The draw state and the colour arithmetic, in single precision throughout.
#include "Files/Graphics/DrawState.h"

#include <cfloat>
#include <cmath>

#include "Files/Font/Font_Main.h"

DrawStateRecord g_DrawState;

namespace {

// The white blocks are cached for the last alpha seen with white; at load they
// hold alpha 1.
struct QuadColourBlocks {
    float cachedAlpha = 1.0f;
    uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t whiteCorner[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    uint32_t scratch[4] = {};
};
QuadColourBlocks g_quad;

// trunc(alpha x 255) clamped to 0..255, without clamping alpha first.
uint32_t ScaledAlphaByte(float alpha)
{
    const float scaled = alpha * 255.0f;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 256.0f) return 255;
    if (scaled < 0.0f) return 0;
    const int32_t n = int32_t(scaled);
    return uint32_t(n > 255 ? 255 : (n < 0 ? 0 : n));
}

float Clamp01(float v) { return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v); }
float Clamp255(float v) { return v > 255.0f ? 255.0f : (v < 0.0f ? 0.0f : v); }

int32_t ChannelByte(float x)
{
    const float scaled = x * 255.0f + 0.5f;
    if (!(scaled < 255.0f)) return std::isnan(scaled) ? 0 : 255;
    const int32_t n = int32_t(scaled);
    return n < 0 ? 0 : n;
}

}  // namespace

int32_t AlphaToByte(float alpha)
{
    if (std::isnan(alpha)) return 0;
    return int32_t(Clamp01(alpha) * 255.0f);
}

uint32_t DrawSetColour(uint32_t colour)
{
    g_DrawState.colour = (uint32_t(g_DrawState.alpha) << 24) | (colour & 0xFFFFFFu);
    return g_DrawState.colour;
}

uint32_t DrawSetAlpha(float alpha)
{
    g_DrawState.alpha = AlphaToByte(alpha);
    g_DrawState.colour = (uint32_t(g_DrawState.alpha) << 24) | (g_DrawState.colour & 0xFFFFFFu);
    return g_DrawState.colour;
}

float DrawGetAlpha() { return float(g_DrawState.alpha) / 255.0f; }
uint32_t DrawGetColourWord() { return g_DrawState.colour; }

void DrawSetCirclePrecision(int32_t n)
{
    if (n < 4) n = 4;
    else if (n > 64) n = 64;
    else n &= ~3;
    g_DrawState.circlePrecision = n;
    for (int32_t k = 0; k <= n; ++k) {
        const float angle = float(2 * k) * 3.1415927f / float(n);
        g_DrawState.circleCos[k] = std::cos(angle);
        g_DrawState.circleSin[k] = std::sin(angle);
    }
}

int32_t DrawGetCirclePrecision() { return g_DrawState.circlePrecision; }
void DrawInitCircleTables() { DrawSetCirclePrecision(24); }

uint32_t MakeColourRGB(int32_t red, int32_t green, int32_t blue)
{
    return ((uint32_t(blue) << 8) + uint32_t(green)) * 256u + uint32_t(red);
}

uint32_t Colour_FromRGBBytes(uint32_t red, uint32_t green, uint32_t blue)
{
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}

const uint32_t* GetQuadColours(uint32_t colour, float alpha)
{
    if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
        if (std::fabs(double(alpha - g_quad.cachedAlpha)) > 0.0001 || std::isnan(alpha)) {
            g_quad.cachedAlpha = alpha;
            const uint32_t w = (ScaledAlphaByte(alpha) << 24) | 0xFFFFFFu;
            const uint32_t c = w & ~0x10001u;
            for (uint32_t& word : g_quad.white) word = w;
            g_quad.whiteCorner[0] = c;
            g_quad.whiteCorner[1] = c | 1u;
            g_quad.whiteCorner[2] = c | 0x10000u;
            g_quad.whiteCorner[3] = c | 0x10001u;
        }
        return g_DrawState.cornerIdEnabled ? g_quad.whiteCorner : g_quad.white;
    }
    const uint32_t w = (ScaledAlphaByte(alpha) << 24) | (colour & 0xFFFFFFu);
    if (g_DrawState.cornerIdEnabled) {
        const uint32_t c = w & ~0x10001u;
        g_quad.scratch[0] = c;
        g_quad.scratch[1] = c + 1u;
        g_quad.scratch[2] = c + 0x10000u;
        g_quad.scratch[3] = w | 0x10001u;
    } else {
        for (uint32_t& word : g_quad.scratch) word = w;
    }
    return g_quad.scratch;
}

HSVColour Colour_ToHSV(uint32_t c)
{
    const float r = float(c & 0xFF) / 255.0f, g = float((c >> 8) & 0xFF) / 255.0f,
                b = float((c >> 16) & 0xFF) / 255.0f;
    const float mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b)), d = mx - mn;
    float h = 0.0f, s = 0.0f;
    if (mx != 0.0f) {
        s = d / mx;
        if (s != 0.0f) {
            if (r == mx) h = (g - b) * 60.0f / d;
            else if (g == mx) h = (b - r) * 60.0f / d + 120.0f;
            else h = (r - g) * 60.0f / d + 240.0f;
            if (h < 0.0f) h += 360.0f;
        }
    }
    return HSVColour{Clamp255(h * 255.0f / 360.0f), Clamp255(s * 255.0f), Clamp255(mx * 255.0f)};
}

HSVColour HSV_Clamp(float hue, float saturation, float value)
{
    return HSVColour{Clamp255(hue), Clamp255(saturation), Clamp255(value)};
}

uint32_t HSV_ToColour(const HSVColour& hsv)
{
    float h = hsv.hue * 360.0f / 255.0f;
    if (h == 360.0f) h = 0.0f;
    const float s = hsv.saturation / 255.0f, v = hsv.value / 255.0f;
    float red = v, green = v, blue = v;
    if (s != 0.0f) {
        h = h / 60.0f;
        const int32_t i = int32_t(h);
        const float f = h - float(i);
        const float p = (1.0f - s) * v, q = (1.0f - f * s) * v, t = (1.0f - (1.0f - f) * s) * v;
        switch (i) {
        case 0: red = v, green = t, blue = p; break;
        case 1: red = q, green = v, blue = p; break;
        case 2: red = p, green = v, blue = t; break;
        case 3: red = p, green = q, blue = v; break;
        case 4: red = t, green = p, blue = v; break;
        default: red = v, green = p, blue = q; break;
        }
    }
    return uint32_t(ChannelByte(blue)) << 16 | uint32_t(ChannelByte(green)) << 8 | uint32_t(ChannelByte(red));
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, float t)
{
    uint32_t result = 0;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        const float x = float((a >> shift) & 0xFF) * (1.0f - t) + float((b >> shift) & 0xFF) * t;
        const long n = std::lrintf(x);  // halves to the even neighbour
        result |= (uint32_t(n) & 0xFFu) << shift;
    }
    return result;
}

uint32_t Colour_Multiply(uint32_t a, uint32_t b)
{
    const int32_t red = ColourGetRed(a) * ColourGetRed(b) / 255;
    const int32_t green = ColourGetGreen(a) * ColourGetGreen(b) / 255;
    const int32_t blue = ColourGetBlue(a) * ColourGetBlue(b) / 255;
    return MakeColourRGB(red, green, blue);
}

ColourBytes ColourBytes_Make(int32_t red, int32_t green, int32_t blue)
{
    return ColourBytes{{uint8_t(blue), uint8_t(green), uint8_t(red)}};
}

uint32_t ColourBytes_ToColour(const ColourBytes& r)
{
    return uint32_t(r.bytes[0]) * 65536u + uint32_t(r.bytes[1]) * 256u + uint32_t(r.bytes[2]);
}

void Text_SetHAlign(int32_t v) { g_DrawState.halign = (v == 1 || v == 2) ? v : 0; }
void Text_SetVAlign(int32_t v) { g_DrawState.valign = (v == 1 || v == 2) ? v : 0; }
int32_t Text_GetHAlign() { return g_DrawState.halign; }
int32_t Text_GetVAlign() { return g_DrawState.valign; }

void Text_ResetState()
{
    g_DrawState.font = -1;
    g_DrawState.halign = 0;
    g_DrawState.valign = 0;
    g_DrawState.colour = g_DrawState.defaultColour;
    g_DrawState.alpha = 255;
}

void DrawState_StartUp()
{
    DrawInitCircleTables();
    g_DrawState.drawEventEnabled = true;
}

void DrawState_SetOptionColour(uint32_t colour)
{
    g_DrawState.colour = colour;
    g_DrawState.defaultColour = colour;
}

void DrawState_PrepareGame() { g_DrawState.colour = g_DrawState.defaultColour; }

void DrawState_ResetAtShutdown()
{
    g_DrawState.colour = g_DrawState.defaultColour;
    g_DrawState.alpha = 255;
    g_DrawState.font = -1;
    g_DrawState.halign = 0;
    g_DrawState.valign = 0;
}

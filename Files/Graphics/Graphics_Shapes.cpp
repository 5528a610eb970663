// Shapes and the user primitive.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Shapes.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Room/Room_Class.h"

namespace {

struct ColouredVertex {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(ColouredVertex) == 16);

GPUTexture* White() { return Graphics::GetWhiteTexture(); }
float OX() { return g_DrawState.vertexOffsetX; }
float OY() { return g_DrawState.vertexOffsetY; }
uint32_t C() { return g_DrawState.colour; }
uint32_t Primed(uint32_t c) { return Colour_WithAlpha(c, uint32_t(g_DrawState.alpha)); }

ColouredVertex* Coloured(int32_t kind, uint32_t count)
{
    return static_cast<ColouredVertex*>(Graphics::AllocVerts(kind, White(), 16, count));
}
TexturedVertex* Textured(int32_t kind, uint32_t count)
{
    return static_cast<TexturedVertex*>(Graphics::AllocVerts(kind, White(), 24, count));
}
void Put(ColouredVertex& v, float x, float y, float z, uint32_t c) { v = ColouredVertex{x, y, z, c}; }
void Put(TexturedVertex& v, float x, float y, float z, uint32_t c) { v = TexturedVertex{0.0f, 0.0f, c, x, y, z}; }

// A whole number gets 0.01 so that the last row or column of pixels is covered.
float NudgeWhole(float v) { return float(int64_t(std::floor(v))) == v ? v + 0.01f : v; }

}  // namespace

void DrawPointColour(float x, float y, uint32_t colour)
{
    if (ColouredVertex* v = Coloured(1, 1)) Put(v[0], x + OX(), y + OY(), GetDrawDepth(), Primed(colour));
}
void DrawPoint(float x, float y)
{
    if (ColouredVertex* v = Coloured(1, 1)) Put(v[0], x + OX(), y + OY(), GetDrawDepth(), C());
}

namespace {
void Line(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    ColouredVertex* v = Coloured(2, 2);
    if (v == nullptr) return;
    const float z = GetDrawDepth();
    Put(v[0], x1 + OX(), y1 + OY(), z, c1);
    Put(v[1], x2 + OX(), y2 + OY(), z, c2);
}
void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f) return;
    const float p1x = x1 + OX(), p1y = y1 + OY(), p2x = x2 + OX(), p2y = y2 + OY();
    const float h = width * 0.5f;
    const float ox = (p2x - p1x) * h / len, oy = (p2y - p1y) * h / len;
    ColouredVertex* v = Coloured(4, 6);
    if (v == nullptr) return;
    const float z = GetDrawDepth();
    Put(v[0], p1x - oy, p1y + ox, z, c1);
    Put(v[1], p2x - oy, p2y + ox, z, c2);
    Put(v[2], p2x + oy, p2y - ox, z, c2);
    v[3] = v[2];
    Put(v[4], p1x + oy, p1y - ox, z, c1);
    v[5] = v[0];
}
}  // namespace

void DrawLine(float x1, float y1, float x2, float y2) { Line(x1, y1, x2, y2, C(), C()); }

void DrawLineStrip(const float* points, int32_t count)
{
    if (points == nullptr || count < 2) return;
    const float z = GetDrawDepth();
    const uint32_t colour = C();
    for (int32_t first = 0; first + 1 < count;) {
        const int32_t n = std::min(count - first, int32_t(Graphics::GetMaxBatchVertices()));
        ColouredVertex* v = Coloured(3, uint32_t(n));
        if (v == nullptr) return;
        for (int32_t i = 0; i < n; ++i)
            Put(v[i], points[(first + i) * 2], points[(first + i) * 2 + 1], z, colour);
        first += n - 1;
    }
}
void DrawLineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    Line(x1, y1, x2, y2, Primed(c1), Primed(c2));
}
void DrawLineWidth(float x1, float y1, float x2, float y2, float width) { WideLine(x1, y1, x2, y2, width, C(), C()); }
void DrawLineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    WideLine(x1, y1, x2, y2, width, Primed(c1), Primed(c2));
}

void DrawArrow(float x1, float y1, float x2, float y2, float size)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) return;
    const float m = len < size ? len : size;
    const float ux = dx * m / len, uy = dy * m / len;
    Line(x1, y1, x2, y2, C(), C());
    TexturedVertex* v = Textured(4, 3);
    if (v == nullptr) return;
    const float z = GetDrawDepth();
    Put(v[0], x2 - ux - uy / 3.0f + OX(), y2 - uy + ux / 3.0f + OY(), z, C());
    Put(v[1], x2 + OX(), y2 + OY(), z, C());
    Put(v[2], x2 - ux + uy / 3.0f + OX(), y2 - uy - ux / 3.0f + OY(), z, C());
}

void DrawRectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         bool outline)
{
    x2 += OX();
    y2 += OY();
    const float left = std::fmin(x1, x2), top = std::fmin(y1, y2);
    const float right = NudgeWhole(std::fmax(x1, x2)), bottom = NudgeWhole(std::fmax(y1, y2));
    c1 = Primed(c1), c2 = Primed(c2), c3 = Primed(c3), c4 = Primed(c4);
    const float z = GetDrawDepth();
    if (!outline) {
        TexturedVertex* v = Textured(4, 6);
        if (v == nullptr) return;
        Put(v[0], left, top, z, c1);
        Put(v[1], right, top, z, c2);
        Put(v[2], right, bottom, z, c3);
        v[3] = v[2];
        Put(v[4], left, bottom, z, c4);
        v[5] = v[0];
        return;
    }
    TexturedVertex* v = Textured(3, 5);
    if (v == nullptr) return;
    Put(v[0], left, top, z, c1);
    Put(v[1], right, top, z, c2);
    Put(v[2], right, bottom, z, c3);
    Put(v[3], left, bottom, z, c4);
    v[4] = v[0];
    TexturedVertex* p = Textured(1, 4);
    if (p == nullptr) return;
    for (int32_t i = 0; i < 4; ++i) p[i] = v[i];
}

void DrawRectangle(float x1, float y1, float x2, float y2, bool outline)
{
    const uint32_t c = C();
    DrawRectangleColour(x1, y1, x2, y2, c, c, c, c, outline);
}

namespace {

// Colours given here are final (alpha included).
void Ellipse(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t rimColour, bool outline)
{
    x1 += OX(), y1 += OY(), x2 += OX(), y2 += OY();
    const float rx = std::fabs((x1 - x2) * 0.5f), ry = std::fabs((y1 - y2) * 0.5f);
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    const int32_t n = g_DrawState.circlePrecision;
    if (n <= 0) return;
    const float* cosT = g_DrawState.circleCos;
    const float* sinT = g_DrawState.circleSin;
    const float z = GetDrawDepth();
    if (outline) {
        ColouredVertex* v = Coloured(3, uint32_t(n + 1));
        if (v == nullptr) return;
        for (int32_t k = 0; k <= n; ++k) Put(v[k], rx * cosT[k] + cx, ry * sinT[k] + cy, z, rimColour);
        return;
    }
    ColouredVertex* v = Coloured(4, uint32_t(3 * n));
    if (v == nullptr) return;
    for (int32_t k = 0; k < n; ++k) {
        Put(v[k * 3], cx, cy, z, centreColour);
        Put(v[k * 3 + 1], rx * cosT[k] + cx, ry * sinT[k] + cy, z, rimColour);
        Put(v[k * 3 + 2], rx * cosT[k + 1] + cx, ry * sinT[k + 1] + cy, z, rimColour);
    }
}

void Roundrect(float x1, float y1, float x2, float y2, float xRadius, float yRadius, uint32_t centre, uint32_t rim,
               bool outline)
{
    float X1 = std::fmin(x1, x2), Y1 = std::fmin(y1, y2);
    float X2 = NudgeWhole(std::fmax(x1, x2)), Y2 = NudgeWhole(std::fmax(y1, y2));
    X1 += OX(), Y1 += OY(), X2 += OX(), Y2 += OY();
    const float W = std::fabs(X2 - X1), H = std::fabs(Y2 - Y1);
    const float rx = W < xRadius ? W : xRadius, ry = H < yRadius ? H : yRadius;
    const float cx = (X1 + X2) * 0.5f, cy = (Y1 + Y2) * 0.5f;
    const float u = W * 0.5f - rx * 0.5f, w = H * 0.5f - ry * 0.5f;
    const int32_t n = g_DrawState.circlePrecision;
    if (n <= 0) return;
    std::vector<float> px, py;
    px.reserve(size_t(n + 5)), py.reserve(size_t(n + 5));
    const float sxs[4] = {u, -u, -u, u}, sys[4] = {w, w, -w, -w};
    for (int32_t q = 0; q < 4; ++q) {
        for (int32_t k = q * n / 4; k <= (q + 1) * n / 4; ++k) {
            px.push_back(sxs[q] + cx + rx * g_DrawState.circleCos[k] * 0.5f);
            py.push_back(sys[q] + cy + ry * g_DrawState.circleSin[k] * 0.5f);
        }
    }
    px.push_back(px[0]), py.push_back(py[0]);
    const float z = GetDrawDepth();
    const uint32_t points = uint32_t(px.size());
    if (outline) {
        TexturedVertex* v = Textured(3, points);
        if (v == nullptr) return;
        for (uint32_t i = 0; i < points; ++i) Put(v[i], px[i], py[i], z, rim);
        return;
    }
    TexturedVertex* v = Textured(4, 3 * (points - 1));
    if (v == nullptr) return;
    for (uint32_t i = 0; i + 1 < points; ++i) {
        Put(v[i * 3], cx, cy, z, centre);
        Put(v[i * 3 + 1], px[i], py[i], z, rim);
        Put(v[i * 3 + 2], px[i + 1], py[i + 1], z, rim);
    }
}

void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
              bool outline)
{
    TexturedVertex* v = Textured(outline ? 3 : 4, outline ? 4 : 3);
    if (v == nullptr) return;
    const float z = GetDrawDepth();
    Put(v[0], x1 + OX(), y1 + OY(), z, c1);
    Put(v[1], x2 + OX(), y2 + OY(), z, c2);
    Put(v[2], x3 + OX(), y3 + OY(), z, c3);
    if (outline) v[3] = v[0];
}

}  // namespace

void DrawEllipseColour(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t rimColour, bool outline)
{
    Ellipse(x1, y1, x2, y2, Primed(centreColour), Primed(rimColour), outline);
}
void DrawEllipse(float x1, float y1, float x2, float y2, bool outline) { Ellipse(x1, y1, x2, y2, C(), C(), outline); }
void DrawCircle(float x, float y, float r, bool outline) { DrawEllipse(x - r, y - r, x + r, y + r, outline); }
void DrawCircleColour(float x, float y, float r, uint32_t centreColour, uint32_t rimColour, bool outline)
{
    DrawEllipseColour(x - r, y - r, x + r, y + r, centreColour, rimColour, outline);
}
void DrawRoundrect(float x1, float y1, float x2, float y2, float xRadius, float yRadius, bool outline)
{
    Roundrect(x1, y1, x2, y2, xRadius, yRadius, C(), C(), outline);
}
void DrawRoundrectColour(float x1, float y1, float x2, float y2, float xRadius, float yRadius, uint32_t centreColour,
                         uint32_t rimColour, bool outline)
{
    Roundrect(x1, y1, x2, y2, xRadius, yRadius, Primed(centreColour), Primed(rimColour), outline);
}
void DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    Triangle(x1, y1, x2, y2, x3, y3, C(), C(), C(), outline);
}
void DrawTriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                        uint32_t c3, bool outline)
{
    Triangle(x1, y1, x2, y2, x3, y3, Primed(c1), Primed(c2), Primed(c3), outline);
}

void DrawButton(float x1, float y1, float x2, float y2, bool up)
{
    const uint32_t light = up ? 0xFFFFFFu : 0x808080u, dark = up ? 0x808080u : 0xFFFFFFu;
    DrawTriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    DrawTriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    const uint32_t c = C();
    DrawRectangleColour(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, c, c, c, c, false);
}

void DrawHealthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour, uint32_t minColour,
                   uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder)
{
    if (showBack) {
        DrawRectangleColour(x1, y1, x2, y2, backColour, backColour, backColour, backColour, false);
        if (showBorder) DrawRectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    const float a = amount < 0.0f ? 0.0f : (amount > 100.0f ? 100.0f : amount);
    if (!(a > 0.0f)) return;
    const float f = a / 100.0f;
    switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * f; break;
    case 2: y2 = y1 + (y2 - y1) * f; break;
    case 3: y1 = y2 - (y2 - y1) * f; break;
    default: x2 = x1 + (x2 - x1) * f; break;
    }
    const uint32_t bar = a <= 50.0f ? Colour_Lerp(minColour, midColour, a / 50.0f)
                                    : Colour_Lerp(midColour, maxColour, (a - 50.0f) / 50.0f);
    DrawRectangleColour(x1, y1, x2, y2, bar, bar, bar, bar, false);
    if (showBorder) DrawRectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

// ---------------------------------------------------------------- the user primitive

namespace {

struct UserPrimitive {
    int32_t kind = 0;
    int32_t texture = -1;
    const TPE* pageEntry = nullptr;
    float pageWidth = 1.0f, pageHeight = 1.0f;
    int32_t count = 0;
    bool usable = false;
    TexturedVertex vertices[1001];
};
UserPrimitive g_primitive;

void AddVertex(float x, float y, float u, float v, uint32_t colour, bool textured)
{
    UserPrimitive& p = g_primitive;
    if (p.count > 1000) return;
    if (textured && p.pageEntry != nullptr) {
        u = (float(p.pageEntry->croppedWidth) * u + float(p.pageEntry->x)) / p.pageWidth;
        v = (float(p.pageEntry->croppedHeight) * v + float(p.pageEntry->y)) / p.pageHeight;
    }
    p.vertices[p.count++] = TexturedVertex{textured ? u : 0.0f, textured ? v : 0.0f, colour, x, y, GetDrawDepth()};
}

}  // namespace

bool Primitive_Begin(int32_t kind, intptr_t value)
{
    UserPrimitive& p = g_primitive;
    p.kind = kind;
    p.texture = int32_t(uint32_t(uintptr_t(value)));
    p.count = 0;
    p.pageEntry = nullptr;
    p.usable = true;
    // A number names a texture only when it fits a texture id; an address is
    // taken only when it is a live texture page entry.
    if (value >= 0 && value <= INT32_MAX && Texture_RequestLoad(int32_t(value), false, false, false, true)) return true;
    if (value == -1) {
        p.texture = -1;
        return true;
    }
    if (const TPE* entry = TPE_FromValue(value)) {
        p.pageEntry = entry;
        p.texture = TPE_TextureId(entry);
        const TexturePage* page = Texture_GetForDraw(p.texture, false, false, false, true);
        p.pageWidth = page != nullptr ? float(page->textureWidth) : 1.0f;
        p.pageHeight = page != nullptr ? float(page->textureHeight) : 1.0f;
        return true;
    }
    p.usable = false;
    p.texture = -1;
    RuntimeError("Illegal texture supplied.");
    return false;
}

void Primitive_AddVertex(float x, float y) { AddVertex(x, y, 0.0f, 0.0f, C(), false); }
void Primitive_AddVertexColour(float x, float y, uint32_t colour, float alpha)
{
    AddVertex(x, y, 0.0f, 0.0f, Colour_WithAlpha(colour, uint32_t(AlphaToByte(alpha))), false);
}
void Primitive_AddVertexTexture(float x, float y, float u, float v) { AddVertex(x, y, u, v, C(), true); }
void Primitive_AddVertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    AddVertex(x, y, u, v, Colour_WithAlpha(colour, uint32_t(AlphaToByte(alpha))), true);
}
int32_t Primitive_Count() { return g_primitive.count; }

void Primitive_End()
{
    UserPrimitive& p = g_primitive;
    if (!p.usable || p.kind < 1 || p.kind > 6) return;
    int32_t whole = 0;
    switch (p.kind) {
    case 1: whole = p.count; break;
    case 2: whole = p.count / 2; break;
    case 3: whole = p.count - 1; break;
    case 4: whole = p.count / 3; break;
    default: whole = p.count - 2; break;
    }
    if (whole <= 0) return;
    GPUTexture* texture = nullptr;
    if (p.texture == -1) {
        texture = White();
    } else if (TexturePage* page = Texture_GetForDraw(p.texture, false, false, false, true)) {
        texture = page->texture;
    }
    auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(p.kind, texture, 24, uint32_t(p.count)));
    if (v != nullptr) std::memcpy(v, p.vertices, sizeof(TexturedVertex) * size_t(p.count));
}

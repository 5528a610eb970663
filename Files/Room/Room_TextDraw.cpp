// Text elements on their layers, and the text-item drawing they share with
// text tracks: a laid-out block of lines, optionally clipped to its frame
// through the stencil buffer.
//
// Clips nest: each clip in progress keeps the render-state values it set, and
// the values in force when the first one began come back when the last ends.
#include <vector>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_Frame.h"

namespace {

constexpr int32_t kTriangleStrip = 5;
// A state value that was not recorded and is never applied.
constexpr int32_t kNotRecorded = int32_t(0xCAFEBABEu);

// Render-state codes: comparison functions and stencil operations.
constexpr int32_t kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5;
constexpr int32_t kOpKeepZero = 2, kOpReplace = 3, kOpIncrement = 7;

enum ClipSlot : int32_t {
    SLOT_STENCILREF, SLOT_STENCILENABLE, SLOT_STENCILFUNC, SLOT_STENCILPASS, SLOT_COLORWRITE, SLOT_ZWRITE,
    SLOT_ALPHATESTENABLE, SLOT_ALPHATESTREF, SLOT_ALPHATESTFUNC, SLOT_COUNT
};
constexpr int32_t kSlotState[SLOT_COUNT] = {RS_STENCILREF,     RS_STENCILENABLE,   RS_STENCILFUNC,
                                            RS_STENCILPASS,    RS_COLORWRITEENABLE, RS_ZWRITEENABLE,
                                            RS_ALPHATESTENABLE, RS_ALPHATESTREF,    RS_ALPHATESTFUNC};

struct ClipValues {
    int32_t v[SLOT_COUNT];
    ClipValues()
    {
        for (int32_t& x : v) x = kNotRecorded;
    }
    void Apply() const
    {
        for (int32_t i = 0; i < SLOT_COUNT; ++i)
            if (v[i] != kNotRecorded) RenderStateManager::SetRenderState(kSlotState[i], v[i]);
    }
};

std::vector<ClipValues> g_TextClipStack;
ClipValues g_TextClipBase;

void Set(int32_t state, int32_t value) { RenderStateManager::SetRenderState(state, value); }

// The frame as a white strip from (0, 0) to (w + 1, h + 1) at the drawing depth.
void DrawFrameQuad(float w, float h)
{
    GPUTexture* white = Graphics::GetWhiteTexture();
    auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(kTriangleStrip, white, 24, 4));
    if (v != nullptr) {
        const float z = GetDrawDepth();
        v[0] = TexturedVertex{0, 0, 0xFFFFFFFFu, 0, 0, z};
        v[1] = TexturedVertex{0, 1, 0xFFFFFFFFu, 0, h + 1, z};
        v[2] = TexturedVertex{1, 0, 0xFFFFFFFFu, w + 1, 0, z};
        v[3] = TexturedVertex{1, 1, 0xFFFFFFFFu, w + 1, h + 1, z};
    }
    Graphics::Flush();
}

void AlphaTestOn()
{
    Set(RS_ALPHATESTENABLE, 1);
    Set(RS_ALPHATESTREF, 0);
    Set(RS_ALPHATESTFUNC, kCmpGreater);
}

void ClipStart(float w, float h)
{
    if (g_TextClipStack.empty()) {
        for (int32_t i = 0; i < SLOT_COUNT; ++i) g_TextClipBase.v[i] = RenderStateManager::GetRenderState(kSlotState[i]);
        Set(RS_STENCILENABLE, 1);
    }
    ClipValues node;
    node.v[SLOT_STENCILREF] = int32_t(g_TextClipStack.size()) + 1;
    node.v[SLOT_STENCILFUNC] = kCmpGreater;
    node.v[SLOT_STENCILPASS] = kOpReplace;
    node.v[SLOT_COLORWRITE] = 0;
    node.v[SLOT_ZWRITE] = 0;
    g_TextClipStack.push_back(node);
    node.Apply();
    const bool alphaTestWasOff = g_TextClipBase.v[SLOT_ALPHATESTENABLE] == 0;
    if (alphaTestWasOff) AlphaTestOn();
    DrawFrameQuad(w, h);
    const bool first = g_TextClipStack.size() == 1;
    Set(RS_STENCILPASS, kOpIncrement);
    Set(RS_STENCILFUNC, first ? kCmpLessEqual : kCmpEqual);
    Set(RS_COLORWRITEENABLE, first ? g_TextClipBase.v[SLOT_COLORWRITE] : 0);
    Set(RS_ZWRITEENABLE, first ? g_TextClipBase.v[SLOT_ZWRITE] : 0);
    if (alphaTestWasOff) {
        Set(RS_ALPHATESTENABLE, 0);
        Set(RS_ALPHATESTREF, g_TextClipBase.v[SLOT_ALPHATESTREF]);
        Set(RS_ALPHATESTFUNC, g_TextClipBase.v[SLOT_ALPHATESTFUNC]);
    }
}

void ClipEnd(float w, float h)
{
    if (g_TextClipBase.v[SLOT_ALPHATESTENABLE] == 0) AlphaTestOn();
    Set(RS_STENCILPASS, kOpKeepZero);
    Set(RS_STENCILFUNC, kCmpEqual);
    Set(RS_COLORWRITEENABLE, 0);
    Set(RS_ZWRITEENABLE, 0);
    DrawFrameQuad(w, h);
    const ClipValues node = g_TextClipStack.back();
    g_TextClipStack.pop_back();
    node.Apply();
    if (g_TextClipStack.empty()) g_TextClipBase.Apply();
}

bool IsIdentity(const Matrix44& m)
{
    const Matrix44 identity = Matrix44::Identity();
    for (int32_t i = 0; i < 16; ++i)
        if (m.m[i] != identity.m[i]) return false;
    return true;
}

Matrix44 Translation(float x, float y)
{
    Matrix44 m = Matrix44::Identity();
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

}  // namespace

int32_t TextClip_Depth() { return int32_t(g_TextClipStack.size()); }

void DrawTextItem(const char* text, int32_t font, uint32_t colour, float alpha, int32_t frameWidth, float frameHeight,
                  int32_t alignment, bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing,
                  const FontEffects* effects, bool useEffects)
{
    const int32_t savedFont = g_DrawState.font;
    const uint32_t savedColour = g_DrawState.colour;
    const int32_t savedAlpha = g_DrawState.alpha;
    // A font index that names no font selects the default font.
    Font_SetCurrent(font);
    DrawSetAlpha(alpha);
    DrawSetColour(colour);
    TStringList lines;
    float width = 0.0f, height = 0.0f;
    Text_LayoutLines(text, lines, frameWidth, Draw_SaturateInt(frameHeight), alignment, wrap ? 1 : 0, charSpacing, lineSpacing,
                     paragraphSpacing, &width, &height);
    const bool clip = wrap && (width > float(frameWidth) + 2.0f || height > frameHeight + 2.0f);
    if (clip) ClipStart(float(frameWidth), frameHeight);
    Text_DrawLaidOut(0.0f, 0.0f, lines, charSpacing, useEffects ? effects : nullptr, useEffects);
    if (clip) {
        Graphics::Flush();
        ClipEnd(float(frameWidth), frameHeight);
    }
    g_DrawState.font = savedFont;
    g_DrawState.colour = savedColour;
    g_DrawState.alpha = savedAlpha;
    TextLines_Free(lines);
}

void Layer_DrawText(const float* /*cullRect*/, CLayer* /*layer*/, CLayerTextElement* e)
{
    if (e == nullptr || e->text == nullptr) return;
    Matrix44 m = Matrix44::Identity();
    bool any = false;
    auto apply = [&](const Matrix44& step) {
        if (IsIdentity(step)) return;
        m = any ? Matrix_Multiply(m, step) : step;
        any = true;
    };
    apply(Translation(-e->xorigin, -e->yorigin));
    Matrix44 scale = Matrix44::Identity();
    scale.m[0] = e->xscale;
    scale.m[5] = e->yscale;
    apply(scale);
    if (e->angle != 0.0f) apply(Matrix_BuildRotationZ(e->angle));
    apply(Translation(e->x, e->y));
    float saved[16];
    if (any) {
        Graphics::GetMatrix(MATRIX_WORLD, saved);
        Matrix44 world;
        for (int32_t i = 0; i < 16; ++i) world.m[i] = saved[i];
        const Matrix44 product = Matrix_Multiply(m, world);
        Graphics::SetMatrix(MATRIX_WORLD, product.m);
    }
    DrawTextItem(e->text, e->font_index, e->blend, e->alpha, Draw_SaturateInt(e->frame_width), e->frame_height,
                 int32_t(e->alignment), e->wrap != 0, e->char_spacing, e->line_spacing, 0.0f, nullptr, false);
    if (any) Graphics::SetMatrix(MATRIX_WORLD, saved);
}

// Text splitting, measuring and drawing with the active font, and the layout
// of text elements.
#include "Files/Graphics/Graphics_Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Debug/DebugConsole.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Support/Utf8.h"

// ---------------------------------------------------------------- lines

TStringList::~TStringList() { TextLines_Free(*this); }

TextLine* TStringList::Append(uint32_t* text)
{
    auto* line = new TextLine();
    line->text = text;
    if (tail != nullptr) tail->next = line;
    else head = line;
    tail = line;
    ++count;
    return line;
}

void TextLines_Free(TStringList& list)
{
    for (TextLine* l = list.head; l != nullptr;) {
        TextLine* next = l->next;
        delete l;
        l = next;
    }
    list.head = list.tail = nullptr;
    list.count = 0;
    list.buffer.clear();
    list.buffer.shrink_to_fit();
}

bool Char_IsWhitespace(uint32_t c)
{
    return c == 0 || (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D) || c == 0x2028 || c == 0x2029 ||
           c == 0x205F || c == 0x3000;
}

int32_t WideText_Length(const uint32_t* text)
{
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

namespace {

bool IsBreak(uint32_t c) { return c == 13 || c == 10; }

// The decoded text in the list's buffer; its length.
int32_t Decode(const char* text, TStringList& list)
{
    TextLines_Free(list);
    list.buffer.assign(size_t(UTF8_Length(text)) + 1, 0u);
    int32_t n = 0;
    for (const char* p = text; *p != '\0';) list.buffer[size_t(n++)] = UTF8_NextChar(&p);
    list.buffer.resize(size_t(n) + 1);
    list.buffer[size_t(n)] = 0;
    return n;
}

// When a line ended on one half of a CR LF or LF CR pair, the other half.
bool PairedBreak(uint32_t ended, uint32_t next) { return IsBreak(ended) && IsBreak(next) && ended != next; }

}  // namespace

void Text_SplitLines(const char* text, int32_t w, TStringList& list)
{
    if (text == nullptr) return;
    const int32_t n = Decode(text, list);
    if (n == 0) return;
    uint32_t* buf = list.buffer.data();
    const bool wrap = w >= 0;
    const int32_t width = wrap ? w : 10000000;
    CFontBX* font = Font_Active();
    int32_t s = 0;
    uint32_t ended = 0;  // the break character the previous line ended on
    while (s < n) {
        if (s > 0 && PairedBreak(ended, buf[s])) {
            ended = 0;
            ++s;
            continue;
        }
        int32_t b = s;
        if (!wrap) {
            while (b < n && !IsBreak(buf[b])) ++b;
        } else {
            int32_t sum = 0;
            while (b < n && !IsBreak(buf[b]) && sum < width) sum += font->GetCharShift(buf[b++]);
            if (sum > width) --b;
            if (!IsBreak(buf[b])) {
                if (b == s) {
                    std::string quoted;
                    for (const char* p = text; *p != '\0'; ++p) quoted += *p;
                    g_DebugConsole.Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n",
                                          quoted.c_str(), w, "");
                    return;
                }
                if (b != n && !Char_IsWhitespace(buf[b]) && b > s) {
                    int32_t space = b - 1;
                    while (space > s && buf[space] != 0x20) --space;
                    if (space > s) b = space;
                    else
                        while (!Char_IsWhitespace(buf[b])) ++b;
                }
                if (b > s) {
                    int32_t last = b - 1;
                    while (last >= s && Char_IsWhitespace(buf[last])) --last;
                    buf[last + 1] = 0;
                }
            }
        }
        ended = buf[b];
        buf[b] = 0;
        list.Append(buf + s);
        s = b + 1;
    }
}

// ---------------------------------------------------------------- measuring

int32_t Text_GetStringWidth(const char* text, int32_t /*sep*/, int32_t w)
{
    Font_ResolveCurrent();
    TStringList list;
    Text_SplitLines(text, w, list);
    int32_t widest = 0;
    for (TextLine* l = list.head; l != nullptr; l = l->next)
        widest = std::max(widest, Font_Active()->GetTextWidth(l->text, 0.0f));
    return widest;
}

int32_t Text_GetStringHeight(const char* text, int32_t sep, int32_t w)
{
    Font_ResolveCurrent();
    TStringList list;
    Text_SplitLines(text, w, list);
    if (list.count == 0) return 0;
    const int32_t L = Font_Active()->GetLineHeight("M");
    if (sep < 0) sep = L;
    return L + sep * (list.count - 1);
}

// ---------------------------------------------------------------- drawing

namespace {

enum class Form { Plain, Colour, Transformed, TransformedColour };

struct DrawCall {
    Form form;
    float x, y;
    const char* text;
    int32_t sep, w;
    float xscale = 1.0f, yscale = 1.0f, angle = 0.0f;
    uint32_t c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    float alpha = 1.0f;
};

void DrawText(const DrawCall& call)
{
    Font_ResolveCurrent();
    CFontBX* font = Font_Active();
    TStringList list;
    Text_SplitLines(call.text, call.w, list);
    const int32_t n = list.count;
    if (n == 0) return;
    const int32_t L = font->GetLineHeight("M");
    const int32_t sep = call.sep < 0 ? L : call.sep;
    const bool transformed = call.form == Form::Transformed || call.form == Form::TransformedColour;
    const float theta = call.angle * 0.017453292f;
    const float sn = std::sin(theta), cs = std::cos(theta);
    const float dx = sn * call.yscale * float(sep), dy = cs * call.yscale * float(sep);
    float x = call.x, y = call.y;
    const int32_t valign = Text_GetVAlign(), halign = Text_GetHAlign();
    if (!transformed) {
        if (call.form == Form::Plain) {
            if (valign == 1) y -= float(L / 2 + (sep * (n - 1)) / 2);
            else if (valign == 2) y -= float(L + sep * (n - 1));
        } else {
            if (valign == 1) y -= float((sep * n) / 2);
            else if (valign == 2) y -= float(sep * n);
        }
    } else if (valign == 1) {
        x -= float(n) * dx / 2.0f;
        y -= float(n) * dy / 2.0f;
    } else if (valign == 2) {
        x -= float(n) * dx;
        y -= float(n) * dy;
    }
    const uint32_t colour = g_DrawState.colour;
    const float alpha = DrawGetAlpha();
    const bool shadow = Font_NeedsShadowPass(font, nullptr);
    for (int32_t pass = shadow ? 0 : 1; pass < 2; ++pass) {
        const bool shadowPass = pass == 0;
        float sx = x, sy = y;
        if (shadowPass) {
            const float ox = font->effects.dropShadowOffsetX, oy = font->effects.dropShadowOffsetY;
            if (!transformed) {
                sx += ox;
                sy += oy;
            } else {
                const float ox2 = ox * call.xscale * font->scaleX, oy2 = oy * call.yscale * font->scaleY;
                sx += ox2 * cs + oy2 * sn;
                sy += -ox2 * sn + oy2 * cs;
            }
        }
        if (font->sdfEnabled != 0) Font_BeginSDF(font, shadowPass, nullptr);
        int32_t i = 0;
        for (TextLine* l = list.head; l != nullptr; l = l->next, ++i) {
            if (l->text[0] == 0) continue;
            const int32_t W = font->GetTextWidth(l->text, 0.0f);
            if (!transformed) {
                float lx = sx;
                const float ly = sy + float(i * sep);
                if (halign == 1) lx -= float(W / 2);
                else if (halign == 2) lx -= float(W);
                if (call.form == Form::Plain) font->Draw(lx, ly, l->text, colour, alpha);
                else font->DrawColour(lx, ly, l->text, call.c1, call.c2, call.c3, call.c4, call.alpha);
                continue;
            }
            float lx = sx + float(i) * dx, ly = sy + float(i) * dy;
            float shiftBack = 0.0f;
            if (halign == 1) shiftBack = float(W) * call.xscale * 0.5f;
            else if (halign == 2) shiftBack = float(W) * call.xscale;
            lx -= shiftBack * cs;
            ly += shiftBack * sn;
            const float xs = call.xscale * font->scaleX, ys = call.yscale * font->scaleY;
            if (call.form == Form::Transformed)
                font->DrawTransformed(lx, ly, l->text, xs, ys, call.angle, colour, alpha);
            else
                font->DrawTransformedColour(lx, ly, l->text, xs, ys, call.angle, call.c1, call.c2, call.c3, call.c4,
                                            call.alpha);
        }
        if (font->sdfEnabled != 0) Font_EndSDF();
    }
}

}  // namespace

void Text_Draw(float x, float y, const char* text, int32_t sep, int32_t w)
{
    DrawText(DrawCall{Form::Plain, x, y, text, sep, w});
}

void Text_DrawColour(float x, float y, const char* text, int32_t sep, int32_t w, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha)
{
    DrawText(DrawCall{Form::Colour, x, y, text, sep, w, 1.0f, 1.0f, 0.0f, c1, c2, c3, c4, alpha});
}

void Text_DrawTransformed(float x, float y, const char* text, int32_t sep, int32_t w, float xscale, float yscale,
                          float angle)
{
    DrawText(DrawCall{Form::Transformed, x, y, text, sep, w, xscale, yscale, angle});
}

void Text_DrawTransformedColour(float x, float y, const char* text, int32_t sep, int32_t w, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha)
{
    DrawText(DrawCall{Form::TransformedColour, x, y, text, sep, w, xscale, yscale, angle, c1, c2, c3, c4, alpha});
}

// ---------------------------------------------------------------- text elements

void Text_LayoutLines(const char* text, TStringList& list, int32_t frameWidth, int32_t frameHeight, int32_t alignment,
                      uint8_t wrap, float cs, float ls, float ps, float* outWidth, float* outHeight)
{
    Font_ResolveCurrent();
    CFontBX* font = Font_Active();
    const int32_t n = text != nullptr ? Decode(text, list) : 0;
    if (text == nullptr) TextLines_Free(list);
    uint32_t* buf = list.buffer.empty() ? nullptr : list.buffer.data();
    const float h = float(font->lineHeight);
    const float o = float(font->GetCharShift(32)) * font->scaleX + cs;
    float y = 0.0f, M = 0.0f;
    // Paragraphs: [start, end) ranges between breaks.
    std::vector<std::pair<int32_t, int32_t>> paragraphs;
    for (int32_t s = 0; s < n;) {
        int32_t e = s;
        while (e < n && !IsBreak(buf[e])) ++e;
        paragraphs.emplace_back(s, e);
        int32_t next = e + 1;
        if (e + 1 < n && PairedBreak(buf[e], buf[e + 1])) next = e + 2;
        if (e < n) buf[e] = 0;
        s = next;
    }
    for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
        const auto [ps0, pe] = paragraphs[pi];
        if (!wrap) {
            TextLine* l = list.Append(buf + ps0);
            l->width = float(font->GetTextWidth(buf + ps0, cs));
            l->y = y;
            l->wordCount = 1;
            M = std::max(M, l->width);
            y += h + ls;
            if (pi + 1 == paragraphs.size()) {
                l->paragraphEnd = 1;
                y += ps;
            }
            continue;
        }
        int32_t p = ps0;
        while (p < pe && buf[p] == 0x20) ++p;
        if (p >= pe) {
            y += h + ls + ps;
            continue;
        }
        // Words, collapsed to one space between them in the buffer.
        int32_t write = p;
        TextLine* line = nullptr;
        float lineWidth = 0.0f;
        int32_t words = 0;
        auto endLine = [&]() {
            line->width = lineWidth;
            line->wordCount = words;
            line->y = y;
            M = std::max(M, lineWidth);
            y += h + ls;
        };
        // A line ended after a word wider than the frame leaves its end mark
        // on the separator that follows: the mark separates words too.
        while (p < pe) {
            while (p < pe && (buf[p] == 0x20 || buf[p] == 0)) ++p;
            if (p >= pe) break;
            const int32_t ws = p;
            while (p < pe && buf[p] != 0x20 && buf[p] != 0) ++p;
            const int32_t len = p - ws;
            const float wordWidth = font->GetTextWidthRange(buf + ws, len, cs);
            const float gap = words > 0 ? o : 0.0f;
            if (line != nullptr && words > 0 && lineWidth + gap + wordWidth > float(frameWidth)) {
                buf[write] = 0;  // ends the line before this word
                ++write;
                endLine();
                line = nullptr;
                words = 0;
                lineWidth = 0.0f;
            }
            if (line == nullptr) {
                line = list.Append(buf + write);
                lineWidth = 0.0f;
            } else {
                buf[write++] = 0x20;
            }
            std::memmove(buf + write, buf + ws, size_t(len) * sizeof(uint32_t));
            write += len;
            lineWidth += (words > 0 ? o : 0.0f) + wordWidth;
            ++words;
            if (words == 1 && wordWidth > float(frameWidth)) {
                // A word wider than the frame is a line by itself.
                if (write < pe + 1) buf[write] = 0;
                ++write;
                endLine();
                line = nullptr;
                words = 0;
                lineWidth = 0.0f;
            }
        }
        if (write <= pe) buf[write] = 0;
        if (line != nullptr) {
            endLine();
        }
        if (list.tail != nullptr) {
            list.tail->paragraphEnd = 1;
            y += ps;
        }
    }
    if (wrap) {
        const float R = float(frameHeight) - (y - ls - ps);
        const int32_t v = (alignment >> 8) & 0xFF;
        for (TextLine* l = list.head; l != nullptr; l = l->next) {
            if (v == 1) l->y += R / 2.0f;
            else if (v == 2) l->y += R;
        }
    }
    const int32_t horizontal = alignment & 0xFF;
    for (TextLine* l = list.head; l != nullptr; l = l->next) {
        const float F = (wrap ? float(frameWidth) : M) - l->width;
        if (horizontal == 1) l->x = F / 2.0f;
        else if (horizontal == 2) l->x = F;
        else if (horizontal == 3 && l->paragraphEnd == 0 && l->wordCount > 1)
            l->spaceExtra = F / float(l->wordCount - 1);
    }
    if (outWidth != nullptr) *outWidth = M;
    if (outHeight != nullptr) *outHeight = y - ls - ps;
}

void Text_DrawLaidOut(float x, float y, TStringList& list, float cs, const FontEffects* settings, bool baseline)
{
    Font_ResolveCurrent();
    CFontBX* font = Font_Active();
    const FontEffects& e = settings != nullptr ? *settings : font->effects;
    const bool shadow = Font_NeedsShadowPass(font, settings);
    const uint32_t colour = g_DrawState.colour;
    const float alpha = DrawGetAlpha();
    for (int32_t pass = shadow ? 0 : 1; pass < 2; ++pass) {
        const float ox = pass == 0 ? e.dropShadowOffsetX : 0.0f, oy = pass == 0 ? e.dropShadowOffsetY : 0.0f;
        if (font->sdfEnabled != 0) Font_BeginSDF(font, pass == 0, settings);
        for (TextLine* l = list.head; l != nullptr; l = l->next)
            if (l->text != nullptr && l->text[0] != 0)
                font->DrawSpaced(x + l->x + ox, y + l->y + oy, l->text, colour, alpha, cs, l->spaceExtra, settings,
                                 baseline);
        if (font->sdfEnabled != 0) Font_EndSDF();
    }
}

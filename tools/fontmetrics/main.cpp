// Writes the built-in default font's glyph records (Files/Font/Font_DefaultGlyphs.h):
// the characters 32 to 127 of DejaVu Sans Mono measured with FreeType at a
// nine-pixel advance, packed into a 256 x 128 page. Five rows are fixed (the
// space, '!', '"', '~' and DEL); the others take the first free place, two
// pixels apart so that a quad's one-texel border never reaches a neighbour.
//
// Usage: fontmetrics <font file> <output header>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Rect {
    int ch, x, y, w, h, shift, offset;
};

constexpr int kPageW = 256, kPageH = 128, kMaxH = 21, kShift = 9;

bool Overlaps(const Rect& a, int x, int y, int w, int h)
{
    // Grown by one pixel on every side each: two pixels apart at least.
    return x - 1 < a.x + a.w + 1 && a.x - 1 < x + w + 1 && y - 1 < a.y + a.h + 1 && a.y - 1 < y + h + 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontmetrics <font file> <output header>\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "fontmetrics: cannot open %s\n", argv[1]);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, 15);
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    const Rect fixed[] = {{32, 2, 2, 9, 20, 9, 0},
                          {33, 117, 65, 3, 17, 9, 3},
                          {34, 132, 65, 5, 10, 9, 2},
                          {126, 152, 43, 9, 15, 9, 0},
                          {127, 11, 65, 9, 13, 9, 0}};
    std::vector<Rect> placed(std::begin(fixed), std::end(fixed));
    std::vector<Rect> all;
    for (int ch = 32; ch <= 127; ++ch) {
        const Rect* f = nullptr;
        for (const Rect& r : fixed)
            if (r.ch == ch) f = &r;
        if (f != nullptr) {
            all.push_back(*f);
            continue;
        }
        Rect r{ch, 0, 0, kShift, kMaxH, kShift, 0};
        if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot g = face->glyph;
            const int top = std::max(0, ascender - g->bitmap_top);
            r.w = std::clamp(int(g->bitmap.width), 1, kShift);
            r.offset = std::clamp(int(g->bitmap_left), 0, kShift - r.w);
            r.h = std::clamp(top + int(g->bitmap.rows), 1, kMaxH);
        }
        // The tallest glyph sets the line height: the bar reaches the full 21.
        if (ch == '|') r.h = kMaxH;
        bool done = false;
        for (int y = 2; y + r.h <= kPageH && !done; ++y)
            for (int x = 2; x + r.w <= kPageW - 2 && !done; ++x) {
                bool free = true;
                for (const Rect& p : placed)
                    if (Overlaps(p, x, y, r.w, r.h)) {
                        free = false;
                        break;
                    }
                if (free) {
                    r.x = x;
                    r.y = y;
                    done = true;
                }
            }
        if (!done) {
            std::fprintf(stderr, "fontmetrics: no room for %d\n", ch);
            return 1;
        }
        placed.push_back(r);
        all.push_back(r);
    }
    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) return 1;
    std::fprintf(out,
                 "#pragma once\n// Written by tools/fontmetrics from DejaVu Sans Mono: the built-in default font's\n"
                 "// glyph records {char, x, y, w, h, shift, offset} on its 256 x 128 page.\n"
                 "#include <cstdint>\n\nstruct DefaultGlyphRecord {\n    uint16_t ch;\n"
                 "    int16_t x, y, w, h, shift, offset;\n};\n\n"
                 "inline constexpr DefaultGlyphRecord kDefaultFontGlyphRecords[96] = {\n");
    for (const Rect& r : all)
        std::fprintf(out, "    {%d, %d, %d, %d, %d, %d, %d},\n", r.ch, r.x, r.y, r.w, r.h, r.shift, r.offset);
    std::fprintf(out, "};\n");
    std::fclose(out);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}

// Writes the runner's built-in image block as a C++ source file: seventeen
// images (raw 64 x 64 shapes, the default font's 256 x 128 glyph sheet and one
// PNG) and the glyph rectangles of that sheet.
//
//   make_builtin_images <monospaced font file> <output .cpp>
//
// The block is int32 count, count pairs of int32 (byte size, offset from the
// block's start), then the images. The glyph sheet is rendered with FreeType
// at a size whose advance is 9 pixels; glyph images start at the line's top
// and the baseline is placed so that the deepest descender ends on row 21.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kShape = 64;
constexpr int kSheetW = 256, kSheetH = 128;
constexpr int kFirst = 32, kGlyphs = 96;
constexpr int kShift = 9, kTallest = 21;

using Bytes = std::vector<uint8_t>;

struct Glyph {
    int ch, x, y, w, h, shift, offset;
};

// Glyphs whose place and size are fixed; every other glyph is packed around them.
constexpr std::array<Glyph, 5> kFixed = {{
    {32, 2, 2, 9, 20, 9, 0},
    {33, 117, 65, 3, 17, 9, 3},
    {34, 132, 65, 5, 10, 9, 2},
    {126, 152, 43, 9, 15, 9, 0},
    {127, 11, 65, 9, 13, 9, 0},
}};

void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// "RAW ", width, height, 16-bit flag 0, then RGBA bytes.
Bytes Raw(int w, int h, const Bytes& rgba)
{
    Bytes out = {'R', 'A', 'W', ' '};
    PutU32(out, uint32_t(w));
    PutU32(out, uint32_t(h));
    PutU32(out, 0);
    out.insert(out.end(), rgba.begin(), rgba.end());
    return out;
}

uint8_t Clamp255(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A white 64 x 64 image whose alpha is the coverage function at each pixel
// centre, in coordinates -1..1 with the centre at 0.
Bytes Shape(const std::function<float(float, float)>& coverage)
{
    Bytes rgba(size_t(kShape) * kShape * 4);
    for (int y = 0; y < kShape; ++y) {
        for (int x = 0; x < kShape; ++x) {
            const float fx = (float(x) + 0.5f) / (kShape / 2.0f) - 1.0f;
            const float fy = (float(y) + 0.5f) / (kShape / 2.0f) - 1.0f;
            uint8_t* p = &rgba[(size_t(y) * kShape + size_t(x)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = Clamp255(coverage(fx, fy));
        }
    }
    return rgba;
}

// Edge softened over about one pixel (a pixel is 1/32 of the unit).
float Edge(float distanceInside) { return std::clamp(distanceInside * 32.0f + 0.5f, 0.0f, 1.0f); }

// Deterministic value noise in 0..1.
float Hash(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
float Noise(float x, float y, int seed)
{
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const float fx = x - float(xi), fy = y - float(yi);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed), c = Hash(xi, yi + 1, seed),
                d = Hash(xi + 1, yi + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
float Fractal(float x, float y, int seed)
{
    float total = 0, amplitude = 0.5f, frequency = 3.0f;
    for (int octave = 0; octave < 4; ++octave) {
        total += Noise(x * frequency, y * frequency, seed + octave) * amplitude;
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    return total;
}

float Radius(float x, float y) { return std::sqrt(x * x + y * y); }

std::vector<Bytes> ShapeImages()
{
    const float pi = 3.14159265f;
    std::vector<std::function<float(float, float)>> shapes = {
        // 0: a soft dot (not used by the runner).
        [](float x, float y) { return 1.0f - Radius(x, y); },
        // pixel: a small opaque square in the middle.
        [](float x, float y) { return (std::fabs(x) < 0.125f && std::fabs(y) < 0.125f) ? 1.0f : 0.0f; },
        // disk
        [](float x, float y) { return Edge(0.95f - Radius(x, y)); },
        // square
        [](float x, float y) { return Edge(0.95f - std::max(std::fabs(x), std::fabs(y))); },
        // line: a horizontal bar
        [](float x, float y) { return Edge(0.95f - std::fabs(x)) * Edge(0.12f - std::fabs(y)); },
        // star: five points
        [pi](float x, float y) {
            const float a = std::atan2(y, x) + pi / 2;
            const float k = std::fabs(std::fmod(a * 5.0f / (2 * pi) + 10.0f, 1.0f) - 0.5f) * 2.0f;
            const float reach = 0.4f + 0.55f * (1.0f - k);
            return Edge(reach - Radius(x, y));
        },
        // circle: a thin outline
        [](float x, float y) { return Edge(0.06f - std::fabs(Radius(x, y) - 0.85f)); },
        // ring: a soft band
        [](float x, float y) {
            const float d = (Radius(x, y) - 0.7f) / 0.18f;
            return std::exp(-d * d);
        },
        // sphere: opaque centre fading to the rim
        [](float x, float y) {
            const float r = Radius(x, y);
            return r >= 1.0f ? 0.0f : std::sqrt(1.0f - r * r);
        },
        // flare: a glow with a cross of rays
        [](float x, float y) {
            const float r = Radius(x, y);
            const float glow = std::exp(-r * r * 12.0f);
            const float rays = std::exp(-std::fabs(x) * 40.0f) * (1 - std::fabs(y)) +
                               std::exp(-std::fabs(y) * 40.0f) * (1 - std::fabs(x));
            return glow + rays * 0.8f;
        },
        // spark: four sharp rays
        [](float x, float y) {
            const float ax = std::fabs(x), ay = std::fabs(y);
            const float across = std::max(0.0f, 1 - ay) * std::exp(-ax * 60.0f / std::max(0.05f, 1 - ay));
            const float down = std::max(0.0f, 1 - ax) * std::exp(-ay * 60.0f / std::max(0.05f, 1 - ax));
            return std::max(across, down);
        },
        // explosion: a ragged blob
        [](float x, float y) {
            const float r = Radius(x, y) + (Fractal(x, y, 11) - 0.5f) * 0.6f;
            return std::clamp((0.85f - r) * 4.0f, 0.0f, 1.0f);
        },
        // cloud: overlapping soft puffs
        [](float x, float y) {
            const float puffs[4][3] = {{-0.35f, 0.1f, 0.45f}, {0.3f, 0.15f, 0.5f}, {0.0f, -0.2f, 0.5f},
                                       {0.05f, 0.3f, 0.45f}};
            float a = 0;
            for (const auto& p : puffs) {
                const float d = Radius(x - p[0], y - p[1]) / p[2];
                a = std::max(a, 1.0f - d * d);
            }
            return a;
        },
        // smoke: a soft, noisy blob
        [](float x, float y) {
            const float r = Radius(x, y);
            return std::max(0.0f, 1 - r) * (0.4f + Fractal(x, y, 29) * 0.8f);
        },
        // snow: six arms
        [pi](float x, float y) {
            const float r = Radius(x, y);
            float a = std::atan2(y, x);
            a = std::fmod(a + 2 * pi, pi / 3);
            if (a > pi / 6) a = pi / 3 - a;
            const float across = r * std::sin(a);
            return Edge(0.05f - across) * Edge(0.9f - r) + Edge(0.15f - r);
        },
    };
    std::vector<Bytes> images;
    for (const auto& shape : shapes) images.push_back(Raw(kShape, kShape, Shape(shape)));
    return images;
}

Bytes EncodePNG(int w, int h, const Bytes& rgba)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &rgba[size_t(y) * size_t(w) * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Sheet {
    Bytes rgba = Bytes(size_t(kSheetW) * kSheetH * 4, 0);
    std::vector<uint8_t> used = std::vector<uint8_t>(size_t(kSheetW) * kSheetH, 0);

    bool Free(int x, int y, int w, int h) const
    {
        // One pixel of clearance on every side, so filtering never mixes glyphs.
        if (x < 1 || y < 1 || x + w + 1 > kSheetW || y + h + 1 > kSheetH) return false;
        for (int j = y - 1; j < y + h + 1; ++j)
            for (int i = x - 1; i < x + w + 1; ++i)
                if (used[size_t(j) * kSheetW + size_t(i)]) return false;
        return true;
    }
    void Take(int x, int y, int w, int h)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) used[size_t(j) * kSheetW + size_t(i)] = 1;
    }
    void Coverage(int x, int y, uint8_t alpha)
    {
        if (x < 0 || y < 0 || x >= kSheetW || y >= kSheetH) return;
        uint8_t* p = &rgba[(size_t(y) * kSheetW + size_t(x)) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = std::max(p[3], alpha);
    }
};

struct Ink {
    int left = 0, top = 0, width = 0, rows = 0;  // top: rows above the baseline
    std::vector<uint8_t> coverage;
};

bool RenderSheet(const char* fontPath, Bytes* image, std::vector<Glyph>* glyphs)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    if (FT_New_Face(library, fontPath, 0, &face) != 0) {
        std::fprintf(stderr, "make_builtin_images: cannot open the font %s\n", fontPath);
        FT_Done_FreeType(library);
        return false;
    }
    // The largest pixel size whose advance is the sheet's shift.
    int pixels = 0;
    for (int size = 8; size <= 24; ++size) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
        if (FT_Load_Char(face, 'M', FT_LOAD_DEFAULT) == 0 && (face->glyph->advance.x + 32) / 64 == kShift)
            pixels = size;
    }
    if (pixels == 0) {
        std::fprintf(stderr, "make_builtin_images: no size of %s advances %d pixels\n", fontPath, kShift);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    std::vector<Ink> inks(kGlyphs);
    int descent = 0;
    for (int c = kFirst + 1; c < kFirst + kGlyphs - 1; ++c) {
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        Ink& ink = inks[size_t(c - kFirst)];
        ink.left = g->bitmap_left;
        ink.top = g->bitmap_top;
        ink.width = int(g->bitmap.width);
        ink.rows = int(g->bitmap.rows);
        ink.coverage.resize(size_t(ink.width) * size_t(ink.rows));
        for (int r = 0; r < ink.rows; ++r)
            std::memcpy(&ink.coverage[size_t(r) * size_t(ink.width)], g->bitmap.buffer + r * g->bitmap.pitch,
                        size_t(ink.width));
        descent = std::max(descent, ink.rows - ink.top);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    const int baseline = kTallest - descent;

    Sheet sheet;
    glyphs->assign(kGlyphs, Glyph{});
    for (const Glyph& f : kFixed) {
        (*glyphs)[size_t(f.ch - kFirst)] = f;
        sheet.Take(f.x, f.y, f.w, f.h);
    }
    const int rows[] = {2, 24, 43, 65, 87, 106};
    for (int c = kFirst; c < kFirst + kGlyphs; ++c) {
        Glyph& g = (*glyphs)[size_t(c - kFirst)];
        const Ink& ink = inks[size_t(c - kFirst)];
        if (g.ch == 0) {
            g.ch = c;
            g.shift = kShift;
            g.offset = ink.left;
            g.w = std::max(1, ink.width);
            g.h = std::clamp(baseline - ink.top + ink.rows, 1, kTallest);
            bool placed = false;
            for (int y : rows) {
                for (int x = 1; x < kSheetW && !placed; ++x) {
                    if (sheet.Free(x, y, g.w, g.h)) {
                        g.x = x, g.y = y;
                        sheet.Take(x, y, g.w, g.h);
                        placed = true;
                    }
                }
                if (placed) break;
            }
            if (!placed) {
                std::fprintf(stderr, "make_builtin_images: no room for glyph %d\n", c);
                return false;
            }
        }
        if (c == 127) {
            // No face has a glyph for DEL: an outlined box.
            for (int i = 1; i < g.w - 1; ++i) {
                sheet.Coverage(g.x + i, g.y + 2, 255);
                sheet.Coverage(g.x + i, g.y + g.h - 1, 255);
            }
            for (int j = 2; j < g.h; ++j) {
                sheet.Coverage(g.x + 1, g.y + j, 255);
                sheet.Coverage(g.x + g.w - 2, g.y + j, 255);
            }
            continue;
        }
        // The ink, placed relative to the glyph's own offset and clipped to its rectangle.
        for (int r = 0; r < ink.rows; ++r) {
            const int row = baseline - ink.top + r;
            if (row < 0 || row >= g.h) continue;
            for (int i = 0; i < ink.width; ++i) {
                const int column = ink.left - g.offset + i;
                if (column < 0 || column >= g.w) continue;
                sheet.Coverage(g.x + column, g.y + row, ink.coverage[size_t(r) * size_t(ink.width) + size_t(i)]);
            }
        }
    }
    *image = Raw(kSheetW, kSheetH, sheet.rgba);
    return true;
}

bool WriteSource(const char* path, const std::vector<Bytes>& images, const std::vector<Glyph>& glyphs)
{
    Bytes block;
    PutU32(block, uint32_t(images.size()));
    uint32_t offset = uint32_t(4 + images.size() * 8);
    for (const Bytes& image : images) {
        PutU32(block, uint32_t(image.size()));
        PutU32(block, offset);
        offset += uint32_t((image.size() + 3) & ~size_t(3));
    }
    for (const Bytes& image : images) {
        block.insert(block.end(), image.begin(), image.end());
        block.resize((block.size() + 3) & ~size_t(3), 0);
    }
    std::string text =
        "// Generated by tools/builtin_images; do not edit.\n"
        "#include \"Files/Graphics/BuiltinImages.h\"\n\n"
        "namespace {\n"
        "alignas(8) const unsigned char kBlock[] = {\n";
    char number[16];
    for (size_t i = 0; i < block.size(); ++i) {
        std::snprintf(number, sizeof number, "%u,", unsigned(block[i]));
        text += number;
        if (i % 32 == 31) text += '\n';
    }
    text += "};\n}  // namespace\n\nconst uint8_t* BuiltinImages_Block() { return kBlock; }\n";
    text += "uint32_t BuiltinImages_BlockSize() { return uint32_t(sizeof kBlock); }\n\n";
    text += "const BuiltinGlyph kDefaultFontGlyphs[kDefaultFontGlyphCount] = {\n";
    for (const Glyph& g : glyphs) {
        std::snprintf(number, sizeof number, "%d", g.ch);
        text += "    {" + std::string(number);
        for (int v : {g.x, g.y, g.w, g.h, g.shift, g.offset}) text += ", " + std::to_string(v);
        text += "},\n";
    }
    text += "};\n";
    const std::string temporary = std::string(path) + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) return false;
    return std::rename(temporary.c_str(), path) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_builtin_images <monospaced font file> <output .cpp>\n");
        return 2;
    }
    std::vector<Bytes> images = ShapeImages();  // 0..14
    Bytes sheet;
    std::vector<Glyph> glyphs;
    if (!RenderSheet(argv[1], &sheet, &glyphs)) return 1;
    images.push_back(sheet);  // 15
    // 16: a soft glow, as a PNG.
    Bytes glow = Shape([](float x, float y) {
        const float r = Radius(x, y);
        return std::exp(-r * r * 5.0f) * std::max(0.0f, 1 - r);
    });
    Bytes png = EncodePNG(kShape, kShape, glow);
    if (png.empty()) return 1;
    images.push_back(png);
    if (!WriteSource(argv[2], images, glyphs)) {
        std::fprintf(stderr, "make_builtin_images: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

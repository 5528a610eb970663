// The image decoders: PNG colour types and halving, the QOI operations and
// its bzip2 wrapper, grey JPEG, GIF transparency, colour tables and bleed,
// and a table of damaged inputs that must fail cleanly.
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "Files/Graphics_API/ImageDecode.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"
#include "support/ImageFixtures.h"

namespace {

using imagefx::Bytes;

std::vector<uint32_t> Words(const uint8_t* p, int32_t w, int32_t h)
{
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    std::memcpy(out.data(), p, out.size() * 4);
    return out;
}

using imagefx::RGBA;

// Decodes on the shared decoder and hands back a copy of the words.
std::vector<uint32_t> PNGWords(const Bytes& png, int32_t* w, int32_t* h, bool applyScale = false)
{
    uint8_t* p = DecodePNG(png.data(), uint32_t(png.size()), w, h, applyScale);
    std::vector<uint32_t> out;
    if (p) out = Words(p, *w, *h);
    FreePNGDecoder();
    return out;
}

TEST(ImageDecodePNG, ColourTypesDecodeToRGBA)
{
    // Grey 8-bit.
    imagefx::PngSpec grey;
    grey.width = 2, grey.colourType = PNG_COLOR_TYPE_GRAY, grey.rows = {0x10, 0xF0};
    // Palette with transparency for entry 1 only.
    imagefx::PngSpec pal;
    pal.width = 3, pal.colourType = PNG_COLOR_TYPE_PALETTE;
    pal.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    pal.trans = {255, 40};
    pal.rows = {0, 1, 2};
    // 16-bit RGB: the high bytes survive.
    imagefx::PngSpec rgb16;
    rgb16.width = 1, rgb16.colourType = PNG_COLOR_TYPE_RGB, rgb16.bitDepth = 16;
    rgb16.rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    // RGBA.
    imagefx::PngSpec rgba;
    rgba.width = 2, rgba.rows = {1, 2, 3, 4, 5, 6, 7, 8};
    // Palette without transparency, 2-bit.
    imagefx::PngSpec pal2;
    pal2.width = 2, pal2.colourType = PNG_COLOR_TYPE_PALETTE, pal2.bitDepth = 2;
    pal2.palette = {{9, 9, 9}, {200, 100, 50}};
    pal2.rows = {0x40};  // indices 1, 0

    struct Case {
        const char* name;
        imagefx::PngSpec spec;
        std::vector<uint32_t> expected;
    };
    const std::vector<Case> cases = {
        {"grey", grey, {RGBA(0x10, 0x10, 0x10, 255), RGBA(0xF0, 0xF0, 0xF0, 255)}},
        {"palette+tRNS", pal, {RGBA(255, 0, 0, 255), RGBA(0, 255, 0, 40), RGBA(0, 0, 255, 255)}},
        {"rgb16", rgb16, {RGBA(0x12, 0x56, 0x9A, 255)}},
        {"rgba", rgba, {RGBA(1, 2, 3, 4), RGBA(5, 6, 7, 8)}},
        {"palette 2-bit", pal2, {RGBA(200, 100, 50, 255), RGBA(9, 9, 9, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = imagefx::EncodePNG(c.spec);
        ASSERT_FALSE(png.empty());
        int32_t w = 0, h = 0;
        EXPECT_EQ(PNGWords(png, &w, &h), c.expected);
        EXPECT_EQ(w, int32_t(c.spec.width));
        int32_t sw = 0, sh = 0;
        EXPECT_TRUE(GetPNGSize(png.data(), uint32_t(png.size()), &sw, &sh));
        EXPECT_EQ(sw, int32_t(c.spec.width));
        EXPECT_EQ(sh, 1);
    }
}

TEST(ImageDecodePNG, InterlacedImageDecodesWhole)
{
    imagefx::PngSpec s;
    s.width = 9, s.height = 9, s.interlaced = true;
    for (uint32_t i = 0; i < 81; ++i) s.rows.insert(s.rows.end(), {uint8_t(i), uint8_t(i * 2), 0, 255});
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> px = PNGWords(imagefx::EncodePNG(s), &w, &h);
    ASSERT_EQ(px.size(), 81u);
    for (uint32_t i = 0; i < 81; ++i) ASSERT_EQ(px[i], RGBA(i, (i * 2) & 0xFF, 0, 255)) << i;
}

TEST(ImageDecodePNG, HalvingByTheTextureGlobalScale)
{
    struct Case {
        uint32_t w, h;
        int32_t scale;
        bool applyScale;
        int32_t ew, eh;
    };
    const Case cases[] = {
        {1000, 600, 4, true, 250, 150}, {1000, 600, 3, true, 500, 300}, {1000, 600, 4, false, 1000, 600},
        {3, 1, 4, true, 3, 1},          {2, 2, 2, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " scale " << c.scale);
        const Bytes png = imagefx::EncodeRGBA(c.w, c.h, Bytes(size_t(c.w) * c.h * 4, 0x80));
        g_TextureGlobalScale = c.scale;
        int32_t w = 0, h = 0;
        ASSERT_NE(DecodePNG(png.data(), uint32_t(png.size()), &w, &h, c.applyScale), nullptr);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
        FreePNGDecoder();
    }
    g_TextureGlobalScale = 1;
}

TEST(ImageDecodePNG, HalveBoxAveragesFourPixelsInPlace)
{
    // 4 x 2 -> 2 x 1: each output averages a 2 x 2 block, truncated.
    uint32_t px[8] = {RGBA(0, 0, 0, 0), RGBA(3, 4, 8, 255), RGBA(10, 10, 10, 10), RGBA(20, 20, 20, 20),
                      RGBA(1, 0, 0, 0), RGBA(0, 0, 0, 255), RGBA(30, 30, 30, 30), RGBA(40, 40, 40, 41)};
    auto* bytes = reinterpret_cast<uint8_t*>(px);
    Image_HalveBox(2, 1, bytes, 4, 2, bytes);
    EXPECT_EQ(px[0], RGBA(1, 1, 2, 127));
    EXPECT_EQ(px[1], RGBA(25, 25, 25, 25));
}

TEST(ImageDecodePNG, SharedDecoderKeepsItsImageUntilFreed)
{
    const Bytes a = imagefx::EncodeRGBA(1, 1, {1, 2, 3, 4});
    const Bytes b = imagefx::EncodeRGBA(2, 1, Bytes(8, 9));
    int32_t w = 0, h = 0;
    uint8_t* first = DecodePNG(a.data(), uint32_t(a.size()), &w, &h, false);
    EXPECT_EQ(DecodePNG(b.data(), uint32_t(b.size()), &w, &h, false), first);
    EXPECT_EQ(w, 1);
    FreePNGDecoder();
    ASSERT_NE(DecodePNG(b.data(), uint32_t(b.size()), &w, &h, false), nullptr);
    EXPECT_EQ(w, 2);
    FreePNGDecoder();
}

TEST(ImageDecodePNG, OversizedImageIsRefusedButItsSizeIsReported)
{
    const Bytes huge = imagefx::PatchPNGSize(imagefx::EncodeRGBA(1, 1, {1, 2, 3, 4}), 20000, 3);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(GetPNGSize(huge.data(), uint32_t(huge.size()), &w, &h));
    EXPECT_EQ(w, 20000);
    ConsoleCapture console;
    EXPECT_EQ(DecodePNG(huge.data(), uint32_t(huge.size()), &w, &h, false), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_NE(console.text().find("ReadPNG :: a PNG error occured"), std::string::npos);
}

// ---------------------------------------------------------------- QOI

std::vector<uint32_t> QOIWords(const Bytes& qoi, int32_t* w, int32_t* h)
{
    uint8_t* p = DecodeQOI(qoi.data(), uint32_t(qoi.size()), w, h);
    std::vector<uint32_t> out;
    if (p) out = Words(p, *w, *h);
    FreeQOIPixels(p);
    return out;
}

TEST(ImageDecodeQOI, Operations)
{
    struct Case {
        const char* name;
        uint16_t w, h;
        Bytes ops;
        std::vector<uint32_t> expected;
    };
    const uint32_t black = RGBA(0, 0, 0, 255);
    std::vector<uint32_t> run33(33, black);
    std::vector<uint32_t> diff = {RGBA(1, 254, 255, 255)};
    const std::vector<Case> cases = {
        {"leading short run", 3, 1, {0x42}, {black, black, black}},
        {"colour with only the alpha flag", 1, 1, {0xF1, 0x40}, {RGBA(0, 0, 0, 0x40)}},
        {"long run of 33", 33, 1, {0x60, 0x00}, run33},
        {"small difference", 1, 1, {0x80 | (1 << 4) | (2 << 2) | 3}, diff},
        {"medium difference", 1, 1, {0xC0 | 0x1F, 0x71}, {RGBA(255, 7, 1, 255)}},
        {"large difference", 1, 1, {0xE0 | 0x8, 0x01, 0x1F}, {RGBA(240, 0, 8, 254)}},
        {"colour then index", 2, 1, {0xFE, 10, 20, 30, 0x00 | ((10 ^ 20 ^ 30 ^ 255) & 63)},
         {RGBA(10, 20, 30, 255), RGBA(10, 20, 30, 255)}},
        {"run stops at the last pixel", 2, 1, {0x5F}, {black, black}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = 0, h = 0;
        EXPECT_EQ(QOIWords(imagefx::QOI(c.w, c.h, c.ops), &w, &h), c.expected);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST(ImageDecodeQOI, CompressedForm)
{
    const Bytes inner = imagefx::QOI(2, 2, {0xFE, 1, 2, 3, 0x42});
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> px = QOIWords(imagefx::ZQOI(2, 2, inner), &w, &h);
    ASSERT_EQ(px.size(), 4u);
    for (uint32_t p : px) EXPECT_EQ(p, RGBA(1, 2, 3, 255));
    int32_t sw = 0, sh = 0;
    const Bytes z = imagefx::ZQOI(7, 5, inner);
    EXPECT_TRUE(GetQOISize(z.data(), uint32_t(z.size()), &sw, &sh));
    EXPECT_EQ(sw, 7);
    EXPECT_EQ(sh, 5);
}

// ---------------------------------------------------------------- JPEG

TEST(ImageDecodeJPEG, GreyGivesEqualChannelsAndOpaqueAlpha)
{
    Bytes grey(16 * 8);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 2);
    const Bytes jpg = imagefx::EncodeJPEG(16, 8, 1, grey);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(GetJPEGSize(jpg.data(), uint32_t(jpg.size()), &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    uint8_t* p = ReadJPEG(jpg.data(), uint32_t(jpg.size()), &w, &h);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(w, 16);
    for (int32_t i = 0; i < 16 * 8; ++i) {
        ASSERT_EQ(p[i * 4], p[i * 4 + 1]);
        ASSERT_EQ(p[i * 4], p[i * 4 + 2]);
        ASSERT_EQ(p[i * 4 + 3], 255);
        ASSERT_NEAR(p[i * 4], grey[size_t(i)], 6);
    }
    FreeJPEGPixels(p);
}

TEST(ImageDecodeJPEG, TruncatedDataEndsTheImage)
{
    Bytes rgb(64 * 64 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 37) % 251);
    const Bytes jpg = imagefx::EncodeJPEG(64, 64, 3, rgb);
    const Bytes cut(jpg.begin(), jpg.begin() + long(jpg.size() * 3 / 4));
    int32_t w = 0, h = 0;
    uint8_t* p = ReadJPEG(cut.data(), uint32_t(cut.size()), &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(p[3], 255);
    FreeJPEGPixels(p);
}

// ---------------------------------------------------------------- GIF

TEST(ImageDecodeGIF, TransparencyAndColourTables)
{
    const std::vector<GifColorType> global = {{10, 20, 30}, {40, 50, 60}};
    const std::vector<GifColorType> local = {{1, 2, 3}, {4, 5, 6}};
    struct Case {
        const char* name;
        imagefx::GifFrame frame;
        std::vector<uint32_t> expected;
    };
    imagefx::GifFrame plain;
    plain.width = 2, plain.indices = {0, 1};
    imagefx::GifFrame transparent = plain;
    transparent.transparent = 1;
    imagefx::GifFrame flagClear = plain;
    flagClear.gceWithoutFlag = true;
    imagefx::GifFrame withLocal = plain;
    withLocal.localMap = local;
    const std::vector<Case> cases = {
        {"global table", plain, {RGBA(10, 20, 30, 255), RGBA(40, 50, 60, 255)}},
        {"transparent index", transparent, {RGBA(10, 20, 30, 255), RGBA(40, 50, 60, 0)}},
        {"transparency flag clear", flagClear, {RGBA(10, 20, 30, 255), RGBA(40, 50, 60, 255)}},
        {"local table wins", withLocal, {RGBA(1, 2, 3, 255), RGBA(4, 5, 6, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes gif = imagefx::EncodeGIF(2, 1, global, c.frame);
        int32_t w = 0, h = 0;
        uint8_t* p = ReadGIF(gif.data(), uint32_t(gif.size()), &w, &h, 0, false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Words(p, w, h), c.expected);
        FreeGIFPixels(p);
    }
}

TEST(ImageDecodeGIF, BleedGivesTransparentPixelsTheirNeighboursColour)
{
    // 3 x 1: opaque red, transparent, opaque blue -> the middle averages both.
    const std::vector<GifColorType> map = {{200, 0, 0}, {0, 0, 0}, {0, 0, 100}};
    imagefx::GifFrame f;
    f.width = 3, f.indices = {0, 1, 2}, f.transparent = 1;
    const Bytes gif = imagefx::EncodeGIF(3, 1, map, f);
    int32_t w = 0, h = 0;
    uint8_t* p = ReadGIF(gif.data(), uint32_t(gif.size()), &w, &h, 0, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Words(p, w, h), (std::vector<uint32_t>{RGBA(200, 0, 0, 255), RGBA(100, 0, 50, 0), RGBA(0, 0, 100, 255)}));
    FreeGIFPixels(p);
}

TEST(ImageDecodeGIF, FrameIsPlacedAndClippedToTheScreen)
{
    const std::vector<GifColorType> map = {{9, 9, 9}, {7, 7, 7}};
    imagefx::GifFrame f;
    f.left = 1, f.top = 0, f.width = 3, f.height = 1, f.indices = {1, 1, 1};
    const Bytes gif = imagefx::EncodeGIF(2, 2, map, f);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(GetGIFSize(gif.data(), uint32_t(gif.size()), &w, &h));
    uint8_t* p = ReadGIF(gif.data(), uint32_t(gif.size()), &w, &h, 0, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Words(p, w, h), (std::vector<uint32_t>{0, RGBA(7, 7, 7, 255), 0, 0}));
    FreeGIFPixels(p);
}

// ---------------------------------------------------------------- damaged inputs

enum class Decoder { PNG, QOI, JPEG, GIF };

uint8_t* Decode(Decoder d, const Bytes& b, int32_t* w, int32_t* h)
{
    switch (d) {
    case Decoder::PNG: {
        uint8_t* p = DecodePNG(b.data(), uint32_t(b.size()), w, h, false);
        if (!p) return nullptr;
        auto* copy = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(*w) * *h * 4, __FILE__, __LINE__, false));
        std::memcpy(copy, p, size_t(*w) * *h * 4);
        FreePNGDecoder();
        return copy;
    }
    case Decoder::QOI: return DecodeQOI(b.data(), uint32_t(b.size()), w, h);
    case Decoder::JPEG: {
        // Off the main thread a library error goes to the debug console
        // instead of becoming a script error.
        uint8_t* p = nullptr;
        std::thread worker([&] { p = ReadJPEG(b.data(), uint32_t(b.size()), w, h); });
        worker.join();
        return p;
    }
    case Decoder::GIF: return ReadGIF(b.data(), uint32_t(b.size()), w, h, 0, true);
    }
    return nullptr;
}

Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(std::min(n, b.size()))); }
Bytes Flip(Bytes b, size_t at, uint8_t mask)
{
    if (at < b.size()) b[at] ^= mask;
    return b;
}

TEST(ImageDecodeDamaged, FailsCleanly)
{
    const Bytes png = imagefx::EncodeRGBA(8, 8, Bytes(8 * 8 * 4, 0x33));
    const Bytes qoi = imagefx::QOI(4, 4, {0xFE, 1, 2, 3, 0x4E});
    Bytes grey(16 * 16, 0x70);
    const Bytes jpg = imagefx::EncodeJPEG(16, 16, 1, grey);
    imagefx::GifFrame f;
    f.width = 4, f.height = 4, f.indices = Bytes(16, 1);
    const Bytes gif = imagefx::EncodeGIF(4, 4, {{1, 1, 1}, {2, 2, 2}}, f);
    Bytes bigInner = imagefx::QOI(8, 8, {0x7F, 0xFF});
    struct Case {
        const char* name;
        Decoder decoder;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"png empty", Decoder::PNG, {}},
        {"png signature only", Decoder::PNG, Cut(png, 8)},
        {"png header cut", Decoder::PNG, Cut(png, 20)},
        {"png half", Decoder::PNG, Cut(png, png.size() / 2)},
        {"png bad crc", Decoder::PNG, Flip(png, 29, 0xFF)},
        {"png not a png", Decoder::PNG, Flip(png, 1, 0x20)},
        {"png too large", Decoder::PNG, imagefx::PatchPNGSize(png, 16385, 16385)},
        {"qoi short", Decoder::QOI, Cut(qoi, 11)},
        {"qoi wrong magic", Decoder::QOI, Flip(qoi, 0, 0x01)},
        {"qoi zero size", Decoder::QOI, imagefx::QOI(0, 4, {0x42})},
        {"qoi ops run out", Decoder::QOI, Cut(qoi, 14)},
        {"qoi colour op cut", Decoder::QOI, imagefx::QOI(1, 1, {0xFF, 1, 2})},
        {"qoi too large", Decoder::QOI, imagefx::QOI(20000, 1, {0x7F, 0xFF})},
        {"2zoq damaged stream", Decoder::QOI, Flip(imagefx::ZQOI(4, 4, qoi), 20, 0xFF)},
        {"2zoq cut stream", Decoder::QOI, Cut(imagefx::ZQOI(4, 4, qoi), 20)},
        {"2zoq count too large", Decoder::QOI, imagefx::ZQOI(1, 1, qoi, 100000)},
        {"2zoq count too small", Decoder::QOI, imagefx::ZQOI(4, 4, qoi, 13)},
        {"2zoq inner larger than outer", Decoder::QOI, imagefx::ZQOI(4, 4, bigInner)},
        {"2zoq inner not fioq", Decoder::QOI, imagefx::ZQOI(4, 4, Flip(qoi, 0, 1))},
        {"jpeg empty", Decoder::JPEG, {}},
        {"jpeg marker only", Decoder::JPEG, Cut(jpg, 3)},
        {"jpeg header cut", Decoder::JPEG, Cut(jpg, 40)},
        {"jpeg garbage", Decoder::JPEG, Bytes{0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3, 4, 5}},
        {"gif empty", Decoder::GIF, {}},
        {"gif header only", Decoder::GIF, Cut(gif, 6)},
        {"gif cut raster", Decoder::GIF, Cut(gif, gif.size() - 6)},
        {"gif no frame", Decoder::GIF, Cut(gif, 13 + 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        int32_t w = 0, h = 0;
        uint8_t* p = Decode(c.decoder, c.bytes, &w, &h);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        MemoryManager_Free(p);
    }
}

}  // namespace

// Surfaces on OpenGL under the offscreen driver, in the game window: drawing
// into surfaces, drawing them into the frame, copies, pixel read-back in
// several formats, clearing, and the PNG files of the screen and surfaces.
#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Array.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Code/Conversion.h"
#include "Files/Function/GifTestSupport.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/GameWindowGLSupport.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceDraw.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Support/CameraView.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Files/Graphics_API/PNG_Write.h"
#include "Files/Option/Options.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/FileAreas.h"
#include "support/ConsoleCapture.h"
#include "support/PinGLDriver.h"
#include "support/TestFiles.h"

namespace {

using drawtest::CallBuiltin;

constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu;

class SurfaceGLTest : public rendertest::GameWindowGLFixture {
protected:
    void SetUp() override
    {
        GameWindowGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (Function_Count() == 0) Graphics_RegisterBuiltins();
        m_save = TempPath("surface_save") + "/";
        ::mkdir(m_save.c_str(), 0777);
        FileAreas_SetSaveFolder(m_save.c_str());
    }
    void TearDown() override
    {
        FileAreas_SetSaveFolder(nullptr);
        GameWindowGLFixture::TearDown();
        if (!m_save.empty()) std::system(("rm -rf '" + m_save + "'").c_str());
    }

    double Real(const char* name, const std::vector<double>& args) { return drawtest::CallReal(name, args); }
    void Call(RValue& out, const char* name, const std::vector<double>& args)
    {
        std::vector<RValue> values(args.size());
        for (size_t i = 0; i < args.size(); ++i) RValue_InitReal(&values[i], args[i]);
        CallBuiltin(out, name, values.data(), int32_t(values.size()));
    }
    int32_t NewSurface(int32_t w, int32_t h, int32_t format = 6)
    {
        LocalValue r;
        Call(r.v, "surface_create", format == 6 ? std::vector<double>{double(w), double(h)}
                                                : std::vector<double>{double(w), double(h), double(format)});
        EXPECT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_REF));
        return int32_t(uint32_t(r.v.bits));
    }
    void CallText(const char* name, const char* text, const std::vector<double>& rest)
    {
        std::vector<RValue> values(rest.size() + 1);
        RValue_InitString(&values[0], text);
        for (size_t i = 0; i < rest.size(); ++i) RValue_InitReal(&values[i + 1], rest[i]);
        LocalValue r;
        CallBuiltin(r.v, name, values.data(), int32_t(values.size()));
        RValue_ReleaseIfRef(&values[0]);
    }
    // A surface whose left half is red and right half blue.
    int32_t HalfAndHalf()
    {
        const int32_t s = NewSurface(8, 8);
        EXPECT_EQ(Real("surface_set_target", {double(s)}), 1.0);
        DrawClear(kRed);
        DrawSetColour(0xFF0000);
        DrawRectangle(4, 0, 8, 8, false);
        EXPECT_EQ(Real("surface_reset_target", {}), 1.0);
        return s;
    }
    // The PNG file's pixels ("" when it is missing or no PNG).
    std::vector<uint32_t> Png(const char* name, int32_t* w, int32_t* h)
    {
        const std::string bytes = ReadFile(m_save + name);
        std::vector<uint32_t> out;
        uint8_t* p = bytes.empty() ? nullptr : DecodePNG(bytes.data(), uint32_t(bytes.size()), w, h, false);
        if (p != nullptr) out.assign(reinterpret_cast<uint32_t*>(p), reinterpret_cast<uint32_t*>(p) + size_t(*w) * *h);
        FreePNGDecoder();
        return out;
    }

    std::string m_save;
};

TEST_F(SurfaceGLTest, SurfacesDrawnIntoTheFrameShowWhatWasDrawnIntoThem)
{
    const int32_t s = HalfAndHalf();
    Real("draw_surface_ext", {double(s), 0, 0, 2, 2, 0, 0xFFFFFF, 1});
    Real("draw_surface_stretched", {double(s), 20, 0, 16, 8});
    Real("draw_surface_stretched", {double(s), 20, 20, 0, 8});  // width 0: nothing
    Real("draw_surface_part", {double(s), 4, 0, 4, 8, 40, 0});
    Real("draw_surface_tiled", {double(s), 0, 40});  // no room: nothing
    Surface_DrawTiledExt(s, 0, 48, 1, 1, true, false, 0, 48, 64, 8, 0xFFFFFF, 1);
    const std::vector<uint32_t> f = Frame();
    ASSERT_EQ(f.size(), 64u * 64u);
    auto at = [&f](int32_t x, int32_t y) { return f[size_t(y) * 64 + size_t(x)]; };
    EXPECT_EQ(at(3, 8), kRed);
    EXPECT_EQ(at(12, 8), kBlue);
    EXPECT_EQ(at(17, 8), kWhite);
    EXPECT_EQ(at(25, 4), kRed);
    EXPECT_EQ(at(33, 4), kBlue);
    EXPECT_EQ(at(25, 24), kWhite);
    EXPECT_EQ(at(42, 4), kBlue);
    EXPECT_EQ(at(45, 4), kWhite);
    EXPECT_EQ(at(2, 42), kWhite);
    for (int32_t tile = 0; tile < 8; ++tile) {
        EXPECT_EQ(at(tile * 8 + 1, 52), kRed) << tile;
        EXPECT_EQ(at(tile * 8 + 6, 52), kBlue) << tile;
    }
}

TEST_F(SurfaceGLTest, CopiesAndPixelReadBackInEachFormat)
{
    const int32_t a = NewSurface(8, 8);
    Real("surface_set_target", {double(a)});
    Real("draw_clear_alpha", {255, 0.5});
    Real("surface_reset_target", {});
    EXPECT_EQ(Real("surface_getpixel_ext", {double(a), 3, 3}), double(0x7F0000FFu));
    EXPECT_EQ(Real("surface_getpixel", {double(a), 3, 3}), 255.0);
    // Outside the surface nothing is read.
    EXPECT_EQ(Real("surface_getpixel_ext", {double(a), 8, 0}), 0.0);
    EXPECT_EQ(Real("surface_getpixel_ext", {double(a), -1, 0}), 0.0);

    const int32_t b = NewSurface(8, 8);
    Real("surface_set_target", {double(b)});
    Real("draw_clear", {double(0x00FF00)});
    Real("surface_reset_target", {});
    Real("surface_copy_part", {double(b), 2, 2, double(a), 0, 0, 2, 2});
    EXPECT_EQ(Real("surface_getpixel_ext", {double(b), 2, 3}), double(0x7F0000FFu));
    EXPECT_EQ(Real("surface_getpixel_ext", {double(b), 5, 5}), double(kGreen));
    EXPECT_EQ(Surface_StackCount(), 0);

    const int32_t f = NewSurface(4, 4, 15);
    EXPECT_EQ(Surface_GetFormat(f), 15u);
    Real("surface_set_target", {double(f)});
    Real("draw_clear_alpha", {255, 0.5});
    Real("surface_reset_target", {});
    LocalValue ext, plain;
    Call(ext.v, "surface_getpixel_ext", {double(f), 1, 1});
    ASSERT_EQ(RValue_Kind(&ext.v), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(ArrayRef_Length(ext.v.arr), 4);
    EXPECT_EQ(ArrayRef_ItemAt(ext.v.arr, 0)->real, 1.0);
    EXPECT_EQ(ArrayRef_ItemAt(ext.v.arr, 1)->real, 0.0);
    EXPECT_NEAR(ArrayRef_ItemAt(ext.v.arr, 3)->real, 127.0 / 255.0, 1e-6);
    Call(plain.v, "surface_getpixel", {double(f), 1, 1});
    ASSERT_EQ(RValue_Kind(&plain.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayRef_Length(plain.v.arr), 3);
}

// Buffers take a surface's pixels row by row and upload them back only whole.
TEST_F(SurfaceGLTest, BuffersCopySurfacePixelsAndDepth)
{
    const int32_t s = HalfAndHalf();
    Buffer_Standard grow(0, buffer_grow, 1);
    grow.GetSurface(s);
    EXPECT_EQ(grow.size, 256);  // each row at least doubled the size
    EXPECT_EQ(grow.usedSize, 256);
    auto word = [](const IBuffer& b, int32_t i) {
        uint32_t w;
        std::memcpy(&w, b.data + size_t(i) * 4, 4);
        return w;
    };
    EXPECT_EQ(word(grow, 0), kRed);
    EXPECT_EQ(word(grow, 5), kBlue);
    EXPECT_EQ(word(grow, 63), kBlue);

    // A fixed buffer keeps the rows that fit; the rest fail.
    Buffer_Standard fixed(100, buffer_fixed, 1);
    fixed.GetSurface(s);
    EXPECT_EQ(fixed.position, 96);
    EXPECT_EQ(word(fixed, 8 * 2 + 4), kBlue);

    for (int32_t i = 0; i < 64; ++i) std::memcpy(grow.data + size_t(i) * 4, &kGreen, 4);
    Buffer_Standard shortBy1(255, buffer_fixed, 1);
    shortBy1.SetSurface(s, 0);
    grow.SetSurface(s, 1);  // from offset 1 the buffer is one byte short
    EXPECT_EQ(Real("surface_getpixel_ext", {double(s), 0, 0}), double(kRed));
    grow.SetSurface(s, 0);
    EXPECT_EQ(Real("surface_getpixel_ext", {double(s), 0, 0}), double(kGreen));
    EXPECT_EQ(Real("surface_getpixel_ext", {double(s), 7, 7}), double(kGreen));
    grow.GetSurface(-5);  // no surface: nothing
    EXPECT_EQ(grow.usedSize, 256);

    ASSERT_TRUE(Surface_HasDepth(s));
    Buffer_Standard depth(0, buffer_grow, 1);
    ASSERT_TRUE(depth.GetSurfaceDepth(s));
    ASSERT_EQ(depth.usedSize, 256);
    float value = 0.0f;
    std::memcpy(&value, depth.data + 4 * 9, 4);
    EXPECT_EQ(value, 1.0f);  // cleared depth
    const float half = 0.5f;
    Buffer_Standard padded(259, buffer_fixed, 1);
    for (int32_t i = 0; i < 64; ++i) std::memcpy(padded.data + 3 + size_t(i) * 4, &half, 4);
    EXPECT_FALSE(padded.SetSurfaceDepth(s, 4));  // one byte short from there
    ASSERT_TRUE(padded.SetSurfaceDepth(s, 3));   // an unaligned offset
    Buffer_Standard back(0, buffer_grow, 1);
    ASSERT_TRUE(back.GetSurfaceDepth(s));
    std::memcpy(&value, back.data + 4 * 9, 4);
    EXPECT_NEAR(value, 0.5f, 1e-6f);
    EXPECT_FALSE(back.GetSurfaceDepth(12345));
}

TEST_F(SurfaceGLTest, ClearingTheFrameAndReadingItBack)
{
    Real("draw_clear", {255});
    EXPECT_EQ(Real("draw_getpixel_ext", {10, 10}), double(kRed));
    EXPECT_EQ(Real("draw_getpixel", {10, 10}), 255.0);
    Real("draw_clear_alpha", {255, 0});
    EXPECT_EQ(Real("draw_getpixel_ext", {10, 10}), double(0x000000FFu));
    EXPECT_EQ(Real("draw_getpixel_ext", {70, 10}), 0.0);
    Real("draw_clear", {255});
    RuntimeError_ClearLast();
    Real("draw_clear_ext", {255});
    EXPECT_EQ(TakeError(), "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    std::vector<RValue> args(3);
    RValue_InitUndefined(&args[0]);
    RValue_InitUndefined(&args[1]);
    RValue_InitReal(&args[2], 0.5);
    LocalValue r;
    CallBuiltin(r.v, "draw_clear_ext", args.data(), 3);
    EXPECT_EQ(Real("draw_getpixel_ext", {10, 10}), double(kRed));
    Real("draw_clear_depth", {});
    EXPECT_EQ(TakeError(), "draw_clear_depth() - should be passed a single parameter");
    Real("draw_clear_depth", {1, 2});
    EXPECT_EQ(TakeError(), "draw_clear_depth() - should be passed a single parameter");
}

TEST_F(SurfaceGLTest, ScreenAndSurfaceSavesWriteTheDrawnPixels)
{
    Graphics::Clear(kBlue, 1.0f, 0, 7);
    DrawSetColour(0x0000FF);
    DrawRectangle(0, 0, 10, 64, false);  // columns 0..10 red
    CallText("screen_save", "shot.png", {});
    int32_t w = 0, h = 0;
    std::vector<uint32_t> png = Png("shot.png", &w, &h);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    EXPECT_EQ(png[5], kRed);
    EXPECT_EQ(png[20 * 64 + 30], kBlue);

    CallText("screen_save_part", "dir/part.png", {-10, 4, 30, 8});
    png = Png("dir/part.png", &w, &h);
    ASSERT_EQ(w, 20);
    ASSERT_EQ(h, 8);
    EXPECT_EQ(png[10], kRed);
    EXPECT_EQ(png[11], kBlue);

    const int32_t s = HalfAndHalf();
    std::vector<RValue> args(2);
    RValue_InitReal(&args[0], s);
    RValue_InitString(&args[1], "surface.png");
    LocalValue r;
    CallBuiltin(r.v, "surface_save", args.data(), 2);
    RValue_ReleaseIfRef(&args[1]);
    png = Png("surface.png", &w, &h);
    ASSERT_EQ(w, 8);
    EXPECT_EQ(png[1], kRed);
    EXPECT_EQ(png[6], kBlue);

    // A part that runs off the surface holds only the part read.
    std::vector<RValue> part(6);
    RValue_InitReal(&part[0], s);
    RValue_InitString(&part[1], "surface_part.png");
    for (int32_t i = 0; i < 4; ++i) RValue_InitReal(&part[size_t(i) + 2], std::vector<double>{6, -2, 10, 4}[size_t(i)]);
    CallBuiltin(r.v, "surface_save_part", part.data(), 6);
    RValue_ReleaseIfRef(&part[1]);
    png = Png("surface_part.png", &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
}

TEST_F(SurfaceGLTest, ScreenshotPartsOutsideTheSurfaceAreTransparent)
{
    const int32_t s = NewSurface(100, 4);
    Real("surface_set_target", {double(s)});
    DrawClear(kRed);
    DrawSetColour(0xFF0000);
    DrawRectangle(1, 0, 2, 4, false);  // column 1 blue
    Real("surface_reset_target", {});
    uint8_t* shot = GR_Surface_Screenshot_Part(s, -2, 0, 10, 4);
    ASSERT_NE(shot, nullptr);
    const auto* px = reinterpret_cast<const uint32_t*>(shot);
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[1], 0u);
    EXPECT_EQ(px[2], kRed);
    EXPECT_EQ(px[3], kBlue);
    EXPECT_EQ(px[9], kRed);
    EXPECT_EQ(px[3 * 10 + 1], 0u);
    MemoryManager_Free(shot);
    EXPECT_NE(m_console.text().find("Trying to grab data from outside surface bounds: x = -2"), std::string::npos);
    EXPECT_EQ(GR_Surface_Screenshot_Part(s, 0, 0, 0, 4), nullptr);
    // Entirely outside: all transparent, nothing read.
    shot = GR_Surface_Screenshot_Part(s, 200, 0, 2, 2);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(shot)[3], 0u);
    MemoryManager_Free(shot);
}

TEST(PngWriteTest, TwoPixelsRoundTripAndTheFolderIsMade)
{
    const std::string save = TempPath("png_write") + "/";
    ::mkdir(save.c_str(), 0777);
    FileAreas_SetSaveFolder(save.c_str());
    const uint8_t pixels[8] = {255, 0, 0, 255, 0, 0, 255, 128};
    EXPECT_TRUE(write_png_file("new/two.png", pixels, 2, 1));
    const std::string bytes = ReadFile(save + "new/two.png");
    int32_t w = 0, h = 0;
    uint8_t* p = DecodePNG(bytes.data(), uint32_t(bytes.size()), &w, &h, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(std::memcmp(p, pixels, 8), 0);
    FreePNGDecoder();
    FileAreas_SetSaveFolder(nullptr);
    std::system(("rm -rf '" + save + "'").c_str());
}

TEST_F(SurfaceGLTest, GifFramesAreTakenFromTheSurfacePixels)
{
    int32_t id = -1;
    if (!Function_Lookup("gif_open", &id)) Gif_RegisterBuiltins();
    const int32_t s = HalfAndHalf();
    const double gif = Real("gif_open", {16, 16, 0xFFFFFF});
    EXPECT_EQ(Real("gif_add_surface", {gif, double(s), 4, 0, 0, 0}), 0.0);
    EXPECT_EQ(Real("gif_add_surface", {gif, double(s + 50), 4}), -1.0);
    if (Surface_IsFormatSupported(SURFACE_R8UNORM)) {
        const int32_t r8 = NewSurface(4, 4, SURFACE_R8UNORM);
        ConsoleCapture console;
        EXPECT_EQ(Real("gif_add_surface", {gif, double(r8), 4}), -1.0);
        EXPECT_NE(console.text().find("gif_add_surface - can't add surface with format surface_r8unorm, must be "
                                      "surface_rgba8unorm\n"),
                  std::string::npos)
            << console.text();
    }
    LocalValue index;
    Call(index.v, "gif_save_buffer", {gif});
    IBuffer* buffer = GetIBuffer(int32_t(RValue_ToReal(&index.v)));
    ASSERT_NE(buffer, nullptr);
    GifReadBack read(std::vector<uint8_t>(buffer->data, buffer->data + buffer->usedSize));
    Buffer_Free(int32_t(RValue_ToReal(&index.v)));
    ASSERT_NE(read.gif, nullptr);
    ASSERT_EQ(read.gif->ImageCount, 1);
    EXPECT_EQ(read.Pixel(0, 1, 1), 224);   // red
    EXPECT_EQ(read.Pixel(0, 6, 6), 3);     // blue
    EXPECT_EQ(read.Pixel(0, 12, 3), 255);  // the white background
    EXPECT_EQ(read.Pixel(0, 3, 12), 255);
}

}  // namespace

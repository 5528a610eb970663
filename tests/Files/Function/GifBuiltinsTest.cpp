// GIFs recorded by the gif built-ins, read back with giflib's decoder: the
// table's slots, the fixed palette and background index, frames placed over
// surfaces smaller or offset, the looping and timing blocks on every frame,
// the learnt palette of a quantised frame, and the failures of saving.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Function/GifQuantiser.h"
#include "Files/Support/FileAreas.h"
#include "BuiltinTestSupport.h"
#include "support/TestFiles.h"
#include "GifTestSupport.h"

namespace {

uint8_t FixedIndex(uint32_t rgb) { return uint8_t((rgb & 0xFF) >> 5) * 32 + uint8_t((rgb >> 8 & 0xFF) >> 5) * 4 + uint8_t((rgb >> 16 & 0xFF) >> 6); }

class GifBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        Function_FreeTable();
        Gif_RegisterBuiltins();
        ErrorDialog_SetFunction([](const char*, bool) { return false; });
        save = TempPath("gif_save") + "/";
        ::mkdir(save.c_str(), 0777);
        FileAreas_SetSaveFolder(save.c_str());
    }
    void TearDown() override
    {
        Gif_CloseAll();
        Buffer_FreeAll();
        FileAreas_SetSaveFolder(nullptr);
        std::system(("rm -rf '" + save + "'").c_str());
        ErrorDialog_SetFunction(nullptr);
        ScriptError_ResetForTests();
        BuiltinTest::TearDown();
    }
    static RValue Num(double x)
    {
        RValue v{};
        RValue_InitReal(&v, x);
        return v;
    }
    // gif_save_buffer's bytes, the buffer deleted.
    std::vector<uint8_t> SaveBuffer(int32_t id)
    {
        const int32_t index = int32_t(CallReal("gif_save_buffer", {Num(id)}));
        IBuffer* buffer = GetIBuffer(index);
        if (buffer == nullptr) return {};
        std::vector<uint8_t> out(buffer->data, buffer->data + buffer->usedSize);
        Buffer_Delete(index);
        return out;
    }
    std::string save;
};

TEST_F(GifBuiltinsTest, SlotsAreReusedAndTheScreenCarriesTheFixedPalette)
{
    const std::vector<uint32_t> pixels(8 * 8, 0xFF00FF00u);
    EXPECT_EQ(CallReal("gif_open", {Num(8), Num(8)}), 0);
    EXPECT_EQ(CallReal("gif_open", {Num(8), Num(8), Num(0x0000FF)}), 1);  // pure red
    ASSERT_TRUE(Gif_AddFrame(0, pixels.data(), 8, 8, 1, 0, 0, false));
    ASSERT_TRUE(Gif_AddFrame(1, pixels.data(), 8, 8, 1, 0, 0, false));
    EXPECT_EQ(CallReal("gif_save", {Num(0), Str("first.gif")}), 0);
    EXPECT_EQ(ReadFile(save + "first.gif").substr(0, 6), "GIF89a");
    EXPECT_EQ(CallReal("gif_open", {Num(8), Num(8)}), 0);
    EXPECT_EQ(CallReal("gif_save", {Num(0), Str("again.gif")}), 0);

    GifReadBack red(SaveBuffer(1));
    ASSERT_NE(red.gif, nullptr);
    EXPECT_EQ(red.gif->SBackGroundColor, 224);
    ASSERT_NE(red.gif->SColorMap, nullptr);
    ASSERT_EQ(red.gif->SColorMap->ColorCount, 256);
    const GifColorType c = red.gif->SColorMap->Colors[7 * 32 + 5 * 4 + 3];
    EXPECT_EQ(c.Red, 239);   // (7.5 * 255 / 8)
    EXPECT_EQ(c.Green, 175);  // (5.5 * 255 / 8)
    EXPECT_EQ(c.Blue, 223);   // (3.5 * 255 / 4)

    // Refusals: no dimensions (an error), sides of 0, ids that hold nothing.
    EXPECT_EQ(CallReal("gif_open", {Num(8)}), -1);
    EXPECT_EQ(TakeError(), "gif_open: must specify dimensions for gif");
    EXPECT_EQ(CallReal("gif_open", {Num(0), Num(8)}), -1);
    EXPECT_EQ(CallReal("gif_open", {Num(8), Num(-3)}), -1);
    EXPECT_EQ(CallReal("gif_save", {Num(5), Str("none.gif")}), -1);
    EXPECT_EQ(CallReal("gif_save_buffer", {Num(1)}), -1);
}

TEST_F(GifBuiltinsTest, FramesShowTheSurfaceWindowOverTheBackground)
{
    const uint32_t kRed = 0xFF0000FF, kGreenish = 0xFF20C040;
    std::vector<uint32_t> surface(32 * 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) surface[size_t(y * 32 + x)] = (x + y) % 2 == 0 ? kRed : kGreenish;
    const int32_t id = int32_t(CallReal("gif_open", {Num(64), Num(64), Num(0xFF0000)}));  // blue background
    const uint8_t background = FixedIndex(0xFF0000);
    ASSERT_TRUE(Gif_AddFrame(id, surface.data(), 32, 32, 5, 0, 0, false));
    ASSERT_TRUE(Gif_AddFrame(id, surface.data(), 32, 32, 5, -10, -10, false));
    GifReadBack gif(SaveBuffer(id));
    ASSERT_NE(gif.gif, nullptr);
    EXPECT_EQ(gif.bytes.size() > 6 ? std::string(gif.bytes.begin(), gif.bytes.begin() + 6) : "", "GIF89a");
    ASSERT_EQ(gif.gif->ImageCount, 2);
    for (int32_t f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        const SavedImage& image = gif.gif->SavedImages[f];
        EXPECT_EQ(image.ImageDesc.Width, 64);
        EXPECT_EQ(image.ImageDesc.Left, 0);
        // The local map is the fixed palette.
        ASSERT_NE(image.ImageDesc.ColorMap, nullptr);
        EXPECT_EQ(std::memcmp(image.ImageDesc.ColorMap->Colors, gif.gif->SColorMap->Colors, 256 * 3), 0);
        // "NETSCAPE2.0" with its loop block, then the delay.
        ASSERT_EQ(image.ExtensionBlockCount, 3);
        EXPECT_EQ(image.ExtensionBlocks[0].Function, APPLICATION_EXT_FUNC_CODE);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(image.ExtensionBlocks[0].Bytes), 11), "NETSCAPE2.0");
        EXPECT_EQ(image.ExtensionBlocks[1].ByteCount, 3);
        EXPECT_EQ(image.ExtensionBlocks[1].Bytes[0], 1);
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.gif, f, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 5);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
    // Unmoved: the surface fills the top-left quarter.
    EXPECT_EQ(gif.Pixel(0, 0, 0), FixedIndex(kRed));
    EXPECT_EQ(gif.Pixel(0, 1, 0), FixedIndex(kGreenish));
    EXPECT_EQ(gif.Pixel(0, 31, 31), FixedIndex(kRed));
    EXPECT_EQ(gif.Pixel(0, 32, 5), background);
    EXPECT_EQ(gif.Pixel(0, 5, 40), background);
    // Offsets -10: a 10-pixel band of background at the top and left.
    EXPECT_EQ(gif.Pixel(1, 9, 20), background);
    EXPECT_EQ(gif.Pixel(1, 20, 9), background);
    EXPECT_EQ(gif.Pixel(1, 10, 10), FixedIndex(kRed));
    EXPECT_EQ(gif.Pixel(1, 41, 41), FixedIndex(kRed));
    EXPECT_EQ(gif.Pixel(1, 42, 20), background);
}

TEST_F(GifBuiltinsTest, QuantisedFramesMapEveryPixelToANearestEntry)
{
    std::vector<uint32_t> surface(40 * 30);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            surface[size_t(y * 40 + x)] = uint32_t(x * 6) | uint32_t(y * 8) << 8 | uint32_t((x * y) % 256) << 16 | 0xFF000000u;
    surface[0] = 0xFF000000u;   // black
    surface[41] = 0xFFFFFFFFu;  // white
    const int32_t id = Gif_Open(40, 30, 0);
    ASSERT_TRUE(Gif_AddFrame(id, surface.data(), 40, 30, 2, 0, 0, true));
    EXPECT_EQ(TakeError(), "");
    GifReadBack gif(SaveBuffer(id));
    ASSERT_NE(gif.gif, nullptr);
    const ColorMapObject* map = gif.gif->SavedImages[0].ImageDesc.ColorMap;
    ASSERT_NE(map, nullptr);
    auto distance = [&](int32_t entry, uint32_t p) {
        const GifColorType& c = map->Colors[entry];
        return std::abs(c.Red - int32_t(p & 0xFF)) + std::abs(c.Green - int32_t(p >> 8 & 0xFF)) +
               std::abs(c.Blue - int32_t(p >> 16 & 0xFF));
    };
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const uint32_t p = surface[size_t(y * 40 + x)];
            int32_t best = 1 << 30;
            for (int32_t e = 0; e < 256; ++e) best = std::min(best, distance(e, p));
            ASSERT_EQ(distance(gif.Pixel(0, x, y), p), best) << x << "," << y;
        }
    EXPECT_EQ(distance(gif.Pixel(0, 0, 0), 0xFF000000u), 0);
    EXPECT_EQ(distance(gif.Pixel(0, 1, 1), 0xFFFFFFFFu), 0);
}

TEST_F(GifBuiltinsTest, ATooSmallFrameIsReportedAndStillQuantised)
{
    std::vector<uint32_t> surface(10 * 10);
    for (size_t i = 0; i < surface.size(); ++i) surface[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
    const int32_t id = Gif_Open(10, 10, 0);
    ASSERT_TRUE(Gif_AddFrame(id, surface.data(), 10, 10, 1, 0, 0, true));
    EXPECT_EQ(TakeError(), "Gif too small");
    GifReadBack gif(SaveBuffer(id));
    ASSERT_NE(gif.gif, nullptr);
    EXPECT_EQ(gif.gif->ImageCount, 1);

    // The quantiser alone, on fewer pixels than one learning step and on none.
    GifQuantiser q;
    q.Learn(surface.data(), 7);
    EXPECT_EQ(q.Colour(q.Map(0, 0, 0))[0], 0);
    q.Learn(surface.data(), 0);
}

TEST_F(GifBuiltinsTest, FailedWritesAndSavesAnswerMinusOne)
{
    std::vector<uint32_t> surface(4 * 4, 0xFF00FF00u);
    // The buffer the GIF writes into has gone: giflib's write fails.
    const int32_t id = Gif_Open(4, 4, 0);
    int32_t highest = -1, allocated = 0;
    Buffer_CountLive(&highest, &allocated);
    ASSERT_TRUE(Gif_AddFrame(id, surface.data(), 4, 4, 1, 0, 0, false));
    Buffer_Free(highest);
    EXPECT_EQ(CallReal("gif_save", {Num(id), Str("lost.gif")}), -1);
    EXPECT_EQ(CallReal("gif_save", {Num(id), Str("lost.gif")}), -1);  // the slot was emptied
    EXPECT_EQ(ReadFile(save + "lost.gif"), "");

    // The file cannot be written: a folder has its name.
    ::mkdir((save + "taken.gif").c_str(), 0777);
    const int32_t other = Gif_Open(4, 4, 0);
    ASSERT_TRUE(Gif_AddFrame(other, surface.data(), 4, 4, 1, 0, 0, false));
    EXPECT_EQ(CallReal("gif_save", {Num(other), Str("taken.gif")}), -1);
    EXPECT_EQ(CallReal("gif_open", {Num(4), Num(4)}), other);
    EXPECT_EQ(Buffer_CountLive(&highest, &allocated), 1);  // only the new GIF's buffer
}

}  // namespace

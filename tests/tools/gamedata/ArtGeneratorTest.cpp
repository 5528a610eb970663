// The sprites' generated art: every style draws inside its size and animates
// where it should, frames pack into pages per texture group, precise masks
// follow the drawn shape, the contact sheet has a cell per slot, and the
// runner draws every sprite of the built data file from its pages.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Function/Function_Sprite.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Class.h"
#include "support/PinGLDriver.h"
#include "tests/Files/Graphics/DrawTestSupport.h"
#include "tests/tools/gamedata/GameDescriptionTestSupport.h"
#include "tools/gamedata/ArtGenerator.h"
#include "tools/gamedata/GameDescription.h"

namespace {

using namespace gamedata;

constexpr const char* kGame = R"("game":{"name":"Art","project":"Art","window_width":64,"window_height":64})";

Description Read(const std::string& sprites, const std::string& extra = "")
{
    Description d;
    std::string error;
    EXPECT_TRUE(ReadDescriptionText("{" + std::string(kGame) + ",\"sprites\":[" + sprites + "]" + extra + "}", "art.json", d, error))
        << error;
    return d;
}

SpriteDesc Sprite(const std::string& style, int32_t w, int32_t h, int32_t frames, int32_t index = 0)
{
    SpriteDesc s;
    s.name = "s" + style;
    s.index = index;
    s.style = style;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.label = "AB";
    return s;
}

std::vector<uint32_t> Draw(const SpriteDesc& s, int32_t frame)
{
    std::vector<uint32_t> pixels(size_t(s.width) * size_t(s.height), 0xDEADBEEFu);
    DrawSpriteFrame(s, frame, reinterpret_cast<uint8_t*>(pixels.data()), s.width * 4);
    return pixels;
}

size_t Drawn(const std::vector<uint32_t>& pixels)
{
    return size_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) != 0; }));
}

// Every style draws something at odd small and large sizes, and each frame
// of a style that animates differs from the one before it.
TEST(ArtGeneratorTest, EveryStyleDrawsAndAnimates)
{
    for (const std::string& style : SpriteStyles()) {
        for (auto [w, h] : {std::pair{7, 5}, std::pair{96, 40}}) {
            const SpriteDesc s = Sprite(style, w, h, 4);
            std::vector<uint32_t> previous;
            for (int32_t frame = 0; frame < s.frames; ++frame) {
                const std::vector<uint32_t> pixels = Draw(s, frame);
                EXPECT_GT(Drawn(pixels), 0u) << style << " " << w << "x" << h << " frame " << frame;
                if (frame > 0 && w > 20)
                    EXPECT_NE(pixels, previous) << style << " frame " << frame << " repeats the one before";
                previous = pixels;
            }
        }
        // The same sprite draws the same pixels every time.
        const SpriteDesc s = Sprite(style, 33, 21, 2);
        EXPECT_EQ(Draw(s, 1), Draw(s, 1)) << style;
    }
}

// Frames pack per texture group; a frame larger than a page gets one of its
// own; groups list their pages and sprites; the fallback page stays first.
TEST(ArtGeneratorTest, PacksFramesIntoPagesPerGroup)
{
    const Description d = Read(R"({"index":0,"style":"hull","width":40,"height":20,"frames":3,"texture_group":"Ships"},
                                  {"index":2,"style":"panel","width":2100,"height":30,"texture_group":"HUD"},
                                  {"index":3,"style":"icon","width":16,"height":16,"texture_group":"HUD"})",
                               R"(,"texture_groups":[{"index":0,"name":"Default"},{"index":1,"name":"Ships"},{"index":2,"name":"HUD"}])");
    ASSERT_TRUE(Check(d, {}, false).empty());
    const GeneratedArt art = GenerateArt(d);
    const TextureChunks& t = art.textures;
    ASSERT_EQ(t.embedded.size(), 1u);
    EXPECT_EQ(t.embedded[0].name, "fallbacktexture");
    ASSERT_EQ(t.pages.size(), 4u);  // fallback, the ships, the wide panel, the icon
    ASSERT_EQ(t.groups.size(), 3u);
    EXPECT_EQ(t.groups[0].pages, std::vector<uint32_t>{0});
    EXPECT_TRUE(t.groups[0].sprites.empty());
    EXPECT_EQ(t.groups[1].sprites, std::vector<uint32_t>{0});
    EXPECT_EQ(t.groups[2].sprites, (std::vector<uint32_t>{2, 3}));
    ASSERT_EQ(t.groups[1].pages.size(), 1u);
    ASSERT_EQ(t.groups[2].pages.size(), 2u);
    // Three distinct frames of the ship on its group's page, not overlapping.
    ASSERT_EQ(art.sprites[0].frames.size(), 3u);
    for (int32_t k = 0; k < 3; ++k) {
        const TextureEntryDescription& e = t.entries[size_t(art.sprites[0].frames[size_t(k)])];
        EXPECT_EQ(uint32_t(e.page), t.groups[1].pages[0]);
        EXPECT_EQ(e.width, 40);
        EXPECT_EQ(e.frameHeight, 20);
        for (int32_t j = 0; j < k; ++j) {
            const TextureEntryDescription& o = t.entries[size_t(art.sprites[0].frames[size_t(j)])];
            EXPECT_TRUE(e.x >= o.x + o.width || o.x >= e.x + e.width || e.y >= o.y + o.height || o.y >= e.y + e.height);
        }
    }
    const TextureEntryDescription& wide = t.entries[size_t(art.sprites[1].frames[0])];
    EXPECT_EQ(t.pages[size_t(wide.page)].width, 2100u);
    EXPECT_EQ(t.pages[size_t(wide.page)].height, 30u);
    EXPECT_EQ(std::string(t.pages[size_t(wide.page)].image.begin(), t.pages[size_t(wide.page)].image.begin() + 4), "\x89PNG");
    // The whole description, twice: the same bytes.
    EXPECT_TRUE(MakeDataFile(d, {}).Build() == MakeDataFile(d, {}).Build());
}

// The contact sheet has a cell per slot up to the highest index; every cell
// shows something (a sprite, or the cross of an empty slot).
TEST(ArtGeneratorTest, ContactSheetHasACellPerSlot)
{
    const Description d = Read(R"({"index":0,"style":"star","width":256,"height":256},{"index":2,"style":"particle","width":4,"height":4},
                                  {"index":40,"style":"backdrop","width":300,"height":100})");
    const std::vector<uint8_t> png = MakeContactSheet(d);
    struct Reading {
        const std::vector<uint8_t>* bytes;
        size_t at = 0;
    } reading{&png};
    cairo_surface_t* sheet = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reading*>(closure);
            if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reading);
    ASSERT_EQ(cairo_surface_status(sheet), CAIRO_STATUS_SUCCESS);
    const int32_t rows = (41 + kContactColumns - 1) / kContactColumns;
    EXPECT_EQ(cairo_image_surface_get_width(sheet), kContactColumns * kContactCellWidth);
    EXPECT_EQ(cairo_image_surface_get_height(sheet), rows * kContactCellHeight);
    const uint8_t* data = cairo_image_surface_get_data(sheet);
    const int32_t stride = cairo_image_surface_get_stride(sheet);
    auto at = [&](int32_t x, int32_t y) { return *reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4) & 0xFFFFFFu; };
    for (int32_t slot = 0; slot <= 40; ++slot) {
        const int32_t x0 = slot % kContactColumns * kContactCellWidth + 4, y0 = slot / kContactColumns * kContactCellHeight + 4;
        const uint32_t background = at(x0, y0);
        int32_t differing = 0;
        for (int32_t y = y0; y < y0 + kContactImageSize; ++y)
            for (int32_t x = x0; x < x0 + kContactImageSize; ++x) differing += at(x, y) != background;
        EXPECT_GT(differing, 0) << "slot " << slot;
        // Its index is printed under the picture.
        int32_t text = 0;
        for (int32_t y = y0 + kContactImageSize; y < y0 + kContactCellHeight - 4; ++y)
            for (int32_t x = x0; x < x0 + kContactImageSize; ++x) text += at(x, y) != at(x0 - 2, y0 - 2);
        EXPECT_GT(text, 0) << "slot " << slot;
    }
    cairo_surface_destroy(sheet);
}

// The loader with a graphics device on the offscreen driver.
class ArtLoadTest : public gamedatatest::GameDataLoadTest {
protected:
    void SetUp() override
    {
        GameDataLoadTest::SetUp();
        // Video stays up for the process: the drivers it loads are not
        // unloaded under the leak checker.
        PinGLDriver();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video";
        rendertest::ResetRendererGlobals();
        g_WindowInfo.width = g_WindowInfo.height = 64;
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0));
    }
    void TearDown() override
    {
        Graphics::Shutdown();
        rendertest::ResetRendererGlobals();
        GameDataLoadTest::TearDown();
    }
};

// A hull's precise mask, as the loader reads it, follows the drawn ship: its
// middle collides, its clear corners do not; a box-masked sprite has no mask.
TEST_F(ArtLoadTest, PreciseMaskFollowsTheShape)
{
    const Description d = Read(R"({"index":0,"name":"sShip","style":"hull","width":48,"height":32,"frames":2},
                                  {"index":1,"name":"sTile","style":"icon","width":16,"height":16})");
    const std::vector<uint8_t> bytes = MakeDataFile(d, {}).Build();
    ASSERT_TRUE(ScanAndLoad(bytes)) << log;
    const CSprite* ship = Sprite_Get(0);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->collisionKind, COLLISION_KIND_PRECISE);
    EXPECT_GT(ship->bboxTop, 0.0f);  // the wings stop short of the edges
    EXPECT_LT(ship->bboxBottom, 31.0f);
    for (int32_t frame = 0; frame < 2; ++frame) {
        const SpriteMask mask = ship->GetMask(frame);
        ASSERT_TRUE(mask.present);
        EXPECT_TRUE(CSprite::Sample(ship, &mask, 24, 16)) << frame;
        EXPECT_TRUE(CSprite::Sample(ship, &mask, 44, 16)) << frame;  // the nose
        for (auto [x, y] : {std::pair{0, 0}, std::pair{47, 0}, std::pair{47, 31}, std::pair{0, 31}, std::pair{46, 3}})
            EXPECT_FALSE(CSprite::Sample(ship, &mask, x, y)) << frame << ": " << x << "," << y;
    }
    const CSprite* tile = Sprite_Get(1);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->collisionKind, COLLISION_KIND_BOX);
    EXPECT_EQ(tile->fileMaskCount, 0);
}

// The runner loads the built data file and draws every sprite from its page:
// no page is missing, every first frame reads back from its page with drawn
// pixels, and drawing each of them reports nothing.
TEST_F(ArtLoadTest, EverySpriteOfTheBuiltDataFileDraws)
{
    std::ifstream in(PKX_GAME_DATA_PATH, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(ScanAndLoad(bytes)) << log;
    const Description d = gamedatatest::ReadGame();
    for (const SpriteDesc& s : d.sprites) {
        const CSprite* sprite = Sprite_Get(s.index);
        ASSERT_NE(sprite, nullptr) << s.name;
        ASSERT_EQ(sprite->frameCount, s.frames) << s.name;
        CBitmap32* bitmap = sprite->GenerateBitmapDataForFrame(0);
        ASSERT_NE(bitmap, nullptr) << s.name << ": its page did not load";
        EXPECT_EQ(bitmap->GetWidth(), s.width) << s.name;
        const uint32_t* px = bitmap->Pixels();
        EXPECT_TRUE(std::any_of(px, px + size_t(s.width) * size_t(s.height), [](uint32_t p) { return (p >> 24) != 0; }))
            << s.name << ": nothing drawn";
        delete bitmap;
    }
    g_DrawState = DrawStateRecord{};
    DrawState_StartUp();
    ASSERT_TRUE(Graphics::BeginFrame());
    Graphics::SetViewport(0, 0, 64, 64);
    Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
    for (const SpriteDesc& s : d.sprites) {
        const float scale = 48.0f / float(std::max(s.width, s.height));
        DrawSpriteExt(nullptr, s.index, 0, 8 + s.xorigin * scale, 8 + s.yorigin * scale, scale, scale, 0, 0xFFFFFF, 1.0f);
    }
    Graphics::EndScene();
    Graphics::BlitFrameTarget();
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
}

}  // namespace

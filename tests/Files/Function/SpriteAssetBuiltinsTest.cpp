// The sprite and texture built-ins of the resource family over in-memory
// sprites on the recording renderer: collision masks and boxes, the refusals
// by sprite kind, GPU residency of sprites and textures with the texture debug
// lines, frames saved as PNG files, and texture groups read from a data file.
#include <png.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/RendererTestSupport.h"
#include "Files/Run/GameDataTestSupport.h"
#include "Files/Sprite/SpriteTestSupport.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/FileTestSandbox.h"
#include "BuiltinTestSupport.h"
#include "tools/datafile/TextureChunkWriter.h"

namespace {

// Renderer on the recording backing, the resource family registered, and a
// file sandbox for saved frames.
class SpriteAssetBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        rendertest::ResetRendererGlobals();
        g_WindowInfo.width = g_WindowInfo.height = 64;
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0));
        TextureLoadManager::Get().Reset();
        TextureLoadManager::Get().Init();
        Function_FreeTable();
        Resource_RegisterBuiltins();
        // Errors are ignored, as by a game set to go on after them.
        ErrorDialog_SetFunction([](const char*, bool) { return false; });
        sandbox = std::make_unique<FileTestSandbox>();
    }
    void TearDown() override
    {
        TextureLoadManager::Get().debugMessageLevel = 0;
        TextureLoadManager::Get().Reset();
        Sprite_FreeAll();
        sandbox.reset();
        Graphics::Shutdown();
        rendertest::ResetRendererGlobals();
        BuiltinTest::TearDown();
    }

    // A w x h sprite whose pixel (x, y) has the alpha alpha(x, y), with its
    // own textures (not prefetched).
    static int32_t MakeSprite(int32_t w, int32_t h, int32_t frames = 1, uint32_t (*pixel)(int32_t, int32_t, int32_t) = nullptr)
    {
        const int32_t index = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(index);
        s->width = w;
        s->height = h;
        for (int32_t f = 0; f < frames; ++f) {
            std::vector<uint32_t> words(size_t(w) * size_t(h));
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    words[size_t(y * w + x)] = pixel != nullptr ? pixel(x, y, f) : 0xFF000000u | uint32_t(x + y);
            s->bitmaps.push_back(new CBitmap32(words.data(), w, h, false, false));
        }
        s->frameCount = frames;
        s->preload = 0;
        s->ComputeBoundingBox();
        s->BuildPreciseMasks();
        s->CreateTexturesFromBitmaps(false);
        return index;
    }
    static int32_t MakeKind(int32_t kind)
    {
        const int32_t index = MakeSprite(4, 4);
        Sprite_Get(index)->kind = kind;
        return index;
    }
    static std::vector<double> Box(int32_t sprite)
    {
        const CSprite* s = Sprite_Get(sprite);
        return {s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom};
    }
    double Ready(int32_t texture) { return CallReal("texture_is_ready", {Real(texture)}); }

    rendertest::BackingScope backing{d3d11test::RecordingConfig()};
    ConsoleCapture console;
    std::unique_ptr<FileTestSandbox> sandbox;
};

TEST_F(SpriteAssetBuiltinsTest, CollisionMaskBoxesFollowModeAndOrderedRectangle)
{
    const int32_t sprite = MakeSprite(32, 32);
    struct Case {
        double mode, left, top, right, bottom;
        std::vector<double> box;
    } cases[] = {
        {1, 0, 0, 0, 0, {0, 0, 31, 31}},
        {2, 10, 3, 2, 20, {2, 3, 10, 20}},   // left and right swapped into order
        {2, 4, 25, 8, 5, {4, 5, 8, 25}},     // top and bottom too
    };
    for (const Case& c : cases) {
        TestValue r;
        Call(r, "sprite_collision_mask",
             {Real(sprite), Real(0), Real(c.mode), Real(c.left), Real(c.top), Real(c.right), Real(c.bottom), Real(1),
              Real(0)});
        EXPECT_EQ(Box(sprite), c.box) << "mode " << c.mode;
        EXPECT_EQ(CallReal("sprite_get_bbox_right", {Real(sprite)}), c.box[2]);
        EXPECT_EQ(CallReal("sprite_get_bbox_bottom", {Real(sprite)}), c.box[3]);
    }
    EXPECT_EQ(Sprite_Get(sprite)->collisionKind, COLLISION_KIND_BOX);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(SpriteAssetBuiltinsTest, ToleranceOutsideAByteIsClampedBeforeTheShift)
{
    // Left half fully opaque, right half alpha 0x40.
    const int32_t sprite = MakeSprite(8, 8, 1, [](int32_t x, int32_t, int32_t) {
        return x < 4 ? 0xFF000000u : 0x40000000u;
    });
    struct Case {
        double tolerance;
        bool left, right;
    } cases[] = {{-1, true, true}, {0x40, true, false}, {300, false, false}};
    for (const Case& c : cases) {
        TestValue r;
        Call(r, "sprite_collision_mask",
             {Real(sprite), Real(0), Real(1), Real(0), Real(0), Real(0), Real(0), Real(0), Real(c.tolerance)});
        const SpriteMask mask = Sprite_Get(sprite)->GetMask(0);
        ASSERT_TRUE(mask.present);
        EXPECT_EQ(mask.Bit(1, 1), c.left) << c.tolerance;
        EXPECT_EQ(mask.Bit(6, 1), c.right) << c.tolerance;
    }
    EXPECT_EQ(Sprite_Get(sprite)->collisionKind, COLLISION_KIND_PRECISE);
}

TEST_F(SpriteAssetBuiltinsTest, RefusalsGoBySpriteKind)
{
    const int32_t bitmap = MakeSprite(4, 4);
    const int32_t vector = MakeKind(SPRITE_KIND_SWF);
    const int32_t skeleton = MakeKind(SPRITE_KIND_SKELETON);
    const SpriteMask before = Sprite_Get(skeleton)->GetMask(0);
    const std::vector<double> box = Box(skeleton);
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"sprite_collision_mask", {double(skeleton), 0, 0, 0, 0, 3, 3, 1, 0},
         "sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites"},
        {"sprite_collision_mask", {double(skeleton), 0, 1, 0, 0, 3, 3, 0, 0},
         "sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites"},
        {"sprite_collision_mask", {double(bitmap), 0, 1, 0, 0, 3, 3, 4, 0},
         "sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites"},
        {"sprite_collision_mask", {double(vector), 0, 1, 0, 0, 3, 3, 1, 0},
         "sprite_collision_mask: not supported for this sprite type"},
        {"sprite_set_bbox_mode", {double(skeleton), 0},
         "sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)"},
        {"sprite_duplicate", {double(vector)}, "sprite_duplicate: not supported for vector sprites"},
        {"sprite_duplicate", {double(skeleton)}, "sprite_duplicate: not supported for skeleton based sprites"},
        // The destination is checked before the source, vectors before skeletons.
        {"sprite_assign", {double(skeleton), double(vector)},
         "sprite_assign: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_merge", {double(skeleton), double(bitmap)},
         "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {"sprite_save", {double(vector), 0}, "sprite_save: not supported for vector sprites"},
        {"sprite_set_alpha_from_sprite", {double(bitmap), double(skeleton)},
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
         "vector sprite"},
    };
    for (const Case& c : cases) {
        Args args;
        for (double v : c.args) args.Add(Real(v));
        args.Add(Str("strip.png"));
        TestValue r;
        const int32_t before_count = Sprite_SlotCount();
        Call(r, c.name, args);
        EXPECT_EQ(TakeError(), c.message) << c.name;
        EXPECT_EQ(Sprite_SlotCount(), before_count) << c.name;
    }
    // The skeleton sprite kept its masks and box through the refusals.
    EXPECT_EQ(Sprite_Get(skeleton)->GetMask(0).bytes, before.bytes);
    EXPECT_EQ(Box(skeleton), box);
}

TEST_F(SpriteAssetBuiltinsTest, PrefetchUploadsAndFlushReleases)
{
    const int32_t sprite = MakeSprite(4, 4, 2);
    const int32_t t0 = Sprite_Get(sprite)->textures[0], t1 = Sprite_Get(sprite)->textures[1];
    ASSERT_GE(t1, 0);
    EXPECT_EQ(Ready(t0), 0);
    EXPECT_EQ(CallReal("sprite_prefetch", {Real(sprite)}), 0);
    EXPECT_EQ(Ready(t0), 1);
    EXPECT_EQ(Ready(t1), 1);
    EXPECT_EQ(CallReal("texture_flush", {Real(t0)}), -1);
    EXPECT_EQ(Ready(t0), 0);
    EXPECT_EQ(Ready(t1), 1);
    EXPECT_EQ(CallReal("sprite_flush", {Real(sprite)}), 0);
    EXPECT_EQ(Ready(t1), 0);
    EXPECT_EQ(CallReal("texture_prefetch", {Real(t1)}), -1);
    EXPECT_EQ(Ready(t1), 1);
    // A missing sprite answers 0 with its line; an unknown texture is not ready.
    console.clear();
    EXPECT_EQ(CallReal("sprite_prefetch", {Real(99)}), 0);
    EXPECT_NE(console.text().find("sprite_prefetch: Sprite id 99 not found\n"), std::string::npos);
    EXPECT_EQ(Ready(12345), 0);
}

TEST_F(SpriteAssetBuiltinsTest, MultiPrefetchStopsAtAVectorSprite)
{
    const int32_t vector = MakeKind(SPRITE_KIND_SVG);
    const int32_t sprite = MakeSprite(4, 4);
    const int32_t texture = Sprite_Get(sprite)->textures[0];
    TestValue list;
    list.v = MakeArray({Real(vector), Real(sprite)});
    EXPECT_EQ(CallReal("sprite_prefetch_multi", {list.v}), -1);
    EXPECT_NE(console.text().find("sprite_prefetch_multi: not supported for vector sprites (sprite id " +
                                  std::to_string(vector) + ")\n"),
              std::string::npos);
    EXPECT_EQ(Ready(texture), 0);
    TestValue bitmaps;
    bitmaps.v = MakeArray({Real(sprite), Real(sprite)});
    EXPECT_EQ(CallReal("sprite_prefetch_multi", {bitmaps.v}), 0);
    EXPECT_EQ(Ready(texture), 1);
    EXPECT_EQ(CallReal("sprite_flush_multi", {bitmaps.v}), 0);
    EXPECT_EQ(Ready(texture), 0);
    EXPECT_EQ(CallReal("sprite_flush_multi", {Real(sprite)}), -1);
    EXPECT_NE(console.text().find("sprite_flush_multi: parameter should be array of sprite indices\n"),
              std::string::npos);
}

TEST_F(SpriteAssetBuiltinsTest, DebugLinesFollowTheLevel)
{
    const int32_t sprite = MakeSprite(4, 2);
    const int32_t texture = Sprite_Get(sprite)->textures[0];
    const std::string unpacked =
        "Texture unpacked - Group: None, Texture ID: " + std::to_string(texture) + ", Width: 4, Height 2\n";
    const std::string flushed =
        "Texture flushed - Group: None, Texture ID: " + std::to_string(texture) + ", Width: 4, Height 2\n";
    for (int32_t level : {0, 1, 2}) {
        CallReal("texture_debug_messages", {Real(level)});
        console.clear();
        CallReal("texture_prefetch", {Real(texture)});
        CallReal("texture_flush", {Real(texture)});
        const bool shown = level > 1;  // a texture of no group shows only from level 2
        EXPECT_EQ(console.text().find(unpacked) != std::string::npos, shown) << level << console.text();
        EXPECT_EQ(console.text().find(flushed) != std::string::npos, shown) << level;
    }
}

// The PNG file in the save area as RGBA bytes (empty when it cannot be read).
std::vector<uint8_t> ReadPng(const std::string& path, uint32_t* w, uint32_t* h)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    *w = image.width;
    *h = image.height;
    return rgba;
}

TEST_F(SpriteAssetBuiltinsTest, SavedFramesAndStripsDecodeToTheFramePixels)
{
    auto pixel = [](int32_t x, int32_t y, int32_t f) {
        return uint32_t(0xFF - f * 0x40) << 24 | uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | uint32_t(f * 90);
    };
    const int32_t sprite = MakeSprite(3, 2, 2, pixel);
    auto expectPixel = [&](const std::vector<uint8_t>& rgba, uint32_t stride, int32_t x, int32_t y, int32_t f,
                           int32_t at) {
        const uint32_t word = pixel(x, y, f);
        const uint8_t* p = &rgba[(size_t(y) * stride + size_t(at)) * 4];
        EXPECT_EQ(p[0], uint8_t(word >> 16));
        EXPECT_EQ(p[1], uint8_t(word >> 8));
        EXPECT_EQ(p[2], uint8_t(word));
        EXPECT_EQ(p[3], uint8_t(word >> 24));
    };
    Args save;
    save.Add(Real(sprite)).Add(Real(1)).Add(Str("frame.png"));
    TestValue r;
    Call(r, "sprite_save", save);
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> frame = ReadPng(sandbox->save + "frame.png", &w, &h);
    ASSERT_EQ(frame.size(), 3u * 2u * 4u);
    EXPECT_EQ(w, 3u);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) expectPixel(frame, 3, x, y, 1, x);

    Args strip;
    strip.Add(Real(sprite)).Add(Str("strip.png"));
    Call(r, "sprite_save_strip", strip);
    std::vector<uint8_t> both = ReadPng(sandbox->save + "strip.png", &w, &h);
    ASSERT_EQ(w, 6u);
    ASSERT_EQ(h, 2u);
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) expectPixel(both, 6, x, y, f, f * 3 + x);

    // A frame out of range has no bitmap: a line and no file.
    Args missing;
    missing.Add(Real(sprite)).Add(Real(5)).Add(Str("none.png"));
    Call(r, "sprite_save", missing);
    EXPECT_NE(console.text().find("sprite_save() failed - no bitmap data available\n"), std::string::npos);
    EXPECT_TRUE(ReadPng(sandbox->save + "none.png", &w, &h).empty());
}

TEST_F(SpriteAssetBuiltinsTest, NineSliceGetSetAndCreate)
{
    const int32_t sprite = MakeSprite(8, 8);
    CSprite* s = Sprite_Get(sprite);

    // Create makes a detached struct; get attaches an empty one once.
    TestValue made;
    Call(made, "sprite_nineslice_create", {});
    ASSERT_EQ(RValue_Kind(&made.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(made.v.obj->m_kind, OBJECT_KIND_NINE_SLICE);
    EXPECT_EQ(s->nineSlice, nullptr);
    TestValue got, again;
    Call(got, "sprite_get_nineslice", {Real(sprite)});
    ASSERT_EQ(RValue_Kind(&got.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(got.v.obj, static_cast<VQObjectBase*>(s->nineSlice));
    EXPECT_NE(got.v.obj, made.v.obj);
    Call(again, "sprite_get_nineslice", {Real(sprite)});
    EXPECT_EQ(again.v.obj, got.v.obj);

    // Set attaches the given struct, which get then answers.
    static_cast<CNineSliceData*>(made.v.obj)->left = 3;
    EXPECT_EQ(CallReal("sprite_set_nineslice", {Real(sprite), made.v}), -1);
    EXPECT_EQ(s->nineSlice, static_cast<CNineSliceData*>(made.v.obj));
    Call(got, "sprite_get_nineslice", {Real(sprite)});
    EXPECT_EQ(static_cast<CNineSliceData*>(got.v.obj)->left, 3);

    // A plain struct or another number is refused with a note; -1 detaches.
    console.clear();
    const RValue plain = StructValue(NewStruct());
    EXPECT_EQ(CallReal("sprite_set_nineslice", {Real(sprite), plain}), -1);
    EXPECT_EQ(CallReal("sprite_set_nineslice", {Real(sprite), Real(0)}), -1);
    const std::string refused =
        "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n";
    EXPECT_EQ(console.text(), refused + refused);
    EXPECT_EQ(s->nineSlice, static_cast<CNineSliceData*>(made.v.obj));
    EXPECT_EQ(CallReal("sprite_set_nineslice", {Real(sprite), Real(-1)}), -1);
    EXPECT_EQ(s->nineSlice, nullptr);

    // A missing sprite and wrong argument counts.
    console.clear();
    EXPECT_EQ(CallReal("sprite_get_nineslice", {Real(99)}), -1);
    EXPECT_EQ(TakeError(), "sprite_get_nineslice argument 1 invalid reference to (sprite) - requested 99 max is " +
                               std::to_string(Sprite_SlotCount()));
    EXPECT_EQ(CallReal("sprite_set_nineslice", {Real(99), Real(-1)}), -1);
    RuntimeError_ClearLast();
    EXPECT_NE(console.text().find("Sprite id 99 not found\nSprite id 99 not found\n"), std::string::npos);
    EXPECT_EQ(CallReal("sprite_get_nineslice", {Real(sprite), Real(0)}), -1);
    EXPECT_EQ(TakeError(), "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    EXPECT_EQ(CallReal("sprite_set_nineslice", {Real(sprite)}), -1);
    EXPECT_EQ(TakeError(), "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    EXPECT_EQ(s->nineSlice, nullptr);
}

TEST_F(SpriteAssetBuiltinsTest, RunTimeSpritesAndQueries)
{
    const int32_t slots = Sprite_SlotCount();
    TestValue r;
    Call(r, "sprite_create_from_surface",
         {Real(0), Real(0), Real(0), Real(0), Real(8), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_REF));
    EXPECT_EQ(int32_t(uint32_t(r.v.bits)), -1);
    EXPECT_EQ(Sprite_SlotCount(), slots);

    const int32_t sprite = MakeSprite(6, 4, 3);
    Call(r, "sprite_replace", {Real(sprite), Str("missing.png"), Real(1), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(int32_t(uint32_t(r.v.bits)), 0);  // false becomes the index
    EXPECT_EQ(CallReal("sprite_get_number", {Real(sprite)}), 3);
    EXPECT_EQ(CallReal("sprite_get_width", {Real(99)}), -1);
    EXPECT_EQ(TakeError(), "");  // lax reader
    EXPECT_EQ(CallReal("sprite_get_height", {Real(99)}), -1);
    EXPECT_EQ(TakeError(), "sprite_get_height argument 1 invalid reference to (sprite) - requested 99 max is " +
                               std::to_string(Sprite_SlotCount()));
    EXPECT_EQ(CallReal("sprite_exists", {Real(99)}), 0);
    EXPECT_EQ(CallText("sprite_get_name", {Real(99)}), "<undefined>");

    // Offset: origin stored, bounding radius the farthest corner rounded up.
    Call(r, "sprite_set_offset", {Real(sprite), Real(1), Real(1)});
    EXPECT_EQ(CallReal("sprite_get_xoffset", {Real(sprite)}), 1);
    EXPECT_EQ(Sprite_Get(sprite)->cullRadius, 6);  // sqrt(25 + 9) = 5.83

    // Speeds go to the sprite; sprite_set_bbox needs manual mode.
    Call(r, "sprite_set_speed", {Real(sprite), Real(12), Real(1)});
    EXPECT_EQ(CallReal("sprite_get_speed", {Real(sprite)}), 12);
    EXPECT_EQ(CallReal("sprite_get_speed_type", {Real(sprite)}), 1);
    const std::vector<double> box = Box(sprite);
    Call(r, "sprite_set_bbox", {Real(sprite), Real(1), Real(1), Real(2), Real(2)});
    EXPECT_EQ(Box(sprite), box);
    Call(r, "sprite_set_bbox_mode", {Real(sprite), Real(2)});
    Call(r, "sprite_set_bbox", {Real(sprite), Real(1), Real(1), Real(2), Real(2)});
    EXPECT_EQ(Box(sprite), (std::vector<double>{1, 1, 2, 2}));

    // Duplicate, merge, delete.
    Call(r, "sprite_duplicate", {Real(sprite)});
    const int32_t copy = int32_t(uint32_t(r.v.bits));
    EXPECT_EQ(CallText("sprite_get_name", {Real(copy)}), "__newsprite" + std::to_string(copy));
    Call(r, "sprite_merge", {Real(copy), Real(sprite)});
    EXPECT_EQ(CallReal("sprite_get_number", {Real(copy)}), 6);
    EXPECT_EQ(CallReal("sprite_delete", {Real(copy)}), 1);
    EXPECT_EQ(CallReal("sprite_exists", {Real(copy)}), 0);
    EXPECT_EQ(CallReal("sprite_set_cache_size", {Real(sprite), Real(100)}), 0);
    TakeError();
}

// Groups read from a data file: a default group holding page 0 and sprite 3,
// a dynamic group of two external pages.
class TextureGroupBuiltinsTest : public GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        MainThread_Register();
        rendertest::ResetRendererGlobals();
        g_WindowInfo.width = g_WindowInfo.height = 64;
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0));
        TextureLoadManager::Get().Reset();
        TextureLoadManager::Get().Init();
        TextureChunks t;
        TexturePageDescription inFile, a, b;
        inFile.image = RawImage(2, 2, std::vector<uint32_t>(4, 0xFF00FF00u));
        a.width = b.width = 8;
        a.height = b.height = 4;
        a.groupFile = 0;
        b.groupFile = 1;
        t.pages = {inFile, a, b};
        t.entries = {{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0}};
        t.groups = {TextureGroupDescription{"Default", std::nullopt, std::nullopt, 0, {0}, {3}, {}, {}},
                    TextureGroupDescription{"Levels", std::string("tex"), std::string(".png"), 1, {1, 2}, {}, {5}, {}}};
        DataFileWriter writer;
        t.AddTo(writer);
        bytes = writer.Build();
        ASSERT_TRUE(ScanAndLoad(bytes)) << log;
        Function_FreeTable();
        Resource_RegisterBuiltins();
    }
    void TearDown() override
    {
        TextureLoadManager::Get().Reset();
        TextureLoadManager::Get().placeholderSprite = -1;
        TextureLoadManager::Get().implicitLoading = 1;
        Graphics::Shutdown();
        rendertest::ResetRendererGlobals();
        Function_FreeTable();
        GameDataTest::TearDown();
    }

    double Call(const char* name, std::vector<RValue> args, RValue* out = nullptr)
    {
        LocalValue result;
        CallRegistered(result.v, name, args);
        for (RValue& v : args) RValue_ReleaseIfRef(&v);
        const double real = RValue_Kind(&result.v) == VALUE_REAL ? result.v.real : std::nan("");
        if (out != nullptr) RValue_CopyConstruct(out, &result.v);
        return real;
    }
    static RValue S(const char* text)
    {
        RValue v{};
        RValue_InitString(&v, text);
        return v;
    }

    rendertest::BackingScope backing{d3d11test::RecordingConfig()};
    std::vector<uint8_t> bytes;
};

TEST_F(TextureGroupBuiltinsTest, ReadinessListsLoadsAndStatus)
{
    // The in-file page of the default group: prefetched, ready, flushed.
    EXPECT_EQ(Call("texture_prefetch", {S("default")}), -1);
    EXPECT_EQ(Call("texture_is_ready", {S("Default")}), 1);
    EXPECT_EQ(Call("texture_flush", {S("Default")}), -1);
    EXPECT_EQ(Call("texture_is_ready", {S("Default")}), 0);
    EXPECT_EQ(Call("texture_is_ready", {S("Nope")}), 0);
    EXPECT_NE(log.find("texture_is_ready(): Texture group Nope not found\n"), std::string::npos);

    // With debug level 1, a texture of a group is named.
    TextureLoadManager::Get().debugMessageLevel = 1;
    log.clear();
    Call("texture_prefetch", {S("Default")});
    EXPECT_NE(log.find("Texture unpacked - Group: \"Default\", Texture ID: "), std::string::npos)
        << log;
    TextureLoadManager::Get().debugMessageLevel = 0;

    LocalValue list;
    Call("texturegroup_get_sprites", {S("Default")}, &list.v);
    ASSERT_EQ(RValue_Kind(&list.v), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(list.v.arr->length, 1);
    EXPECT_EQ(list.v.arr->items[0].real, 3);
    LocalValue none;
    Call("texturegroup_get_fonts", {S("Nope")}, &none.v);
    EXPECT_EQ(none.v.arr->length, 0);
    Call("texturegroup_get_sprites", {});
    EXPECT_STREQ(RuntimeError_LastMessage(), "texturegroup_get_sprites() - needs the name of the texture group");
    LocalValue names;
    Call("texturegroup_get_names", {}, &names.v);
    ASSERT_EQ(names.v.arr->length, 2);
    EXPECT_STREQ(RValue_StringText(&names.v.arr->items[1]), "Levels");

    // Loading: the default group only says so; a queued dynamic group is not queued again.
    EXPECT_EQ(Call("texturegroup_load", {S("Default")}), 0);
    EXPECT_NE(log.find("Only dynamic groups can be loaded with texturegroup_load() - \"Default\" is of "
                                  "type Default\n"),
              std::string::npos);
    EXPECT_EQ(Call("texturegroup_get_status", {S("Levels")}), 0);
    EXPECT_EQ(Call("texturegroup_load", {S("Levels")}), 0);
    EXPECT_EQ(Call("texturegroup_get_status", {S("Levels")}), 1);
    EXPECT_EQ(Call("texturegroup_load", {S("Levels")}), -1);
    EXPECT_EQ(Call("texturegroup_load", {S("Other")}), -1);
    EXPECT_NE(log.find("texturegroup_load(): Texture group \"Other\" not found\n"), std::string::npos);
    EXPECT_EQ(Call("texturegroup_unload", {S("Default")}), -1);
    EXPECT_NE(log.find("Texture group Default is in WAD and can't be unloaded\n"), std::string::npos);
    EXPECT_EQ(Call("texturegroup_unload", {S("Levels")}), 0);
}

TEST_F(TextureGroupBuiltinsTest, ModeSwitchesLoadingDebugAndPlaceholder)
{
    RValue on{};
    RValue_InitBool(&on, true);
    EXPECT_EQ(Call("texturegroup_set_mode", {on}), -1);
    EXPECT_EQ(TextureLoadManager::Get().implicitLoading, 0);
    TextureLoadManager::Get().placeholderSprite = 0;
    RValue off{};
    RValue_InitBool(&off, false);
    RValue missing{};
    RValue_InitReal(&missing, 42);
    Call("texturegroup_set_mode", {off, off, missing});
    EXPECT_EQ(TextureLoadManager::Get().implicitLoading, 1);
    EXPECT_EQ(TextureLoadManager::Get().placeholderSprite, -1);
    EXPECT_NE(log.find("texturegroup_mode: Specified sprite 42 does not exist, switching back to default\n"),
              std::string::npos);
}

}  // namespace

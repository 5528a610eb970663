// Sprites made at run time: strips split into frames, images from files,
// "data:" text and downloads, sprite_add_ext's worker decode with its event,
// duplicates, composition (merge, assign, alpha, frames from bitmaps), and a
// table of bad images that must fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Files/Buffer/Digest.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/IO/Http.h"
#include "Files/Run/RunnerState.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/FileTestSandbox.h"
#include "support/ConsoleCapture.h"
#include "support/ImageFixtures.h"
#include "support/LoopbackHttpServer.h"
#include "support/TextureLoadPump.h"
#include "tests/Files/Graphics_API/RendererTestSupport.h"
#include "tests/Files/IO/AsyncTestSupport.h"

namespace {

using textureload::PumpUntil;

// A PNG whose pixels are opaque where the predicate holds (colour c), else clear.
imagefx::Bytes Png(uint32_t w, uint32_t h, const std::function<bool(uint32_t, uint32_t)>& opaque, uint8_t c = 200)
{
    imagefx::Bytes rgba(size_t(w) * h * 4, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (opaque(x, y)) {
                uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
                p[0] = c, p[1] = c, p[2] = c, p[3] = 255;
            }
    return imagefx::EncodeRGBA(w, h, rgba);
}

std::string Text(const imagefx::Bytes& b) { return std::string(b.begin(), b.end()); }

std::string Base64(const imagefx::Bytes& b)
{
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < b.size(); i += 3) {
        const uint32_t v = (uint32_t(b[i]) << 16) | (uint32_t(b[i + 1]) << 8) | b[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += k[(v >> s) & 63];
    }
    if (i < b.size()) {
        uint32_t v = uint32_t(b[i]) << 16;
        if (i + 1 < b.size()) v |= uint32_t(b[i + 1]) << 8;
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += i + 1 < b.size() ? k[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::unique_ptr<TBitmap> Solid(int32_t w, int32_t h, uint32_t word)
{
    const std::vector<uint32_t> pixels(size_t(w) * size_t(h), word);
    return std::unique_ptr<TBitmap>(BitmapLoader(pixels.data(), w, h).GetFrame(0));
}

// The image-loaded events posted so far (not yet run), in order.
std::vector<std::map<std::string, std::string>> PostedImageEvents()
{
    std::vector<std::map<std::string, std::string>> out;
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    for (HTTP_REQ_CONTEXT* c = HTTP_ListHead(); c != nullptr; c = c->next) {
        if (c->process != &PostedAsyncEvent_Process) continue;
        const auto* e = static_cast<const PostedAsyncEvent*>(c->userData);
        if (e != nullptr && e->subType == 60) out.push_back(MapSnapshot(e->mapIndex));
    }
    return out;
}

class SpriteRuntimeThreadTest : public rendertest::RendererGLFixture {
protected:
    void SetUp() override
    {
        RendererGLFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(Start());
        textureload::EnsureJobManager();
        TextureLoadManager::Get().Reset();
        TextureLoadManager::Get().Init();
        sandbox = std::make_unique<FileTestSandbox>();
        ScriptError_ResetForTests();
        ErrorDialog_SetFunction([](const char*, bool) { return true; });
    }
    void TearDown() override
    {
        PumpUntil([] { return TextureLoadManager::Get().SpriteRequestCount() == 0; }, nullptr, 3000);
        TextureLoadManager::Get().Reset();
        HTTP_ResetForTests();
        Sprite_FreeAll();
        sandbox.reset();
        ScriptError_ResetForTests();
        PendingRoom = -1;
        g_QuitMessagePosted = false;
        RendererGLFixture::TearDown();
    }

    void Bundle(const std::string& name, const imagefx::Bytes& bytes)
    {
        FileTestSandbox::Write(sandbox->bundle + name, Text(bytes));
    }
    static bool Finished() { return TextureLoadManager::Get().SpriteRequestCount() == 0; }

    std::unique_ptr<FileTestSandbox> sandbox;
};

TEST_F(SpriteRuntimeThreadTest, StripsSplitIntoFramesAndDropLeftoverColumns)
{
    std::vector<uint32_t> pixels(100 * 20, 0xFF808080u);
    const int32_t index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    const char* name = s->name;
    ASSERT_TRUE(s->LoadFromPixels(pixels.data(), 100, 20, 3, true, false, false, 4, 5, true));
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->width, 33);
    EXPECT_EQ(s->height, 20);
    ASSERT_EQ(s->bitmaps.size(), 3u);
    EXPECT_EQ(s->bitmaps[2]->GetWidth(), 33);
    ASSERT_EQ(s->pageEntries.size(), 3u);
    EXPECT_EQ(s->pageEntriesOwned, 1);
    EXPECT_EQ(s->pageEntries[1]->croppedWidth, 33);
    EXPECT_EQ(TPE_TextureId(s->pageEntries[1]), s->textures[1]);
    EXPECT_EQ(s->xorigin, 4);
    EXPECT_EQ(s->index, index);
    EXPECT_EQ(s->name, name);
    ASSERT_TRUE(s->LoadFromPixels(pixels.data(), 100, 20, 0, true, false, false, 0, 0, true));
    EXPECT_EQ(s->frameCount, 1);
    EXPECT_EQ(s->width, 100);
    // More frames than columns: nothing is split.
    EXPECT_FALSE(s->LoadFromPixels(pixels.data(), 100, 20, 101, true, false, false, 0, 0, true));
    EXPECT_EQ(s->frameCount, 0);
}

TEST_F(SpriteRuntimeThreadTest, BadImagesFailCleanlyAndLeaveTheSpriteAsItWas)
{
    const imagefx::Bytes good = Png(8, 4, [](uint32_t, uint32_t) { return true; });
    imagefx::Bytes truncated(good.begin(), good.begin() + long(good.size() / 2));
    imagefx::Bytes wrongMagic = good;
    wrongMagic[1] = 'X';
    const imagefx::Bytes astc = {0x13, 0xAB, 0xA1, 0x5C, 4, 4, 1, 8, 0, 0, 4, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    const imagefx::Bytes huge = imagefx::PatchPNGSize(good, 100000, 100000);
    struct Case {
        const char* what;
        imagefx::Bytes bytes;
    } cases[] = {{"truncated", truncated}, {"wrong magic", wrongMagic}, {"empty", {}},
                 {"astc", astc},           {"huge header", huge}};
    const int32_t index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    ASSERT_TRUE(s->LoadFromData(good.data(), int32_t(good.size()), 2, false, false, false, 0, 0, true));
    for (const Case& c : cases) {
        EXPECT_FALSE(s->LoadFromData(c.bytes.data(), int32_t(c.bytes.size()), 1, false, false, false, 0, 0, true))
            << c.what;
        EXPECT_EQ(s->frameCount, 2) << c.what;
    }
    // A frame count above the image's width.
    EXPECT_FALSE(s->LoadFromData(good.data(), int32_t(good.size()), 9, false, false, false, 0, 0, true));
    // "data:" text: with and without its comma, and bad base64.
    const std::string b64 = Base64(good);
    struct TextCase {
        std::string name;
        bool loads;
    } texts[] = {{"data:image/png;base64," + b64, true},
                 {"data:," + b64, true},
                 {"data:image/png;base64" + b64, false},
                 {"data:image/png;base64,!!!!", false},
                 {"data:image/png;base64," + b64.substr(0, 20), false}};
    for (const TextCase& t : texts)
        EXPECT_EQ(s->LoadFromFile(t.name.c_str(), 1, false, false, false, 0, 0, true), t.loads) << t.name;
    EXPECT_EQ(s->width, 8);
}

TEST_F(SpriteRuntimeThreadTest, AddingFilesReusesTheSlotOfAFailedAdd)
{
    Bundle("ship.png", Png(12, 6, [](uint32_t x, uint32_t) { return x < 6; }));
    const int32_t before = Sprite_SlotCount();
    EXPECT_EQ(Sprite_Add("missing.png", 1, false, false, false, 0, 0, false), -1);
    EXPECT_EQ(Sprite_Add(nullptr, 1, false, false, false, 0, 0, false), -1);
    EXPECT_EQ(Sprite_SlotCount(), before);
    const int32_t index = Sprite_Add("ship.png", 2, false, false, false, 3, 2, false);
    EXPECT_EQ(index, before);
    ASSERT_NE(Sprite_Get(index), nullptr);
    EXPECT_EQ(Sprite_Get(index)->frameCount, 2);
    EXPECT_EQ(Sprite_Find(("__newsprite" + std::to_string(index)).c_str()), index);
    EXPECT_EQ(Sprite_Get(index)->name, Sprite_GetName(index));
    // A file in the save area comes first; replace keeps the index and name.
    FileTestSandbox::Write(sandbox->save + "ship.png", Text(Png(20, 10, [](uint32_t, uint32_t) { return true; })));
    EXPECT_TRUE(Sprite_Replace(index, "ship.png", 1, true, false, false, 0, 0));
    EXPECT_EQ(Sprite_Get(index)->width, 20);
    EXPECT_EQ(Sprite_Get(index)->index, index);
    EXPECT_FALSE(Sprite_Replace(index, "missing.png", 1, true, false, false, 0, 0));
    EXPECT_FALSE(Sprite_Replace(999, "ship.png", 1, true, false, false, 0, 0));
    EXPECT_EQ(Sprite_Get(index)->width, 20);
}

TEST_F(SpriteRuntimeThreadTest, AddExtDecodesOnWorkersIntoOneStripTexture)
{
    // 96 x 32, three frames, each opaque over x 4..27 and y 2..29 of its frame.
    Bundle("strip.png", Png(96, 32, [](uint32_t x, uint32_t y) {
               const uint32_t fx = x % 32;
               return fx >= 4 && fx <= 27 && y >= 2 && y <= 29;
           }));
    const int32_t index = Sprite_AddExt("strip.png", 3, 16, 16, false);
    ASSERT_GE(index, 0);
    // The sprite exists at once but has no frames until the request ends.
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0);
    ASSERT_TRUE(PumpUntil(&Finished));
    const CSprite* s = Sprite_Get(index);
    ASSERT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->width, 32);
    EXPECT_EQ(s->height, 32);
    EXPECT_EQ(s->xorigin, 16);
    ASSERT_EQ(s->textures.size(), 1u);
    for (int16_t k = 0; k < 3; ++k) {
        const TPE* e = s->pageEntries[size_t(k)];
        EXPECT_EQ(e->x, 4 + 32 * k);
        EXPECT_EQ(e->y, 2);
        EXPECT_EQ(e->width, 24);
        EXPECT_EQ(e->height, 28);
        EXPECT_EQ(e->xOffset, 4);
        EXPECT_EQ(e->yOffset, 2);
        EXPECT_EQ(e->croppedWidth, 24);
        EXPECT_EQ(e->frameWidth, 32);
        EXPECT_EQ(e->frameHeight, 32);
        EXPECT_EQ(TPE_TextureId(e), s->textures[0]);
    }
    EXPECT_EQ(s->bboxLeft, 4.0f);
    EXPECT_EQ(s->bboxRight, 27.0f);
    EXPECT_EQ(s->bboxTop, 2.0f);
    EXPECT_EQ(s->bboxBottom, 29.0f);
    const auto events = PostedImageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("status"), "0");
    EXPECT_EQ(events[0].at("id"), std::to_string(index));
    EXPECT_EQ(events[0].at("filename"), "strip.png");
    EXPECT_EQ(events[0].at("http_status"), "200");
}

TEST_F(SpriteRuntimeThreadTest, AddExtEdgeCasesAndFailuresPostTheirStatus)
{
    // A 100-wide strip of 3 frames (33 each, last column ignored) whose
    // middle frame is empty; frame count 0 loads one frame; prefetch keeps
    // the pixels for an upload at once.
    Bundle("gappy.png", Png(100, 8, [](uint32_t x, uint32_t) { return x < 33 || x >= 66; }));
    const int32_t gappy = Sprite_AddExt("gappy.png", 3, 0, 0, true);
    const int32_t single = Sprite_AddExt("gappy.png", 0, 0, 0, false);
    ASSERT_TRUE(PumpUntil(&Finished));
    const CSprite* s = Sprite_Get(gappy);
    ASSERT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->width, 33);
    const TPE* empty = s->pageEntries[1];
    EXPECT_EQ(empty->x, 33);
    EXPECT_EQ(empty->width, 1);
    EXPECT_EQ(empty->croppedHeight, 1);
    EXPECT_EQ(s->bboxLeft, 0.0f);
    EXPECT_EQ(s->bboxRight, 32.0f);
    EXPECT_EQ(Sprite_Get(single)->frameCount, 1);
    EXPECT_EQ(Sprite_Get(single)->width, 100);
    HTTP_ResetForTests();

    // Missing file: -1 and the -3 event at once, with id -1.
    const int32_t count = Sprite_SlotCount();
    EXPECT_EQ(Sprite_AddExt("nowhere.png", 1, 0, 0, false), -1);
    EXPECT_EQ(Sprite_SlotCount(), count);
    auto events = PostedImageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("status"), "-3");
    EXPECT_EQ(events[0].at("id"), "-1");
    EXPECT_EQ(events[0].at("http_status"), "0");
    HTTP_ResetForTests();

    // Not an image, an image that does not decode, more frames than columns.
    Bundle("note.png", imagefx::Bytes{'h', 'e', 'l', 'l', 'o'});
    imagefx::Bytes broken = Png(8, 8, [](uint32_t, uint32_t) { return true; });
    broken.resize(broken.size() - 30);
    Bundle("broken.png", broken);
    Bundle("narrow.png", Png(4, 4, [](uint32_t, uint32_t) { return true; }));
    for (const char* name : {"note.png", "broken.png", "narrow.png"})
        EXPECT_GE(name == std::string("narrow.png") ? Sprite_AddExt(name, 9, 0, 0, false)
                                                    : Sprite_AddExt(name, 1, 0, 0, false),
                  0);
    ASSERT_TRUE(PumpUntil(&Finished));
    events = PostedImageEvents();
    ASSERT_EQ(events.size(), 3u);
    for (const auto& e : events) EXPECT_EQ(e.at("status"), "-5") << e.at("filename");

    // Deleting the sprite while its request runs cancels it: status -2.
    HTTP_ResetForTests();
    const int32_t gone = Sprite_AddExt("gappy.png", 1, 0, 0, false);
    EXPECT_TRUE(Sprite_Delete(gone));
    ASSERT_TRUE(PumpUntil(&Finished));
    events = PostedImageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("status"), "-2");
}

TEST_F(SpriteRuntimeThreadTest, UrlsLoadWhenTheirDownloadCompletes)
{
    const imagefx::Bytes image = Png(16, 8, [](uint32_t, uint32_t) { return true; });
    LoopbackHttpServer server([&](const LoopbackRequest& r) {
        LoopbackAnswer a;
        if (r.target == "/ship.png") a.body = Text(image);
        else a.status = 404, a.reason = "Not Found";
        return a;
    });
    const int32_t added = Sprite_Add(server.Url("/ship.png").c_str(), 2, false, false, false, 0, 0, false);
    ASSERT_GE(added, 0);
    EXPECT_EQ(Sprite_Get(added)->frameCount, 0);
    const int32_t ext = Sprite_AddExt(server.Url("/ship.png").c_str(), 1, 0, 0, false);
    const int32_t missing = Sprite_AddExt(server.Url("/none.png").c_str(), 1, 0, 0, false);
    const std::string small = "data:," + Base64(Png(4, 4, [](uint32_t, uint32_t) { return true; }));
    const int32_t replaced = Sprite_Add(small.c_str(), 1, false, false, false, 0, 0, false);
    ASSERT_GE(replaced, 0);
    EXPECT_EQ(Sprite_Get(replaced)->width, 4);
    EXPECT_FALSE(Sprite_Replace(replaced, server.Url("/ship.png").c_str(), 1, true, false, false, 0, 0));
    EXPECT_EQ(Sprite_Get(replaced)->width, 4);
    ASSERT_TRUE(PumpUntil([&] {
        HandleAsyncEvents();
        return Sprite_Get(added)->frameCount == 2 && Sprite_Get(replaced)->width == 16 &&
               Sprite_Get(ext)->frameCount == 1 && Finished() && HTTP_ContextCount() == 0;
    }));
    EXPECT_EQ(Sprite_Get(added)->width, 8);
    EXPECT_EQ(Sprite_Get(missing)->frameCount, 0);
}

TEST_F(SpriteRuntimeThreadTest, CannedDownloadsReportTheirStatus)
{
    const imagefx::Bytes image = Png(6, 6, [](uint32_t, uint32_t) { return true; });
    struct Case {
        const char* what;
        int32_t httpStatus;
        imagefx::Bytes body;
        const char* status;
        int32_t frames;
    } cases[] = {{"image", 200, image, "0", 1},
                 {"not decodable", 200, {'n', 'o', 'p', 'e'}, "-5", 0},
                 {"no data", 200, {}, "-1", 0},
                 {"not found", 404, {'x'}, "0", 0}};
    for (const Case& c : cases) {
        const int32_t index = Sprite_AddEmpty();
        SpriteDownload download{index, 1, 0, 0, 0};
        auto* context = new HTTP_REQ_CONTEXT("http://host/a.png", int64_t(c.body.size()), nullptr, nullptr, nullptr,
                                             true);
        if (!c.body.empty()) std::memcpy(context->data, c.body.data(), c.body.size());
        context->size = int64_t(c.body.size());
        context->httpStatus = c.httpStatus;
        int32_t map = -1;
        ConsoleCapture console;
        EXPECT_EQ(Sprite_OnImageDownloaded(context, &download, &map), 60) << c.what;
        const auto values = MapSnapshot(map);
        EXPECT_EQ(values.at("status"), c.status) << c.what;
        EXPECT_EQ(values.at("http_status"), std::to_string(c.httpStatus)) << c.what;
        EXPECT_EQ(values.at("filename"), "http://host/a.png") << c.what;
        EXPECT_EQ(Sprite_Get(index)->frameCount, c.frames) << c.what;
        if (std::string(c.status) == "-5") {
            EXPECT_NE(console.text().find("Failed to decode data in Sprite_Add http://host/a.png\n"), std::string::npos);
        }
        DsMapDestroyIfExists(map);
        HTTP_RemoveContext(context);
    }
}

// ---------------------------------------------------------------- composition and copies

// A data-file-like sprite: two 8 x 8 frames stored at half scale (4 x 4) on a
// page, its entries not owned.
struct HalfScaleSprite {
    int32_t page = -1;
    TPE entries[2]{};
    int32_t index = -1;

    void Make()
    {
        std::vector<uint32_t> pixels(8 * 4, 0xFF3060C0u);
        page = Texture_CreateFromPixels(8, 4, pixels.data(), 8 * 4 * 4, 6);
        entries[0] = TPE{0, 0, 4, 4, 0, 0, 8, 8, 8, 8, int16_t(page)};
        entries[1] = TPE{4, 0, 4, 4, 0, 0, 8, 8, 8, 8, int16_t(page)};
        index = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(index);
        s->width = s->height = 8;
        s->frameCount = 2;
        s->fromDataFile = 1;
        s->pageEntries = {&entries[0], &entries[1]};
        s->bboxRight = s->bboxBottom = 7;
    }
    void Drop()
    {
        if (CSprite* s = Sprite_Get(index)) s->pageEntries.clear();
        Texture_Unload(page);
    }
};

TEST_F(SpriteRuntimeThreadTest, DuplicatesOfHalfScaleFramesKeepTheirDrawnSize)
{
    HalfScaleSprite source;
    source.Make();
    const int32_t copy = Sprite_Duplicate(source.index);
    ASSERT_GE(copy, 0);
    const CSprite* s = Sprite_Get(copy);
    EXPECT_EQ(s->pageEntriesOwned, 1);
    ASSERT_EQ(s->bitmaps.size(), 2u);
    ASSERT_EQ(s->pageEntries.size(), 2u);
    for (const TPE* e : s->pageEntries) {
        EXPECT_NE(TPE_TextureId(e), source.page);
        EXPECT_EQ(e->croppedWidth, 8);
        EXPECT_EQ(e->croppedHeight, 8);
        EXPECT_EQ(e->frameWidth, 8);
    }
    EXPECT_EQ(Sprite_Duplicate(-1), -1);
    EXPECT_EQ(Sprite_Duplicate(12345), -1);
    // The source's page entries are untouched.
    EXPECT_EQ(source.entries[0].croppedWidth, 8);
    EXPECT_EQ(source.entries[0].width, 4);
    source.Drop();
}

TEST_F(SpriteRuntimeThreadTest, AssignSharesDataFileEntriesAndAMergeIntoTheCopyTakesItsOwn)
{
    HalfScaleSprite source;
    source.Make();
    const int32_t copy = Sprite_AddEmpty();
    ASSERT_TRUE(Sprite_Assign(copy, source.index));
    CSprite* s = Sprite_Get(copy);
    EXPECT_EQ(s->pageEntriesOwned, 0);
    EXPECT_EQ(s->pageEntries[0], &source.entries[0]);
    EXPECT_EQ(s->fromDataFile, 0);
    EXPECT_EQ(s->index, copy);
    // Merging into the copy first gives it entries of its own.
    const int32_t extra = Sprite_AddEmpty();
    Sprite_Get(extra)->InitFromBitmap(*Solid(8, 8, 0xFFFFFFFFu), 1, 0, 0, 1, 0, 0, true);
    s->AddFromSprite(Sprite_Get(extra));
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->pageEntriesOwned, 1);
    ASSERT_EQ(s->pageEntries.size(), 3u);
    EXPECT_NE(s->pageEntries[0], &source.entries[0]);
    EXPECT_EQ(s->pageEntries[0]->croppedWidth, 8);
    EXPECT_NE(TPE_TextureId(s->pageEntries[0]), source.page);
    EXPECT_NE(TPE_TextureId(s->pageEntries[2]), TPE_TextureId(Sprite_Get(extra)->pageEntries[0]));
    // Clearing the copy leaves the file's entries alone.
    s->Clear();
    EXPECT_EQ(source.entries[1].x, 4);
    // A merge into the data-file sprite itself is refused.
    Sprite_Get(source.index)->AddFromSprite(Sprite_Get(extra));
    EXPECT_EQ(Sprite_Get(source.index)->frameCount, 2);
    EXPECT_NE(std::string(RuntimeError_LastMessage()).find("sprite_merge() requires the destination sprite"), std::string::npos);
    source.Drop();
}

TEST_F(SpriteRuntimeThreadTest, MergingALargerSpriteWithAndWithoutBitmaps)
{
    // With bitmaps: each new frame is resized to 32 x 32.
    const int32_t small = Sprite_AddEmpty();
    Sprite_Get(small)->InitFromBitmap(*Solid(32, 32, 0xFF0000FFu), 1, 1, 0, 1, 0, 0, true);
    const int32_t big = Sprite_AddEmpty();
    CSprite* b = Sprite_Get(big);
    b->InitFromBitmap(*Solid(64, 64, 0xFF00FF00u), 1, 1, 0, 1, 0, 0, true);
    b->AddFrameFromBitmap(*Solid(64, 64, 0xFFFF0000u), false, false, true);
    Sprite_Get(small)->AddFromSprite(b);
    const CSprite* s = Sprite_Get(small);
    ASSERT_EQ(s->frameCount, 3);
    ASSERT_EQ(s->bitmaps.size(), 3u);
    EXPECT_EQ(s->bitmaps[2]->GetWidth(), 32);
    EXPECT_EQ(s->textures.size(), 3u);
    EXPECT_EQ(s->pageEntries[2]->croppedWidth, 32);

    // Without bitmaps (a sprite_add_ext strip): entries and box halved.
    Bundle("strip.png", Png(64, 32, [](uint32_t x, uint32_t y) { return (x % 32) >= 8 && y >= 4; }));
    const int32_t strip = Sprite_AddExt("strip.png", 2, 0, 0, false);
    ASSERT_TRUE(PumpUntil(&Finished));
    CSprite* d = Sprite_Get(strip);
    ASSERT_EQ(d->frameCount, 2);
    ASSERT_TRUE(d->bitmaps.empty());
    const int32_t source = Sprite_AddEmpty();
    CSprite* src = Sprite_Get(source);
    src->InitFromBitmap(*Solid(64, 64, 0xFFFFFFFFu), 1, 1, 0, 1, 0, 0, true);
    src->pageEntries[0]->xOffset = 10;
    src->bboxLeft = 2, src->bboxRight = 60, src->bboxTop = 0, src->bboxBottom = 63;
    d->AddFromSprite(src);
    ASSERT_EQ(d->frameCount, 3);
    const TPE* merged = d->pageEntries[2];
    EXPECT_EQ(merged->croppedWidth, 32);
    EXPECT_EQ(merged->croppedHeight, 32);
    EXPECT_EQ(merged->xOffset, 5);
    EXPECT_EQ(merged->width, 64);
    EXPECT_GE(TPE_TextureId(merged), 0);
    EXPECT_NE(TPE_TextureId(merged), src->textures[0]);
    EXPECT_EQ(d->bboxLeft, 1.0f);
    EXPECT_EQ(d->bboxTop, 0.0f);
    EXPECT_EQ(d->bboxRight, 31.0f);
}

TEST_F(SpriteRuntimeThreadTest, FramesFromBitmapsAlphaFromASpriteAndClearing)
{
    const int32_t index = Sprite_AddEmpty();
    CSprite* s = Sprite_Get(index);
    const char* name = s->name;
    // The first frame gives an empty sprite its size.
    s->AddFrameFromBitmap(*Solid(10, 6, 0xFF112233u), false, false, true);
    EXPECT_EQ(s->width, 10);
    EXPECT_EQ(s->height, 6);
    s->AddFrameFromBitmap(*Solid(20, 12, 0xFF445566u), false, false, true);
    ASSERT_EQ(s->frameCount, 2);
    EXPECT_EQ(s->bitmaps[1]->GetWidth(), 10);
    EXPECT_EQ(s->textures.size(), 2u);
    // Alpha from a one-frame source: its brightness on every frame.
    const int32_t mask = Sprite_AddEmpty();
    Sprite_Get(mask)->InitFromBitmap(*Solid(10, 6, 0xFF303030u), 1, 0, 0, 1, 0, 0, true);
    s->SetAlphaFromSprite(Sprite_Get(mask));
    for (const CBitmap32* b : s->bitmaps) EXPECT_EQ(b->Pixels()[0] >> 24, 0x30u);
    // InitFromBitmap keeps the name; Clear restores the defaults.
    s->InitFromBitmap(*Solid(3, 3, 0xFFFFFFFFu), 0, 1, 0, 0, 1, 1, false);
    EXPECT_EQ(s->name, name);
    EXPECT_EQ(s->frameCount, 1);
    EXPECT_EQ(s->collisionKind, 0);
    s->Clear();
    EXPECT_EQ(s->width, 1);
    EXPECT_EQ(s->height, 1);
    EXPECT_EQ(s->collisionKind, COLLISION_KIND_PRECISE);
    // A data-file sprite as either side of the alpha copy is refused.
    HalfScaleSprite file;
    file.Make();
    Sprite_Get(mask)->SetAlphaFromSprite(Sprite_Get(file.index));
    EXPECT_NE(std::string(RuntimeError_LastMessage()).find("requires the source sprite to have been duplicated"),
              std::string::npos);
    file.Drop();
}

}  // namespace

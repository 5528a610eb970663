// Texture groups through the loader: the "TGIN" chunk and the page remap
// after "TXTR", external page file names, and the load manager loading a
// dynamic group's two PNG pages from external files over frames (status,
// placeholder, failures, cancellation, synchronous loads).
#include <cstring>

#include <memory>

#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Run/GameDataTestSupport.h"
#include "Files/Run/MainThread.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/FileTestSandbox.h"
#include "support/ConsoleCapture.h"
#include "support/PinGLDriver.h"
#include "support/ImageFixtures.h"
#include "support/TextureLoadPump.h"
#include "tools/datafile/TextureChunkWriter.h"

namespace {

using textureload::PumpUntil;

std::string PngFile(uint32_t w, uint32_t h, uint8_t red)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = red, rgba[i + 3] = 255;
    const auto png = imagefx::EncodeRGBA(w, h, rgba);
    return std::string(png.begin(), png.end());
}

class TextureLoadThreadTest : public GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        MainThread_Register();
        // Video stays up for the process, as in the renderer tests: the
        // drivers it loads are not unloaded under the leak checker.
        PinGLDriver();
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        rendertest::ResetRendererGlobals();
        g_WindowInfo.width = g_WindowInfo.height = 64;
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0));
        textureload::EnsureJobManager();
        TextureLoadManager::Get().Reset();
        TextureLoadManager::Get().Init();
        sandbox = std::make_unique<FileTestSandbox>();
    }
    void TearDown() override
    {
        // Reads and decodes still running find no request and free their data.
        PumpUntil([] { return TextureLoadManager::Get().TextureRequestCount() == 0; }, nullptr, 2000);
        TextureLoadManager::Get().Reset();
        textureload::DropJobManager();
        Sprite_FreeAll();
        sandbox.reset();
        Graphics::Shutdown();
        rendertest::ResetRendererGlobals();
        GameDataTest::TearDown();
    }

    // Page 0 in the file (default group "Default"); pages 1 and 2 external
    // 8 x 4 pages of the dynamic group "Levels" in "tex" with ".png"; page 3
    // external without a group; an internal group holding page 0.
    static TextureChunks Description(std::optional<std::string> directory = std::string("tex"))
    {
        TextureChunks t;
        TexturePageDescription inFile;
        inFile.image = RawImage(2, 2, std::vector<uint32_t>(4, 0xFF00FF00u));
        TexturePageDescription a, b, loose;
        a.width = b.width = loose.width = 8;
        a.height = b.height = loose.height = 4;
        a.groupFile = 0;
        b.groupFile = 1;
        loose.groupFile = 5;
        t.pages = {inFile, a, b, loose};
        t.entries = {{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0}, {0, 0, 8, 4, 0, 0, 8, 4, 8, 4, 1}};
        TextureGroupDescription def{"Default", std::nullopt, std::nullopt, 0, {0}, {3, 4}, {}, {}};
        TextureGroupDescription dyn{"Levels", directory, std::string(".png"), 1, {1, 2}, {7}, {1}, {2}};
        TextureGroupDescription internal{"__VQ__Fonts", std::nullopt, std::nullopt, 0, {}, {}, {}, {}};
        t.groups = {def, dyn, internal};
        return t;
    }

    bool LoadWith(const TextureChunks& t)
    {
        DataFileWriter writer;
        t.AddTo(writer);
        m_bytes = writer.Build();
        return ScanAndLoad(m_bytes);
    }

    void WritePages(const std::string& first, const std::string& second)
    {
        FileTestSandbox::Write(sandbox->bundle + "tex/Levels_0.png", first);
        FileTestSandbox::Write(sandbox->bundle + "tex/Levels_1.png", second);
    }

    static int32_t PageId(int32_t dataFilePage)
    {
        int32_t n = 0;
        return Texture_PageRemap(&n)[dataFilePage];
    }
    static int32_t Status() { return TextureGroup_GetStatus(1); }

    std::unique_ptr<FileTestSandbox> sandbox;
    std::vector<uint8_t> m_bytes;
};

TEST_F(TextureLoadThreadTest, GroupsReadTheirListsAndTheirPagesLearnTheirGroup)
{
    ASSERT_TRUE(LoadWith(Description()));
    ASSERT_EQ(TextureGroup_Count(), 3);
    int32_t index = -1;
    const TextureGroup* g = TextureGroup_Find("LEVELS", &index);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(TextureGroup_Find(nullptr, &index), nullptr);
    EXPECT_EQ(g->kind, TEXTUREGROUP_DYNAMIC);
    EXPECT_EQ(g->textures, (std::vector<int32_t>{PageId(1), PageId(2)}));
    EXPECT_EQ(g->sprites, std::vector<int32_t>{7});
    EXPECT_EQ(g->fonts, std::vector<int32_t>{2});
    EXPECT_EQ(TextureGroup_FindForTexture(PageId(2)), g);
    EXPECT_EQ(Texture_Get(PageId(2))->group, 1);
    EXPECT_EQ(Texture_Get(PageId(3))->group, -1);
    EXPECT_EQ(Texture_Get(PageId(0))->internalGroup, 0);
    EXPECT_TRUE(TextureGroup_Get(2)->Internal());
    // Default groups start loaded, dynamic ones not.
    EXPECT_EQ(TextureGroup_Get(0)->loaded, 1);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(TextureGroup_GetStatus(9), -1);
    // External page names: with the directory, without it, without a group.
    EXPECT_EQ(TextureGroup_PageFileName(PageId(2)), "tex/Levels_1.png");
    EXPECT_EQ(TextureGroup_PageFileName(PageId(3)), "texture_3.vqtex");
    ASSERT_TRUE(LoadWith(Description(std::string(""))));
    EXPECT_EQ(TextureGroup_PageFileName(PageId(1)), "Levels_0.png");
    ASSERT_TRUE(LoadWith(Description(std::nullopt)));
    EXPECT_EQ(TextureGroup_PageFileName(PageId(1)), "Levels_0.png");
    // The overlay panel lists the groups that are not internal.
    const auto texts = TextureGroup_InfoTexts();
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0].text, "Texture Group Info");
    EXPECT_EQ(texts[4].text, "Loaded");
    EXPECT_EQ(texts[5].text, "Levels");
    EXPECT_EQ(texts[6].text, "Unloaded");
    EXPECT_EQ(texts[6].x, 210.0f);
}

TEST_F(TextureLoadThreadTest, ANewerVersionLeavesNoGroupsAndDamageFails)
{
    TextureChunks t = Description();
    t.groupVersion = 2;
    ASSERT_TRUE(LoadWith(t));
    EXPECT_EQ(TextureGroup_Count(), 0);
    // A page list past the end of the file.
    DataFileWriter writer;
    Description().AddTo(writer);
    m_bytes = writer.Build();
    const uint32_t entry = ReadLE32(m_bytes.data() + writer.LabelOffset("TGIN:g1"));
    (void)entry;
    std::memset(m_bytes.data() + writer.LabelOffset("TGIN:g1") + 16, 0xFF, 4);
    EXPECT_FALSE(ScanAndLoad(m_bytes));
}

TEST_F(TextureLoadThreadTest, AnAsynchronousLoadMovesThroughTheStatusesAndReplacesThePlaceholder)
{
    ASSERT_TRUE(LoadWith(Description()));
    WritePages(PngFile(8, 4, 200), PngFile(8, 4, 100));
    // The placeholder: a one-frame sprite with a texture of its own.
    const int32_t holder = Sprite_AddEmpty();
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::unique_ptr<TBitmap> dot(BitmapLoader(white, 2, 2).GetFrame(0));
    Sprite_Get(holder)->InitFromBitmap(*dot, 1, 0, 0, 1, 0, 0, true);
    TextureLoadManager::Get().placeholderSprite = holder;
    const GPUTexture* placeholder = Texture_Get(Sprite_Get(holder)->textures[0])->texture;
    // Drawn before it is loaded, with implicit loading off: the placeholder.
    TextureLoadManager::Get().implicitLoading = 0;
    TexturePage* page = Texture_GetForDraw(PageId(2));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->borrowed, 1);
    EXPECT_EQ(page->texture, placeholder);
    EXPECT_EQ(TextureLoadManager::Get().GroupRequestCount(), 0);

    EXPECT_EQ(Status(), 0);
    ASSERT_TRUE(TextureLoadManager::Get().LoadGroup(1, false, true));
    EXPECT_EQ(Status(), 1);
    // A second load before the first ends queues nothing.
    EXPECT_FALSE(TextureLoadManager::Get().LoadGroup(1, false, true));
    EXPECT_EQ(TextureLoadManager::Get().GroupRequestCount(), 1);
    int32_t frames = 0;
    ASSERT_TRUE(PumpUntil([] { return Status() == 2; }, &frames));
    EXPECT_GE(frames, 2);
    EXPECT_EQ(page->borrowed, 0);
    EXPECT_NE(page->texture, placeholder);
    EXPECT_EQ(page->width, 8);
    ASSERT_TRUE(PumpUntil([] { return TextureLoadManager::Get().GroupRequestCount() == 0; }));
    EXPECT_EQ(Status(), 2);
    // Fetching makes the GPU copies: 3.
    ASSERT_TRUE(TextureLoadManager::Get().LoadGroup(1, true, true));
    ASSERT_TRUE(PumpUntil([] { return Status() == 3; }));
    ASSERT_TRUE(PumpUntil([] { return TextureLoadManager::Get().GroupRequestCount() == 0; }));
    // A fetched group is loaded at once; unloading takes it back to 0.
    EXPECT_TRUE(TextureLoadManager::Get().LoadGroup(1, true, true));
    EXPECT_TRUE(TextureLoadManager::Get().UnloadGroup(1));
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Texture_Get(PageId(1))->texture, nullptr);
}

TEST_F(TextureLoadThreadTest, AFetchedLoadDecodesOnWorkersAndADrawQueuesTheWholeGroup)
{
    ASSERT_TRUE(LoadWith(Description()));
    WritePages(PngFile(8, 4, 200), PngFile(8, 4, 100));
    // Implicit loading: a draw of one page queues its group; with no
    // placeholder or fallback nothing is drawn meanwhile.
    EXPECT_EQ(Texture_GetForDraw(PageId(1)), nullptr);
    EXPECT_EQ(TextureLoadManager::Get().GroupRequestCount(), 1);
    EXPECT_EQ(Texture_GetForDraw(PageId(2)), nullptr);
    EXPECT_EQ(TextureLoadManager::Get().GroupRequestCount(), 1);
    ASSERT_TRUE(PumpUntil([] { return Status() == 3; }));
    const TexturePage* page = Texture_GetForDraw(PageId(2));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Ready());
    EXPECT_NE(page->texture->flags & TEX_COUNTED, 0u);
}

TEST_F(TextureLoadThreadTest, AMissingOrCorruptPageEndsTheLoadAsFailed)
{
    struct Case {
        const char* what;
        bool writeSecond;
        std::string second;
        bool fetch;
    };
    std::string truncated = PngFile(8, 4, 10);
    truncated.resize(truncated.size() / 2);
    const Case cases[] = {
        {"missing", false, "", true},
        {"corrupt, decoded on a worker", true, truncated, true},
        {"damaged header, made from the file", true, std::string("\x89PNG\r\n\x1a\n", 8) + "garbage!", false},
        {"no image at all", true, "not an image", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadWith(Description())) << c.what;
        std::remove((sandbox->bundle + "tex/Levels_1.png").c_str());
        FileTestSandbox::Write(sandbox->bundle + "tex/Levels_0.png", PngFile(8, 4, 1));
        if (c.writeSecond) FileTestSandbox::Write(sandbox->bundle + "tex/Levels_1.png", c.second);
        ASSERT_TRUE(TextureLoadManager::Get().LoadGroup(1, c.fetch, true)) << c.what;
        int32_t frames = 0;
        // Frames as long as a game's: the load ends within a few of them.
        ASSERT_TRUE(PumpUntil([] { return TextureLoadManager::Get().GroupRequestCount() == 0; }, &frames, 5000, 16))
            << c.what;
        EXPECT_LE(frames, 30) << c.what;
        EXPECT_EQ(TextureGroup_Get(1)->failed, 1) << c.what;
        EXPECT_EQ(TextureGroup_Get(1)->loaded, 0) << c.what;
        EXPECT_EQ(Texture_Get(PageId(2))->loadFailed, -1) << c.what;
        EXPECT_TRUE(Texture_Get(PageId(1))->Ready()) << c.what;
        TextureLoadManager::Get().UnloadGroup(1);
    }
}

TEST_F(TextureLoadThreadTest, UnloadingWhileReadingCancelsTheRequests)
{
    ASSERT_TRUE(LoadWith(Description()));
    WritePages(PngFile(8, 4, 200), PngFile(8, 4, 100));
    ASSERT_TRUE(TextureLoadManager::Get().LoadGroup(1, true, true));
    EXPECT_TRUE(TextureLoadManager::Get().UnloadGroup(1));
    ASSERT_TRUE(PumpUntil([] {
        return TextureLoadManager::Get().GroupRequestCount() == 0 && TextureLoadManager::Get().TextureRequestCount() == 0;
    }));
    EXPECT_EQ(TextureGroup_Get(1)->loaded, 0);
    EXPECT_EQ(Texture_Get(PageId(1))->texture, nullptr);
    EXPECT_EQ(Status(), 0);
}

TEST_F(TextureLoadThreadTest, SynchronousLoadsDefaultGroupsAndBadIndices)
{
    ASSERT_TRUE(LoadWith(Description()));
    WritePages(PngFile(8, 4, 200), PngFile(8, 4, 100));
    ConsoleCapture console;
    EXPECT_TRUE(TextureLoadManager::Get().LoadGroup(0, true, true));
    EXPECT_NE(console.text().find("Only dynamic groups can be loaded with texturegroup_load() - \"Default\" is of "
                                  "type Default\n"),
              std::string::npos);
    EXPECT_FALSE(TextureLoadManager::Get().LoadGroup(7, true, true));
    EXPECT_NE(console.text().find("Texture group with index 7 not found\n"), std::string::npos);
    EXPECT_FALSE(TextureLoadManager::Get().UnloadGroup(0));
    EXPECT_NE(console.text().find("Texture group Default is in WAD and can't be unloaded\n"), std::string::npos);
    // Synchronously the pages are read, made and fetched at once.
    EXPECT_TRUE(TextureLoadManager::Get().LoadGroup(1, true, false));
    EXPECT_EQ(Status(), 3);
    EXPECT_EQ(TextureLoadManager::Get().TextureRequestCount(), 0);
    // A synchronous load of a group whose page is missing fails and marks it.
    TextureLoadManager::Get().UnloadGroup(1);
    std::remove((sandbox->bundle + "tex/Levels_0.png").c_str());
    EXPECT_FALSE(TextureLoadManager::Get().LoadGroup(1, true, false));
    EXPECT_EQ(TextureGroup_Get(1)->failed, 1);
}

TEST(TextureLoadIds, CountersRestartAtZeroAfterTheLargestInt)
{
    int32_t counter = INT32_MAX - 1;
    EXPECT_EQ(TextureLoad_TakeId(counter), INT32_MAX - 1);
    EXPECT_EQ(TextureLoad_TakeId(counter), INT32_MAX);
    EXPECT_EQ(TextureLoad_TakeId(counter), 0);
    EXPECT_EQ(TextureLoad_TakeId(counter), 1);
}

}  // namespace

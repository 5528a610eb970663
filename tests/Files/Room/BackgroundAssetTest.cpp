// The background table from "BGND" chunks written by the data-file writer:
// record versions, the frame table, lookups, and damaged chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Runner/ChunkReader.h"
#include "tools/datafile/BackgroundChunkWriter.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/datafile/TextureChunkWriter.h"

namespace {

std::vector<uint8_t> BuildFile(const BackgroundChunk& backgrounds)
{
    DataFileWriter writer;
    TextureChunks textures;
    TextureEntryDescription e;
    e.width = e.croppedWidth = e.frameWidth = 32;
    e.height = e.croppedHeight = e.frameHeight = 24;
    textures.entries.push_back(e);
    textures.AddTo(writer);
    backgrounds.AddTo(writer);
    return writer.Build();
}

// The payload offset and length of a chunk.
bool FindChunk(const std::vector<uint8_t>& image, const char (&tag)[5], uint32_t* at, uint32_t* length)
{
    uint32_t p = 8;
    while (p + 8 <= image.size()) {
        const uint32_t t = ReadLE32(image.data() + p), n = ReadLE32(image.data() + p + 4);
        if (t == ChunkTag(tag)) {
            *at = p + 8;
            *length = n;
            return true;
        }
        p += 8 + n;
    }
    return false;
}

bool Load(std::vector<uint8_t>& image)
{
    GameData_ClearLoadError();
    uint32_t at = 0, length = 0;
    if (!FindChunk(image, "BGND", &at, &length)) return false;
    ChunkReader reader(ChunkTag("BGND"), image.data(), uint32_t(image.size()), at, length);
    return Background_LoadChunk(reader);
}

BackgroundDescription Tileset(const std::string& name)
{
    BackgroundDescription b;
    b.name = name;
    b.entry = 0;
    b.tileWidth = 8;
    b.tileHeight = 8;
    b.horizontalSeparator = 1;
    b.verticalSeparator = 2;
    b.columns = 4;
    b.framesPerTile = 2;
    b.tileCount = 3;
    b.frameLength = 250000;
    b.frames = {0, 0, 1, 2, 3, 7};
    return b;
}

class BackgroundAssetTest : public ::testing::Test {
protected:
    void TearDown() override { Background_FreeAll(); }
};

TEST_F(BackgroundAssetTest, ReadsRecordsOfEitherVersionAndTheirFrameTable)
{
    BackgroundChunk chunk;
    BackgroundDescription plain;
    plain.name = "bgPlain";
    plain.version = 1;
    plain.entry = 0;
    plain.transparent = true;
    plain.preload = true;
    chunk.backgrounds = {plain, std::nullopt, Tileset("tsWalls")};
    std::vector<uint8_t> image = BuildFile(chunk);
    ASSERT_TRUE(Load(image)) << GameData_LoadError();

    ASSERT_EQ(Background_Count(), 3);
    const CBackground* a = Background_Get(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 32);
    EXPECT_EQ(a->height, 24);
    EXPECT_EQ(a->transparent, 1);
    EXPECT_EQ(a->smooth, 0);
    EXPECT_EQ(a->preload, 1);
    EXPECT_EQ(a->tile_width, 0);
    EXPECT_EQ(a->tile_count, 0);
    EXPECT_EQ(a->frames, nullptr);
    EXPECT_EQ(a->texture, -1);
    EXPECT_NE(a->pageEntry, nullptr);

    const CBackground* t = Background_Get(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tile_width, 8);
    EXPECT_EQ(t->tile_horizontal_separator, 1);
    EXPECT_EQ(t->tile_vertical_separator, 2);
    EXPECT_EQ(t->tile_columns, 4);
    EXPECT_EQ(t->frame_count, 2);
    EXPECT_EQ(t->tile_count, 3);
    EXPECT_EQ(t->reserved, -1);
    EXPECT_EQ(t->frame_length, 250000);
    // Entry 2 x 2 + 1 is frame 1 of tile 2.
    EXPECT_EQ(t->FrameCell(2, 1), 7u);
    EXPECT_EQ(t->FrameCell(1, 0), 1u);
    // Outside the table: nothing, never a read past it.
    EXPECT_EQ(t->FrameCell(3, 0), 0u);
    EXPECT_EQ(t->FrameCell(1, 2), 0u);
    EXPECT_EQ(t->FrameCell(1, -1), 0u);

    // The entry stays the one in the file and no texture is made for it.
    Tileset_InitTextures();
    EXPECT_EQ(t->texture, -1);
    EXPECT_EQ(Tileset_GetTPE(t), reinterpret_cast<intptr_t>(t->pageEntry));
    EXPECT_EQ(t->ownsPageEntry, 0);
}

TEST_F(BackgroundAssetTest, LookupsNeverFail)
{
    BackgroundChunk chunk;
    chunk.backgrounds = {Tileset("tsA"), std::nullopt, Tileset("tsB")};
    std::vector<uint8_t> image = BuildFile(chunk);
    ASSERT_TRUE(Load(image));
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_FALSE(Background_Exists(-1));
    EXPECT_FALSE(Background_Exists(3));
    EXPECT_STREQ(Background_GetName(2), "tsB");
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_STREQ(Background_GetName(99), "<undefined>");
    EXPECT_EQ(Background_FindByName("tsB"), 2);
    EXPECT_EQ(Background_FindByName("TSB"), -1);
    std::vector<int32_t> ids;
    Background_CollectIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
}

// Damage to the chunk fails the read with a message that names the chunk.
TEST_F(BackgroundAssetTest, DamagedChunksFailCleanly)
{
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>& image, uint32_t payload, uint32_t length);
    };
    const Case cases[] = {
        {"count beyond the chunk", [](std::vector<uint8_t>& image, uint32_t p, uint32_t) {
             WriteLE32(image.data() + p, 100000);
         }},
        {"record past the file", [](std::vector<uint8_t>& image, uint32_t p, uint32_t) {
             WriteLE32(image.data() + p + 4, uint32_t(image.size()) - 8);
         }},
        {"page entry past the file", [](std::vector<uint8_t>& image, uint32_t p, uint32_t) {
             const uint32_t record = ReadLE32(image.data() + p + 4);
             WriteLE32(image.data() + record + 16, uint32_t(image.size()) - 4);
         }},
        {"frame table past the file", [](std::vector<uint8_t>& image, uint32_t p, uint32_t) {
             const uint32_t record = ReadLE32(image.data() + p + 4);
             WriteLE32(image.data() + record + 48, 0x40000000);  // tile count
         }},
        {"name past the file", [](std::vector<uint8_t>& image, uint32_t p, uint32_t) {
             const uint32_t record = ReadLE32(image.data() + p + 4);
             WriteLE32(image.data() + record, uint32_t(image.size()) + 16);
         }},
    };
    for (const Case& c : cases) {
        BackgroundChunk chunk;
        chunk.backgrounds = {Tileset("tsA")};
        std::vector<uint8_t> image = BuildFile(chunk);
        uint32_t at = 0, length = 0;
        ASSERT_TRUE(FindChunk(image, "BGND", &at, &length));
        c.damage(image, at, length);
        EXPECT_FALSE(Load(image)) << c.what;
        EXPECT_NE(GameData_LoadError().find("BGND"), std::string::npos) << c.what << ": " << GameData_LoadError();
        EXPECT_EQ(Background_Get(0), nullptr) << c.what;
    }
}

}  // namespace

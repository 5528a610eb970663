// The sprite table, its name map and the "SPRT" reader: layouts and versions,
// stored masks, cull radii, the frame-sequence and nine-slice blocks, the
// payloads of the other kinds, and damaged records that must fail cleanly.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Files/Sequence/SequenceTracks.h"
#include "Platform/Hash.h"
#include "tests/Files/Sprite/SpriteTestSupport.h"
#include "tools/datafile/VectorPayloadWriter.h"

namespace {

using spritetest::BuildFile;
using spritetest::LoadSprites;

class SpriteAssetTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Sprite_FreeAll();
        GameData_ClearLoadError();
    }

    static SpriteDescription Square(const std::string& name, int32_t frames = 2)
    {
        SpriteDescription s;
        s.name = name;
        s.width = s.height = 16;
        s.bboxRight = s.bboxBottom = 15;
        for (int32_t i = 0; i < frames; ++i) s.frames.push_back(i);
        return s;
    }

    std::vector<uint8_t> Load(const SpriteChunk& chunk)
    {
        m_image = BuildFile(m_writer, chunk);
        EXPECT_TRUE(LoadSprites(m_image)) << GameData_LoadError();
        return m_image;
    }

    DataFileWriter m_writer;
    std::vector<uint8_t> m_image;
};

TEST_F(SpriteAssetTest, TheTableKeepsSlotsAndNamesAcrossDeletesAndAdditions)
{
    SpriteChunk chunk;
    chunk.sprites = {Square("sA"), std::nullopt, Square("sB"), Square("sA")};
    Load(chunk);
    EXPECT_EQ(Sprite_SlotCount(), 4);
    EXPECT_EQ(Sprite_Get(-1), nullptr);
    EXPECT_EQ(Sprite_Get(4), nullptr);
    // An empty slot has neither sprite nor name; later slots are unaffected.
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_STREQ(Sprite_GetName(2), "sB");
    EXPECT_EQ(Sprite_Get(2)->index, 2);
    // The later of two equal names answers.
    EXPECT_EQ(Sprite_Find("sA"), 3);
    EXPECT_EQ(Sprite_CountExisting(), 3);

    EXPECT_TRUE(Sprite_Delete(2));
    EXPECT_FALSE(Sprite_Delete(2));
    EXPECT_FALSE(Sprite_Exists(2));
    EXPECT_STREQ(Sprite_GetName(2), "<undefined>");
    EXPECT_EQ(Sprite_Find("sB"), -1);
    EXPECT_EQ(Sprite_AddEmpty(), 4);
    EXPECT_STREQ(Sprite_GetName(4), "__newsprite4");
    EXPECT_EQ(Sprite_Find("__newsprite4"), 4);
    std::vector<int32_t> ids;
    Sprite_GetAllIndices(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 3, 4}));
}

TEST_F(SpriteAssetTest, TheNameMapGrowsAndTellsCollidingHashesApart)
{
    // Two names whose 31-bit hashes are equal.
    std::map<uint32_t, std::string> seen;
    std::string first, second;
    for (uint32_t i = 0; second.empty(); ++i) {
        std::string name = "s" + std::to_string(i);
        const uint32_t hash = HashBytes_Murmur3(name.data(), name.size(), 0) & 0x7FFFFFFFu;
        auto [it, added] = seen.emplace(hash, name);
        if (!added) {
            first = it->second;
            second = name;
        }
    }
    // Enough names to double the map twice, the colliding pair among them.
    SpriteChunk chunk;
    for (int32_t i = 0; i < 20; ++i) chunk.sprites.push_back(Square("n" + std::to_string(i), 1));
    chunk.sprites.push_back(Square(first, 1));
    chunk.sprites.push_back(Square(second, 1));
    Load(chunk);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(Sprite_Find(("n" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(Sprite_Find(first.c_str()), 20);
    EXPECT_EQ(Sprite_Find(second.c_str()), 21);
    EXPECT_TRUE(Sprite_Delete(20));
    EXPECT_EQ(Sprite_Find(first.c_str()), -1);
    EXPECT_EQ(Sprite_Find(second.c_str()), 21);
}

TEST_F(SpriteAssetTest, LayoutsAndVersionsPlaceTheFramesAndBlocks)
{
    SpriteDescription plain = Square("plain", 3);
    plain.version = -1;
    SpriteDescription countAfter = Square("countAfter", 2);
    countAfter.version = -1;
    countAfter.countAfterMarker = true;
    SpriteDescription v1 = Square("v1", 2);
    v1.version = 1;
    v1.playbackSpeed = 12.5f;
    v1.playbackSpeedType = 1;
    SpriteDescription v2 = Square("v2", 1);
    v2.version = 2;
    v2.width = v2.height = 8;
    v2.xorigin = v2.yorigin = 0;
    SequenceDescription frames;
    frames.name = "frames";
    frames.xorigin = 5;
    frames.yorigin = -3;
    frames.length = 4.0f;
    v2.sequence = frames;
    SpriteDescription v3 = Square("v3", 1);
    v3.nineSlice = SpriteNineSliceDescription{2, 3, 4, 5, true, {0, 1, 2, 3, 4}};
    SpriteDescription missing = Square("missing", 2);
    missing.frames = {-1, 1};
    SpriteChunk chunk;
    chunk.sprites = {plain, countAfter, v1, v2, v3, missing};
    Load(chunk);

    auto entry = [&](int32_t i) { return m_image.data() + m_writer.LabelOffset("TPAG:e" + std::to_string(i)); };
    const CSprite* s = Sprite_Get(0);
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(s->fromDataFile, 1);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(s->pageEntries[2]), entry(2));
    EXPECT_EQ(Sprite_Get(1)->frameCount, 2);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(Sprite_Get(1)->pageEntries[1]), entry(1));
    EXPECT_EQ(Sprite_Get(2)->frameCount, 2);
    EXPECT_EQ(Sprite_Get(2)->playbackSpeed, 12.5f);
    EXPECT_EQ(Sprite_Get(2)->playbackSpeedType, 1);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(Sprite_Get(2)->pageEntries[1]), entry(1));
    EXPECT_FALSE(Sprite_Get(2)->HasFrameSequence());
    // The frame sequence is read as a sequence record and its origin replaces
    // the record's; the cull radius is the record origin's (corner at 8, 8).
    ASSERT_TRUE(Sprite_Get(3)->HasFrameSequence());
    EXPECT_STREQ(Sprite_Get(3)->frameSequence->name, "frames");
    EXPECT_EQ(Sprite_Get(3)->frameSequence->length, 4.0f);
    EXPECT_EQ(Sprite_Get(3)->xorigin, 5);
    EXPECT_EQ(Sprite_Get(3)->yorigin, -3);
    EXPECT_EQ(Sprite_Get(3)->cullRadius, 12);
    EXPECT_EQ(Sprite_Get(3)->frameCount, 1);
    ASSERT_NE(Sprite_Get(4)->nineSlice, nullptr);
    const CNineSliceData& n = *Sprite_Get(4)->nineSlice;
    EXPECT_EQ(n.left + n.top + n.right + n.bottom, 14);
    EXPECT_TRUE(n.enabled);
    EXPECT_EQ(n.tileMode[4], 4);
    EXPECT_TRUE(Sprite_Get(4)->UsesNineSlice());
    EXPECT_EQ(Sprite_Get(5)->pageEntries[0], nullptr);
    EXPECT_NE(Sprite_Get(5)->pageEntries[1], nullptr);
}

TEST_F(SpriteAssetTest, StoredMasksAndCullRadii)
{
    SpriteDescription one = Square("oneMask", 3);
    one.bboxLeft = 2;
    one.bboxRight = 6;  // 5 wide: rows of one byte
    one.bboxTop = 1;
    one.bboxBottom = 2;
    one.masks = {{0x88, 0x70}};
    SpriteDescription each = Square("eachFrame", 2);
    each.xorigin = each.yorigin = 16;
    each.width = each.height = 32;
    each.bboxRight = each.bboxBottom = 7;
    each.masks = {std::vector<uint8_t>(8, 0xFF), std::vector<uint8_t>(8, 0x00)};
    SpriteDescription none = Square("noMask", 2);
    none.width = none.height = 32;
    SpriteChunk chunk;
    chunk.sprites = {one, each, none};
    Load(chunk);

    const CSprite* s = Sprite_Get(0);
    EXPECT_EQ(s->masksPerFrame, 0);
    EXPECT_EQ(s->fileMaskCount, 1);
    for (int32_t frame : {0, 1, 2, -1}) {
        const SpriteMask m = s->GetMask(frame);
        ASSERT_TRUE(m.present);
        EXPECT_EQ(m.bytes, s->fileMasks);
        EXPECT_EQ(m.rowBytes, 1);
        // Bit 7 is the box's left column, bit 3 its fifth.
        EXPECT_TRUE(CSprite::Sample(s, &m, 2, 1));
        EXPECT_TRUE(CSprite::Sample(s, &m, 6, 1));
        EXPECT_FALSE(CSprite::Sample(s, &m, 3, 1));
        EXPECT_TRUE(CSprite::Sample(s, &m, 3, 2));
        EXPECT_FALSE(CSprite::Sample(s, &m, 7, 1));  // outside the box
    }
    const CSprite* e = Sprite_Get(1);
    EXPECT_EQ(e->masksPerFrame, 1);
    EXPECT_TRUE(e->GetMask(0).Bit(0, 0));
    EXPECT_FALSE(e->GetMask(1).Bit(0, 0));
    EXPECT_TRUE(e->GetMask(-2).Bit(0, 0));
    EXPECT_EQ(e->cullRadius, 23);
    EXPECT_EQ(Sprite_Get(2)->fileMasks, nullptr);
    EXPECT_FALSE(Sprite_Get(2)->GetMask(0).present);
    EXPECT_EQ(Sprite_Get(2)->cullRadius, 46);
}

TEST_F(SpriteAssetTest, OtherKindsKeepTheirPayloads)
{
    SpriteDescription swf = Square("swf", 0);
    swf.kind = 1;
    swf.vectorFormat = 8;
    swf.pages = {0};
    SWFDescription swfData;
    swfData.items.resize(1);
    swfData.frames.resize(2);
    swf.payload = VectorPayload_BuildSWF(swfData);
    SpriteDescription svg = Square("svg", 0);
    svg.kind = 3;
    svg.vectorFormat = 0;
    svg.payload = VectorPayload_BuildSVG(SVGDescription{});
    SpriteDescription skeleton = Square("skeleton", 0);
    skeleton.kind = 2;
    skeleton.pages = {1, 2};
    skeleton.json = "{json}";
    skeleton.atlas = "atlas";
    skeleton.skeletonPageRecords = 2;
    SpriteChunk chunk;
    chunk.sprites = {swf, svg, skeleton};
    Load(chunk);
    const CSprite* a = Sprite_Get(0);
    EXPECT_EQ(a->kind, SPRITE_KIND_SWF);
    EXPECT_EQ(a->frameCount, 2);
    EXPECT_EQ(a->pageEntries.size(), 1u);
    EXPECT_NE(a->vector, nullptr);
    EXPECT_EQ(a->GetTexture(0), -1);
    EXPECT_TRUE(Sprite_Get(1)->pageEntries.empty());
    EXPECT_NE(Sprite_Get(1)->vector, nullptr);
    EXPECT_EQ(Sprite_Get(1)->frameCount, 1);
    const CSprite* k = Sprite_Get(2);
    EXPECT_EQ(k->frameCount, SPRITE_SKELETON_FRAMES);
    ASSERT_NE(k->skeleton, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(k->skeleton->json), k->skeleton->jsonLength), "{json}");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(k->skeleton->atlas), k->skeleton->atlasLength), "atlas");
    EXPECT_EQ(k->skeleton->pageCount, 2);
}

// Each damage makes one offset, count or length of a record point past the
// file; the load fails naming the chunk and reads nothing out of bounds.
TEST_F(SpriteAssetTest, DamagedRecordsFailTheLoadCleanly)
{
    struct Damage {
        const char* what;
        int32_t sprite;       // record to damage
        uint32_t at;          // offset inside the record (or the chunk when sprite < 0)
        uint32_t value;
        const char* block = "";  // a block of the record by its label suffix
    };
    const Damage cases[] = {
        {"slot count", -1, 0, 0x40000000u},
        {"record offset", -1, 4, 0x7FFFFFF0u},
        {"name offset", 0, 0x00, 0x7FFFFFF0u},
        {"frame count", 0, 0x54, 0x10000000u},
        {"frame entry", 0, 0x58, 0x7FFFFFF0u},
        {"misaligned frame entry", 0, 0x58, 0x0000001Bu},
        {"mask count", 0, 0x60, 0x01000000u},
        {"sequence offset", 1, 0x4C, 0x7FFFFFF0u},
        {"frame sequence name", 1, 0, 0x7FFFFFF0u, "qs"},
        {"frame sequence track count", 1, 40 + 4, 0x10000000u, "qs"},
        {"nine-slice offset", 2, 0x50, 0xFFFFFFF0u},
        {"unversioned frame count", 3, 0x38, 0x20000000u},
        {"count after the marker", 4, 0x3C, 0x20000000u},
        {"skeleton json length", 5, 0x54 + 4 + 4 + 8, 0x7FFFFFFFu},
        {"skeleton page records", 5, 0x54 + 4 + 4 + 16, 0x10000000u},
        {"vector pages", 6, 0x58, 0x10000000u},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        SpriteDescription masked = Square("masked", 2);
        masked.masks = {std::vector<uint8_t>(32, 0xFF)};
        SpriteDescription sequenced = Square("sequenced", 1);
        sequenced.version = 2;
        sequenced.sequence = SequenceDescription{};
        SpriteDescription sliced = Square("sliced", 1);
        sliced.nineSlice = SpriteNineSliceDescription{};
        SpriteDescription unversioned = Square("unversioned", 1);
        unversioned.version = -1;
        SpriteDescription after = Square("after", 1);
        after.version = -1;
        after.countAfterMarker = true;
        SpriteDescription skeleton = Square("skeleton", 0);
        skeleton.kind = 2;
        skeleton.pages = {0};
        skeleton.json = "{}";
        skeleton.atlas = "a";
        SpriteDescription vector = Square("vector", 0);
        vector.kind = 1;
        vector.pages = {0};
        SpriteChunk chunk;
        chunk.sprites = {masked, sequenced, sliced, unversioned, after, skeleton, vector};
        DataFileWriter writer;
        std::vector<uint8_t> image = BuildFile(writer, chunk);
        const uint32_t base = d.sprite < 0 ? writer.Find("SPRT")->payloadAt
                                           : writer.LabelOffset("SPRT:s" + std::to_string(d.sprite) + d.block);
        ASSERT_LE(base + d.at + 4, image.size());
        WriteLE32(image.data() + base + d.at, d.value);
        EXPECT_FALSE(LoadSprites(image));
        EXPECT_EQ(GameData_LoadError().rfind("chunk SPRT", 0), 0u) << GameData_LoadError();
        Sprite_FreeAll();
    }
    // The undamaged file loads.
    SpriteChunk chunk;
    chunk.sprites = {Square("whole", 2)};
    Load(chunk);
}

}  // namespace

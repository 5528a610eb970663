#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameData.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/datafile/LayerRecordWriter.h"
#include "tests/Files/Room/LayerTestSupport.h"

namespace {

namespace LW = LayerRecordWriter;

class LayerRecordsTest : public LayerTest {
protected:
    void TearDown() override
    {
        LayerTest::TearDown();  // rooms first: their cells may point into the image
        GameData_Free();
        GameData_ClearLoadError();
    }

    // Builds a data file whose "LAYR" chunk holds the list, loads it as the
    // game data image and reads the list into a new room asset.
    CRoom* Load(const std::vector<std::optional<LW::Layer>>& layers, bool* ok = nullptr)
    {
        DataFileWriter writer;
        writer.header.reset();
        DataFileWriter::Chunk chunk;
        LW::WriteList(chunk, layers, "L");
        writer.AddChunk("LAYR", chunk);
        std::vector<uint8_t> bytes = writer.Build();
        GameData_SetImage(bytes.data(), uint32_t(bytes.size()));
        const DataFileWriter::Placed* placed = writer.Find("LAYR");
        ChunkReader reader(ChunkTag("LAYR"), GameData_Image(), GameData_Size(), placed->payloadAt, placed->length);
        CRoom* room = NewRoom();
        bool loaded = CRoom_LoadLayers(room, reader, placed->payloadAt);
        if (ok != nullptr) *ok = loaded;
        else EXPECT_TRUE(loaded) << GameData_LoadError();
        return room;
    }

    template <typename T>
    static T* Nth(const CLayer* layer, int n)
    {
        CLayerElement* e = layer->elements.head;
        for (int i = 0; i < n && e != nullptr; ++i) e = e->next;
        EXPECT_NE(e, nullptr);
        if (e == nullptr) return nullptr;
        EXPECT_EQ(e->type, T::Kind);
        return static_cast<T*>(e);
    }
};

LW::Layer AssetLayer()
{
    LW::Layer l;
    l.name = "Assets";
    l.id = 30;
    l.kind = 3;
    l.depth = 200;
    l.xoffset = 1.5f;
    l.yoffset = -2.0f;
    l.hspeed = 0.25f;
    l.vspeed = -0.5f;
    l.visible = 0;
    l.effectEnabled = 0;
    LW::LegacyTile tile;
    tile.x = 16;
    tile.y = 32;
    tile.sprite_index = 4;
    tile.left = 8;
    tile.top = 9;
    tile.width = 10;
    tile.height = 11;
    tile.xscale = 2.0f;
    tile.yscale = 3.0f;
    tile.colour = 0x80123456u;
    l.tiles = {tile};
    LW::SpriteItem sprite;
    sprite.name = "spr_one";
    sprite.index = 7;
    sprite.x = -5;
    sprite.y = 6;
    sprite.xscale = 0.5f;
    sprite.yscale = 0.75f;
    sprite.colour = 0xFF00FF00u;
    sprite.speed = 2.0f;
    sprite.speedType = 1;
    sprite.frame = 3.0f;
    sprite.rotation = 45.0f;
    LW::SpriteItem second = sprite;
    second.name = "spr_two";
    second.index = 8;
    l.sprites = {sprite, second};
    LW::SpriteItem sequence = sprite;
    sequence.name = "seq";
    sequence.index = 2;
    sequence.speed = 0.5f;
    sequence.frame = 12.0f;
    l.sequences = {sequence};
    LW::ParticleItem particles;
    particles.name = "ps";
    particles.index = 1;
    particles.x = 100;
    particles.y = 200;
    particles.xscale = 1.25f;
    particles.colour = 0x00FFFFFFu;
    particles.rotation = 90.0f;
    l.particles = {particles};
    LW::TextItem text;
    text.name = "label";
    text.x = 10;
    text.y = 20;
    text.font = 3;
    text.rotation = 15.0f;
    text.colour = 0xFF0000FFu;
    text.xorigin = 4.0f;
    text.yorigin = 5.0f;
    text.text = "Hello";
    text.alignment = 0x0201;
    text.charSpacing = 1.0f;
    text.lineSpacing = 2.0f;
    text.frameWidth = 300.0f;
    text.frameHeight = 40.0f;
    text.wrap = 1;
    l.texts = {text};
    return l;
}

TEST_F(LayerRecordsTest, EveryElementKindLoadsBackAsWritten)
{
    LW::Layer background;
    background.name = "Backdrop";
    background.id = 10;
    background.kind = 1;
    background.depth = 300;
    background.background = {1, 1, 12, 1, 0, 1, 0x7F00FF00u, 2.0f, 0.5f, 1};
    LW::Layer instances;
    instances.name = "Instances";
    instances.id = 20;
    instances.kind = 2;
    instances.depth = 0;
    instances.instances = {7, 8, 9};
    LW::Layer tiles;
    tiles.name = "Tiles";
    tiles.id = 40;
    tiles.kind = 4;
    tiles.depth = 100;
    tiles.tilemap.tileset = 2;
    tiles.tilemap.width = 4;
    tiles.tilemap.height = 3;
    for (uint32_t i = 0; i < 12; ++i) tiles.tilemap.cells.push_back(i < 5 ? 0x10000007u : 0x20000000u + i);

    int32_t firstElement = LayerElement_PeekNextId();
    CRoom* room = Load({background, instances, AssetLayer(), tiles});
    EXPECT_EQ(Order(room), "0 100 200 300");
    EXPECT_EQ(Layer_LoadedIdFloor(), 40);
    EXPECT_EQ(CRoom_CreateLayer(room, 1, "New", 1)->id, 41);

    CLayer* b = CRoom_FindLayer(room, 10);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "Backdrop");
    EXPECT_TRUE(IsStaticString(b->name));
    auto* bg = Nth<CLayerBackgroundElement>(b, 0);
    ASSERT_NE(bg->settings, nullptr);
    EXPECT_EQ(bg->name, b->name);
    EXPECT_EQ(bg->settings->visible, 1);
    EXPECT_EQ(bg->settings->auxFlag, 1);
    EXPECT_EQ(bg->settings->sprite_index, 12);
    EXPECT_EQ(bg->settings->htiled, 1);
    EXPECT_EQ(bg->settings->vtiled, 0);
    EXPECT_EQ(bg->settings->stretch, 1);
    EXPECT_EQ(bg->settings->xscale, 1.0f);
    EXPECT_EQ(bg->settings->blendColour, 0x00FF00u);
    EXPECT_FLOAT_EQ(bg->settings->blendAlpha, 127.0f / 255.0f);
    EXPECT_EQ(bg->settings->image_index, 2.0f);
    EXPECT_EQ(bg->settings->image_speed, 0.5f);
    EXPECT_EQ(bg->settings->speed_type, 1);

    // Instance elements: the last listed first, waiting for their instances.
    CLayer* i = CRoom_FindLayer(room, 20);
    EXPECT_EQ(InstanceIds(i), (std::vector<int32_t>{9, 8, 7}));
    EXPECT_EQ(Nth<CLayerInstanceElement>(i, 0)->instance, nullptr);
    EXPECT_EQ(CRoom_FindLayerIdOfInstance(room, 8), 20);

    CLayer* a = CRoom_FindLayer(room, 30);
    EXPECT_EQ(a->xoffset, 1.5f);
    EXPECT_EQ(a->yoffset, -2.0f);
    EXPECT_EQ(a->hspeed, 0.25f);
    EXPECT_EQ(a->vspeed, -0.5f);
    EXPECT_EQ(a->visible, 0);
    EXPECT_EQ(a->effectEnabled, 0);
    EXPECT_EQ(a->effectToBeEnabled, 0);
    EXPECT_EQ(a->effectInfo, nullptr);
    ASSERT_EQ(a->elements.count, 6);
    auto* tile = Nth<CLayerTileElement>(a, 0);
    EXPECT_EQ(tile->visible, 1);
    EXPECT_EQ(tile->name, nullptr);
    EXPECT_EQ(tile->x, 16.0f);
    EXPECT_EQ(tile->y, 32.0f);
    EXPECT_EQ(tile->sprite_index, 4);
    EXPECT_EQ(tile->xo, 8);
    EXPECT_EQ(tile->yo, 9);
    EXPECT_EQ(tile->width, 10);
    EXPECT_EQ(tile->height, 11);
    EXPECT_EQ(tile->image_xscale, 2.0f);
    EXPECT_EQ(tile->image_yscale, 3.0f);
    EXPECT_EQ(tile->image_blend, 0x123456u);
    EXPECT_FLOAT_EQ(tile->image_alpha, 128.0f / 255.0f);
    auto* sprite = Nth<CLayerSpriteElement>(a, 1);
    EXPECT_STREQ(sprite->name, "spr_one");
    EXPECT_EQ(sprite->sprite_index, 7);
    EXPECT_EQ(sprite->x, -5.0f);
    EXPECT_EQ(sprite->y, 6.0f);
    EXPECT_EQ(sprite->image_xscale, 0.5f);
    EXPECT_EQ(sprite->image_yscale, 0.75f);
    EXPECT_EQ(sprite->image_blend, 0x00FF00u);
    EXPECT_EQ(sprite->image_alpha, 1.0f);
    EXPECT_EQ(sprite->image_speed, 2.0f);
    EXPECT_EQ(sprite->speed_type, 1);
    EXPECT_EQ(sprite->image_index, 3.0f);
    EXPECT_EQ(sprite->frame_head_position, 3.0f);
    EXPECT_EQ(sprite->image_angle, 45.0f);
    EXPECT_STREQ(Nth<CLayerSpriteElement>(a, 2)->name, "spr_two");  // record order
    auto* sequence = Nth<CLayerSequenceElement>(a, 3);
    EXPECT_STREQ(sequence->name, "seq");
    EXPECT_EQ(sequence->seq_id, 2);
    EXPECT_EQ(sequence->image_speed, 0.5f);
    EXPECT_EQ(sequence->speedType, 1);
    EXPECT_EQ(sequence->head_position, 12.0f);
    EXPECT_EQ(sequence->image_angle, 45.0f);
    EXPECT_EQ(sequence->image_blend, 0x00FF00u);
    auto* particles = Nth<CLayerParticleSystemElement>(a, 4);
    EXPECT_STREQ(particles->name, "ps");
    EXPECT_EQ(particles->particleSystem, 1);
    EXPECT_EQ(particles->systemInstance, -1);
    EXPECT_EQ(particles->x, 100.0f);
    EXPECT_EQ(particles->y, 200.0f);
    EXPECT_EQ(particles->xscale, 1.25f);
    EXPECT_EQ(particles->blend, 0xFFFFFFu);
    EXPECT_EQ(particles->alpha, 0.0f);
    EXPECT_EQ(particles->angle, 90.0f);
    auto* text = Nth<CLayerTextElement>(a, 5);
    EXPECT_STREQ(text->name, "label");
    EXPECT_EQ(text->x, 10.0f);
    EXPECT_EQ(text->y, 20.0f);
    EXPECT_EQ(text->font_index, 3);
    EXPECT_EQ(text->angle, 15.0f);
    EXPECT_EQ(text->blend, 0x0000FFu);
    EXPECT_EQ(text->alpha, 1.0f);
    EXPECT_EQ(text->xorigin, 4.0f);
    EXPECT_EQ(text->yorigin, 5.0f);
    EXPECT_STREQ(text->text, "Hello");
    EXPECT_TRUE(IsStaticString(text->text));
    EXPECT_EQ(text->alignment, 0x0201u);
    EXPECT_EQ(text->char_spacing, 1.0f);
    EXPECT_EQ(text->line_spacing, 2.0f);
    EXPECT_EQ(text->frame_width, 300.0f);
    EXPECT_EQ(text->frame_height, 40.0f);
    EXPECT_EQ(text->wrap, 1);

    CLayer* t = CRoom_FindLayer(room, 40);
    auto* tilemap = Nth<CLayerTilemapElement>(t, 0);
    EXPECT_EQ(tilemap->tileset_index, 2);
    EXPECT_EQ(tilemap->width, 4);
    EXPECT_EQ(tilemap->height, 3);
    EXPECT_EQ(tilemap->name, t->name);
    EXPECT_TRUE(IsStaticString(tilemap->tiles));  // still compressed
    std::vector<uint32_t> cells(12, 0xDEADu);
    Tilemap_DecodeStaticCells(reinterpret_cast<const uint8_t*>(tilemap->tiles), cells.data(), 12);
    EXPECT_EQ(cells, tiles.tilemap.cells);

    // Every element has a new id from the runner-wide counter, in the map.
    EXPECT_EQ(LayerElement_PeekNextId(), firstElement + 1 + 3 + 6 + 1);
    for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next)
        for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
            EXPECT_GE(e->id, firstElement);
            EXPECT_EQ(CRoom_FindLayerElement(room, e->id), e);
            EXPECT_EQ(e->layer, layer);
        }
}

TEST_F(LayerRecordsTest, EffectDescriptionsKeepNumbersAndColoursAndDropImageFiles)
{
    LW::Layer effect;
    effect.name = "Fx";
    effect.id = 1;
    effect.kind = 6;
    effect.effectName = "_filter_tint";
    effect.params = {{0, "g_Amount", "0.5"}, {1, "g_Tint", "#FF0000FF"}, {2, "g_Tex", "pics/noise.png"}};
    LW::Layer plain;
    plain.id = 2;
    plain.kind = 2;
    plain.effectName = "_filter_blur";
    plain.params = {{0, "g_Size", "2"}, {0, "g_Size", "3"}, {2, "g_Map", "lut"}, {0, "g_Unset", std::nullopt}};
    LW::Layer noEffect;
    noEffect.id = 3;
    noEffect.kind = 2;
    noEffect.params = {{0, "ignored", "1"}};  // read and skipped without an effect name
    CRoom* room = Load({effect, plain, noEffect});

    const LayerEffectInfo* fx = CRoom_FindLayer(room, 1)->effectInfo;
    ASSERT_NE(fx, nullptr);
    EXPECT_STREQ(fx->name, "_filter_tint");
    EXPECT_FALSE(IsStaticString(fx->name));
    EXPECT_EQ(fx->singleLayerOnly, 0);
    ASSERT_EQ(fx->paramCount, 2);
    EXPECT_STREQ(fx->effectParams[0].name, "g_Amount");
    EXPECT_EQ(fx->effectParams[0].kind, LAYER_EFFECT_FLOATS);
    ASSERT_EQ(fx->effectParams[0].count, 1);
    EXPECT_EQ(static_cast<float*>(fx->effectParams[0].values)[0], 0.5f);
    ASSERT_EQ(fx->effectParams[1].count, 4);
    const float* rgba = static_cast<float*>(fx->effectParams[1].values);
    EXPECT_EQ(std::vector<float>(rgba, rgba + 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));

    const LayerEffectInfo* blur = CRoom_FindLayer(room, 2)->effectInfo;
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->singleLayerOnly, 1);
    ASSERT_EQ(blur->paramCount, 2);
    ASSERT_EQ(blur->effectParams[0].count, 2);  // one entry gathers both values of g_Size
    EXPECT_EQ(static_cast<float*>(blur->effectParams[0].values)[1], 3.0f);
    EXPECT_EQ(blur->effectParams[1].kind, LAYER_EFFECT_TEXTS);
    EXPECT_STREQ(static_cast<char**>(blur->effectParams[1].values)[0], "lut");
    EXPECT_EQ(CRoom_FindLayer(room, 3)->effectInfo, nullptr);

    // A copy of a description is deep.
    LayerEffectInfo* copy = LayerEffectInfo_Duplicate(blur);
    EXPECT_NE(copy->effectParams[1].values, blur->effectParams[1].values);
    EXPECT_STREQ(static_cast<char**>(copy->effectParams[1].values)[0], "lut");
    LayerEffectInfo_Free(copy);
}

TEST_F(LayerRecordsTest, EdgeRecordsMakeNoElements)
{
    LW::Layer noTiles;
    noTiles.id = 5;
    noTiles.kind = 4;
    noTiles.tilemap.tileset = -1;
    LW::Layer odd;
    odd.id = 6;
    odd.kind = 9;
    LW::Layer empty;
    empty.id = 7;
    empty.kind = 3;
    CRoom* room = Load({noTiles, std::nullopt, odd, empty});
    EXPECT_EQ(room->layers.count, 3);
    EXPECT_EQ(CRoom_FindLayer(room, 5)->elements.count, 0);
    EXPECT_EQ(CRoom_FindLayer(room, 6)->elements.count, 0);
    EXPECT_EQ(CRoom_FindLayer(room, 7)->elements.count, 0);
}

TEST_F(LayerRecordsTest, ALayerListOutsideTheFileFailsTheLoad)
{
    LW::Layer huge;
    huge.id = 1;
    huge.kind = 2;
    huge.instances = {1};
    DataFileWriter writer;
    writer.header.reset();
    DataFileWriter::Chunk chunk;
    LW::WriteList(chunk, std::vector<LW::Layer>{huge}, "L");
    writer.AddChunk("LAYR", chunk);
    std::vector<uint8_t> bytes = writer.Build();
    const DataFileWriter::Placed* placed = writer.Find("LAYR");
    // The instance count claims far more ids than the file holds.
    uint32_t record = ReadLE32(&bytes[placed->payloadAt + 4]);
    WriteLE32(&bytes[record + 0x30], 0x10000000u);
    GameData_SetImage(bytes.data(), uint32_t(bytes.size()));
    ChunkReader reader(ChunkTag("LAYR"), GameData_Image(), GameData_Size(), placed->payloadAt, placed->length);
    CRoom* room = NewRoom();
    EXPECT_FALSE(CRoom_LoadLayers(room, reader, placed->payloadAt));
    EXPECT_NE(GameData_LoadError().find("instance layer"), std::string::npos);
    EXPECT_EQ(room->layers.count, 1);  // the layer made so far belongs to the room
    GameData_ClearLoadError();
    EXPECT_FALSE(CRoom_LoadLayers(room, reader, GameData_Size() - 2));
}

struct DecodeCase {
    const char* what;
    std::vector<uint8_t> block;
    int32_t count;
    std::vector<uint32_t> expected;  // 0xDEAD: not written
    const char* message;             // empty: none
};

std::vector<uint8_t> Word(uint32_t w) { return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)}; }
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(LayerRecordsTest, RunLengthCellsDecodeWithinTheBlockAndTheCount)
{
    const uint32_t w = 0x11, a = 0x22, b = 0x33, D = 0xDEAD;
    const std::vector<DecodeCase> cases = {
        {"repeat then literal", Cat({{0x82}, Word(w), {0x02}, Word(a), Word(b)}), 5, {w, w, w, a, b}, ""},
        {"repeat beyond the count", Cat({{0x87}, Word(w)}), 5, {w, w, w, w, w},
         "size mismatch got 8 expected 5 - sz=-3\n"},
        {"literal beyond the count", Cat({{0x03}, Word(a), Word(b), Word(w)}), 2, {a, b}, "size mismatch got 3 expected 2 - sz=-1\n"},
        {"block ends early", Cat({{0x81}, Word(w)}), 4, {w, w, D, D}, "size mismatch got 2 expected 4 - sz=2\n"},
        {"repeat word cut off", Cat({{0x80}, Word(w), {0x85, 0x01, 0x02}}), 3, {w, D, D},
         "size mismatch got 1 expected 3 - sz=2\n"},
        {"literal words cut off", Cat({{0x05}, Word(a), {0x01}}), 3, {a, D, D},
         "size mismatch got 1 expected 3 - sz=2\n"},
        {"empty literal runs", Cat({{0x00, 0x00, 0x80}, Word(b)}), 1, {b}, ""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_console.clear();
        // The block sits at the end of its own allocation, so a read past it
        // is caught by the address checker.
        std::vector<uint8_t> block(c.block);
        std::vector<uint32_t> cells(size_t(c.count), D);
        Tilemap_DecodeCells(block.data(), block.size(), cells.data(), c.count);
        EXPECT_EQ(cells, c.expected);
        if (c.message[0] == 0) EXPECT_EQ(m_console.text(), "");
        else EXPECT_NE(m_console.text().find(c.message), std::string::npos) << m_console.text();
    }
}

TEST_F(LayerRecordsTest, ACopyKeepsIdsAndOrderAndOwnsItsCells)
{
    LW::Layer instances;
    instances.name = "Instances";
    instances.id = 3;
    instances.kind = 2;
    instances.instances = {7, 8, 9};
    LW::Layer tiles;
    tiles.name = "Tiles";
    tiles.id = 4;
    tiles.kind = 4;
    tiles.depth = 10;
    tiles.tilemap.tileset = 1;
    tiles.tilemap.width = 2;
    tiles.tilemap.height = 2;
    tiles.tilemap.cells = {1, 1, 1, 2};
    CRoom* asset = Load({instances, AssetLayer(), tiles});
    CLayer* assets = CRoom_FindLayer(asset, 30);
    // A run-time text of the asset is copied; a sprite's frame becomes the copy's head position.
    auto* text = static_cast<CLayerTextElement*>(assets->elements.tail);
    const char* ownText = "Owned";
    char* owned = static_cast<char*>(MemoryManager_Allocate(6, __FILE__, __LINE__, false));
    std::memcpy(owned, ownText, 6);
    text->text = owned;
    auto* sprite = static_cast<CLayerSpriteElement*>(assets->elements.head->next);
    sprite->image_index = 5.0f;
    int32_t nextId = LayerElement_PeekNextId();

    CRoom* running = NewRoom();
    CRoom_CopyLayers(running, asset);
    EXPECT_EQ(Order(running), Order(asset));
    EXPECT_EQ(LayerElement_PeekNextId(), nextId);  // no new ids
    for (CLayer *from = asset->layers.head, *to = running->layers.head; from != nullptr;
         from = from->next, to = to->next) {
        ASSERT_NE(to, nullptr);
        EXPECT_NE(from, to);
        EXPECT_EQ(to->id, from->id);
        EXPECT_EQ(to->name, from->name);  // inside the game data: shared
        EXPECT_EQ(ElementIds(to), ElementIds(from));
        EXPECT_EQ(CRoom_FindLayer(running, to->id), to);
        for (CLayerElement* e = to->elements.head; e != nullptr; e = e->next) {
            EXPECT_EQ(CRoom_FindLayerElement(running, e->id), e);
            EXPECT_EQ(e->instantiated, 0);
        }
    }
    EXPECT_EQ(InstanceIds(CRoom_FindLayer(running, 3)), (std::vector<int32_t>{9, 8, 7}));
    EXPECT_EQ(CRoom_FindLayerIdOfInstance(running, 7), 3);

    CLayer* copied = CRoom_FindLayer(running, 30);
    EXPECT_EQ(copied->xoffset, 1.5f);
    EXPECT_EQ(copied->visible, 0);
    auto* spriteCopy = static_cast<CLayerSpriteElement*>(copied->elements.head->next);
    EXPECT_EQ(spriteCopy->frame_head_position, 5.0f);
    EXPECT_EQ(spriteCopy->image_angle, 45.0f);
    auto* textCopy = static_cast<CLayerTextElement*>(copied->elements.tail);
    EXPECT_STREQ(textCopy->text, "Owned");
    EXPECT_NE(textCopy->text, text->text);
    EXPECT_EQ(textCopy->wrap, 1);
    auto* tilemap = static_cast<CLayerTilemapElement*>(CRoom_FindLayer(running, 4)->elements.head);
    EXPECT_FALSE(IsStaticString(tilemap->tiles));
    EXPECT_EQ(std::vector<uint32_t>(tilemap->tiles, tilemap->tiles + 4), (std::vector<uint32_t>{1, 1, 1, 2}));
    EXPECT_EQ(tilemap->data_mask, 0x7FFFFFFFu);

    // Copying again replaces the layers; the old ones go back to their pools
    // and a copy of the copy has the same order.
    CRoom* again = NewRoom();
    CRoom_CopyLayers(again, running);
    CRoom_CopyLayers(running, again);
    EXPECT_EQ(ElementIds(CRoom_FindLayer(running, 30)), ElementIds(assets));
    EXPECT_EQ(running->layers.count, 3);
}

TEST_F(LayerRecordsTest, FreeingElementsReleasesWhatTheyOwnAndNotTheGameData)
{
    CRoom* asset = Load({AssetLayer()});
    CRoom* running = NewRoom();
    CRoom_CopyLayers(running, asset);
    CLayer* layer = CRoom_FindLayer(running, 30);
    // A tile block with a table and a chunk goes back whole.
    auto* block = LayerElementPool_NewOf<CLayerTileBlockElement>();
    block->tileTable = new LayerTileTable();
    block->tileTable->count = 1;
    block->tileTable->tiles = new LayerTileRecord*[1]{new LayerTileRecord{}};
    block->tileChunks.Append(LayerTileChunkPool_New());
    int32_t chunksFree = LayerPool_Figures(LAYER_POOL_CHUNKS).freeCount;
    int32_t blockId = CRoom_AddLayerElement(running, layer, block, false);
    CRoom_RemoveLayerElement(running, blockId, false, false);
    EXPECT_EQ(LayerPool_Figures(LAYER_POOL_CHUNKS).freeCount, chunksFree + 1);
    while (layer->elements.head != nullptr) CRoom_RemoveLayerElement(running, layer->elements.head->id, true, false);
    EXPECT_EQ(layer->elements.count, 0);
    // The asset's texts inside the game data are untouched.
    EXPECT_STREQ(static_cast<CLayerTextElement*>(CRoom_FindLayer(asset, 30)->elements.tail)->text, "Hello");

    // An element of an unknown kind stays listed and raises an error.
    ErrorDialog_SetFunction([](const char*, bool) { return true; });
    CLayerSpriteElement* odd = LayerElementPool_NewSprite();
    CRoom_AddLayerElement(running, layer, odd, false);
    odd->type = 12;
    CRoom_FreeLayerElement(running, layer, odd, false);
    EXPECT_NE(std::string(RuntimeError_LastMessage()).find("Trying to remove layer element of unknown type: 12"),
              std::string::npos);
    EXPECT_EQ(layer->elements.head, odd);
    odd->type = LAYER_ELEMENT_SPRITE;
    ScriptError_ResetForTests();
}

}  // namespace

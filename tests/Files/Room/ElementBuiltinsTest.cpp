// The background, sprite, text and tile element built-ins through the
// built-in table, on a room with a few layers.
#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/ConsoleCapture.h"
#include "tests/Files/Room/LayerBuiltinSupport.h"

namespace {

// A script argument: a number or a text.
struct Arg {
    Arg(double v) : isText(false), number(v) {}
    Arg(int v) : isText(false), number(v) {}
    Arg(const char* t) : isText(true), text(t) {}
    bool isText;
    double number = 0;
    const char* text = nullptr;
};

class ElementBuiltinsTest : public LayerBuiltinTest {
protected:
    void SetUp() override
    {
        LayerBuiltinTest::SetUp();
        m_layer = CRoom_CreateLayer(m_room, 0, "stars", LAYER_TYPE_ROOM);
        m_other = CRoom_CreateLayer(m_room, 10, "Other", LAYER_TYPE_ROOM);
        m_sprite = Sprite_AddEmpty();
        Sprite_Get(m_sprite)->frameCount = 4;
    }
    void TearDown() override
    {
        Sprite_FreeAll();
        LayerBuiltinTest::TearDown();
    }

    // Calls a built-in; m_error holds the runtime error it raised ("" none).
    void CallInto(RValue& result, const char* name, const std::vector<Arg>& args)
    {
        std::vector<RValue> values(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i].isText) RValue_InitString(&values[i], args[i].text);
            else RValue_InitReal(&values[i], args[i].number);
        }
        RuntimeError_ClearLast();
        drawtest::CallBuiltin(result, name, values.data(), int32_t(values.size()));
        m_error = RuntimeError_LastMessage();
        for (RValue& v : values) RValue_ReleaseIfRef(&v);
    }
    // The real result (NaN for another kind).
    double R(const char* name, const std::vector<Arg>& args)
    {
        LocalValue r;
        CallInto(r.v, name, args);
        return RValue_Kind(&r.v) == VALUE_REAL ? r.v.real : std::nan("");
    }

    CLayer* m_layer = nullptr;
    CLayer* m_other = nullptr;
    int32_t m_sprite = -1;
    std::string m_error;
};

TEST_F(ElementBuiltinsTest, FamiliesRegisterInTableOrderWithTheirCounts)
{
    auto index = [](const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Lookup(name, &id)) << name;
        return id;
    };
    auto count = [&](const char* name) {
        const char* n = nullptr;
        BuiltinFunction f = nullptr;
        int32_t c = -1;
        Function_GetByIndex(index(name), &n, &f, &c);
        return c;
    };
    // Each family is one run, in the table's order.
    const struct {
        const char* first;
        const char* last;
        int32_t size;
    } runs[] = {
        {"layer_background_get_id", "layer_background_get_speed", 27},
        {"layer_sprite_get_id", "layer_sprite_get_y", 24},
        {"draw_tilemap", "draw_tile", 2},
        {"layer_tile_exists", "layer_tile_get_visible", 21},
        {"layer_text_get_id", "layer_text_get_wrap", 40},
    };
    int32_t previous = -1;
    for (const auto& run : runs) {
        EXPECT_EQ(index(run.last) - index(run.first), run.size - 1) << run.first;
        EXPECT_GT(index(run.first), previous) << run.first;
        previous = index(run.last);
    }
    EXPECT_EQ(index("layer_sprite_get_id"), index("layer_background_get_speed") + 1);
    EXPECT_LT(index("layer_sprite_get_y"), index("layer_tilemap_create"));
    EXPECT_GT(index("draw_tilemap"), index("tilemap_get_frame"));
    EXPECT_EQ(index("tile_set_empty"), index("draw_tile") + 1);
    EXPECT_EQ(index("layer_tile_exists"), index("tile_get_rotate") + 1);
    EXPECT_EQ(index("layer_text_get_wrap"), Function_Count() - 1);
    EXPECT_EQ(count("layer_tile_create"), 8);
    EXPECT_EQ(count("layer_text_create"), 5);
    EXPECT_EQ(count("draw_tile"), 5);
    EXPECT_EQ(count("layer_sprite_create"), 4);

    const char* n = nullptr;
    BuiltinFunction sprite = nullptr, change = nullptr;
    int32_t c = 0;
    Function_GetByIndex(index("layer_background_sprite"), &n, &sprite, &c);
    Function_GetByIndex(index("layer_background_change"), &n, &change, &c);
    EXPECT_EQ(sprite, change);
}

TEST_F(ElementBuiltinsTest, MissingElementsGiveEachGettersOwnValue)
{
    // A sprite element's id is "missing" for the other families.
    const double spriteId = R("layer_sprite_create", {"stars", 1, 2, double(m_sprite)});
    const struct {
        const char* name;
        double missing;
    } cases[] = {
        {"layer_background_get_index", -1}, {"layer_background_get_alpha", 0}, {"layer_background_get_visible", 1},
        {"layer_background_get_xscale", 1}, {"layer_background_get_yscale", 1}, {"layer_background_get_blend", 0},
        {"layer_background_get_sprite", -1}, {"layer_background_get_speed", 0}, {"layer_sprite_get_index", -1},
        {"layer_sprite_get_x", 0},          {"layer_sprite_get_xscale", 1},     {"layer_sprite_get_speed", 0},
        {"layer_text_get_alpha", 1},        {"layer_text_get_blend", 16777215}, {"layer_text_get_framew", -1},
        {"layer_text_get_text", 0},         {"layer_text_get_font", 0},         {"layer_text_get_halign", 0},
        {"layer_tile_get_xscale", 1},       {"layer_tile_get_sprite", -1},      {"layer_tile_get_region", -1},
        {"layer_tile_get_alpha", 0},        {"layer_tile_get_visible", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R(c.name, {12345}), c.missing) << c.name;
        if (std::string(c.name).find("layer_sprite") == std::string::npos) {
            EXPECT_EQ(R(c.name, {spriteId}), c.missing) << c.name << " of a sprite element";
        }
        EXPECT_EQ(m_error, "") << c.name;
    }
    EXPECT_EQ(R("layer_sprite_get_x", {spriteId}), 1);
}

TEST_F(ElementBuiltinsTest, WrongCountsReportTheRoutinesName)
{
    const struct {
        const char* name;
        std::vector<Arg> args;
        const char* message;
        double result;
    } cases[] = {
        {"layer_background_get_alpha", {1, 2}, "layer_background_get_alpha() - wrong number of arguments", -1},
        {"layer_background_change", {1, 2, 3}, "layer_background_sprite() - wrong number of arguments", -1},
        {"layer_background_exists", {1}, "layer_background_exists() - wrong number of arguments", 0},
        {"layer_sprite_index", {1}, "layer_sprite_index() - wrong number of arguments", 0},
        {"layer_sprite_get_x", {}, "layer_sprite_get_x() - wrong number of arguments", -1},
        {"layer_text_create", {"stars"}, "layer_textitem_create() - wrong number of arguments", -1},
        {"layer_text_get_text", {}, "layer_text_get_text() - wrong number of arguments", 0},
        {"layer_text_get_alpha", {}, "layer_text_get_alpha() - wrong number of arguments", -1},
        {"layer_text_font", {1}, "layer_text_font() - wrong number of arguments", 0},
        {"layer_tile_alpha", {1}, "\"layer_tile_alpha\"() - wrong number of arguments", -1},
        {"layer_tile_get_xscale", {}, "\"layer_tile_get_xscale\"() - wrong number of arguments", -1},
        {"layer_tile_region", {1, 2, 3, 4}, "layer_tile_region() - wrong number of arguments", -1},
        {"layer_tile_get_region", {}, "layer_tile_get_region() - wrong number of arguments", -1},
        {"layer_tile_exists", {1, 2, 3}, "layer_tile_exists() - takes one or two parameters", 0},
        {"draw_tile", {1}, "draw_tile() - wrong number of arguments", -1},
        {"draw_tilemap", {1}, "draw_tilemap() - wrong number of arguments", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R(c.name, c.args), c.result) << c.name;
        EXPECT_EQ(m_error, c.message);
    }
}

TEST_F(ElementBuiltinsTest, CreatesFindLayersByAnyCaseAndFailedCreatesUseNoId)
{
    const struct {
        const char* name;
        std::vector<Arg> args;
        const char* message;  // raised for a missing layer; null: a debug line
        const char* line;
    } cases[] = {
        {"layer_background_create", {m_sprite}, "layer_background_create() - could not find specified layer in current room",
         nullptr},
        {"layer_sprite_create", {1, 2, m_sprite},
         "layer_sprite_create() - could not find specified layer in current room\n", nullptr},
        {"layer_text_create", {1, 2, -1, "hi"},
         "layer_textitem_create() - could not find specified layer in current room\n", nullptr},
        {"layer_tile_create", {1, 2, m_sprite, 0, 0, 4, 4}, nullptr,
         "layer_tile_create() - could not find specified layer in current room\n"},
    };
    const int32_t missingLayer = 999;
    for (const auto& c : cases) {
        const int32_t next = LayerElement_PeekNextId();
        std::vector<Arg> args{double(missingLayer)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        m_console.clear();
        EXPECT_EQ(R(c.name, args), -1) << c.name;
        if (c.message != nullptr) EXPECT_EQ(m_error, c.message);
        else EXPECT_NE(m_console.text().find(c.line), std::string::npos) << m_console.text();
        EXPECT_EQ(LayerElement_PeekNextId(), next);
        // Upper case finds the lower-case layer and takes the id the failure left.
        args[0] = Arg("STARS");
        EXPECT_EQ(R(c.name, args), next) << c.name;
        CLayerElement* made = CRoom_FindLayerElement(m_room, next);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->layer, m_layer);
        EXPECT_EQ(made->instantiated, 1);
        EXPECT_EQ(made->name, nullptr);
    }
    EXPECT_EQ(m_layer->elements.count, 4);
}

TEST_F(ElementBuiltinsTest, EveryDestroyRemovesAnyKind)
{
    const double bg = R("layer_background_create", {"stars", m_sprite});
    const double spr = R("layer_sprite_create", {"stars", 0, 0, m_sprite});
    const double txt = R("layer_text_create", {"stars", 0, 0, -1, "t"});
    const double tile = R("layer_tile_create", {"stars", 0, 0, m_sprite, 0, 0, 1, 1});
    const struct {
        const char* destroy;
        double id;
    } cases[] = {{"layer_background_destroy", spr}, {"layer_sprite_destroy", txt}, {"layer_text_destroy", bg},
                 {"layer_tile_destroy", tile}};
    int32_t left = 4;
    for (const auto& c : cases) {
        EXPECT_EQ(R(c.destroy, {c.id}), -1);
        EXPECT_EQ(CRoom_FindLayerElement(m_room, int32_t(c.id)), nullptr) << c.destroy;
        EXPECT_EQ(m_layer->elements.count, --left);
        EXPECT_EQ(R(c.destroy, {c.id}), -1);  // a second time: nothing to do
    }
}

TEST_F(ElementBuiltinsTest, ExistsAndGetIdLookOnlyAtTheGivenLayer)
{
    const double bg = R("layer_background_create", {"stars", m_sprite});
    const double spr = R("layer_sprite_create", {"stars", 0, 0, m_sprite});
    const double tile = R("layer_tile_create", {"stars", 0, 0, m_sprite, 0, 0, 1, 1});
    EXPECT_EQ(R("layer_background_exists", {"stars", bg}), 1);
    EXPECT_EQ(R("layer_background_exists", {"stars", spr}), 0);
    EXPECT_EQ(R("layer_background_exists", {"Other", bg}), 0);
    EXPECT_EQ(R("layer_background_exists", {"nowhere", bg}), 0);
    EXPECT_EQ(R("layer_sprite_exists", {double(m_layer->id), spr}), 1);
    EXPECT_EQ(R("layer_text_exists", {"stars", spr}), 0);
    EXPECT_EQ(R("layer_tile_exists", {"stars", tile}), 1);
    EXPECT_EQ(R("layer_tile_exists", {"stars", spr}), 0);
    // One argument: any kind anywhere in the room.
    EXPECT_EQ(R("layer_tile_exists", {spr}), 1);
    EXPECT_EQ(R("layer_tile_exists", {424242}), 0);
    EXPECT_EQ(m_console.text(), "");

    // Created elements have no name; named ones come with rooms.
    EXPECT_EQ(R("layer_background_get_id", {"stars"}), -1);
    CRoom_FindLayerElement(m_room, int32_t(bg))->name = "STARS";
    CRoom_FindLayerElement(m_room, int32_t(spr))->name = "ship";
    EXPECT_EQ(R("layer_background_get_id", {"stars"}), bg);
    EXPECT_EQ(R("layer_sprite_get_id", {"stars", "Ship"}), spr);
    EXPECT_EQ(R("layer_sprite_get_id", {"stars", "stars"}), -1);  // a background by that name
    EXPECT_EQ(R("layer_text_get_id", {"stars", "ship"}), -1);
    EXPECT_EQ(R("layer_sprite_get_id", {"nowhere", "ship"}), -1);
}

TEST_F(ElementBuiltinsTest, BackgroundFieldsReadBackAsStored)
{
    const double bg = R("layer_background_create", {"stars", m_sprite});
    const struct {
        const char* set;
        const char* get;
        double value;
        double read;
    } cases[] = {
        {"layer_background_blend", "layer_background_get_blend", -1, 4294967295.0},
        {"layer_background_alpha", "layer_background_get_alpha", 2.5, 2.5},
        {"layer_background_xscale", "layer_background_get_xscale", 0.1, double(0.1f)},
        {"layer_background_htiled", "layer_background_get_htiled", 1, 1},
        {"layer_background_stretch", "layer_background_get_stretch", 1, 1},
        {"layer_background_visible", "layer_background_get_visible", 0, 0},
        {"layer_background_speed", "layer_background_get_speed", -3, -3},
        {"layer_background_change", "layer_background_get_sprite", 77, 77},
        // Index wrapping with no such sprite: stored as given.
        {"layer_background_index", "layer_background_get_index", 7.5, 7.5},
        {"layer_background_sprite", "layer_background_get_sprite", double(m_sprite), double(m_sprite)},
        // A 4-frame sprite wraps the index into its frames.
        {"layer_background_index", "layer_background_get_index", 7.5, 3.5},
        {"layer_background_index", "layer_background_get_index", -1, 3},
        {"layer_background_index", "layer_background_get_index", 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R(c.set, {bg, c.value}), -1) << c.set;
        EXPECT_EQ(R(c.get, {bg}), c.read) << c.set << " " << c.value;
    }
    // A fresh element's defaults.
    const double fresh = R("layer_background_create", {"stars", -5});
    EXPECT_EQ(R("layer_background_get_sprite", {fresh}), -5);
    EXPECT_EQ(R("layer_background_get_blend", {fresh}), 4294967295.0);
    EXPECT_EQ(R("layer_background_get_speed", {fresh}), 1);
    EXPECT_EQ(R("layer_background_get_visible", {fresh}), 1);
    // The value is not read for a missing element: a text reports nothing.
    EXPECT_EQ(R("layer_background_alpha", {55555, "not a number"}), -1);
    EXPECT_EQ(m_error, "");
    EXPECT_EQ(m_console.text(), "");
}

TEST_F(ElementBuiltinsTest, SpriteIndexWrapsOnlyThroughAFrameSequence)
{
    const double spr = R("layer_sprite_create", {"stars", 3, 4, m_sprite});
    EXPECT_EQ(R("layer_sprite_get_y", {spr}), 4);
    EXPECT_EQ(R("layer_sprite_index", {spr, 7.5}), 0);
    EXPECT_EQ(R("layer_sprite_get_index", {spr}), 7.5);
    EXPECT_EQ(R("layer_sprite_speed", {spr, 2}), -1);
    EXPECT_EQ(R("layer_sprite_blend", {spr, -1}), -1);
    EXPECT_EQ(R("layer_sprite_get_blend", {spr}), 4294967295.0);
    EXPECT_EQ(R("layer_sprite_index", {spr, 3}), 0);
    EXPECT_EQ(R("layer_sprite_change", {spr, 9}), -1);
    EXPECT_EQ(R("layer_sprite_get_index", {spr}), 3);  // the frame stays
    EXPECT_EQ(R("layer_sprite_get_sprite", {spr}), 9);

    // Four sprite-frame keys of length 1 at 0, 1, 2 and 3.
    CSprite* sprite = Sprite_Get(m_sprite);
    auto* sequence = new CSequence();
    auto* track = new CSequenceSpriteFramesTrack();
    for (int32_t i = 0; i < 4; ++i) {
        auto* key = new Keyframe<CSpriteFramesTrackKey>();
        key->frame = float(i);
        key->length = 1.0f;
        track->keyframes->keyframeList.push_back(key);
    }
    sequence->tracks = track;
    sprite->frameSequence = sequence;
    R("layer_sprite_change", {spr, m_sprite});
    EXPECT_EQ(R("layer_sprite_index", {spr, 5.25}), 0);
    auto* e = static_cast<CLayerSpriteElement*>(CRoom_FindLayerElement(m_room, int32_t(spr)));
    EXPECT_FLOAT_EQ(e->image_index, 1.25f);
    EXPECT_FLOAT_EQ(e->frame_head_position, 1.25f);
    sprite->frameSequence = nullptr;
    sequence->tracks = nullptr;
    delete track;
    delete sequence;
}

TEST_F(ElementBuiltinsTest, TextFieldsAndTheirKinds)
{
    const double txt = R("layer_text_create", {"stars", 5, 6, -1, "hello"});
    // -1 is outside the font slots: reported, and stored when the report returns.
    EXPECT_NE(m_error.find("invalid reference"), std::string::npos) << m_error;
    ASSERT_GE(txt, 0);
    EXPECT_EQ(R("layer_text_get_blend", {txt}), 16777215);
    EXPECT_EQ(R("layer_text_get_framew", {txt}), -1);
    EXPECT_EQ(R("layer_text_get_frameh", {txt}), -1);
    EXPECT_EQ(R("layer_text_get_x", {txt}), 5);

    LocalValue font;
    CallInto(font.v, "layer_text_get_font", {txt});
    EXPECT_EQ(RValue_Kind(&font.v), VALUE_REF);
    EXPECT_EQ(font.v.bits, (uint64_t(0x1000006) << 32) | 0xFFFFFFFFu);

    EXPECT_EQ(R("layer_text_halign", {txt, 258}), 0);
    EXPECT_EQ(R("layer_text_valign", {txt, 1}), 0);
    LocalValue align;
    CallInto(align.v, "layer_text_get_halign", {txt});
    EXPECT_EQ(RValue_Kind(&align.v), VALUE_INT32);
    EXPECT_EQ(align.v.v32, 2);
    CallInto(align.v, "layer_text_get_valign", {txt});
    EXPECT_EQ(align.v.v32, 1);

    EXPECT_EQ(R("layer_text_text", {txt, 12}), 0);
    LocalValue text;
    CallInto(text.v, "layer_text_get_text", {txt});
    ASSERT_EQ(RValue_Kind(&text.v), VALUE_STRING);
    EXPECT_STREQ(RValue_StringText(&text.v), "12");

    EXPECT_EQ(R("layer_text_wrap", {txt, 1}), -1);
    EXPECT_EQ(R("layer_text_get_wrap", {txt}), 1);
    EXPECT_EQ(R("layer_text_framew", {txt, 40.5}), -1);
    EXPECT_EQ(R("layer_text_get_framew", {txt}), 40.5);

    // A font index equal to the slot count is out of range; the index is kept.
    m_error.clear();
    EXPECT_EQ(R("layer_text_font", {txt, double(Font_Count())}), 0);
    EXPECT_NE(m_error.find("invalid reference"), std::string::npos) << m_error;
}

TEST_F(ElementBuiltinsTest, ReplacedTextReleasesOnlyItsOwnCopy)
{
    const double txt = R("layer_text_create", {"stars", 0, 0, -1, "first"});
    auto* e = static_cast<CLayerTextElement*>(CRoom_FindLayerElement(m_room, int32_t(txt)));
    // A copy made by the create is released on replace (ASan would report a leak).
    R("layer_text_text", {txt, "second"});
    EXPECT_STREQ(e->text, "second");
    R("layer_text_text", {txt, "third"});
    EXPECT_STREQ(e->text, "third");
}

TEST_F(ElementBuiltinsTest, TileFieldsAndRegion)
{
    const double tile = R("layer_tile_create", {"Stars", 7, 8, m_sprite, 1, 2, 3, 4});
    EXPECT_EQ(R("layer_tile_get_blend", {tile}), 4294967295.0);
    EXPECT_EQ(R("layer_tile_get_visible", {tile}), 1);
    EXPECT_EQ(R("layer_tile_get_x", {tile}), 7);
    EXPECT_EQ(R("layer_tile_visible", {tile, 0}), -1);
    EXPECT_EQ(R("layer_tile_get_visible", {tile}), 0);
    R("layer_tile_visible", {tile, 0.5});
    EXPECT_EQ(R("layer_tile_get_visible", {tile}), 1);
    R("layer_tile_blend", {tile, 255});
    EXPECT_EQ(R("layer_tile_get_blend", {tile}), 255);

    LocalValue region;
    CallInto(region.v, "layer_tile_get_region", {tile});
    ASSERT_EQ(RValue_Kind(&region.v), VALUE_ARRAY);
    const double expected[4] = {1, 2, 3, 4};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(ArrayRef_ItemAt(region.v.arr, i)->real, expected[i]);
    EXPECT_EQ(R("layer_tile_region", {tile, 5, 6, 7, 8}), -1);
    auto* e = static_cast<CLayerTileElement*>(CRoom_FindLayerElement(m_room, int32_t(tile)));
    EXPECT_EQ(e->xo, 5);
    EXPECT_EQ(e->height, 8);
}

TEST_F(ElementBuiltinsTest, ATargetRoomAssetGetsElementsSetUpLater)
{
    const int32_t index = Room_Add();
    CRoom* asset = Room_Get(index);
    ASSERT_NE(asset, nullptr);
    CLayer* layer = CRoom_CreateLayer(asset, 0, "far", LAYER_TYPE_ROOM);
    Layer_SetTargetRoomIndex(index);
    const double tile = R("layer_tile_create", {"FAR", 0, 0, m_sprite, 0, 0, 1, 1});
    const double txt = R("layer_text_create", {"far", 0, 0, -1, "x"});
    ASSERT_GE(tile, 0);
    EXPECT_EQ(CRoom_FindLayerElement(m_room, int32_t(tile)), nullptr);
    for (double id : {tile, txt}) {
        CLayerElement* e = CRoom_FindLayerElement(asset, int32_t(id));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->layer, layer);
        EXPECT_EQ(e->instantiated, 0);
    }
    EXPECT_EQ(R("layer_tile_get_x", {tile}), 0);
    Layer_SetTargetRoomIndex(-1);
    EXPECT_EQ(R("layer_tile_exists", {tile}), 0);
    Room_FreeAll();
}

}  // namespace

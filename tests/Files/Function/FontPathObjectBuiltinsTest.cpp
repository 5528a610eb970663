// The font, path and object built-ins of the resource family: slots and
// names of run-time fonts and sprite fonts, path editing, transforms and
// sampling with their clamps and messages, and object definitions read and
// changed over a writer-built data file.
#include <cmath>
#include <string>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Object/Object.h"
#include "Files/Path/Path.h"
#include "Files/Run/GameDataTestSupport.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "BuiltinTestSupport.h"

namespace {

// Every error report shown while a test runs; each one is ignored, so that
// the built-in goes on as a game set to continue after errors would.
std::vector<std::string> g_shownErrors;
bool RecordDialog(const char* text, bool)
{
    g_shownErrors.emplace_back(text != nullptr ? text : "");
    return false;
}
bool ShownError(const std::string& message)
{
    for (const std::string& text : g_shownErrors)
        if (text.find(message) != std::string::npos) return true;
    return false;
}

class FontPathBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        Resource_RegisterBuiltins();
        g_shownErrors.clear();
        ErrorDialog_SetFunction(&RecordDialog);
    }
    void TearDown() override
    {
        Font_Free();
        Path_FreeAll();
        Sprite_FreeAll();
        BuiltinTest::TearDown();
    }
    int32_t RefIndex(const char* name, std::initializer_list<RValue> args)
    {
        TestValue r;
        Call(r, name, args);
        EXPECT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_REF)) << name;
        return int32_t(uint32_t(r.v.bits));
    }
    // A sprite of `frames` frames whose frames sit on (unowned) page entries.
    int32_t GlyphSprite(int32_t frames)
    {
        const int32_t index = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(index);
        s->width = 8;
        s->height = 10;
        s->frameCount = frames;
        entries.assign(size_t(frames), TPE{0, 0, 8, 10, 0, 0, 8, 10, 8, 10, 0});
        for (TPE& e : entries) s->pageEntries.push_back(&e);
        return index;
    }
    std::vector<TPE> entries;
};

TEST_F(FontPathBuiltinsTest, FontSlotsNamesAndSpriteFonts)
{
    const int32_t slots = Font_Count();
    EXPECT_EQ(RefIndex("font_add", {Str("no_such_font.ttf"), Real(12), Real(0), Real(0), Real(32), Real(127)}), -1);
    EXPECT_EQ(Font_Count(), slots);

    const int32_t sprite = GlyphSprite(26);
    const int32_t font = RefIndex("font_add_sprite", {Real(sprite), Real(65), Real(1), Real(0)});
    ASSERT_GE(font, 0);
    EXPECT_EQ(CallText("font_get_name", {Real(font)}), "__newfont" + std::to_string(font));
    EXPECT_EQ(CallReal("font_get_first", {Real(font)}), 32);  // the space glyph added to the map
    const CFontBX* f = Font_Get(font);
    ASSERT_NE(f, nullptr);
    for (uint32_t c = 'A'; c <= 'Z'; ++c) {
        const Glyph* g = f->GetGlyph(c);
        ASSERT_NE(g, nullptr) << char(c);
        EXPECT_EQ(g->w, int16_t(c - 'A'));  // the frame of the letter
    }
    const int32_t second = RefIndex("font_add_sprite_ext", {Real(sprite), Str("xyz"), Real(0), Real(2)});
    EXPECT_EQ(second, font + 1);

    // Queries of nothing: defaults without messages for font_exists.
    EXPECT_EQ(CallReal("font_exists", {Real(-1)}), 0);
    EXPECT_EQ(CallReal("font_exists", {Real(500)}), 0);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(CallText("font_get_name", {Real(500)}), "<undefined>");
    EXPECT_EQ(CallReal("font_set_cache_size", {Real(font), Real(9)}), 0);

    // Delete twice; replace the emptied slot from the sprite.
    EXPECT_EQ(CallReal("font_delete", {Real(font)}), 1);
    EXPECT_EQ(CallReal("font_delete", {Real(font)}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing font.");
    EXPECT_EQ(CallReal("font_get_first", {Real(font)}), -1);
    EXPECT_EQ(CallText("font_get_fontname", {Real(font)}), "");
    EXPECT_EQ(CallReal("font_replace_sprite", {Real(font), Real(sprite), Real(97), Real(1), Real(0)}), 1);
    EXPECT_EQ(TakeError(), "Trying to replace non-existing font.");  // reported, and the call went on
    EXPECT_EQ(CallReal("font_exists", {Real(font)}), 1);
    EXPECT_NE(Font_Get(font)->GetGlyph('a'), nullptr);
    EXPECT_EQ(CallReal("font_replace_sprite", {Real(font), Real(77), Real(97), Real(1), Real(0)}), 0);
    EXPECT_EQ(TakeError(), "Trying to replace font from non-existing sprite.");
    TestValue none;
    Call(none, "font_add_sprite", {Real(77), Real(65), Real(0), Real(0)});
    EXPECT_EQ(RValue_Kind(&none.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TakeError(), "Trying to create font from non-existing sprite.");

    Call(none, "font_add_enable_aa", {Real(0)});
    EXPECT_EQ(CallReal("font_add_get_enable_aa", {}), 0);
    Call(none, "font_add_enable_aa", {Real(1)});
    EXPECT_EQ(CallReal("font_add_get_enable_aa", {}), 1);
}

TEST_F(FontPathBuiltinsTest, PathsAreMadeCopiedAndDeleted)
{
    const int32_t first = RefIndex("path_add", {});
    const int32_t second = RefIndex("path_add", {});
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(CallText("path_get_name", {Real(second)}), "__newpath" + std::to_string(second));
    TestValue r;
    Call(r, "path_add_point", {Real(first), Real(0), Real(0), Real(100)});
    Call(r, "path_add_point", {Real(first), Real(100), Real(0), Real(50)});
    // A new path is straight and closed: out and back.
    EXPECT_EQ(CallReal("path_get_length", {Real(first)}), 200);
    Call(r, "path_duplicate", {Real(first)});
    ASSERT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_REAL));  // a plain index, not a reference
    const int32_t copy = int32_t(r.v.real);
    EXPECT_EQ(CallReal("path_get_number", {Real(copy)}), 2);

    Call(r, "path_assign", {Real(first), Real(first)});
    EXPECT_TRUE(ShownError("ERROR: Can not assign a path to itself!"));
    EXPECT_EQ(TakeError(), "Error assigning a path.");
    EXPECT_EQ(CallReal("path_get_number", {Real(first)}), 2);
    Call(r, "path_assign", {Real(second), Real(first)});
    EXPECT_EQ(CallReal("path_get_number", {Real(second)}), 2);
    Call(r, "path_append", {Real(second), Real(copy)});
    EXPECT_EQ(CallReal("path_get_number", {Real(second)}), 4);

    EXPECT_EQ(CallReal("path_delete", {Real(copy)}), 1);
    EXPECT_EQ(CallReal("path_delete", {Real(copy)}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing path.");
    Call(r, "path_duplicate", {Real(copy)});
    EXPECT_EQ(r.v.real, 0);
    EXPECT_EQ(TakeError(), "Trying to duplicate non-existing path.");
    Call(r, "path_append", {Real(copy), Real(first)});
    EXPECT_EQ(TakeError(), "Appending to non-existing path.");
    Call(r, "path_append", {Real(first), Real(copy)});
    EXPECT_EQ(TakeError(), "Appending a non-existing path.");
    EXPECT_EQ(CallReal("path_exists", {Real(copy)}), 0);
    EXPECT_EQ(CallReal("path_exists", {Real(-7)}), 0);
    EXPECT_EQ(TakeError(), "");
    // Every getter of a missing path gives its default.
    for (const char* name : {"path_get_kind", "path_get_precision", "path_get_number", "path_get_length"})
        EXPECT_EQ(CallReal(name, {Real(copy)}), -1) << name;
    EXPECT_EQ(CallReal("path_get_closed", {Real(copy)}), 0);
    EXPECT_EQ(CallReal("path_get_x", {Real(copy), Real(0.5)}), -1);
    EXPECT_EQ(CallReal("path_get_kind", {Real(copy + 10)}), -1);
    EXPECT_NE(TakeError(), "");  // outside the table: the reader reports it
}

TEST_F(FontPathBuiltinsTest, PathPointsTransformsAndSampling)
{
    const int32_t p = RefIndex("path_add", {});
    TestValue r;
    // An empty path samples as (0, 0) at speed 100.
    EXPECT_EQ(CallReal("path_get_speed", {Real(p), Real(0.5)}), 100);
    Call(r, "path_add_point", {Real(p), Real(0), Real(0), Real(100)});
    Call(r, "path_add_point", {Real(p), Real(100), Real(0), Real(100)});
    Call(r, "path_rotate", {Real(p), Real(90)});
    EXPECT_NEAR(CallReal("path_get_point_x", {Real(p), Real(0)}), 50, 1e-3);
    EXPECT_NEAR(CallReal("path_get_point_y", {Real(p), Real(0)}), 50, 1e-3);
    EXPECT_NEAR(CallReal("path_get_point_x", {Real(p), Real(1)}), 50, 1e-3);
    EXPECT_NEAR(CallReal("path_get_point_y", {Real(p), Real(1)}), -50, 1e-3);

    Call(r, "path_clear_points", {Real(p)});
    Call(r, "path_set_closed", {Real(p), Real(0)});
    Call(r, "path_add_point", {Real(p), Real(0), Real(0), Real(100)});
    Call(r, "path_add_point", {Real(p), Real(100), Real(0), Real(50)});
    // Positions clamp into 0..1; beyond the points the default point (0, 0, 1).
    EXPECT_EQ(CallReal("path_get_x", {Real(p), Real(-0.5)}), CallReal("path_get_x", {Real(p), Real(0)}));
    EXPECT_EQ(CallReal("path_get_x", {Real(p), Real(2)}), 100);
    EXPECT_EQ(CallReal("path_get_x", {Real(p), Real(0.25)}), 25);
    EXPECT_EQ(CallReal("path_get_speed", {Real(p), Real(0.5)}), 75);
    EXPECT_EQ(CallReal("path_get_point_speed", {Real(p), Real(9)}), 1);

    // Insert at the count appends; one past it changes nothing.
    Call(r, "path_insert_point", {Real(p), Real(2), Real(100), Real(100), Real(100)});
    EXPECT_EQ(CallReal("path_get_number", {Real(p)}), 3);
    Call(r, "path_insert_point", {Real(p), Real(4), Real(7), Real(7), Real(100)});
    EXPECT_EQ(CallReal("path_get_number", {Real(p)}), 3);
    Call(r, "path_change_point", {Real(p), Real(0), Real(10), Real(20), Real(30)});
    EXPECT_EQ(CallReal("path_get_point_y", {Real(p), Real(0)}), 20);
    Call(r, "path_delete_point", {Real(p), Real(0)});
    EXPECT_EQ(CallReal("path_get_point_x", {Real(p), Real(0)}), 100);
    Call(r, "path_shift", {Real(p), Real(5), Real(-5)});
    EXPECT_EQ(CallReal("path_get_point_x", {Real(p), Real(1)}), 105);
    EXPECT_EQ(CallReal("path_get_point_y", {Real(p), Real(1)}), 95);
    Call(r, "path_reverse", {Real(p)});
    EXPECT_EQ(CallReal("path_get_point_y", {Real(p), Real(0)}), 95);

    // Kind and precision clamps.
    struct Case {
        const char* set;
        const char* get;
        double value, stored;
    } cases[] = {{"path_set_precision", "path_get_precision", 20, 8},
                 {"path_set_precision", "path_get_precision", -3, 0},
                 {"path_set_kind", "path_get_kind", 5, 0},
                 {"path_set_kind", "path_get_kind", 1, 1}};
    for (const Case& c : cases) {
        Call(r, c.set, {Real(p), Real(c.value)});
        EXPECT_EQ(CallReal(c.get, {Real(p)}), c.stored) << c.set << " " << c.value;
    }
}

// Objects read from a writer-built file: a grandparent, parent and child,
// and an empty slot inside the table.
class ObjectBuiltinsTest : public GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        GameData_UseCompiledGame(nullptr);
        DataFileWriter w;
        w.objects.emplace();
        ObjectImageEntry top, middle, child;
        top.name = "oTop";
        top.solid = true;
        top.persistent = true;
        top.sprite = 4;
        middle.name = "oMiddle";
        middle.parent = 0;
        child.name = "oChild";
        child.parent = 1;
        child.mask = 2;
        child.physics = true;
        w.objects->push_back(top);
        w.objects->push_back(middle);
        w.objects->push_back(child);
        image = w.Build();
        ASSERT_TRUE(ScanAndLoad(image)) << log;
        Function_FreeTable();
        Resource_RegisterBuiltins();
    }
    void TearDown() override
    {
        Function_FreeTable();
        GameDataTest::TearDown();
    }
    double Call(const char* name, std::vector<double> numbers, RValue* out = nullptr)
    {
        std::vector<RValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) RValue_InitReal(&args[i], numbers[i]);
        LocalValue result;
        CallRegistered(result.v, name, args);
        if (out != nullptr) RValue_CopyConstruct(out, &result.v);
        const uint32_t kind = RValue_Kind(&result.v);
        if (kind == VALUE_REF) return double(int32_t(uint32_t(result.v.bits)));
        return kind == VALUE_REAL || kind == VALUE_BOOL ? result.v.real : std::nan("");
    }
    std::vector<uint8_t> image;
};

TEST_F(ObjectBuiltinsTest, GettersSettersAndAncestors)
{
    EXPECT_EQ(Call("object_is_ancestor", {2, 0}), 1);
    EXPECT_EQ(Call("object_is_ancestor", {2, 1}), 1);
    EXPECT_EQ(Call("object_is_ancestor", {2, 2}), 0);
    EXPECT_EQ(Call("object_is_ancestor", {0, 2}), 0);
    EXPECT_EQ(Call("object_get_sprite", {0}), 4);
    EXPECT_EQ(Call("object_get_mask", {2}), 2);
    EXPECT_EQ(Call("object_get_parent", {2}), 1);
    EXPECT_EQ(Call("object_get_parent", {0}), Object_Get(0)->parentIndex);
    LocalValue ref;
    Call("object_get_sprite", {1}, &ref.v);
    EXPECT_EQ(uint32_t(ref.v.bits >> 32), 0x1000001u);
    Call("object_get_parent", {1}, &ref.v);
    EXPECT_EQ(uint32_t(ref.v.bits >> 32), 0x1000000u);
    EXPECT_EQ(Call("object_get_physics", {2}), 1);
    EXPECT_EQ(Call("object_get_physics", {0}), 0);

    // Clearing visible leaves solid and persistent.
    EXPECT_EQ(Call("object_get_visible", {0}), 1);
    Call("object_set_visible", {0, 0});
    EXPECT_EQ(Call("object_get_visible", {0}), 0);
    EXPECT_EQ(Call("object_get_solid", {0}), 1);
    EXPECT_EQ(Call("object_get_persistent", {0}), 1);
    Call("object_set_solid", {0, 0});
    Call("object_set_persistent", {1, 1});
    EXPECT_EQ(Call("object_get_solid", {0}), 0);
    EXPECT_EQ(Call("object_get_persistent", {1}), 1);
    Call("object_set_sprite", {1, 3});
    Call("object_set_mask", {1, 5});
    EXPECT_EQ(Call("object_get_sprite", {1}), 3);
    EXPECT_EQ(Call("object_get_mask", {1}), 5);

    // Existence is quiet; an index beyond the table is reported by the getters.
    EXPECT_EQ(Call("object_exists", {-1}), 0);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
    Call("object_get_solid", {50});
    EXPECT_NE(std::string(RuntimeError_LastMessage()).find("invalid reference to (object)"), std::string::npos);
}

}  // namespace

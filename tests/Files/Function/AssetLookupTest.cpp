// Assets looked up by name, index and reference over a writer-built data file
// loaded by both passes: the search order between kinds, the lists of
// asset_get_ids, and the string-list argument reader; then the curve, tag,
// tile set and timeline built-ins over tables filled by each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Array.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/Value.h"
#include "Files/Function/AssetNames.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Path/Path.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Time/TimeLine.h"
#include "Platform/MemoryManager.h"
#include "tests/Files/Code/ValueTestSupport.h"
#include "tests/Files/Run/GameDataTestSupport.h"
#include "tools/datafile/BackgroundChunkWriter.h"
#include "tools/datafile/SpriteChunkWriter.h"
#include "tools/datafile/TextureChunkWriter.h"

namespace {

void LookupTestBuiltin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

class AssetLookupTest : public GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        Resource_RegisterBuiltins();
        Tileset_RegisterInfoBuiltins();
        Function_Register("lookup_test_builtin", &LookupTestBuiltin, 0);
        GameData_UseCompiledGame(nullptr);
        ASSERT_TRUE(ScanAndLoad(Describe())) << log;
    }
    void TearDown() override
    {
        RoomTable_SetCurrent(nullptr);
        Room_ResetTables();
        Sprite_FreeAll();
        Background_FreeAll();
        GameDataTest::TearDown();
        Nursery_Reset();
    }

    // An object and a sprite named "twin", a script and a room named
    // "shared", and one more of each listed kind.
    static std::vector<uint8_t> Describe()
    {
        DataFileWriter w;
        w.objects.emplace();
        for (const char* name : {"twin", "oSecond"}) {
            ObjectImageEntry object;
            object.name = name;
            w.objects->push_back(object);
        }
        DataFileWriter::Room shared, other;
        shared.name = "shared";
        other.name = "rmOther";
        w.rooms = std::vector<std::optional<DataFileWriter::Room>>{shared, other};
        w.header->roomOrder = {0, 1};
        w.scripts = std::vector<std::optional<DataFileWriter::Script>>{DataFileWriter::Script{"pkx_Script_shared", 0},
                                                                       std::nullopt};
        DataFileWriter::Path path;
        path.name = "pRoute";
        path.points = {{0, 0, 100}, {10, 0, 100}};
        w.paths = std::vector<std::optional<DataFileWriter::Path>>{std::nullopt, path};
        w.timelines = std::vector<std::optional<DataFileWriter::TimeLine>>{
            DataFileWriter::TimeLine{std::string("tlOnly"), {}}};
        TextureChunks textures;
        TextureEntryDescription entry;
        entry.width = entry.height = entry.croppedWidth = entry.croppedHeight = entry.frameWidth = entry.frameHeight = 4;
        textures.entries.push_back(entry);
        textures.AddTo(w);
        SpriteChunk sprites;
        for (const char* name : {"twin", "sOnly"}) {
            SpriteDescription s;
            s.name = name;
            s.frames = {0};
            sprites.sprites.push_back(s);
        }
        sprites.AddTo(w);
        BackgroundChunk tilesets;
        BackgroundDescription tiles;
        tiles.name = "tsOnly";
        tiles.entry = 0;
        tilesets.backgrounds = {tiles};
        tilesets.AddTo(w);
        return w.Build();
    }

    static RValue Text(const char* text)
    {
        RValue value{};
        RValue_InitString(&value, text);
        return value;
    }
    static RValue Ref(uint32_t tag, int32_t index) { return OfKind(VALUE_REF, (uint64_t(tag) << 32) | uint32_t(index)); }

    // The result of a built-in on one argument.
    static void Call(TestValue& result, const char* name, RValue argument)
    {
        int32_t id = -1;
        ASSERT_TRUE(Function_Lookup(name, &id)) << name;
        RValue args[1] = {argument};
        BuiltinNameScope running(name);
        Function_Entry(id)->function(result.v, nullptr, nullptr, 1, args);
        RValue_ReleaseIfRef(&args[0]);
    }
    // asset_get_index of a name: the reference's (tag, index), or (0, -1) for real -1.
    static std::pair<uint32_t, int32_t> IndexOf(RValue argument)
    {
        TestValue result;
        Call(result, "asset_get_index", argument);
        if (RValue_Kind(&result.v) == VALUE_REAL) return {0, int32_t(result.v.real)};
        return {uint32_t(result.v.bits >> 32), int32_t(uint32_t(result.v.bits))};
    }
    static double TypeOf(RValue argument)
    {
        TestValue result;
        Call(result, "asset_get_type", argument);
        return result.v.real;
    }
    static std::vector<std::pair<uint32_t, int32_t>> Ids(int32_t kind)
    {
        TestValue result;
        Call(result, "asset_get_ids", Real(kind));
        std::vector<std::pair<uint32_t, int32_t>> ids;
        for (int32_t i = 0; i < ArrayRef_Length(result.v.arr); ++i) {
            const RValue* item = ArrayRef_ItemAt(result.v.arr, i);
            ids.emplace_back(uint32_t(item->bits >> 32), int32_t(uint32_t(item->bits)));
        }
        return ids;
    }
};

using Found = std::pair<uint32_t, int32_t>;

TEST_F(AssetLookupTest, NamesResolveInTheKindsFixedOrder)
{
    int32_t builtin = -1;
    ASSERT_TRUE(Function_Lookup("lookup_test_builtin", &builtin));
    EXPECT_EQ(IndexOf(Text("twin")), Found(0x1000000, 0));  // the object before the sprite
    EXPECT_EQ(TypeOf(Text("twin")), 0.0);
    EXPECT_EQ(IndexOf(Text("tsOnly")), Found(0x100000d, 0));
    EXPECT_STREQ(Asset_GetName(0, ASSET_TILE_SET), "tsOnly");
    EXPECT_EQ(IndexOf(Text("sOnly")), Found(0x1000001, 1));
    EXPECT_EQ(IndexOf(Text("shared")), Found(0x1000005, 100000));  // the script before the room
    EXPECT_EQ(TypeOf(Text("shared")), 5.0);
    EXPECT_EQ(IndexOf(Text("rmOther")), Found(0x1000003, 1));
    EXPECT_EQ(IndexOf(Text("pRoute")), Found(0x1000004, 1));
    EXPECT_EQ(IndexOf(Text("tlOnly")), Found(0x1000007, 0));
    EXPECT_EQ(IndexOf(Text("lookup_test_builtin")), Found(0x1000005, builtin));
    EXPECT_EQ(IndexOf(Text("nothing")), Found(0, -1));
    EXPECT_EQ(TypeOf(Text("nothing")), -1.0);

    // A reference gives its index as a number; a number is looked up by its text.
    TestValue plain;
    Call(plain, "asset_get_index", Ref(0x1000001, 1));
    ASSERT_EQ(RValue_Kind(&plain.v), uint32_t(VALUE_REAL));
    EXPECT_EQ(plain.v.real, 1.0);
    EXPECT_EQ(IndexOf(Real(1)), Found(0, -1));
    Call(plain, "asset_get_index", Ref(0x1000001, -1));
    EXPECT_EQ(plain.v.real, 4294967295.0);
    EXPECT_EQ(TypeOf(Ref(0x4000001, 100001)), -1.0);
    EXPECT_EQ(TypeOf(Ref(0x1000003, 0)), 3.0);

    EXPECT_STREQ(Asset_GetName(0, 1), "twin");
    EXPECT_STREQ(Asset_GetName(100000, 5), "shared");
    EXPECT_STREQ(Asset_GetName(builtin, 5), "lookup_test_builtin");
    EXPECT_EQ(Asset_GetName(100001, 5), nullptr);
    EXPECT_EQ(Asset_GetName(0, 12), nullptr);
    EXPECT_EQ(Asset_GetName(0, 4), nullptr);  // the empty path slot
    EXPECT_STREQ(AssetKind_Name(12), "unknown");
    EXPECT_STREQ(AssetKind_Name(10), "animation curve");
}

TEST_F(AssetLookupTest, IdsListEachKind)
{
    std::vector<Found> objects = Ids(0);  // in the object table's hash order
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(objects, (std::vector<Found>{{0x1000000, 0}, {0x1000000, 1}}));  // no internal object
    EXPECT_EQ(Ids(1), (std::vector<Found>{{0x1000001, 0}, {0x1000001, 1}}));
    EXPECT_EQ(Ids(3), (std::vector<Found>{{0x1000003, 0}, {0x1000003, 1}}));
    EXPECT_EQ(Ids(4), (std::vector<Found>{{0x1000004, 1}}));
    EXPECT_EQ(Ids(5), (std::vector<Found>{{0x1000005, 100000}, {0x1000005, 100001}}));  // empty slots too
    EXPECT_EQ(Ids(7), (std::vector<Found>{{0x1000007, 0}}));
    EXPECT_TRUE(Ids(12).empty());
    EXPECT_TRUE(Ids(99).empty());
    EXPECT_TRUE(Ids(2).empty());
}

TEST_F(AssetLookupTest, StringListArguments)
{
    TestArrays arrays;
    TestValue a, b;
    RValue_InitString(&a.v, "a");
    RValue_InitString(&b.v, "b");
    RValue list[1] = {arrays.Make({a.v, Real(5), b.v})};
    int32_t count = -1;
    const char** texts = ArgAsStringList(list, 0, "tag_test", &count);
    ASSERT_NE(texts, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(texts[0], "a");
    EXPECT_STREQ(texts[1], "b");
    MemoryManager_Free(texts);
    RValue one[1] = {a.v};
    texts = ArgAsStringList(one, 0, "tag_test", &count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(texts[0], "a");
    MemoryManager_Free(texts);

    log.clear();
    RValue empty[1] = {arrays.Make({})};
    EXPECT_EQ(ArgAsStringList(empty, 0, "tag_test", &count), nullptr);
    EXPECT_EQ(count, 0);
    RValue number[1] = {Real(3)};
    EXPECT_EQ(ArgAsStringList(number, 0, "tag_test", &count), nullptr);
    EXPECT_NE(log.find("tag_test: array parameter 1 invalid\n"), std::string::npos) << log;
    EXPECT_NE(log.find("tag_test: parameter 1 should be string or array of strings\n"), std::string::npos) << log;
}

}  // namespace

// ---- The animation curve, asset tag, tile set and timeline built-ins over
// tables filled in the test.
#include <algorithm>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Array.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Tags/TagManager.h"
#include "Files/Time/TimeLine.h"
#include "BuiltinTestSupport.h"

namespace curvetagtimeline {

RValue Num(double x)
{
    RValue v{};
    RValue_InitReal(&v, x);
    return v;
}
RValue Obj(VQObjectBase* o)
{
    RValue v{};
    RValue_InitObject(&v, o);
    return v;
}
RValue Ref(int32_t kind, int32_t index)
{
    RValue v{};
    AssetRef_Make(&v, kind, index);
    return v;
}

class CurveTagTimelineBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        Function_FreeTable();
        Resource_RegisterBuiltins();
        Tileset_RegisterInfoBuiltins();
        // Errors are ignored, as by a game set to go on after them.
        ErrorDialog_SetFunction([](const char*, bool) { return false; });
        TimeLine_Init();
    }
    void TearDown() override
    {
        TimeLine_Free();
        TagManager_Free();
        Background_FreeAll();
        Sequence_FreeTables();
        BuiltinTest::TearDown();
    }

    // A table curve with channels named as given (null: an empty slot).
    static CAnimCurve* MakeCurve(const char* name, std::initializer_list<const char*> channels)
    {
        CAnimCurve* curve = AnimCurveManager::CreateCurve();
        curve->name = Sequence_CopyText(name);
        for (const char* c : channels) {
            if (c == nullptr) {
                curve->channels.push_back(nullptr);
                continue;
            }
            auto* channel = new CAnimCurveChannel();
            channel->name = Sequence_CopyText(c);
            curve->AddChannel(channel);
        }
        return curve;
    }

    // The texts of an array result, or "<no array>".
    static std::vector<std::string> Texts(const TestValue& v)
    {
        if (RValue_Kind(&v.v) != VALUE_ARRAY) return {"<no array>"};
        std::vector<std::string> out;
        for (int32_t i = 0; i < v.v.arr->length; ++i) out.emplace_back(RValue_StringTextOrEmpty(&v.v.arr->items[i]));
        return out;
    }
};

TEST_F(CurveTagTimelineBuiltinsTest, CurvesAndChannelsAreFoundByIndexReferenceStructAndName)
{
    CAnimCurve* curve = MakeCurve("acMove", {"x", nullptr, "y", "x"});
    TestValue r;
    Call(r, "animcurve_get", {Ref(ASSET_ANIMATION_CURVE, curve->index)});
    ASSERT_EQ(RValue_Kind(&r.v), VALUE_OBJECT);
    EXPECT_EQ(r.v.obj, curve);
    Call(r, "animcurve_get", {Obj(curve)});
    EXPECT_EQ(r.v.obj, curve);

    // By name: the first of equal names, byte for byte; no match is -1 silently.
    Call(r, "animcurve_get_channel", {Num(curve->index), Str("x")});
    EXPECT_EQ(r.v.obj, curve->channels[0]);
    Call(r, "animcurve_get_channel", {Obj(curve), Str("y")});
    EXPECT_EQ(r.v.obj, curve->channels[2]);
    EXPECT_EQ(CallReal("animcurve_get_channel", {Obj(curve), Str("X")}), -1);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(CallReal("animcurve_get_channel_index", {Obj(curve), Str("y")}), 2);
    EXPECT_EQ(CallReal("animcurve_get_channel_index", {Obj(curve), Str("z")}), -1);
    Call(r, "animcurve_get_channel", {Obj(curve), Num(3)});
    EXPECT_EQ(r.v.obj, curve->channels[3]);

    struct Case {
        const char* name;
        std::vector<RValue> args;
        double result;
        const char* error;
    };
    AnimCurveManager::CreateCurve();
    CAnimCurve* emptied = AnimCurveManager::CreateCurve();
    const int32_t empty = emptied->index;
    AnimCurveManager::DestroyCurve(emptied);
    VQObjectBase* plain = NewStruct();
    const Str x("x");  // outlives the table, which holds its value uncounted
    const Case cases[] = {
        {"animcurve_get", {}, -1, "animcurve_get() - requires a curve ID"},
        {"animcurve_get", {Num(empty)}, -1, "animcurve_get() - specified curve not valid"},
        {"animcurve_get", {Obj(plain)}, -1, "animcurve_get() - specified curve not valid"},
        {"animcurve_get_channel", {Num(empty), Num(0)}, -1, ""},
        {"animcurve_get_channel", {Obj(curve)}, -1, "animcurve_get_channel() - wrong number of arguments"},
        {"animcurve_get_channel", {Obj(plain), Num(0)}, -1,
         "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)"},
        {"animcurve_get_channel", {Obj(curve), Num(4)}, -1, "animcurve_get_channel() - specified channel index out of range"},
        {"animcurve_get_channel", {Obj(curve), Num(-1)}, -1, "animcurve_get_channel() - specified channel index out of range"},
        {"animcurve_get_channel", {Obj(curve), Num(1)}, -1, "animcurve_get_channel() - specified channel is invalid"},
        {"animcurve_get_channel_index", {Obj(curve), Num(0)}, -1,
         "animcurve_get_channel() - second parameter must be channel name"},
        {"animcurve_get_channel_index", {Num(empty), x}, -1, "animcurve_get() - specified curve not valid"},
        {"animcurve_get_channel_index", {Obj(curve)}, -1, "animcurve_get_channel_index() - wrong number of arguments"},
        {"animcurve_channel_evaluate", {Obj(curve), Num(0.5)}, 0,
         "animcurve_channel_evaluate() - first parameter is not valid animation curve channel"},
        {"animcurve_channel_evaluate", {Obj(curve->channels[0])}, 0,
         "animcurve_channel_evaluate() - wrong number of arguments"},
        {"animcurve_exists", {Obj(plain)}, 0, ""},
        {"animcurve_exists", {Num(1e6)}, 0, ""},
        {"animcurve_exists", {Num(empty)}, 0, ""},
        {"animcurve_exists", {Ref(ASSET_ANIMATION_CURVE, curve->index)}, 1, ""},
        {"animcurve_exists", {Obj(curve)}, 1, ""},
        {"animcurve_exists", {}, -1, "animcurve_exists() - requires an animcurve ID or struct"},
    };
    for (const Case& c : cases) {
        Args args;
        for (const RValue& v : c.args) args.Add(v);
        TestValue out;
        RuntimeError_ClearLast();
        Call(out, c.name, args);
        EXPECT_EQ(out.v.real, c.result) << c.name << " " << c.error;
        EXPECT_EQ(TakeError(), c.error) << c.name;
    }
}

TEST_F(CurveTagTimelineBuiltinsTest, MadeCurvesEvaluateAndGoWhileDataFileCurvesStay)
{
    CAnimCurve* editor = MakeCurve("acEditor", {"x"});
    editor->fromDataFile = true;
    EXPECT_EQ(CallReal("animcurve_destroy", {Obj(editor)}), -1);
    EXPECT_EQ(TakeError(), "animcurve_destroy() - can't delete a curve created in the IDE");
    EXPECT_EQ(AnimCurveManager::GetCurve(editor->index), editor);

    TestValue made, channel, point;
    Call(made, "animcurve_create", {});
    ASSERT_EQ(RValue_Kind(&made.v), VALUE_OBJECT);
    auto* curve = static_cast<CAnimCurve*>(made.v.obj);
    Call(channel, "animcurve_channel_new", {});
    auto* c = static_cast<CAnimCurveChannel*>(channel.v.obj);
    for (auto [x, y] : {std::pair{0.0f, 2.0f}, std::pair{1.0f, 6.0f}}) {
        Call(point, "animcurve_point_new", {});
        auto* p = static_cast<CCurvePoint*>(point.v.obj);
        ASSERT_EQ(p->m_kind, OBJECT_KIND_CURVE_POINT);
        p->posx = x;
        p->value = y;
        c->AddPoint(p);
    }
    curve->AddChannel(c);
    EXPECT_FLOAT_EQ(float(CallReal("animcurve_channel_evaluate", {channel.v, Num(0.25)})), 3.0f);

    EXPECT_EQ(CallReal("animcurve_exists", {made.v}), 1);
    EXPECT_EQ(CallReal("animcurve_destroy", {made.v}), -1);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(CallReal("animcurve_exists", {made.v}), 0);
    EXPECT_EQ(CallReal("animcurve_destroy", {made.v}), -1);
    EXPECT_EQ(TakeError(), "");  // still a curve struct: nothing to report, nothing in the table
}

TEST_F(CurveTagTimelineBuiltinsTest, AssetTagListsKeepOrderCaseAndKinds)
{
    // Timelines are named assets of kind 7: "__newtimeline0" and "__newtimeline1".
    TimeLine_Add();
    TimeLine_Add();
    const RValue first = Ref(ASSET_TIMELINE, 0);
    TestValue tags;

    EXPECT_EQ(CallReal("asset_add_tags", {Str("__newtimeline0"), MakeArray({Str("A"), Str("B"), Str("A"), Str("C")})}), 1);
    EXPECT_EQ(CallReal("asset_add_tags", {first, Str("A")}), 0);
    Call(tags, "asset_get_tags", {first});
    EXPECT_EQ(Texts(tags), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(CallReal("asset_has_tags", {first, Str("a")}), 0);
    EXPECT_EQ(CallReal("asset_has_tags", {Num(0), MakeArray({Str("A"), Str("C")}), Num(ASSET_TIMELINE)}), 1);
    EXPECT_EQ(CallReal("asset_has_tags", {first, MakeArray({Str("A"), Str("never")})}), 0);
    EXPECT_EQ(CallReal("asset_has_any_tag", {first, MakeArray({Str("never"), Str("C")})}), 1);
    // No strings at all: every one of none is held, none of none is.
    EXPECT_EQ(CallReal("asset_has_tags", {first, MakeArray({Num(1), Num(2)})}), 1);
    EXPECT_EQ(CallReal("asset_has_any_tag", {first, MakeArray({Num(1), Num(2)})}), 0);
    EXPECT_EQ(CallReal("asset_has_tags", {Str("__newtimeline1"), MakeArray({Num(1)})}), 0);

    // Removal moves the last tag into the gap.
    EXPECT_EQ(CallReal("asset_remove_tags", {first, Str("A")}), 1);
    Call(tags, "asset_get_tags", {first});
    EXPECT_EQ(Texts(tags), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(CallReal("asset_remove_tags", {first, Str("unknown")}), 0);

    // An empty tag adds nothing but makes the list, which clearing then finds.
    EXPECT_EQ(CallReal("asset_add_tags", {Str("__newtimeline1"), Str("")}), 0);
    EXPECT_EQ(CallReal("asset_clear_tags", {Str("__newtimeline1")}), 1);
    EXPECT_EQ(CallReal("asset_clear_tags", {Str("no such asset")}), 0);
    Call(tags, "asset_get_tags", {Str("no such asset")});
    EXPECT_EQ(Texts(tags), std::vector<std::string>{});

    struct Case {
        const char* name;
        std::vector<RValue> args;
        std::string error;
    };
    // These outlive the table, which holds their values uncounted.
    const Str a("A"), name("__newtimeline0");
    const Case cases[] = {
        {"asset_add_tags", {first}, "asset_add_tags() - wrong number of arguments"},
        {"asset_add_tags", {Num(0), a}, "asset_add_tags() - asset type argument is required for numeric asset indexes"},
        {"asset_add_tags", {name, a, Num(ASSET_ROOM)},
         "asset_add_tags() - asset '__newtimeline0' is a timeline, but optional asset type argument specified a room"},
        {"asset_has_any_tag", {Num(0), a},
         "asset_has_any_tag() - asset type argument is required for numeric asset indexes"},
        {"asset_remove_tags", {first, a, Num(1), Num(1)}, "asset_remove_tags() - wrong number of arguments"},
        {"asset_clear_tags", {first, Num(ASSET_SPRITE)},
         "asset_clear_tags() - asset '__newtimeline0' is a timeline, but optional asset type argument specified a sprite"},
        {"asset_get_tags", {}, "asset_get_tags() - wrong number of arguments"},
        {"asset_add_tags", {first, Num(5)}, ""},  // a bad tags argument is a console line only
    };
    for (const Case& c : cases) {
        Args args;
        for (const RValue& v : c.args) args.Add(v);
        TestValue out;
        Call(out, c.name, args);
        if (std::string(c.name) == "asset_get_tags") EXPECT_EQ(Texts(out), std::vector<std::string>{});
        else EXPECT_EQ(out.v.real, 0) << c.error;
        EXPECT_EQ(TakeError(), c.error);
    }
}

TEST_F(CurveTagTimelineBuiltinsTest, AssetsAreFoundByAnyOfTheirTags)
{
    TimeLine_Add();
    TimeLine_Add();
    MakeCurve("acTagged", {});
    CallReal("asset_add_tags", {Ref(ASSET_TIMELINE, 0), MakeArray({Str("boss"), Str("loud")})});
    CallReal("asset_add_tags", {Ref(ASSET_TIMELINE, 1), Str("quiet")});
    CallReal("asset_add_tags", {Str("acTagged"), Str("boss")});

    TestValue ids;
    Call(ids, "tag_get_asset_ids", {MakeArray({Str("boss"), Str("loud")}), Num(ASSET_TIMELINE)});
    ASSERT_EQ(RValue_Kind(&ids.v), VALUE_ARRAY);
    ASSERT_EQ(ids.v.arr->length, 1);
    EXPECT_EQ(ids.v.arr->items[0].bits, Ref(ASSET_TIMELINE, 0).bits);
    // Of any kind: each reference names its own asset's kind.
    Call(ids, "tag_get_asset_ids", {Str("boss"), Num(-1)});
    ASSERT_EQ(ids.v.arr->length, 2);
    std::vector<uint64_t> found{ids.v.arr->items[0].bits, ids.v.arr->items[1].bits};
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<uint64_t>{Ref(ASSET_TIMELINE, 0).bits, Ref(ASSET_ANIMATION_CURVE, 0).bits}));
    for (const char* none : {"nobody", "quietly"}) {
        Call(ids, "tag_get_asset_ids", {Str(none), Num(-1)});
        EXPECT_EQ(ids.v.arr->length, 0) << none;
    }
    Call(ids, "tag_get_asset_ids", {Str("boss")});
    EXPECT_EQ(TakeError(), "tag_get_asset_ids() - wrong number of arguments");
    EXPECT_EQ(ids.v.arr->length, 0);

    TestValue names;
    Call(names, "tag_get_assets", {MakeArray({Str("quiet"), Str("loud")})});
    std::vector<std::string> texts = Texts(names);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"__newtimeline0", "__newtimeline1"}));
    Call(names, "tag_get_assets", {Num(3)});
    EXPECT_EQ(Texts(names), std::vector<std::string>{});
}

TEST_F(CurveTagTimelineBuiltinsTest, TimelinesAreMadeEditedAndDeleted)
{
    TestValue made;
    Call(made, "timeline_add", {});
    ASSERT_EQ(RValue_Kind(&made.v), VALUE_REF);
    EXPECT_EQ(made.v.bits, Ref(ASSET_TIMELINE, 0).bits);
    EXPECT_EQ(CallText("timeline_get_name", {made.v}), "__newtimeline0");
    EXPECT_EQ(CallReal("timeline_max_moment", {made.v}), 0);
    EXPECT_EQ(CallReal("timeline_size", {made.v}), 0);

    for (int step : {30, 10, 20}) CallReal("timeline_moment_add_script", {made.v, Num(step), Num(100000 + step)});
    CallReal("timeline_moment_add_script", {made.v, Num(10), Num(100007)});
    CTimeLine* t = TimeLine_Find(0);
    ASSERT_EQ(t->GetMomentCount(), 3);
    EXPECT_EQ(t->GetMomentTime(0), 10);
    EXPECT_EQ(TimeLine_TaggedId(t->GetMomentAction(0)), 100007);
    EXPECT_EQ(t->GetMomentTime(1), 20);
    EXPECT_EQ(t->GetMomentTime(2), 30);
    EXPECT_EQ(CallReal("timeline_size", {made.v}), 3);
    EXPECT_EQ(CallReal("timeline_max_moment", {made.v}), 30);
    CallReal("timeline_moment_clear", {made.v, Num(20)});
    EXPECT_EQ(t->FindMoment(20), -1);
    CallReal("timeline_clear", {made.v});
    EXPECT_EQ(CallReal("timeline_size", {made.v}), 0);

    EXPECT_EQ(CallReal("timeline_exists", {made.v}), 1);
    EXPECT_EQ(CallReal("timeline_exists", {Num(50)}), 0);
    EXPECT_EQ(CallText("timeline_get_name", {Num(50)}), "<undefined>");
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(CallReal("timeline_delete", {made.v}), 1);
    EXPECT_EQ(CallReal("timeline_exists", {made.v}), 0);
    EXPECT_EQ(CallReal("timeline_size", {Num(0)}), -1);
    EXPECT_EQ(CallReal("timeline_max_moment", {Num(0)}), -1);
    EXPECT_EQ(CallReal("timeline_delete", {Num(0)}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing timeline.");
}

TEST_F(CurveTagTimelineBuiltinsTest, TileSetInfoListsOnlyAnimatedTiles)
{
    // 5 tiles of 3 frames: tile 1 only itself, tile 2 nothing, tile 4 7 then 8.
    static const uint32_t kFrames[] = {0, 0, 0, 1, 1, 0, 0, 5, 6, 3, 9, 3, 7, 8, 0};
    auto* set = new CBackground();
    set->width = 64;
    set->height = 32;
    set->texture = 12;
    set->tile_width = set->tile_height = 16;
    set->tile_columns = 4;
    set->tile_count = 5;
    set->frame_count = 3;
    set->frame_length = 250000;
    set->frames = kFrames;
    const int32_t index = Background_Add(set, "tsCave");
    auto* still = new CBackground();
    const int32_t stillIndex = Background_Add(still, "tsStill");

    TestValue info;
    Call(info, "tileset_get_info", {Num(index)});
    ASSERT_EQ(RValue_Kind(&info.v), VALUE_OBJECT);
    auto member = [&](const char* key) { return info.v.obj->FindProperty(key); };
    EXPECT_EQ(member("width")->real, 64);
    EXPECT_EQ(member("texture")->real, 12);
    EXPECT_EQ(member("tile_count")->real, 5);
    EXPECT_EQ(member("frame_length_ms")->real, 250);
    VQObjectBase* frames = member("frames")->obj;
    std::string listed;
    for (int t = 0; t < 5; ++t) {
        const RValue* list = frames->FindProperty(std::to_string(t).c_str());
        if (list == nullptr) continue;
        listed += std::to_string(t) + ":";
        for (int32_t i = 0; i < list->arr->length; ++i) listed += std::to_string(int(list->arr->items[i].real)) + ",";
        listed += " ";
    }
    EXPECT_EQ(listed, "3:3,9,3, 4:7,8, ");

    Call(info, "tileset_get_info", {Num(stillIndex)});
    EXPECT_EQ(info.v.obj->FindProperty("frames")->obj->FindProperty("0"), nullptr);
    // No such tile set: the result is left as it was.
    Call(info, "tileset_get_info", {Num(99)});
    EXPECT_TRUE(RValue_Kind(&info.v) == VALUE_UNDEFINED);
    EXPECT_EQ(CallText("tileset_get_name", {Num(index)}), "tsCave");
    EXPECT_EQ(CallText("tileset_get_name", {Num(99)}), "<undefined>");
}

}  // namespace curvetagtimeline

// The built-in variables as registered at start-up, read and written through
// the variable interface: per-instance ones on an instance (Variable_GetOnObject
// and Variable_SetOnObject), global ones through the table, as compiled code
// reaches them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Conversion.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Compiled/CompiledFunctions.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Date.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceImage.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Room/RoomVariables.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/FrameStats.h"
#include "Files/Run/RunnerState.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Code.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Variable/BuiltinVariableState.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

const char* const kInstanceNames[] = {
    "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction", "speed", "friction",
    "gravity", "gravity_direction", "in_collision_tree", "object_index", "id", "alarm", "solid", "visible", "managed",
    "persistent", "depth", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom", "sprite_index", "image_index",
    "image_single", "image_number", "sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset",
    "image_xscale", "image_yscale", "image_angle", "image_alpha", "image_blend", "image_speed", "mask_index",
    "path_index", "path_position", "path_positionprevious", "path_speed", "path_scale", "path_orientation",
    "path_endaction", "timeline_index", "timeline_position", "timeline_speed", "timeline_running", "timeline_loop",
    "async_load", "event_data", "iap_data", "phy_rotation", "phy_position_x", "phy_position_y",
    "phy_angular_velocity", "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y",
    "phy_angular_damping", "phy_linear_damping", "phy_bullet", "phy_fixed_rotation", "phy_active", "phy_mass",
    "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic", "phy_sleeping",
    "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points", "phy_collision_x",
    "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y", "display_aa", "delta_time", "webgl_enabled", "layer",
    "on_ui_layer", "in_sequence", "sequence_instance", "drawn_by_sequence"};

const char* const kGlobalNames[] = {
    "argument_relative", "argument", "argument0", "argument1", "argument2", "argument3", "argument4", "argument5",
    "argument6", "argument7", "argument8", "argument9", "argument10", "argument11", "argument12", "argument13",
    "argument14", "argument15", "argument_count", "debug_mode", "pointer_invalid", "pointer_null", "undefined",
    "NaN", "infinity", "room", "room_first", "room_last", "transition_kind", "transition_steps", "score", "lives",
    "health", "game_id", "game_display_name", "game_project_name", "game_save_id", "working_directory",
    "temp_directory", "cache_directory", "program_directory", "instance_count", "instance_id", "room_width",
    "room_height", "room_caption", "room_speed", "room_persistent", "view_enabled", "view_current", "view_visible",
    "view_xview", "view_yview", "view_wview", "view_hview", "view_xport", "view_yport", "view_wport", "view_hport",
    "view_angle", "view_hborder", "view_vborder", "view_hspeed", "view_vspeed", "view_object", "view_surface_id",
    "view_camera", "mouse_x", "mouse_y", "mouse_button", "mouse_lastbutton", "keyboard_key", "keyboard_lastkey",
    "keyboard_lastchar", "keyboard_string", "cursor_sprite", "show_score", "show_lives", "show_health",
    "caption_score", "caption_lives", "caption_health", "fps", "fps_real", "current_time", "current_year",
    "current_month", "current_day", "current_weekday", "current_hour", "current_minute", "current_second",
    "event_type", "event_number", "event_object", "event_action", "error_occurred", "error_last",
    "application_surface", "font_texture_page_size", "audio_bus_main", "os_type", "os_device", "os_version",
    "os_browser", "browser_width", "browser_height", "rollback_current_frame", "rollback_confirmed_frame",
    "rollback_event_id", "rollback_event_param", "rollback_game_running", "rollback_api_server", "wallpaper_config",
    "wallpaper_subscription_data"};

// Other events 6 (no more lives) and 9 (no more health) as they are performed.
std::vector<int32_t> g_otherEvents;
void RecordOther(CInstance*, CInstance*)
{
    if (g_EventType == EVENT_OTHER) g_otherEvents.push_back(g_EventNumber);
}
const CompiledCodeEntry kRecordOther{"pkx_Object_test", reinterpret_cast<CompiledFunction>(&RecordOther), nullptr};

RValue Text(const char* text)
{
    RValue value{};
    RValue_InitString(&value, text);
    return value;
}

uint32_t TagOf(const RValue& value) { return uint32_t(value.bits >> 32); }
int32_t IndexOf(const RValue& value) { return int32_t(uint32_t(value.bits)); }

class BuiltinVariableTableTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        RoomVariables_ResetForTests();
        IO_ResetInputForTests();
        LeaveRoom();
        Runtime_InitLegacyGlobals();
        BuiltinVariables_Init();
        RuntimeError_ClearLast();
        m_self = new CInstance(10.0f, 20.0f, 100001, 0, false);
    }
    void TearDown() override
    {
        BuiltinVariable_Clear();
        Instance_SetSpriteFrameCount(nullptr);
        Sprite_FreeAll();
        ObjectRuntimeTest::TearDown();
        Instance_ClearPendingLists();
        RoomVariables_ResetForTests();
        IO_ResetInputForTests();
        LeaveRoom();
        Room_ResetTables();
        g_CurrentArguments = CurrentArguments{};
        g_ArgumentRelative = false;
        g_DateFixedNow = 0;
        g_DateTimeZoneUTC = false;
        g_FrameStats = FrameStats{};
        Font_SetTexturePageSize(1024);
        Runtime_InitLegacyGlobals();
        ScriptError_ResetForTests();
        Object_FreeAll();
    }

    // A running room made current, as a room start makes it.
    CRoom* EnterRoom()
    {
        LeaveRoom();
        m_room = new CRoom();
        RoomTable_SetCurrent(m_room);
        return m_room;
    }
    // No current room; the instances stay the test's.
    void LeaveRoom()
    {
        g_RoomLink = RoomLink{};
        RoomTable_SetCurrent(nullptr);
        Room_SetCurrentIndex(-1);
        delete m_room;
        m_room = nullptr;
    }

    static int32_t Id(const char* name)
    {
        int32_t id = BuiltinVariable_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    static bool IsInstanceVariable(int32_t id) { return id < BuiltinVariable_InstanceCount(); }

    // Per-instance variables on the instance, global ones through the table.
    bool Read(const char* name, RValue* out, int32_t index = ARRAY_INDEX_NONE, CInstance* self = nullptr)
    {
        if (self == nullptr) self = m_self;
        int32_t id = Id(name);
        if (IsInstanceVariable(id)) return Variable_GetOnObject(AsObject(self), id, index, out, false, false);
        return BuiltinVariable_Get(self, id, index, out);
    }
    double ReadReal(const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        TestValue out;
        EXPECT_TRUE(Read(name, &out.v, index)) << name;
        return RValue_ToReal(&out.v);
    }
    std::string ReadText(const char* name)
    {
        TestValue out;
        EXPECT_TRUE(Read(name, &out.v)) << name;
        EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_STRING)) << name;
        return RValue_StringTextOrEmpty(&out.v);
    }
    // As compiled code writes: read-only names are refused with the table's message.
    bool Write(const char* name, RValue value, int32_t index = ARRAY_INDEX_NONE)
    {
        int32_t id = Id(name);
        bool written;
        if (IsInstanceVariable(id)) {
            written = Variable_SetOnObject(AsObject(m_self), id, index, &value);
        } else if (BuiltinVariable_CanSet(id)) {
            written = BuiltinVariable_Set(m_self, id, index, &value);
        } else {
            RuntimeError("unable to set built in variable %s\n", BuiltinVariable_Name(id));
            written = false;
        }
        RValue_ReleaseIfRef(&value);
        return written;
    }
    bool WriteReal(const char* name, double value, int32_t index = ARRAY_INDEX_NONE)
    {
        return Write(name, Real(value), index);
    }

    // One object with Other 6 and Other 9, and a room holding `count` of its instances.
    void MakeRoomWithRecorders(int32_t count)
    {
        ObjectImageEntry entry;
        entry.name = "oShip";
        entry.events = {{EVENT_OTHER, 6, 1}, {EVENT_OTHER, 9, 1}};
        m_image = ObjectImage::Build({entry}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, true));
        for (int32_t i = 0; i < Object_Get(0)->events.Capacity(); ++i)
            if (Object_Get(0)->events.At(i).hash != 0)
                Object_Get(0)->events.At(i).value->code->m_functionEntry = &kRecordOther;
        EnterRoom();
        CInstance* previous = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            auto* instance = new CInstance(0, 0, 100100 + i, 0, true);
            if (previous == nullptr)
                g_RoomLink.activeHead = instance;
            else
                previous->next = instance;
            previous = instance;
        }
        g_otherEvents.clear();
    }

    CInstance* m_self = nullptr;
    CRoom* m_room = nullptr;
    std::vector<uint8_t> m_image;
};

TEST_F(BuiltinVariableTableTest, NamesAreRegisteredInTheirFixedOrder)
{
    constexpr int32_t instanceCount = int32_t(std::size(kInstanceNames));
    constexpr int32_t globalCount = int32_t(std::size(kGlobalNames));
    static_assert(instanceCount == BUILTIN_INSTANCE_VARIABLE_COUNT);
    EXPECT_EQ(BuiltinVariable_InstanceCount(), 92);
    ASSERT_EQ(BuiltinVariable_Count(), instanceCount + globalCount);
    for (int32_t i = 0; i < instanceCount; ++i) EXPECT_STREQ(BuiltinVariable_Name(i), kInstanceNames[i]) << i;
    for (int32_t i = 0; i < globalCount; ++i)
        EXPECT_STREQ(BuiltinVariable_Name(instanceCount + i), kGlobalNames[i]) << instanceCount + i;
    EXPECT_EQ(Id("audio_bus_main"), 192);  // 101 global names from 92

    // The settable entries; every other one is read-only.
    const std::vector<std::string> settable = {
        "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction", "speed",
        "friction", "gravity", "gravity_direction", "alarm", "solid", "visible", "persistent", "depth",
        "sprite_index", "image_index", "image_single", "image_xscale", "image_yscale", "image_angle", "image_alpha",
        "image_blend", "image_speed", "mask_index", "path_position", "path_positionprevious", "path_speed",
        "path_scale", "path_orientation", "path_endaction", "timeline_index", "timeline_position", "timeline_speed",
        "timeline_running", "timeline_loop", "phy_rotation", "phy_position_x", "phy_position_y",
        "phy_angular_velocity", "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y",
        "phy_angular_damping", "phy_linear_damping", "phy_bullet", "phy_fixed_rotation", "phy_active", "layer",
        "drawn_by_sequence", "argument", "argument0", "argument1", "argument2", "argument3", "argument4",
        "argument5", "argument6", "argument7", "argument8", "argument9", "argument10", "argument11", "argument12",
        "argument13", "argument14", "argument15", "room", "transition_kind", "transition_steps", "score", "lives",
        "health", "room_width", "room_height", "room_caption", "room_speed", "room_persistent", "view_enabled",
        "view_visible", "view_xview", "view_yview", "view_wview", "view_hview", "view_xport", "view_yport",
        "view_wport", "view_hport", "view_angle", "view_hborder", "view_vborder", "view_hspeed", "view_vspeed",
        "view_object", "view_surface_id", "view_camera", "mouse_button", "mouse_lastbutton", "keyboard_key",
        "keyboard_lastkey", "keyboard_lastchar", "keyboard_string", "cursor_sprite", "show_score", "show_lives",
        "show_health", "caption_score", "caption_lives", "caption_health", "error_occurred", "error_last",
        "font_texture_page_size"};
    for (int32_t i = 0; i < BuiltinVariable_Count(); ++i) {
        bool expected = std::find(settable.begin(), settable.end(), BuiltinVariable_Name(i)) != settable.end();
        EXPECT_EQ(BuiltinVariable_CanSet(i), expected) << BuiltinVariable_Name(i);
    }

    // Running the start-up registration again gives the same table.
    BuiltinVariables_Init();
    EXPECT_EQ(BuiltinVariable_Count(), instanceCount + globalCount);
    EXPECT_EQ(Id("x"), 0);
}

TEST_F(BuiltinVariableTableTest, InstanceVariablesReadBackWhatWasWritten)
{
    struct Case {
        const char* name;
        double write;
        double read;
        int32_t index = ARRAY_INDEX_NONE;
    };
    const Case cases[] = {
        {"x", 12.5, 12.5},
        {"y", -3.25, -3.25},
        {"xprevious", 7, 7},
        {"yprevious", 8, 8},
        {"xstart", 1, 1},
        {"ystart", 2, 2},
        {"hspeed", 3, 3},
        {"vspeed", -4, -4},
        {"direction", 450, 90},  // wrapped into [0, 360)
        {"speed", 2, 2},
        {"friction", 0.5, 0.5},
        {"gravity", 0.25, 0.25},
        {"gravity_direction", 180, 180},
        {"alarm", 2.9, 2, 3},  // truncated towards zero
        {"alarm", -1.5, -1, 4},
        {"solid", 0.6, 1},
        {"visible", 0.5, 0},  // 0.5 rounds to 0
        {"persistent", 1, 1},
        {"depth", -100, -100},
        {"image_index", 2, 2},
        {"image_xscale", 2, 2},
        {"image_yscale", -1, -1},
        {"image_angle", 30, 30},
        {"image_alpha", 0.5, 0.5},
        {"image_blend", 255, 255},
        {"image_speed", 0.25, 0.25},
        {"path_position", 1.5, 1},  // clamped into [0, 1]
        {"path_positionprevious", -1, 0},
        {"path_speed", 4, 4},
        {"path_scale", 2, 2},
        {"path_orientation", 45, 45},
        {"path_endaction", 2.5, 2},  // ties to even
        {"timeline_index", 3.5, 4},
        {"timeline_position", 7, 7},
        {"timeline_speed", 2, 2},
        {"timeline_running", 1.5, 1},
        {"timeline_loop", 1, 1},
        {"drawn_by_sequence", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(WriteReal(c.name, c.write, c.index));
        EXPECT_EQ(ReadReal(c.name, c.index), c.read);
    }
    // The setters keep the paired fields in step.
    EXPECT_EQ(m_self->i_x, 12.5f);
    EXPECT_EQ(m_self->m_Instflags & INSTANCE_VISIBLE, 0u);
    EXPECT_NE(m_self->m_Instflags & INSTANCE_PLAIN_DRAW, INSTANCE_PLAIN_DRAW);

    // Read-only entries are refused with the table's message and keep their value.
    for (const char* name : {"in_collision_tree", "object_index", "id", "managed", "bbox_left", "image_number",
                             "sprite_width", "path_index", "async_load", "phy_mass", "display_aa", "delta_time",
                             "webgl_enabled", "on_ui_layer", "in_sequence", "sequence_instance"}) {
        EXPECT_FALSE(WriteReal(name, 1)) << name;
        EXPECT_EQ(std::string(RuntimeError_LastMessage()), std::string("unable to set built in variable ") + name + "\n");
    }
    EXPECT_EQ(ReadReal("webgl_enabled"), 1.0);

    RuntimeError_ClearLast();
    WriteReal("image_angle", std::nan(""));
    EXPECT_STREQ(RuntimeError_LastMessage(), "Attempting to set image angle to NaN");
}

TEST_F(BuiltinVariableTableTest, AlarmNumbersAboveElevenAddressAlarmZero)
{
    EXPECT_TRUE(WriteReal("alarm", 9, 0));
    EXPECT_EQ(ReadReal("alarm", 12), 9.0);
    EXPECT_EQ(ReadReal("alarm", -1), 9.0);
    EXPECT_EQ(ReadReal("alarm"), 9.0);  // the whole-value index too
    EXPECT_TRUE(WriteReal("alarm", 5, 20));
    EXPECT_EQ(m_self->timer[0], 5);
    EXPECT_EQ(ReadReal("alarm", 11), -1.0);
}

TEST_F(BuiltinVariableTableTest, FlagsFollowTheirRoundingRules)
{
    struct Case {
        const char* name;
        uint32_t bit;
        double value;
        bool set;
    };
    // visible: round(float(value)) != 0; timeline_running: round(value) > 0.5.
    const Case cases[] = {{"visible", INSTANCE_VISIBLE, 0.5, false},     {"visible", INSTANCE_VISIBLE, 0.6, true},
                          {"visible", INSTANCE_VISIBLE, -0.7, true},     {"visible", INSTANCE_VISIBLE, 0.4, false},
                          {"timeline_running", INSTANCE_TIMELINE_RUNNING, 0.5, false},
                          {"timeline_running", INSTANCE_TIMELINE_RUNNING, 1.5, true},
                          {"timeline_running", INSTANCE_TIMELINE_RUNNING, -1, false},
                          {"timeline_loop", INSTANCE_TIMELINE_LOOPS, 2.5, true},
                          {"persistent", INSTANCE_PERSISTENT, 0.51, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.value);
        EXPECT_TRUE(WriteReal(c.name, c.value));
        EXPECT_EQ((m_self->m_Instflags & c.bit) != 0, c.set);
        EXPECT_EQ(ReadReal(c.name), c.set ? 1.0 : 0.0);
    }

    // solid: set marks the box dirty; cleared, the instance leaves the collision tree.
    m_self->m_Instflags &= ~INSTANCE_BBOX_DIRTY;
    EXPECT_TRUE(WriteReal("solid", 1));
    EXPECT_NE(m_self->m_Instflags & (INSTANCE_SOLID | INSTANCE_BBOX_DIRTY), 0u);
    m_self->m_Instflags |= INSTANCE_IN_COLLISION_TREE;
    EXPECT_TRUE(WriteReal("solid", 0));
    EXPECT_EQ(m_self->m_Instflags & (INSTANCE_SOLID | INSTANCE_IN_COLLISION_TREE), 0u);
    EXPECT_EQ(ReadReal("in_collision_tree"), 0.0);
}

TEST_F(BuiltinVariableTableTest, ImageSingleFreezesOrRestartsTheAnimation)
{
    m_self->i_imageindex = 1.5f;
    EXPECT_EQ(ReadReal("image_single"), -1.0);  // animating
    EXPECT_TRUE(WriteReal("image_single", -1));
    EXPECT_EQ(m_self->i_imagespeed, 1.0f);
    EXPECT_EQ(m_self->i_imageindex, 1.5f);
    m_self->imageWrap = 2.0f;
    EXPECT_TRUE(WriteReal("image_single", 3));
    EXPECT_EQ(m_self->i_imagespeed, 0.0f);
    EXPECT_EQ(m_self->i_imageindex, 3.0f);
    EXPECT_EQ(m_self->imageWrap, 0.0f);
    EXPECT_EQ(ReadReal("image_single"), 3.0);
}

TEST_F(BuiltinVariableTableTest, PathAndTimelineReadsWithoutAStateShowTheirDefaults)
{
    EXPECT_EQ(ReadReal("path_scale"), 1.0);
    EXPECT_EQ(ReadReal("timeline_position"), -1.0);
    EXPECT_EQ(ReadReal("timeline_speed"), -1.0);
    EXPECT_EQ(ReadReal("timeline_index"), -1.0);
    EXPECT_EQ(ReadReal("path_position"), 0.0);
    TestValue path;
    ASSERT_TRUE(Read("path_index", &path.v));
    EXPECT_EQ(RValue_Kind(&path.v), uint32_t(VALUE_REF));
    EXPECT_EQ(TagOf(path.v), 0x1000004u);
    EXPECT_EQ(IndexOf(path.v), -1);

    // Any other path or timeline write makes the state, whose scale starts at 0.
    EXPECT_TRUE(WriteReal("timeline_running", 1));
    EXPECT_EQ(ReadReal("path_scale"), 0.0);
    EXPECT_EQ(ReadReal("timeline_position"), 0.0);
    EXPECT_EQ(ReadReal("timeline_speed"), 1.0);
}

TEST_F(BuiltinVariableTableTest, DepthChangesEnterTheDepthListOnce)
{
    EXPECT_TRUE(WriteReal("depth", 0));  // the depth it already has
    EXPECT_EQ(g_DepthChangeList.count, 0);
    EXPECT_TRUE(WriteReal("depth", 10));
    EXPECT_TRUE(WriteReal("depth", 20));
    EXPECT_EQ(g_DepthChangeList.count, 1);
    EXPECT_EQ(ReadReal("depth"), 20.0);
}

TEST_F(BuiltinVariableTableTest, IdentityReadsAsReferences)
{
    TestValue out;
    ASSERT_TRUE(Read("id", &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_REF));
    EXPECT_EQ(TagOf(out.v), 0x4000001u);
    EXPECT_EQ(IndexOf(out.v), 100001);
    ASSERT_TRUE(Read("object_index", &out.v));
    EXPECT_EQ(TagOf(out.v), 0x1000000u);
    EXPECT_EQ(IndexOf(out.v), 0);

    // Inside a plain struct, id is -1.
    VQObjectBase* plain = NewStruct();
    ASSERT_TRUE(BuiltinVariable_Get(AsInstance(plain), Id("id"), ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_REAL));
    EXPECT_EQ(out.v.real, -1.0);
}

TEST_F(BuiltinVariableTableTest, SpriteVariablesUseTheSpriteFigures)
{
    // A 32 x 16 sprite of 3 frames with its origin at (8, 4), solid everywhere.
    Sprite_AddEmpty();
    const int32_t index = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Get(index);
    sprite->width = 32;
    sprite->height = 16;
    sprite->xorigin = 8;
    sprite->yorigin = 4;
    sprite->bboxRight = 31.0f;
    sprite->bboxBottom = 15.0f;
    sprite->frameCount = 3;

    EXPECT_EQ(ReadReal("sprite_width"), 0.0);  // no sprite
    m_self->i_imageindex = 5.0f;
    EXPECT_TRUE(WriteReal("sprite_index", index));
    EXPECT_EQ(m_self->i_spriteindex, index);
    EXPECT_EQ(m_self->i_imageindex, 0.0f);  // past the new sprite's 3 frames
    EXPECT_EQ(ReadReal("image_number"), 3.0);
    EXPECT_TRUE(WriteReal("image_xscale", 2));
    EXPECT_TRUE(WriteReal("image_yscale", -0.5));
    EXPECT_EQ(ReadReal("sprite_width"), 64.0);
    EXPECT_EQ(ReadReal("sprite_height"), -8.0);
    EXPECT_EQ(ReadReal("sprite_xoffset"), 16.0);
    EXPECT_EQ(ReadReal("sprite_yoffset"), -2.0);

    // A sprite reference is accepted as well; an index past the table is allowed.
    RValue reference{};
    reference.bits = (uint64_t(0x1000001) << 32) | 7u;
    reference.kind = VALUE_REF;
    EXPECT_TRUE(Write("mask_index", reference));
    TestValue out;
    ASSERT_TRUE(Read("mask_index", &out.v));
    EXPECT_EQ(TagOf(out.v), 0x1000001u);
    EXPECT_EQ(IndexOf(out.v), 7);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
}

TEST_F(BuiltinVariableTableTest, SpriteChangeResizesTheBoundingBox)
{
    const int32_t smallIndex = Sprite_AddEmpty();
    const int32_t largeIndex = Sprite_AddEmpty();
    CSprite* small = Sprite_Get(smallIndex);
    small->width = small->height = 4;
    small->bboxRight = small->bboxBottom = 3.0f;
    CSprite* large = Sprite_Get(largeIndex);
    large->width = 32;
    large->height = 16;
    large->xorigin = 8;
    large->yorigin = 4;
    large->bboxRight = 31.0f;
    large->bboxBottom = 15.0f;

    // The instance stands at (10, 20); the box is recomputed on the first read after each change.
    EXPECT_TRUE(WriteReal("sprite_index", smallIndex));
    EXPECT_EQ(ReadReal("bbox_left"), 10.0);
    EXPECT_EQ(ReadReal("bbox_right"), 14.0);
    EXPECT_EQ(ReadReal("bbox_bottom"), 24.0);
    EXPECT_EQ(m_self->m_Instflags & INSTANCE_BBOX_DIRTY, 0u);

    EXPECT_TRUE(WriteReal("sprite_index", largeIndex));
    EXPECT_NE(m_self->m_Instflags & INSTANCE_BBOX_DIRTY, 0u);
    EXPECT_EQ(ReadReal("bbox_left"), 2.0);
    EXPECT_EQ(ReadReal("bbox_top"), 16.0);
    EXPECT_EQ(ReadReal("bbox_right"), 34.0);
    EXPECT_EQ(ReadReal("bbox_bottom"), 32.0);
}

TEST_F(BuiltinVariableTableTest, PhysicsVariablesWithoutABody)
{
    TestValue out;
    ASSERT_TRUE(Read("phy_mass", &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_FALSE(WriteReal("phy_rotation", 90));
    EXPECT_STREQ(RuntimeError_LastMessage(),
                 "Can not set the physics property for object \"<undefined>\", as physics have not been enabled for "
                 "this object.");
    RuntimeError_ClearLast();
    EXPECT_TRUE(WriteReal("phy_position_x", 50));  // no room: nothing, no report
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
    EnterRoom();
    EXPECT_FALSE(WriteReal("phy_position_x", 50));
    EXPECT_STREQ(RuntimeError_LastMessage(), "Can not set any physics properties as physics has not been in this room.");
}

TEST_F(BuiltinVariableTableTest, ArgumentsOfTheRunningCall)
{
    TestValue first, second;
    first.v = Real(4);
    RValue_InitString(&second.v, "ship");
    RValue* args[] = {&first.v, &second.v};
    CurrentArgumentsScope call(2, args, true);

    EXPECT_EQ(ReadReal("argument_count"), 2.0);
    EXPECT_EQ(ReadReal("argument", 0), 4.0);
    EXPECT_EQ(ReadText("argument1"), "ship");
    TestValue out;
    EXPECT_FALSE(Read("argument", &out.v, 2));
    EXPECT_STREQ(RuntimeError_LastMessage(), "illegal access of argument, argument is not provided to script");
    RuntimeError_ClearLast();
    EXPECT_FALSE(Read("argument", &out.v));  // no subscript is no argument either
    EXPECT_TRUE(Read("argument2", &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_UNDEFINED));

    // argument with a subscript above 15 writes argument 0; numbered writes take a subscript.
    EXPECT_TRUE(WriteReal("argument", 8, 20));
    EXPECT_EQ(first.v.real, 8.0);
    EXPECT_TRUE(WriteReal("argument0", 6, 1));
    ASSERT_EQ(RValue_Kind(&first.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ReadReal("argument0", 1), 6.0);
    // Slots the call did not provide are not written.
    EXPECT_TRUE(WriteReal("argument5", 1));
    EXPECT_TRUE(WriteReal("argument", 1, 3));
    EXPECT_TRUE(Read("argument5", &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_UNDEFINED));

    // Arguments borrowed from the caller are never written.
    {
        CurrentArgumentsScope borrowed(2, args);
        EXPECT_TRUE(WriteReal("argument", 9, 1));
        EXPECT_EQ(ReadText("argument1"), "ship");
    }
    EXPECT_EQ(ReadReal("argument_count"), 2.0);

    EXPECT_EQ(ReadReal("argument_relative"), 0.0);
    g_ArgumentRelative = true;
    EXPECT_EQ(ReadReal("argument_relative"), 1.0);
}

// What a compiled script sees of its own arguments through the built-in variables.
double g_seenCount = -1;
double g_seenFirst = -1;
pkx::Value ProbeArguments(pkx::Object, pkx::Object, const pkx::Arguments&)
{
    TestValue out;
    BuiltinVariable_Get(nullptr, BuiltinVariable_Find("argument_count"), ARRAY_INDEX_NONE, &out.v);
    g_seenCount = RValue_ToReal(&out.v);
    BuiltinVariable_Get(nullptr, BuiltinVariable_Find("argument0"), ARRAY_INDEX_NONE, &out.v);
    g_seenFirst = RValue_ToReal(&out.v);
    // Writing a borrowed argument leaves the caller's value alone.
    RValue nine = Real(9);
    BuiltinVariable_Set(nullptr, BuiltinVariable_Find("argument0"), ARRAY_INDEX_NONE, &nine);
    return pkx::Value();
}

TEST_F(BuiltinVariableTableTest, CompiledScriptsMakeTheirArgumentsCurrent)
{
    TestValue first, result;
    first.v = Real(3);
    RValue* args[] = {&first.v};
    pkx::RunScript("probe", &ProbeArguments, nullptr, nullptr, &result.v, 1, args);
    EXPECT_EQ(g_seenCount, 1.0);
    EXPECT_EQ(g_seenFirst, 3.0);
    EXPECT_EQ(first.v.real, 3.0);
    EXPECT_EQ(g_CurrentArguments.count, 0);  // restored after the call
}

TEST_F(BuiltinVariableTableTest, LivesAndHealthRaiseTheirEventsOnceWhenTheyRunOut)
{
    MakeRoomWithRecorders(2);
    struct Step {
        const char* name;
        double value;
        size_t events;  // Other events performed by this write (one per instance)
    };
    const Step steps[] = {
        {"lives", 3, 0},   {"lives", 0, 2},  {"lives", 0, 0},     {"lives", 3, 0},   {"lives", 0.4, 2},
        {"lives", -1, 0},  {"health", 10, 0}, {"health", 0, 2},    {"health", -5, 0}, {"health", 0.5, 0},
        {"health", -0.1, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.name << " = " << s.value);
        g_otherEvents.clear();
        EXPECT_TRUE(WriteReal(s.name, s.value));
        EXPECT_EQ(g_otherEvents.size(), s.events);
        for (int32_t number : g_otherEvents) EXPECT_EQ(number, std::strcmp(s.name, "lives") == 0 ? 6 : 9);
    }
    EXPECT_EQ(ReadReal("lives"), -1.0);
    EXPECT_EQ(ReadReal("health"), -0.1);
    EXPECT_TRUE(WriteReal("score", 2.5));
    EXPECT_EQ(ReadReal("score"), 2.0);
}

TEST_F(BuiltinVariableTableTest, RoomSpeedRefusesValuesThatRoundToZero)
{
    EXPECT_FALSE(WriteReal("room_speed", 0.4));
    EXPECT_STREQ(RuntimeError_LastMessage(), "Trying to set the room speed to a value <= 0.");
    EXPECT_FALSE(WriteReal("room_speed", -3));
    EXPECT_EQ(ReadReal("room_speed"), 30.0);
    EXPECT_TRUE(WriteReal("room_speed", 60));
    EXPECT_EQ(RoomVariables_GameSpeed(), 60.0);
    EXPECT_EQ(ReadReal("room_speed"), 60.0);
}

TEST_F(BuiltinVariableTableTest, RoomPropertiesAndViewsNeedARoom)
{
    // Without a room: -1 (camera 0, caption ""), and writes change nothing.
    for (const char* name : {"room_width", "room_height", "room_persistent", "view_enabled", "view_current",
                             "view_visible", "view_xview", "view_wport", "view_angle", "view_object", "instance_count"})
        EXPECT_EQ(ReadReal(name), -1.0) << name;
    EXPECT_EQ(ReadReal("view_camera"), 0.0);
    EXPECT_EQ(ReadText("room_caption"), "");
    EXPECT_TRUE(WriteReal("room_width", 2000));
    EXPECT_TRUE(WriteReal("view_xview", 50, 2));
    EXPECT_TRUE(Write("room_caption", Text("Level")));
    CRoom* room = EnterRoom();
    EXPECT_EQ(ReadReal("room_width"), 640.0);
    EXPECT_EQ(ReadReal("view_xview", 2), 0.0);
    EXPECT_EQ(ReadText("room_caption"), "");

    struct Case {
        const char* name;
        double write;
        double read;
        int32_t index;
    };
    const Case cases[] = {
        {"room_width", 1024.5, 1024, ARRAY_INDEX_NONE},  // ties to even
        {"room_height", 767.6, 768, ARRAY_INDEX_NONE},
        {"room_persistent", 0.5, 0, ARRAY_INDEX_NONE},
        {"room_persistent", 1.5, 1, ARRAY_INDEX_NONE},
        {"view_enabled", 1, 1, ARRAY_INDEX_NONE},
        {"view_visible", 1, 1, 3},
        {"view_xview", 10.5, 10.5, 3},
        {"view_yview", 11, 11, 3},
        {"view_wview", 320, 320, 3},
        {"view_hview", 240, 240, 3},
        {"view_xport", 4.5, 4, 3},
        {"view_yport", 5.5, 6, 3},
        {"view_wport", 640, 640, 3},
        {"view_hport", 480, 480, 3},
        {"view_angle", 12.5, 12.5, 3},
        {"view_hborder", 16, 16, 3},
        {"view_vborder", 17, 17, 3},
        {"view_hspeed", 2, 2, 3},
        {"view_vspeed", 3, 3, 3},
        {"view_object", 5, 5, 3},
        {"view_camera", 9, 9, 3},
        {"view_xview", 77, 77, 9},  // view numbers above 7 address view 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(WriteReal(c.name, c.write, c.index));
        EXPECT_EQ(ReadReal(c.name, c.index), c.read);
    }
    EXPECT_EQ(ReadReal("view_xview", 0), 77.0);
    EXPECT_EQ(ReadReal("view_xview", -1), 77.0);
    EXPECT_EQ(ReadReal("view_current"), 0.0);

    TestValue surface;
    RValue reference{};
    reference.bits = (uint64_t(0x8000004) << 32) | 12u;
    reference.kind = VALUE_REF;
    EXPECT_TRUE(Write("view_surface_id", reference, 1));
    ASSERT_TRUE(Read("view_surface_id", &surface.v, 1));
    EXPECT_EQ(TagOf(surface.v), 0x8000004u);
    EXPECT_EQ(IndexOf(surface.v), 12);

    EXPECT_TRUE(Write("room_caption", Text("Level 1")));
    EXPECT_EQ(ReadText("room_caption"), "Level 1");
    EXPECT_TRUE(WriteReal("room_caption", 5));  // another kind clears it
    EXPECT_EQ(ReadText("room_caption"), "");

    // The values are the current room's own.
    EXPECT_EQ(room->width, 1024);
    EXPECT_EQ(room->height, 768);
    EXPECT_EQ(room->persistent, 1);
    EXPECT_TRUE(g_RoomLink.persistent);
    EXPECT_EQ(room->enableViews, 1);
    EXPECT_EQ(room->View(3)->hborder, 16);
    EXPECT_EQ(room->View(3)->cameraID, 9);
    EXPECT_EQ(room->View(1)->surface_id, 12);
    EXPECT_EQ(room->View(0)->xview, 77.0f);
    EXPECT_TRUE(Write("room_caption", Text("Level 2")));
    EXPECT_STREQ(room->caption, "Level 2");
}

TEST_F(BuiltinVariableTableTest, RoomOrderAndTheRoomChange)
{
    for (int32_t i = 0; i < 5; ++i) Room_Add();
    g_GameHeader.roomOrder = {0, 1, 2, 3, 4};
    Room_SetCurrentIndex(2);
    TestValue out;
    ASSERT_TRUE(Read("room", &out.v));
    EXPECT_EQ(TagOf(out.v), 0x1000003u);
    EXPECT_EQ(IndexOf(out.v), 2);
    ASSERT_TRUE(Read("room_last", &out.v));
    EXPECT_EQ(IndexOf(out.v), 4);

    EXPECT_TRUE(WriteReal("room", 3));
    EXPECT_EQ(PendingRoom, 3);
    EXPECT_FALSE(WriteReal("room", 9));
    EXPECT_STREQ(RuntimeError_LastMessage(), "Unexisting room number: 9");
    EXPECT_EQ(PendingRoom, -400);

    RoomVariables_SetTransitionKind(3);
    m_console.clear();
    EXPECT_TRUE(WriteReal("transition_kind", 5));
    EXPECT_EQ(ReadReal("transition_kind"), 0.0);
    EXPECT_NE(m_console.text().find("BUG: Room transitions don't function well - setting to 0"), std::string::npos);
    EXPECT_TRUE(WriteReal("transition_steps", 5));
    EXPECT_EQ(ReadReal("transition_steps"), 0.0);
}

TEST_F(BuiltinVariableTableTest, InstanceIdWalksTheActiveList)
{
    MakeRoomWithRecorders(3);
    EXPECT_EQ(ReadReal("instance_count"), 3.0);
    TestValue out;
    ASSERT_TRUE(Read("instance_id", &out.v, 1));
    EXPECT_EQ(TagOf(out.v), 0x4000001u);
    EXPECT_EQ(IndexOf(out.v), 100101);
    for (int32_t index : {3, -1, int32_t(ARRAY_INDEX_NONE)}) {
        ASSERT_TRUE(Read("instance_id", &out.v, index));
        EXPECT_EQ(IndexOf(out.v), -4) << index;
    }
    LeaveRoom();
    ASSERT_TRUE(Read("instance_id", &out.v, 0));
    EXPECT_EQ(IndexOf(out.v), -4);
}

TEST_F(BuiltinVariableTableTest, InputVariablesKeepTheDevicesRules)
{
    EXPECT_TRUE(Write("keyboard_lastchar", Text("A")));
    EXPECT_EQ(IO_GetLastChar(), 65u);
    EXPECT_EQ(ReadText("keyboard_lastchar"), "A");
    EXPECT_TRUE(WriteReal("keyboard_lastchar", 66));  // not a string: ignored
    EXPECT_EQ(IO_GetLastChar(), 65u);

    std::string typed(2000, 'k');
    EXPECT_TRUE(Write("keyboard_string", Text(typed.c_str())));
    EXPECT_EQ(ReadText("keyboard_string"), typed.substr(0, 1024));
    EXPECT_TRUE(Write("keyboard_string", Text("\xC3\xA9t\xC3\xA9")));  // characters, not bytes
    EXPECT_EQ(ReadText("keyboard_string"), "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(WriteReal("keyboard_string", 3));
    EXPECT_EQ(ReadText("keyboard_string"), "");

    struct Case {
        const char* name;
        double write;
        double read;
    };
    const Case cases[] = {{"keyboard_key", 65, 65},   {"keyboard_key", 300, 65}, {"keyboard_key", -1, 65},
                          {"keyboard_lastkey", 13, 13}, {"mouse_button", 2, 2},    {"mouse_button", 7, 2},
                          {"mouse_lastbutton", 5, 5}, {"mouse_lastbutton", 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.write);
        EXPECT_TRUE(WriteReal(c.name, c.write));
        EXPECT_EQ(ReadReal(c.name), c.read);
    }
    EXPECT_EQ(ReadReal("mouse_x"), 0.0);
}

TEST_F(BuiltinVariableTableTest, ClocksAndDates)
{
    g_DateTimeZoneUTC = true;
    g_DateFixedNow = 1672574400;  // Sunday 1 January 2023, 12:00:00 UTC
    EXPECT_EQ(ReadReal("current_year"), 2023.0);
    EXPECT_EQ(ReadReal("current_month"), 1.0);
    EXPECT_EQ(ReadReal("current_day"), 1.0);
    EXPECT_EQ(ReadReal("current_weekday"), 0.0);
    EXPECT_EQ(ReadReal("current_hour"), 12.0);
    EXPECT_EQ(ReadReal("current_minute"), 0.0);
    EXPECT_EQ(ReadReal("current_second"), 0.0);

    g_FrameStats = FrameStats{58, 4000.0, 16667};
    EXPECT_EQ(ReadReal("fps"), 58.0);
    EXPECT_EQ(ReadReal("fps_real"), 250.0);
    EXPECT_EQ(ReadReal("delta_time"), 16667.0);
    double now = ReadReal("current_time");
    EXPECT_EQ(now, std::trunc(now));
    EXPECT_GE(now, 0.0);
}

TEST_F(BuiltinVariableTableTest, ConstantsAndOtherGlobals)
{
    TestValue out;
    ASSERT_TRUE(Read("NaN", &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_REAL));
    EXPECT_EQ(out.v.bits, 0x7FF8000000000000ull);
    EXPECT_EQ(ReadReal("infinity"), std::numeric_limits<double>::infinity());
    ASSERT_TRUE(Read("pointer_invalid", &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_PTR));
    EXPECT_EQ(out.v.v64, -1);
    ASSERT_TRUE(Read("pointer_null", &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_PTR));
    EXPECT_EQ(out.v.ptr, nullptr);
    ASSERT_TRUE(Read("undefined", &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_UNDEFINED));

    EXPECT_EQ(ReadText("game_display_name"), "Made with Kilnmark");
    ASSERT_TRUE(Read("font_texture_page_size", &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_INT64));
    EXPECT_EQ(out.v.v64, 1024);
    EXPECT_TRUE(WriteReal("font_texture_page_size", 512));
    EXPECT_EQ(Font_GetTexturePageSize(), 512);

    g_EventType = EVENT_OTHER;
    g_EventNumber = 6;
    g_EventObject = 3;
    EXPECT_EQ(ReadReal("event_type"), 7.0);
    EXPECT_EQ(ReadReal("event_number"), 6.0);
    ASSERT_TRUE(Read("event_object", &out.v));
    EXPECT_EQ(TagOf(out.v), 0x1000000u);
    EXPECT_EQ(IndexOf(out.v), 3);
    EXPECT_EQ(ReadReal("event_action"), 0.0);

    EXPECT_EQ(ReadText("error_last"), "");
    EXPECT_TRUE(Write("error_last", Text("it broke")));
    EXPECT_EQ(ReadText("error_last"), "it broke");
    EXPECT_TRUE(WriteReal("error_last", 4));  // not a string: kept
    EXPECT_EQ(ReadText("error_last"), "it broke");
    EXPECT_TRUE(WriteReal("error_occurred", 0.5));
    EXPECT_EQ(ReadReal("error_occurred"), 1.0);
    EXPECT_TRUE(WriteReal("error_occurred", 0.49));
    EXPECT_FALSE(g_ErrorOccurred);

    EXPECT_FALSE(WriteReal("pointer_null", 1));
    EXPECT_STREQ(RuntimeError_LastMessage(), "unable to set built in variable pointer_null\n");
}

TEST_F(BuiltinVariableTableTest, LegacyDisplaySettings)
{
    EXPECT_EQ(ReadReal("score"), 0.0);
    EXPECT_EQ(ReadReal("lives"), -1.0);
    EXPECT_EQ(ReadReal("health"), 100.0);
    EXPECT_EQ(ReadReal("show_score"), 1.0);
    EXPECT_EQ(ReadReal("show_lives"), 0.0);
    EXPECT_EQ(ReadReal("cursor_sprite"), -1.0);
    EXPECT_EQ(ReadText("caption_health"), "Health: ");
    EXPECT_EQ(ReadText("caption_score"), "");

    EXPECT_FALSE(g_LegacyGlobals.showScoreSetByGame);
    EXPECT_TRUE(WriteReal("show_score", 0.5));
    EXPECT_EQ(ReadReal("show_score"), 0.0);
    EXPECT_TRUE(g_LegacyGlobals.showScoreSetByGame);
    EXPECT_TRUE(WriteReal("show_lives", 1));
    EXPECT_TRUE(Write("caption_lives", Text("Ships: ")));
    EXPECT_EQ(ReadText("caption_lives"), "Ships: ");
    EXPECT_TRUE(WriteReal("caption_lives", 3));
    EXPECT_EQ(ReadText("caption_lives"), "Ships: ");
    EXPECT_TRUE(WriteReal("cursor_sprite", 4));
    EXPECT_TRUE(WriteReal("score", 120));
    EXPECT_TRUE(WriteReal("lives", 3));
    RoomVariables_SetTransitionKind(2);

    // Preparing the game again resets score, lives, cursor and transition only.
    LegacyGlobals_ResetForGamePrepare();
    EXPECT_EQ(ReadReal("score"), 0.0);
    EXPECT_EQ(ReadReal("lives"), -1.0);
    EXPECT_EQ(ReadReal("cursor_sprite"), -1.0);
    EXPECT_EQ(ReadReal("transition_kind"), 0.0);
    EXPECT_EQ(ReadReal("show_lives"), 1.0);
    EXPECT_EQ(ReadText("caption_lives"), "Ships: ");
}

TEST_F(BuiltinVariableTableTest, WorkingDirectoryComesFromTheGameFilePath)
{
    struct Case {
        const char* path;
        const char* directory;
    };
    const Case cases[] = {{"/games/astro/data.win", "/games/astro/"},
                          {"data.win", ""},
                          {"/data.win", ""},
                          {"C:\\games\\data.win", "C:\\games\\"},
                          {"a/b\\data.win", "a/"}};
    const bool silent = g_VerboseConsole.IsSilent();
    g_VerboseConsole.SetSilent(false);
    for (const Case& c : cases) {
        m_console.clear();
        WorkingDirectory_SetFromGameFile(c.path);
        EXPECT_EQ(ReadText("working_directory"), c.directory) << c.path;
    }
    WorkingDirectory_SetFromGameFile("/games/astro/data.win");
    std::string rule(73, '#');
    EXPECT_NE(m_console.text().find(rule + "\n####!!!!$$$$$$ pwd - /games/astro/\n" + rule + "\n"), std::string::npos);
    g_VerboseConsole.SetSilent(silent);
    WorkingDirectory_SetFromGameFile(nullptr);
}

}  // namespace

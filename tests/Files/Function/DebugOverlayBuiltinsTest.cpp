// The debug-overlay control built-ins: references made by ref_create and read
// and written through, the implicit "Default" view and section, control
// defaults, drop-down lists, button callbacks and view deletion.
#include <gtest/gtest.h>

#include <string>

#include "BuiltinTestSupport.h"
#include "Files/Code/Array.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/DebugReferences.h"
#include "Files/Debug/DebugViews.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Variable/GlobalObject.h"

namespace {

class DebugOverlayBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        ErrorDialog_SetFunction([](const char*, bool) { return false; });
        DebugOverlay_RegisterBuiltins();
        DebugOverlay_WindowMask = 0;
    }
    void TearDown() override
    {
        DbgView_FreeAll();
        DbgRef_FreeAll();
        DebugOverlay_WindowMask = 0;
        BuiltinTest::TearDown();
    }

    // ref_create(args...) as a table index, -1 when no dbgref came back.
    int32_t Ref(std::initializer_list<RValue> args)
    {
        TestValue r;
        Call(r, "ref_create", args);
        if (RValue_Kind(&r.v) != VALUE_REF || uint32_t(r.v.bits >> 32) != REFTYPE_TAG_DBGREF) return -1;
        return int32_t(uint32_t(r.v.bits));
    }
    static RValue RefValue(int32_t index)
    {
        RValue v{};
        v.bits = (uint64_t(REFTYPE_TAG_DBGREF) << 32) | uint32_t(index);
        v.kind = VALUE_REF;
        return v;
    }
    static double ReadReal(int32_t ref)
    {
        LocalValue out;
        if (!DbgRef_Read(DbgRef_Get(ref), &out.v)) return -999.0;
        return RValue_Kind(&out.v) == VALUE_REAL ? out.v.real : -998.0;
    }
    static std::string Name(int32_t ref) { return DbgRef_Get(ref)->name; }
    // The controls of the last section of the last view, in order.
    static std::vector<DBGControl*> Controls()
    {
        std::vector<DBGControl*> out;
        DBGView* view = DbgView_First();
        while (view != nullptr && view->next != nullptr) view = static_cast<DBGView*>(view->next);
        if (view == nullptr || view->lastSection == nullptr) return out;
        for (DBGControl* c = view->lastSection->firstControl; c != nullptr; c = c->next) out.push_back(c);
        return out;
    }
};

TEST_F(DebugOverlayBuiltinsTest, ReferencesFollowVariablesElementsAndMembers)
{
    VQObjectBase* s = NewStruct();
    s->SetPropertyReal("hp", 7, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("i", 1, JS_PROPERTY_DEFAULT);
    RValue list = MakeArray({Real(10), Real(20), Real(30), Real(40)});
    s->SetPropertyValue("list", &list, JS_PROPERTY_DEFAULT);
    RValue_Release(&list);
    VQObjectBase* inner = NewStruct();
    inner->SetPropertyReal("x", 5, JS_PROPERTY_DEFAULT);
    s->SetPropertyObject("inner", inner, JS_PROPERTY_DEFAULT);

    const int32_t hp = Ref({StructValue(s), Str("hp")});
    ASSERT_GE(hp, 0);
    EXPECT_EQ(Name(hp), "hp");
    EXPECT_EQ(ReadReal(hp), 7.0);
    // Element and member references.
    const int32_t listRef = Ref({StructValue(s), Str("list")});
    const int32_t third = Ref({RefValue(listRef), Real(3)});
    EXPECT_EQ(Name(third), "list@3");
    EXPECT_EQ(ReadReal(third), 40.0);
    const int32_t x = Ref({RefValue(Ref({StructValue(s), Str("inner")})), Str("x")});
    EXPECT_EQ(ReadReal(x), 5.0);
    // A variable element chosen by another reference follows that variable.
    const int32_t byIndex = Ref({StructValue(s), Str("list"), RefValue(Ref({StructValue(s), Str("i")}))});
    EXPECT_EQ(Name(byIndex), "list@i");
    EXPECT_EQ(ReadReal(byIndex), 20.0);
    s->SetPropertyReal("i", 2, JS_PROPERTY_DEFAULT);
    EXPECT_EQ(ReadReal(byIndex), 30.0);
    // Writes land in the game's own values.
    RValue v = Real(99);
    EXPECT_TRUE(DbgRef_Write(DbgRef_Get(third), &v));
    EXPECT_EQ(ArrayRef_ItemAt(s->FindProperty("list")->arr, 3)->real, 99.0);
    EXPECT_TRUE(DbgRef_Write(DbgRef_Get(x), &v));
    EXPECT_EQ(inner->FindProperty("x")->real, 99.0);

    // Once the owner is gone nothing reads or writes.
    s->FreeObject(false);
    EXPECT_EQ(ReadReal(hp), -999.0);
    EXPECT_EQ(ReadReal(third), -999.0);
    EXPECT_FALSE(DbgRef_Write(DbgRef_Get(hp), &v));

    // Misuse.
    EXPECT_EQ(Ref({Real(-4), Str("hp")}), -1);  // no instance
    EXPECT_EQ(TakeError(), "Unable to create a ref");
    RValue sprite{};
    sprite.bits = (uint64_t(REFTYPE_TAG_SPRITE) << 32) | 1u;
    sprite.kind = VALUE_REF;
    EXPECT_EQ(Ref({sprite, Str("hp")}), -1);
    EXPECT_EQ(TakeError(), "argument 0 invalid handle, expecting dbgref got sprite");
    EXPECT_EQ(Ref({RefValue(hp), sprite}), -1);
    EXPECT_EQ(TakeError(), "argument 1 invalid handle, expecting dbgref got sprite");
}

TEST_F(DebugOverlayBuiltinsTest, ControlsGoToTheDefaultViewWithTheirDefaults)
{
    VQObjectBase* s = NewStruct();
    s->SetPropertyReal("speed", 1, JS_PROPERTY_DEFAULT);
    const RValue r = RefValue(Ref({StructValue(s), Str("speed")}));
    TestValue none;
    Call(none, "dbg_slider", {r});
    Call(none, "dbg_slider_int", {r, Real(5), Real(-1)});
    ASSERT_NE(DbgView_First(), nullptr);
    EXPECT_EQ(DbgView_First()->name, "Default");
    EXPECT_EQ(DbgView_First()->width, 500);
    EXPECT_EQ(DbgView_First()->lastSection->name, "Default");
    EXPECT_EQ(DebugOverlay_WindowMask, 0x40000100u);
    std::vector<DBGControl*> c = Controls();
    ASSERT_EQ(c.size(), 2u);
    auto* slider = dynamic_cast<DBGSlider*>(c[0]);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->label, "speed");
    EXPECT_EQ(slider->min, 2.2250738585072014e-308);
    EXPECT_EQ(slider->max, 1.7976931348623157e308);
    EXPECT_EQ(slider->step, -1.0);
    auto* sliderInt = dynamic_cast<DBGSliderInt*>(c[1]);
    ASSERT_NE(sliderInt, nullptr);
    EXPECT_EQ(sliderInt->min, 5.0);
    EXPECT_EQ(sliderInt->max, -1.0);
    Call(none, "dbg_slider_int", {r});
    sliderInt = dynamic_cast<DBGSliderInt*>(Controls().back());
    ASSERT_NE(sliderInt, nullptr);
    EXPECT_EQ(sliderInt->min, 0.0);
    EXPECT_EQ(sliderInt->max, 2147483647.0);

    // Texts: a plain string is fixed text, a reference shows its value.
    Call(none, "dbg_text", {Str("hello")});
    Call(none, "dbg_text", {r});
    c = Controls();
    auto* fixed = dynamic_cast<DBGText*>(c[c.size() - 2]);
    auto* bound = dynamic_cast<DBGText*>(c.back());
    ASSERT_TRUE(fixed != nullptr && bound != nullptr);
    EXPECT_EQ(fixed->label, "hello");
    EXPECT_EQ(fixed->ref, nullptr);
    EXPECT_NE(bound->ref, nullptr);

    // A new view takes the next controls in a "Default" section of its own.
    TestValue view;
    Call(view, "dbg_view", {Str("Tools"), Real(1)});
    ASSERT_EQ(RValue_Kind(&view.v), VALUE_PTR);
    Call(none, "dbg_checkbox", {r, Str("On")});
    ASSERT_EQ(Controls().size(), 1u);
    EXPECT_EQ(static_cast<DBGView*>(view.v.ptr)->lastSection->name, "Default");
    EXPECT_EQ(CallReal("dbg_view_exists", {view.v}), 1.0);
    Call(none, "dbg_view_delete", {view.v});
    EXPECT_EQ(CallReal("dbg_view_exists", {view.v}), 0.0);
    EXPECT_EQ(CallReal("dbg_view_exists", {Real(3)}), 0.0);
}

TEST_F(DebugOverlayBuiltinsTest, DropDownsTakeSpecifiersOrValueLists)
{
    VQObjectBase* s = NewStruct();
    s->SetPropertyReal("mode", 0, JS_PROPERTY_DEFAULT);
    const RValue r = RefValue(Ref({StructValue(s), Str("mode")}));
    TestValue none;
    Call(none, "dbg_drop_down", {r, Str("a,b:5,c")});
    auto* spec = dynamic_cast<DBGDropDown*>(Controls().back());
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->labels, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(spec->numbers, (std::vector<int64_t>{0, 5, 6}));

    RValue values = MakeArray({Real(10), Real(20)});
    RValue labels = MakeArray({Str("ten"), Str("twenty")});
    Call(none, "dbg_drop_down", {r, values, labels, Str("Pick")});
    auto* list = dynamic_cast<DBGDropDown*>(Controls().back());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->label, "Pick");
    EXPECT_EQ(list->labels, (std::vector<std::string>{"ten", "twenty"}));
    ASSERT_EQ(list->values.size(), 2u);
    EXPECT_EQ(list->values[1].real, 20.0);
    // Without labels the values name themselves.
    Call(none, "dbg_drop_down", {r, values});
    EXPECT_EQ(dynamic_cast<DBGDropDown*>(Controls().back())->labels, (std::vector<std::string>{"10", "20"}));

    const size_t before = Controls().size();
    Call(none, "dbg_drop_down", {r, Str("x,y"), labels});
    EXPECT_EQ(TakeError(), "dbg_drop_down :: when value array is not provided, label array is not supported.");
    EXPECT_EQ(Controls().size(), before);
    RValue_Release(&values);
    RValue_Release(&labels);
}

TEST_F(DebugOverlayBuiltinsTest, ButtonCallbacksLiveInHiddenGlobals)
{
    Variable_CreateGlobalObject(8);
    VQObjectBase* s = NewStruct();
    s->SetPropertyReal("image", 0, JS_PROPERTY_DEFAULT);
    const RValue r = RefValue(Ref({StructValue(s), Str("image")}));
    int32_t first = -1, second = -1;
    ASSERT_TRUE(Function_Lookup("dbg_view", &first));
    ASSERT_TRUE(Function_Lookup("dbg_text", &second));
    TestValue none;
    Call(none, "dbg_button", {Str("Go"), Real(first)});
    Call(none, "dbg_sprite_button", {Real(second), r, r});
    const std::vector<DBGControl*> c = Controls();
    ASSERT_EQ(c.size(), 2u);
    auto* button = dynamic_cast<DBGButton*>(c[0]);
    auto* spriteButton = dynamic_cast<DBGSpriteButton*>(c[1]);
    ASSERT_TRUE(button != nullptr && spriteButton != nullptr);
    EXPECT_EQ(button->width, 150);
    EXPECT_EQ(button->height, 25);
    // Each callback keeps a variable of its own.
    EXPECT_NE(std::string(button->ref->name), spriteButton->callable->name);
    LocalValue held;
    ASSERT_TRUE(DbgRef_Read(button->ref, &held.v));
    EXPECT_EQ(held.v.real, double(first));
    ASSERT_TRUE(DbgRef_Read(spriteButton->callable, &held.v));
    EXPECT_EQ(held.v.real, double(second));

    // A string is no callback: no button and no message; a number naming no
    // function is refused with the message.
    Call(none, "dbg_button", {Str("No"), Str("nope")});
    EXPECT_EQ(TakeError(), "");
    Call(none, "dbg_button", {Str("No"), Real(-7)});
    EXPECT_EQ(TakeError(), "argument 1 needs to be function");
    EXPECT_EQ(Controls().size(), 2u);
    Variable_DropGlobalObject();
}

}  // namespace

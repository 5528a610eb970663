// Variables by name and by hash, member walks and removal, statics, and the
// deep copy of values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BuiltinTestSupport.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/SlotMap.h"
#include "Files/Function/Function_Core.h"
#include "Files/Function/Function_Variable.h"
#include "Files/Object/Instance.h"
#include "Files/Variable/GlobalObject.h"

namespace {

std::vector<std::string> g_visits;

class VariableBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        Core_RegisterBuiltins();
        Variable_RegisterBuiltins();
        g_visits.clear();
    }
    void TearDown() override
    {
        Builtin_SetCallableServices(nullptr, nullptr);
        BuiltinTest::TearDown();
    }
    static VQObjectBase* StructOf(std::initializer_list<std::pair<const char*, double>> members)
    {
        VQObjectBase* s = NewStruct();
        for (const auto& [name, value] : members) s->SetPropertyReal(name, value, 7);
        return s;
    }
    static RValue* Member(VQObjectBase* object, const char* name)
    {
        return object->FindSlot(Variable_FindSlot(nullptr, name));
    }
    std::vector<std::string> Names(const RValue& target)
    {
        TestValue result;
        Call(result, "struct_get_names", {target});
        std::vector<std::string> names;
        for (int32_t i = 0; i < ArrayRef_Length(result.v.arr); ++i)
            names.push_back(RValue_StringTextOrEmpty(ArrayRef_ItemAt(result.v.arr, i)));
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(VariableBuiltinsTest, ReadWriteAndExistByNameAndByHash)
{
    VQObjectBase* s = StructOf({{"a", 1}, {"b", 2}});
    const double hash = CallReal("variable_get_hash", {Str("brandNew")});
    EXPECT_GE(hash, 100000.0);
    EXPECT_EQ(CallReal("variable_get_hash", {Str("brandNew")}), hash);
    EXPECT_EQ(CallReal("variable_get_hash", {Str("@@Dispose@@")}), -1.0);

    TestValue result;
    Call(result, "variable_struct_set", {StructValue(s), Str("c"), Real(3)});
    EXPECT_EQ(CallReal("struct_get", {StructValue(s), Str("c")}), 3.0);
    Call(result, "struct_set_from_hash", {StructValue(s), Real(hash), Real(9)});
    EXPECT_EQ(CallReal("variable_instance_get", {StructValue(s), Str("brandNew")}), 9.0);
    EXPECT_EQ(CallReal("struct_get_from_hash", {StructValue(s), Real(hash)}), 9.0);
    Call(result, "struct_get", {StructValue(s), Str("missing")});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));

    // Inherited members and members holding undefined exist.
    VQObjectBase* child = NewStruct();
    child->m_prototype = s;
    child->SetPropertyValue("u", &(result.v = Undefined()), 7);
    EXPECT_EQ(CallReal("variable_struct_exists", {StructValue(child), Str("a")}), 1.0);
    EXPECT_EQ(CallReal("struct_exists", {StructValue(child), Str("u")}), 1.0);
    EXPECT_EQ(CallReal("struct_exists", {StructValue(child), Str("nowhere")}), 0.0);
    EXPECT_EQ(CallReal("struct_exists_from_hash", {StructValue(child), Real(-3)}), 0.0);

    // A target number that names no instance.
    EXPECT_EQ(CallReal("variable_instance_names_count", {Real(123456)}), -1.0);
    EXPECT_TRUE(Names(Real(123456)).empty());
    EXPECT_EQ(CallReal("variable_instance_exists", {Real(123456), Str("a")}), 0.0);
    Call(result, "variable_instance_get", {Real(123456), Str("a")});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
}

TEST_F(VariableBuiltinsTest, WritesCheckTheirNamesAndPrePostGiveBothValues)
{
    VQObjectBase* s = NewStruct();
    TestValue result;
    Call(result, "variable_struct_set_post", {StructValue(s), Str("fresh"), Real(4)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNSET));
    EXPECT_EQ(Member(s, "fresh")->real, 4.0);
    Call(result, "variable_struct_set_post", {StructValue(s), Str("fresh"), Real(5)});
    EXPECT_EQ(result.v.real, 4.0);
    Call(result, "variable_struct_set_pre", {StructValue(s), Str("fresh"), Real(6)});
    EXPECT_EQ(result.v.real, 6.0);

    Call(result, "variable_instance_set", {StructValue(s), Str("@@hidden"), Real(1)});
    EXPECT_EQ(TakeError(), "illegal to use internal names (names that start with @@)");
    Call(result, "struct_set", {StructValue(s), Str(""), Real(1)});
    EXPECT_EQ(TakeError(), "variable_struct_set: illegal to use empty names");
    Call(result, "variable_struct_set_pre", {StructValue(s), Str(""), Real(1)});
    EXPECT_EQ(TakeError(), "illegal to use empty names");

    // The direct entry compiled code calls.
    RValue target = StructValue(s), value = Real(8);
    TestValue name;
    RValue_InitString(&name.v, "direct");
    VariableStructSet(nullptr, nullptr, &target, &name.v, &value);
    EXPECT_EQ(Member(s, "direct")->real, 8.0);
}

TEST_F(VariableBuiltinsTest, GlobalsByName)
{
    Variable_CreateGlobalObject(8);
    TestValue result;
    EXPECT_EQ(CallReal("variable_global_exists", {Str("score")}), 0.0);
    Call(result, "variable_global_set", {Str("score"), Real(10)});
    EXPECT_EQ(CallReal("variable_global_exists", {Str("score")}), 1.0);
    EXPECT_EQ(CallReal("variable_global_get", {Str("score")}), 10.0);
    Call(result, "variable_global_get", {Str("neverSet")});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
}

TEST_F(VariableBuiltinsTest, NamesCountAndRemovalKeepTheTableWhole)
{
    VQObjectBase* s = StructOf({{"a", 1}, {"b", 2}, {"c", 3}});
    EXPECT_EQ(Names(StructValue(s)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(CallReal("struct_names_count", {StructValue(s)}), 3.0);

    // Many members, every other one removed: the rest stay findable after
    // the entries behind each removed one have moved back.
    VQObjectBase* big = NewStruct();
    for (int32_t i = 0; i < 60; ++i) big->SetPropertyReal(("m" + std::to_string(i)).c_str(), i, 7);
    TestValue result;
    for (int32_t i = 0; i < 60; i += 2) {
        Call(result, "struct_remove", {StructValue(big), Str("m" + std::to_string(i))});
    }
    Call(result, "struct_remove_from_hash",
         {StructValue(big), Real(Variable_FindSlot(nullptr, "m1"))});
    Call(result, "variable_struct_remove", {StructValue(big), Str("notAMember")});
    EXPECT_EQ(big->m_slotMap->count, 29);
    for (int32_t i = 0; i < 60; ++i) {
        const bool kept = i % 2 == 1 && i != 1;
        RValue* member = Member(big, ("m" + std::to_string(i)).c_str());
        EXPECT_EQ(member != nullptr, kept) << i;
        if (member != nullptr) {
            EXPECT_EQ(member->real, double(i));
        }
    }
}

RValue* VisitingScript(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    g_visits.push_back(TextOf(*args[0]) + "=" + TextOf(*args[1]) + "/" + std::to_string(argc));
    return result;
}

// Removes every member of the struct it is bound to while the walk goes on.
RValue* RemovingScript(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    g_visits.push_back(TextOf(*args[0]));
    VarSlotMap* map = AsObject(self)->m_slotMap;
    for (int32_t i = 0; i < map->capacity; ++i) {
        if (map->buckets[i].hash <= 0) continue;
        RValue* cell = map->Remove(map->buckets[i].key);
        RValue_ReleaseIfRef(cell);
        RValue_InitUndefined(cell);
        RValuePool_Free(cell, nullptr);
        --i;
    }
    return result;
}

TEST_F(VariableBuiltinsTest, StructForeachVisitsEachMemberAndRereadsTheTable)
{
    VQObjectBase* s = StructOf({{"x", 1}, {"y", 2}});
    TestValue visitor, result;
    Method_Create(&visitor.v, &VisitingScript, nullptr);
    Call(result, "struct_foreach", {StructValue(s), visitor.v});
    std::sort(g_visits.begin(), g_visits.end());
    EXPECT_EQ(g_visits, (std::vector<std::string>{"x=1/2", "y=2/2"}));
    g_visits.clear();
    Call(result, "struct_foreach", {StructValue(NewStruct()), visitor.v});
    EXPECT_TRUE(g_visits.empty());

    VQObjectBase* shrinking = StructOf({{"p", 1}, {"q", 2}, {"r", 3}});
    TestValue remover;
    Method_Create(&remover.v, &RemovingScript, shrinking);
    Call(result, "struct_foreach", {StructValue(shrinking), remover.v});
    EXPECT_EQ(g_visits.size(), 1u);

    Call(result, "struct_foreach", {Real(1), visitor.v});
    EXPECT_EQ(TakeError(), "struct_foreach :: argument 0 should be of type struct");
}

TEST_F(VariableBuiltinsTest, Statics)
{
    VQObjectBase* s = NewStruct();
    VQObjectBase* statics = NewStruct();
    TestValue result;
    Call(result, "static_set", {StructValue(s), StructValue(statics)});
    EXPECT_EQ(s->m_prototype, statics);
    Call(result, "static_get", {StructValue(s)});
    EXPECT_EQ(result.v.obj, statics);
    Call(result, "static_set", {StructValue(statics), StructValue(s)});
    EXPECT_EQ(TakeError(), "static_set :: infinite loop detected, unable to set");
    Call(result, "static_set", {StructValue(s), StructValue(s)});
    EXPECT_EQ(TakeError(), "static_set :: infinite loop detected, unable to set");
    EXPECT_EQ(statics->m_prototype, nullptr);
    Call(result, "static_get", {Real(5)});  // names no script
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
}

TEST_F(VariableBuiltinsTest, CloneCopiesOnceEachAndRebindsMethods)
{
    // A struct that holds itself and a method bound to itself.
    VQObjectBase* s = StructOf({{"n", 1}});
    RValue selfValue = StructValue(s);
    s->SetPropertyValue("me", &selfValue, 7);
    TestValue bound;
    Method_Create(&bound.v, &VisitingScript, s);
    s->SetPropertyValue("act", &bound.v, 7);
    VQObjectBase* inner = StructOf({{"k", 2}});
    RValue innerValue = StructValue(inner);
    s->SetPropertyValue("inner", &innerValue, 7);

    TestValue copy;
    Call(copy, "variable_clone", {StructValue(s)});
    ASSERT_EQ(RValue_Kind(&copy.v), uint32_t(VALUE_OBJECT));
    VQObjectBase* c = copy.v.obj;
    EXPECT_NE(c, s);
    EXPECT_EQ(Member(c, "n")->real, 1.0);
    EXPECT_EQ(Member(c, "me")->obj, c);
    EXPECT_NE(Member(c, "inner")->obj, inner);
    RValue* act = Member(c, "act");
    ASSERT_TRUE(Value_IsMethod(act));
    EXPECT_NE(act->obj, bound.v.obj);
    EXPECT_EQ(static_cast<CScriptRef*>(act->obj)->m_boundSelf.obj, c);
    EXPECT_EQ(static_cast<CScriptRef*>(bound.v.obj)->m_boundSelf.obj, s);

    // Depth 0: the top is copied, its members are shared.
    Call(copy, "variable_clone", {StructValue(s), Real(0)});
    EXPECT_NE(copy.v.obj, s);
    EXPECT_EQ(Member(copy.v.obj, "inner")->obj, inner);

    // Arrays and repeated references keep their shape.
    RValue shared = MakeArray({Real(1)});
    RValue pair = MakeArray({shared, shared, Str("t")});
    Call(copy, "variable_clone", {pair});
    ASSERT_EQ(ArrayRef_Length(copy.v.arr), 3);
    EXPECT_NE(ArrayRef_ItemAt(copy.v.arr, 0)->arr, shared.arr);
    EXPECT_EQ(ArrayRef_ItemAt(copy.v.arr, 0)->arr, ArrayRef_ItemAt(copy.v.arr, 1)->arr);
    EXPECT_EQ(TextOf(copy.v), "[ [ 1 ],[ 1 ],\"t\" ]");
}

TEST_F(VariableBuiltinsTest, CloneOfAnInstanceIsShallowAndOfUnsetAnError)
{
    CInstance* instance = new CInstance(0.0f, 0.0f, 100001, -1, false);
    TestValue copy;
    Call(copy, "variable_clone", {StructValue(AsObject(instance))});
    EXPECT_EQ(copy.v.obj, AsObject(instance));
    EXPECT_NE(m_console.text().find("variable_clone(): Trying to clone unsupported object type - object will only be "
                                    "shallow copied\n"),
              std::string::npos);
    TestValue unset;
    Call(unset, "variable_clone", {OfKind(VALUE_UNSET)});
    EXPECT_EQ(TakeError(), "variable_clone :: argument is unset");
}

TEST_F(VariableBuiltinsTest, CloneOfAVeryDeepChainUsesNoThreadStack)
{
    // 100,000 structs, each holding the next, and the same depth of arrays.
    constexpr int32_t kDepth = 100000;
    const int32_t next = Variable_FindOrAddSlot(nullptr, "next");
    VQObjectBase* head = NewStruct();
    VQObjectBase* link = head;
    for (int32_t i = 1; i < kDepth; ++i) {
        VQObjectBase* made = NewStruct();
        RValue value = StructValue(made);
        link->SetSlotValue(next, &value, 7);
        link = made;
    }
    TestValue copy;
    Call(copy, "variable_clone", {StructValue(head), Real(kDepth + 5)});
    int32_t length = 0;
    for (VQObjectBase* at = copy.v.obj; at != nullptr; ++length) {
        EXPECT_NE(at, head);
        RValue* slot = at->FindSlot(next);
        at = slot != nullptr ? slot->obj : nullptr;
        if (length > kDepth) break;
    }
    EXPECT_EQ(length, kDepth);

    TestValue arrays;
    RValue_InitNewArray(&arrays.v, 0);
    RValue* tail = &arrays.v;
    for (int32_t i = 0; i < kDepth; ++i) {
        RValueArray_Resize(tail->arr, 1);
        RValue* item = ArrayRef_ItemAt(tail->arr, 0);
        RValue_InitNewArray(item, 0);
        tail = item;
    }
    Call(copy, "variable_clone", {arrays.v, Real(kDepth + 5)});
    EXPECT_NE(copy.v.arr, arrays.v.arr);
}

}  // namespace

// Instance creation at the default depth, the pools, and the instance queries.
#include <string>
#include <vector>

#include "Files/Object/Instance.h"
#include "tests/game/GameScriptTest.h"

PKX_VAR_NAMED(instanceTest_hp, "hp");
PKX_BUILTIN_REF_NAMED(instanceTest_ds_stack_create, "ds_stack_create");
PKX_BUILTIN_REF_NAMED(instanceTest_ds_stack_size, "ds_stack_size");
PKX_BUILTIN_REF_NAMED(instanceTest_instance_activate_all, "instance_activate_all");
PKX_BUILTIN_REF_NAMED(instanceTest_instance_number, "instance_number");
PKX_BUILTIN_REF_NAMED(instanceTest_instance_destroy, "instance_destroy");

namespace {

const pkx::Value kUndefined;

class InstanceScriptsTest : public GameScriptTest {
protected:
    static CInstance* Instance(const pkx::Value& id) { return GameHarness::Find(id.toInt()); }
    static pkx::Value Object(const char* name) { return pkx::object(GameHarness::ObjectIndex(name)); }
    // Depths of oPlayer and oController; oThing and the rest have none.
    static void DepthTable()
    {
        pkx::Value table = pkx::makeArray({});
        table[GameHarness::ObjectIndex("oPlayer")] = -150;
        table[GameHarness::ObjectIndex("oController")] = -10000;
        pkx::global[game::__objectID2Depth] = table;
    }
};

TEST_F(InstanceScriptsTest, DefaultDepthsFromTheTable)
{
    // No table yet: every object at 0.
    EXPECT_DOUBLE_EQ(Call("object_get_depth", Object("oPlayer")).toReal(), 0);
    DepthTable();
    EXPECT_DOUBLE_EQ(Call("object_get_depth", Object("oPlayer")).toReal(), -150);
    EXPECT_DOUBLE_EQ(Call("object_get_depth", GameHarness::ObjectIndex("oController")).toReal(), -10000);
    for (const pkx::Value& outside : {Object("oEnemyStandard"), Object("oThing"), pkx::Value(-1), kUndefined})
        EXPECT_DOUBLE_EQ(Call("object_get_depth", outside).toReal(), 0) << outside.toString();

    for (const char* create : {"instance_create", "createSafe"}) {
        CInstance* plain = Instance(Call(create, 10, 20, Object("oPlayer")));
        ASSERT_NE(plain, nullptr) << create;
        EXPECT_EQ(plain->i_depth, -150.0f);
        EXPECT_DOUBLE_EQ(Get(plain, game::x).toReal(), 10);
        CInstance* same = Instance(Call(create, 10, 20, Object("oPlayer"), kUndefined));
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(same->i_depth, -150.0f);
        CInstance* outside = Instance(Call(create, 0, 0, Object("oThing")));
        ASSERT_NE(outside, nullptr);
        EXPECT_EQ(outside->i_depth, 0.0f);
        CInstance* filled = Instance(Call(create, 0, 0, Object("oThing"), pkx::makeStruct({{instanceTest_hp, 7}})));
        ASSERT_NE(filled, nullptr);
        EXPECT_DOUBLE_EQ(Get(filled, instanceTest_hp).toReal(), 7);
    }
    Call("instance_create", 0, 0, pkx::object(9999));
    EXPECT_NE(harness.LastError(), "");
}

TEST_F(InstanceScriptsTest, PoolsReuseInReverseOrderAndHideParkedInstances)
{
    pkx::Value pool = instanceTest_ds_stack_create();
    const pkx::Value thing = Object("oThing");
    const int32_t before = instanceTest_instance_number(thing).toInt();

    // An empty stack: a new instance, and the stack stays empty.
    pkx::Value first = Call("instance_activate_pooled", 5, 6, thing, pool);
    CInstance* a = Instance(first);
    ASSERT_NE(a, nullptr);
    EXPECT_DOUBLE_EQ(Get(a, game::x).toReal(), 5);
    EXPECT_EQ(instanceTest_ds_stack_size(pool).toInt(), 0);
    pkx::Value second = Call("instance_activate_pooled", 7, 8, thing, pool);
    CInstance* b = Instance(second);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(instanceTest_instance_number(thing).toInt(), before + 2);

    Set(a, instanceTest_hp, 11);
    EXPECT_TRUE(Call("instance_deactivate_pooled", first, pool).isUndefined());
    EXPECT_DOUBLE_EQ(Get(a, game::x).toReal(), -10000);
    EXPECT_DOUBLE_EQ(Get(a, game::y).toReal(), 6);
    EXPECT_FALSE(Call("idExists", first).toBool());
    EXPECT_EQ(instanceTest_instance_number(thing).toInt(), before + 1);
    Call("instance_deactivate_pooled", second, pool);
    EXPECT_EQ(instanceTest_instance_number(thing).toInt(), before);

    // The last returned comes out first, at the new place, its variables kept.
    EXPECT_EQ(Call("instance_activate_pooled", 1, 2, thing, pool).toInt(), second.toInt());
    pkx::Value again = Call("instance_activate_pooled", 300, 400, thing, pool);
    EXPECT_EQ(again.toInt(), first.toInt());
    EXPECT_DOUBLE_EQ(Get(a, game::x).toReal(), 300);
    EXPECT_DOUBLE_EQ(Get(a, game::y).toReal(), 400);
    EXPECT_DOUBLE_EQ(Get(a, instanceTest_hp).toReal(), 11);
    EXPECT_TRUE(Call("idExists", first).toBool());
    EXPECT_EQ(instanceTest_ds_stack_size(pool).toInt(), 0);
}

TEST_F(InstanceScriptsTest, AnInstanceRevivedWhileParkedIsNotPushedTwice)
{
    pkx::Value pool = instanceTest_ds_stack_create();
    const pkx::Value thing = Object("oThing");
    pkx::Value id = Call("instance_activate_pooled", 5, 6, thing, pool);
    Call("instance_deactivate_pooled", id, pool);
    instanceTest_instance_activate_all();
    Call("instance_deactivate_pooled", id, pool);
    EXPECT_EQ(instanceTest_ds_stack_size(pool).toInt(), 1);
    // Served once, then the pool is empty and the next spawn is new.
    EXPECT_EQ(Call("instance_activate_pooled", 0, 0, thing, pool).toInt(), id.toInt());
    EXPECT_NE(Call("instance_activate_pooled", 0, 0, thing, pool).toInt(), id.toInt());
    // Returned again after being served, it goes back on the stack.
    Call("instance_deactivate_pooled", id, pool);
    EXPECT_EQ(instanceTest_ds_stack_size(pool).toInt(), 1);
}

TEST_F(InstanceScriptsTest, TypeAndExistenceQueries)
{
    struct Kin {
        const char* obj;
        const char* parent;
        bool expected;
    };
    for (const Kin& c : std::vector<Kin>{{"oPlayer", "oPlayer", true},
                                         {"oEnemyChild", "oEnemyStandard", true},
                                         {"oEnemyStandard", "oEnemyChild", false},
                                         {"oPlayer", "oThing", false}}) {
        const pkx::Value got = Call("object_is_type_or_ancestor", Object(c.obj), Object(c.parent));
        EXPECT_EQ(got.kind(), VALUE_BOOL);
        EXPECT_EQ(got.toBool(), c.expected) << c.obj << " " << c.parent;
    }

    const pkx::Value noone = -4;
    EXPECT_FALSE(Call("idExists", noone).toBool());
    EXPECT_EQ(Call("idExists", noone).kind(), VALUE_BOOL);
    EXPECT_FALSE(Call("idExists", Object("oPlayer")).toBool());
    CInstance* player = harness.Create("oPlayer");
    EXPECT_TRUE(Call("idExists", Object("oPlayer")).toBool());
    const pkx::Value playerId = player->id;
    EXPECT_TRUE(Call("idExists", playerId).toBool());
    instanceTest_instance_destroy(playerId);
    EXPECT_FALSE(Call("idExists", playerId).toBool());
    // The walk was left early: the caller is still the running self.
    EXPECT_TRUE(Call("idExists", Object("oThing")).toBool());
    EXPECT_DOUBLE_EQ(Call("getWrapBuffer", 10, 10).toReal(), 21);
}

TEST_F(InstanceScriptsTest, RandomInstanceWithFallback)
{
    const pkx::Value none = Call("pickRandomInstance");
    EXPECT_EQ(none.kind(), VALUE_REF);
    EXPECT_TRUE(none == Object("oPlayer"));
    EXPECT_TRUE(Call("pickRandomInstance", kUndefined, kUndefined) == Object("oPlayer"));
    CInstance* enemy = harness.Create("oEnemyStandard");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Call("pickRandomInstance").toInt(), enemy->id);
    CInstance* child = harness.Create("oEnemyChild");
    bool sawChild = false;
    for (int i = 0; i < 64 && !sawChild; ++i) sawChild = Call("pickRandomInstance").toInt() == child->id;
    EXPECT_TRUE(sawChild);
}

TEST_F(InstanceScriptsTest, AlarmsSetOrRunAtOnce)
{
    struct Alarm {
        double steps;
        double expected;  // -1: not set
    };
    // oThing has no alarm event: running it at once leaves the counter alone.
    for (const Alarm& c : std::vector<Alarm>{{0.5, -1}, {1, 1}, {2.9, 2}, {-1, -1}, {0.999995, 0.999995}}) {
        CInstance* timer = harness.Create("oThing");
        EXPECT_TRUE(harness.Call("setAlarmSafe", timer, {3, c.steps}).isUndefined());
        EXPECT_EQ(harness.LastError(), "");
        EXPECT_DOUBLE_EQ(double(timer->GetAlarm(3)), c.expected == 0.999995 ? 0.0 : c.expected) << c.steps;
    }
}

TEST_F(InstanceScriptsTest, AssetsByStoredName)
{
    struct Named {
        const char* name;
        const char* object;  // null: -1
    };
    for (const Named& c : std::vector<Named>{{"gShip", "gBodyDefault"},
                                             {"gBreaker", "gHullbreaker"},
                                             {"oWeaponDefault", "oBlaster"},
                                             {"mVoidSlice", "mVoidSlice"},
                                             {"oPlayer", "oPlayer"},
                                             {"GSHIP", nullptr},
                                             {"noSuchAsset", nullptr}}) {
        const pkx::Value got = Call("getAssetByName", c.name);
        if (c.object == nullptr)
            EXPECT_EQ(got.toInt(), -1) << c.name;
        else
            EXPECT_TRUE(got == Object(c.object)) << c.name << " gave " << got.toString();
    }
}

}  // namespace

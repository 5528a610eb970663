// The instance built-ins as compiled code calls them: results and argument forms.
#include "Files/Code/String.h"
#include "tests/Files/Run/InstanceBuiltinTestSupport.h"

namespace {

using InstanceBuiltinTest = InstanceBuiltinCallTest;

TEST_F(InstanceBuiltinTest, CreationResults)
{
    CLayer* layer = CRoom_CreateLayer(m_room, 10, "Actors", 1);
    EXPECT_EQ(RefIndex(Call("instance_create_depth", nullptr, {Num(1), Num(2), Num(3), Num(kBall)})), 100001);
    // A missing object: a reference with index -1, not noone.
    EXPECT_EQ(RefIndex(Call("instance_create_depth", nullptr, {Num(1), Num(2), Num(3), Num(99)})), -1);
    EXPECT_EQ(LastError(), "Creating instance for non-existing object: 99");
    EXPECT_EQ(RefIndex(Call("instance_create_layer", nullptr, {Num(0), Num(0), Num(layer->id), Num(kBall)})), 100002);
    RValue name;
    RValue_InitString(&name, "Actors");
    EXPECT_EQ(RefIndex(Call("instance_create_layer", nullptr, {Num(0), Num(0), name, Num(kBall)})), 100003);
    // A missing layer: noone.
    EXPECT_EQ(RefIndex(Call("instance_create_layer", nullptr, {Num(0), Num(0), Num(555), Num(kBall)})), -4);
    EXPECT_EQ(LastError(), "instance_create_layer :: specified layer (555) does not exist");
    // A fifth argument that is no struct is reported and dropped.
    RuntimeError_ClearLast();
    EXPECT_EQ(RefIndex(Call("instance_create_depth", nullptr, {Num(0), Num(0), Num(0), Num(kBall), Num(7)})), 100004);
    EXPECT_EQ(LastError(), "argument 5 needs to be a struct");
    // instance_copy without a room: real -1.
    CInstance* a = CInstance_FindById(100001);
    EXPECT_EQ(RefIndex(Call("instance_copy", a, {Num(1)})), 100005);
    RoomTable_SetCurrent(nullptr);
    EXPECT_EQ(Real(Call("instance_copy", a, {Num(1)})), -1.0);
    RoomTable_SetCurrent(m_room);
}

TEST_F(InstanceBuiltinTest, ExistsNumberFindAndDestroy)
{
    CInstance* a = At(kBall, 0, 0);
    CInstance* b = At(kChild, 30, 0);
    struct Row {
        const char* what;
        RValue target;
        double exists;
    };
    const std::vector<Row> rows = {
        {"undefined", Undef(), 0},
        {"object reference", Ref(0x1000000, kBall), 1},
        {"instance reference", Ref(0x4000001, b->id), 1},
        {"sprite reference", Ref(0x1000001, kBall), 0},
        {"object number", Num(kChild), 1},
        {"self", Num(-1), 1},
        {"noone", Num(-4), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(Real(Call("instance_exists", a, {r.target})), r.exists);
    }
    EXPECT_EQ(Real(Call("instance_number", a, {Num(kBall)})), 2.0);
    EXPECT_EQ(RefIndex(Call("instance_find", a, {Num(kBall), Num(1)})), b->id);
    EXPECT_EQ(RefIndex(Call("instance_find", a, {Num(kBall), Num(-1)})), -4);
    EXPECT_EQ(RefIndex(Call("instance_nearest", a, {Num(100), Num(0), Num(-3)})), b->id);
    EXPECT_EQ(RefIndex(Call("instance_nearest", a, {Num(100), Num(0), Num(b->id)})), -4);

    // No arguments: self, with its Destroy event; (id, false): CleanUp only.
    SeenEvents().clear();
    Call("instance_destroy", a, {});
    Call("instance_destroy", a, {Num(b->id), Num(0)});
    EXPECT_EQ(EventsOf(a), (std::vector<int32_t>{EVENT_DESTROY, EVENT_CLEANUP}));
    EXPECT_EQ(EventsOf(b), (std::vector<int32_t>{EVENT_CLEANUP}));
    EXPECT_EQ(Real(Call("instance_exists", a, {Num(-3)})), 0.0);
}

TEST_F(InstanceBuiltinTest, DeactivationAndActivation)
{
    CInstance* self = At(kBall, 0, 0);
    CInstance* b = At(kWall, 0, 0);
    CInstance* c = At(kChild, 0, 0);
    Call("instance_deactivate_all", self, {Num(1)});
    EXPECT_EQ(self->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_NE(b->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_NE(c->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_EQ(Real(Call("instance_number", self, {Num(-3)})), 1.0);
    Call("instance_activate_object", self, {Num(kBall)});  // the child descends from it
    EXPECT_EQ(c->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_NE(b->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    Call("instance_activate_all", self, {});
    EXPECT_EQ(b->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    Call("instance_deactivate_object", self, {Num(kWall)});
    EXPECT_NE(b->m_Instflags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_EQ(Real(Call("instance_exists", self, {Num(kWall)})), 0.0);
}

TEST_F(InstanceBuiltinTest, RegionsDeactivateByBoxAndActivateByBoxOrPosition)
{
    // 10 x 10 boxes: one touching the region's right edge, one inside, one
    // wholly outside; a sprite-less instance tested by its position.
    CInstance* self = At(kBall, 40, 40);
    CInstance* touching = At(kWall, 100, 50);
    CInstance* outside = At(kWall, 200, 200);
    CInstance* point = At(kSpawner, 150, 150);
    auto deactivated = [](const CInstance* i) { return (i->m_Instflags & INSTANCE_DEACTIVATED) != 0; };

    Call("instance_deactivate_region", self, {Num(0), Num(0), Num(100), Num(100), Num(1), Num(1)});
    EXPECT_FALSE(deactivated(self));  // kept
    EXPECT_TRUE(deactivated(touching));
    EXPECT_FALSE(deactivated(outside));
    EXPECT_FALSE(deactivated(point));
    Call("instance_activate_all", self, {});

    Call("instance_deactivate_region", self, {Num(0), Num(0), Num(100), Num(100), Num(0), Num(0)});
    EXPECT_FALSE(deactivated(self));
    EXPECT_FALSE(deactivated(touching));
    EXPECT_TRUE(deactivated(outside));
    EXPECT_TRUE(deactivated(point));

    // Activation inside a region around the sprite-less instance's position.
    Call("instance_activate_region", self, {Num(140), Num(140), Num(20), Num(20), Num(1)});
    EXPECT_FALSE(deactivated(point));
    EXPECT_TRUE(deactivated(outside));
    // Outside a region that holds neither: everything deactivated outside it wakes.
    Call("instance_activate_region", self, {Num(0), Num(0), Num(10), Num(10), Num(0)});
    EXPECT_FALSE(deactivated(outside));
}

TEST_F(InstanceBuiltinTest, PlaceAndCollisionForms)
{
    CInstance* self = At(kBall, 0, 0);
    CInstance* wall = At(kWall, 50, 0);
    EXPECT_EQ(Real(Call("place_free", self, {Num(45), Num(0)})), 0.0);
    EXPECT_EQ(Real(Call("place_empty", self, {Num(45), Num(0), Num(kBall)})), 1.0);
    EXPECT_EQ(Real(Call("place_meeting", self, {Num(45), Num(0), Num(kWall)})), 1.0);
    EXPECT_EQ(RefIndex(Call("instance_place", self, {Num(45), Num(0), Num(-3)})), wall->id);
    EXPECT_EQ(RefIndex(Call("collision_circle", self, {Num(55), Num(5), Num(2), Num(-3), Num(1), Num(1)})), wall->id);
    EXPECT_EQ(RefIndex(Call("collision_line", self, {Num(0), Num(5), Num(100), Num(5), Num(-3), Num(1), Num(1)})),
              wall->id);
    EXPECT_EQ(Real(Call("position_empty", self, {Num(55), Num(5)})), 0.0);
    EXPECT_EQ(Real(Call("position_meeting", self, {Num(5), Num(5), Num(kWall)})), 0.0);
    Call("move_contact_solid", self, {Num(0), Num(0)});
    EXPECT_FLOAT_EQ(self->i_x, 40.0f);
}

}  // namespace

namespace {

// The direct entries compiled code calls natively answer as their built-ins.
TEST_F(InstanceBuiltinTest, DirectEntriesAnswerAsTheirBuiltins)
{
    CInstance* a = At(kBall, 0, 0);
    CInstance* b = At(kChild, 30, 0);
    for (int32_t target : {-1, -2, -3, kBall, kChild, kWall, int32_t(b->id), 999999, -4}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(InstanceExists(a, nullptr, target) ? 1.0 : 0.0, Real(Call("instance_exists", a, {Num(target)})));
    }

    a->Deactivate();
    InstanceActivateObject(b, b, kBall);
    EXPECT_EQ(a->m_Instflags & INSTANCE_DEACTIVATED, 0u);

    InstanceChange(b, kWall, false);
    EXPECT_EQ(b->i_objectindex, kWall);

    RValue args[2];
    RValue_InitReal(&args[0], b->id);
    RValue_InitBool(&args[1], false);
    SeenEvents().clear();
    InstanceDestroy(a, nullptr, 2, args);
    EXPECT_NE(b->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(EventsOf(b), std::vector<int32_t>{EVENT_CLEANUP});
    InstanceDestroy(a, nullptr, 0, nullptr);
    EXPECT_NE(a->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(EventsOf(a), (std::vector<int32_t>{EVENT_DESTROY, EVENT_CLEANUP}));
}

}  // namespace

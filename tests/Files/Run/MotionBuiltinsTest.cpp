// The motion built-ins as compiled code calls them.
#include <cmath>

#include "Files/Support/Random.h"
#include "tests/Files/Run/InstanceBuiltinTestSupport.h"

namespace {

class MotionBuiltinTest : public InstanceBuiltinCallTest {
protected:
    void SetUp() override
    {
        InstanceBuiltinCallTest::SetUp();
        RandomSetSeed(7);
    }
    // The instance ids in an array result; {-999} when the result is no array.
    static std::vector<int32_t> Ids(const RValue& v)
    {
        if (RValue_Kind(&v) != VALUE_ARRAY) return {-999};
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < ArrayRef_Length(v.arr); ++i) {
            const RValue* item = ArrayRef_ItemAt(v.arr, i);
            const bool instanceRef = RValue_Kind(item) == VALUE_REF && uint32_t(item->bits >> 32) == kInstanceTag;
            ids.push_back(instanceRef ? int32_t(uint32_t(item->bits)) : -1);
        }
        return ids;
    }
    // A solid wall 10 wide and `height` tall with its top-left corner at (x, y).
    CInstance* Wall(float x, float y, float height = 10.0f)
    {
        CInstance* wall = At(kWall, x, y);
        wall->SetImageYScale(height / 10.0f);
        return wall;
    }
};

TEST_F(MotionBuiltinTest, RegisteredArgumentCounts)
{
    const std::vector<std::pair<const char*, int32_t>> rows = {
        {"motion_set", 2},         {"motion_add", 2},         {"move_towards_point", 3}, {"move_random", 2},
        {"move_snap", 2},          {"move_wrap", 3},          {"move_contact_solid", 2}, {"move_contact_all", 2},
        {"move_outside_solid", 2}, {"move_outside_all", 2},   {"move_bounce_solid", 1},  {"move_bounce_all", 1},
        {"move_and_collide", 5},   {"distance_to_point", 2},  {"distance_to_object", 1}, {"place_snapped", 2},
    };
    for (const auto& [name, count] : rows) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Lookup(name, &id)) << name;
        EXPECT_EQ(Function_Entry(id)->argCount, count) << name;
    }
}

TEST_F(MotionBuiltinTest, MotionSetWrapsTheDirectionAndSnapsTheComponents)
{
    struct Row {
        double direction, speed;
        float wantDirection, wantH, wantV;
    };
    const Row rows[] = {
        {-90, 4, 270, 0, 4},
        {450, 2, 90, 0, -2},
        {180, 3, 180, -3, 0},
        {-720, 5, 0, 5, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.direction);
        CInstance* viaBuiltin = At(kSpawner, 0, 0);
        Call("motion_set", viaBuiltin, {Num(r.direction), Num(r.speed)});
        CInstance* viaEntry = At(kSpawner, 0, 0);
        MotionSet(viaEntry, r.direction, float(r.speed));
        for (CInstance* i : {viaBuiltin, viaEntry}) {
            EXPECT_EQ(i->i_direction, r.wantDirection);
            EXPECT_EQ(i->i_speed, float(r.speed));
            // Exact: the components snap to whole numbers.
            EXPECT_EQ(i->i_hspeed, r.wantH);
            EXPECT_EQ(i->i_vspeed, r.wantV);
        }
    }
    // The direct entry reduces a large double before it becomes single precision.
    CInstance* self = At(kSpawner, 0, 0);
    MotionSet(self, 3600000000.5, 1.0f);
    EXPECT_FLOAT_EQ(self->i_direction, 0.5f);
}

TEST_F(MotionBuiltinTest, MotionAddAddsTheVector)
{
    CInstance* self = At(kSpawner, 0, 0);
    Call("motion_set", self, {Num(0), Num(3)});
    Call("motion_add", self, {Num(90), Num(4)});
    EXPECT_FLOAT_EQ(self->i_hspeed, 3.0f);
    EXPECT_EQ(self->i_vspeed, -4.0f);
    EXPECT_FLOAT_EQ(self->i_speed, 5.0f);
    EXPECT_NEAR(self->i_direction, 53.1301f, 1e-3f);
    // Adding the opposite vector stops the instance.
    Call("motion_add", self, {Num(233.1301), Num(5)});
    EXPECT_EQ(self->i_speed, 0.0f);
}

TEST_F(MotionBuiltinTest, NonInstanceSelfIsReported)
{
    for (const char* name : {"motion_set", "motion_add", "move_wrap", "move_random", "distance_to_point"}) {
        SCOPED_TRACE(name);
        RuntimeError_ClearLast();
        Call(name, nullptr, {Num(1), Num(1), Num(0)});
        EXPECT_EQ(LastError(), "current self is not an instance");
    }
    RuntimeError_ClearLast();
    MotionSet(nullptr, 0.0, 1.0f);
    EXPECT_EQ(LastError(), "current self is not an instance");
}

TEST_F(MotionBuiltinTest, MoveWrap)
{
    struct Row {
        float x, y;
        bool horizontal, vertical;
        float margin, wantX, wantY;
    };
    // Room 640 x 480.
    const Row rows[] = {
        {-1, 5, true, false, 0, 639, 5},
        {641, 5, true, false, 0, 1, 5},
        {640, 5, true, false, 0, 640, 5},     // on the edge: stays
        {-11, 5, true, false, 10, 649, 5},    // margin widens the room on both sides
        {-5, 5, true, false, 10, -5, 5},      // inside the margin: stays
        {-1, -1, false, true, 0, -1, 479},    // vertical only
        {-1, 481, true, true, 0, 639, 1},
        {-1, -1, false, false, 0, -1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " margin " << r.margin);
        CInstance* self = At(kSpawner, r.x, r.y);
        Call("move_wrap", self, {Num(r.horizontal), Num(r.vertical), Num(r.margin)});
        EXPECT_EQ(self->i_x, r.wantX);
        EXPECT_EQ(self->i_y, r.wantY);
    }
    CInstance* self = At(kSpawner, -1, 0);
    RoomTable_SetCurrent(nullptr);
    Call("move_wrap", self, {Num(1), Num(1), Num(0)});
    RoomTable_SetCurrent(m_room);
    EXPECT_EQ(self->i_x, -1.0f);
}

TEST_F(MotionBuiltinTest, MoveRandomKeepsTheBoxInsideTheRoomAndOnTheGrid)
{
    CInstance* ball = At(kBall, 5, 5);
    CInstance* marker = At(kSpawner, 5, 5);  // no sprite: the whole room
    for (int32_t n = 0; n < 50; ++n) {
        Call("move_random", ball, {Num(0), Num(0)});
        EXPECT_TRUE(ball->i_x >= 0 && ball->i_x < 630 && ball->i_y >= 0 && ball->i_y < 470)
            << ball->i_x << "," << ball->i_y;
        EXPECT_EQ(ball->i_x, std::floor(ball->i_x));
        Call("move_random", marker, {Num(16), Num(32)});
        EXPECT_TRUE(marker->i_x >= 0 && marker->i_x < 640 && marker->i_y >= 0 && marker->i_y < 480);
        EXPECT_EQ(std::fmod(marker->i_x, 16.0f), 0.0f);
        EXPECT_EQ(std::fmod(marker->i_y, 32.0f), 0.0f);
    }
}

TEST_F(MotionBuiltinTest, MoveRandomOnlyTakesFreePlaces)
{
    // A room as high as the ball (no vertical range at all) and a wall on its
    // left half: only x from 10 up is free.
    m_room->width = 30;
    m_room->height = 10;
    Wall(0, 0);
    CInstance* ball = At(kBall, 20, 0);
    for (int32_t n = 0; n < 20; ++n) {
        Call("move_random", ball, {Num(0), Num(0)});
        EXPECT_GE(ball->i_x, 10.0f);
        EXPECT_LE(ball->i_x, 20.0f);
        EXPECT_EQ(ball->i_y, 0.0f);
    }
    // No free place at all: after its tries the ball stays where it is.
    m_room->width = 20;
    ball->SetPosition(3, 0);
    Call("move_random", ball, {Num(0), Num(0)});
    EXPECT_EQ(ball->i_x, 3.0f);
    // Without a room nothing happens.
    RoomTable_SetCurrent(nullptr);
    m_room->width = 640;
    Call("move_random", ball, {Num(0), Num(0)});
    RoomTable_SetCurrent(m_room);
    EXPECT_EQ(ball->i_x, 3.0f);
}

TEST_F(MotionBuiltinTest, PlaceSnapped)
{
    struct Row {
        float x, y;
        double hsnap, vsnap, want;
    };
    const Row rows[] = {
        {32.0005f, 48, 16, 16, 1}, {32.01f, 48, 16, 16, 0}, {32, 49, 16, 16, 0},
        {33, 47, 0, -4, 1},        {33, 48, 0, 16, 1},      {-16.0002f, 0, 16, 16, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " snaps " << r.hsnap << "," << r.vsnap);
        CInstance* self = At(kSpawner, r.x, r.y);
        EXPECT_EQ(Real(Call("place_snapped", self, {Num(r.hsnap), Num(r.vsnap)})), r.want);
    }
}

TEST_F(MotionBuiltinTest, DistanceToPointMeasuresFromTheBox)
{
    CInstance* self = At(kBall, 100, 100);  // box 100..110 both ways
    struct Row {
        double x, y, want;
    };
    const Row rows[] = {
        {105, 105, 0}, {100, 110, 0}, {90, 105, 10}, {113, 114, 5}, {97, 96, 5}, {120, 90, std::sqrt(200.0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        EXPECT_DOUBLE_EQ(Real(Call("distance_to_point", self, {Num(r.x), Num(r.y)})), r.want);
    }
    // The box follows a move made since it was last computed.
    self->SetPosition(200, 100);
    EXPECT_DOUBLE_EQ(Real(Call("distance_to_point", self, {Num(190), Num(105)})), 10.0);
}

TEST_F(MotionBuiltinTest, DistanceToObjectTakesTheNearestOtherBox)
{
    CInstance* self = At(kBall, 100, 100);
    EXPECT_EQ(Real(Call("distance_to_object", self, {Num(COMMAND_TARGET_ALL)})), 1000000.0);
    EXPECT_EQ(Real(Call("distance_to_object", self, {Num(kBall)})), 1000000.0);  // self never counts
    CInstance* far = At(kChild, 140, 100);   // 30 apart
    CInstance* near = At(kBall, 113, 124);   // 3 and 14 apart
    CInstance* touching = At(kWall, 110, 100);
    struct Row {
        const char* what;
        RValue target;
        double want;
    };
    const std::vector<Row> rows = {
        {"all", Num(COMMAND_TARGET_ALL), 0},
        {"object with its child", Num(kBall), std::sqrt(double(3.0f * 3.0f + 14.0f * 14.0f))},
        {"child object", Num(kChild), 30},
        {"instance reference", Ref(kInstanceTag, far->id), 30},
        {"object reference", Ref(0x1000000, kWall), 0},
        {"self", Num(-1), 1000000},
        {"missing object", Num(99), 1000000},
        {"noone", Num(-4), 1000000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_NEAR(Real(Call("distance_to_object", self, {r.target})), r.want, 1e-5);
    }
    // Instances that no longer take part are not measured.
    touching->Deactivate();
    near->m_Instflags |= INSTANCE_DELETED;
    EXPECT_EQ(Real(Call("distance_to_object", self, {Num(COMMAND_TARGET_ALL)})), 30.0);
    near->m_Instflags &= ~INSTANCE_DELETED;
}

TEST_F(MotionBuiltinTest, MoveAndCollideStopsAtTheTargetAndListsEachThingOnce)
{
    // A tall wall met by the straight step and by every sideways attempt.
    CInstance* wall = Wall(30, -100, 200);
    CInstance* self = At(kBall, 0, 0);
    Call("motion_set", self, {Num(45), Num(2)});
    EXPECT_EQ(Ids(Call("move_and_collide", self, {Num(100), Num(0), Num(kWall), Num(10)})),
              std::vector<int32_t>{wall->id});
    EXPECT_EQ(self->i_x, 20.0f);
    EXPECT_EQ(self->i_y, 0.0f);
    // Motion values are left alone.
    EXPECT_EQ(self->i_direction, 45.0f);
    EXPECT_EQ(self->i_speed, 2.0f);
}

TEST_F(MotionBuiltinTest, MoveAndCollideTargets)
{
    CInstance* wall = Wall(30, 0);
    struct Row {
        const char* what;
        RValue target;
        float wantX;
        std::vector<int32_t> met;
    };
    std::vector<Row> rows;
    rows.push_back({"object", Num(kWall), 20, {wall->id}});
    rows.push_back({"all", Num(COMMAND_TARGET_ALL), 20, {wall->id}});
    rows.push_back({"instance reference", Ref(kInstanceTag, wall->id), 20, {wall->id}});
    rows.push_back({"object reference", Ref(0x1000000, kWall), 20, {wall->id}});
    rows.push_back({"array", Array({Num(kChild), Num(kWall)}), 20, {wall->id}});
    rows.push_back({"another object", Num(kBall), 40, {}});
    rows.push_back({"self", Num(-1), 40, {}});
    rows.push_back({"noone", Num(-4), 0, {}});
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        CInstance* self = At(kBall, 0, 0);
        // Steps of 10 to the right; no vertical move is allowed, so the
        // sideways attempts cannot get round what the third step meets.
        EXPECT_EQ(Ids(Call("move_and_collide", self, {Num(40), Num(0), r.target, Num(4), Num(0), Num(0), Num(-1),
                                                       Num(0)})),
                  r.met);
        EXPECT_EQ(self->i_x, r.wantX);
        EXPECT_EQ(self->i_y, 0.0f);
        self->m_Instflags |= INSTANCE_DELETED;
    }
}

TEST_F(MotionBuiltinTest, MoveAndCollideSlidesAlongTheGivenSide)
{
    CInstance* wall = Wall(30, 0);
    struct Row {
        float xoff, yoff, wantY;
    };
    // Steps of 10: two free, the third meets the wall; the second sideways
    // attempt (j = 2) clears it.
    const float reach = 10.0f * 0.70710677f;
    const Row rows[] = {
        {0, 0, -2 * reach},   // without a slide direction the first side tried is up
        {0, 1, 2 * reach},
        {0, -5, -2 * reach},  // normalised
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "slide " << r.xoff << "," << r.yoff);
        CInstance* self = At(kBall, 0, 0);
        EXPECT_EQ(Ids(Call("move_and_collide", self, {Num(40), Num(0), Num(kWall), Num(4), Num(r.xoff), Num(r.yoff)})),
                  std::vector<int32_t>{wall->id});
        EXPECT_FLOAT_EQ(self->i_x, 20.0f + reach);
        EXPECT_FLOAT_EQ(self->i_y, r.wantY);
        self->m_Instflags |= INSTANCE_DELETED;
    }
}

TEST_F(MotionBuiltinTest, MoveAndCollideNoMoves)
{
    Wall(30, 0);
    struct Row {
        const char* what;
        float x;
        std::vector<RValue> arguments;
    };
    std::vector<Row> rows;
    rows.push_back({"iterations 0", 0, {Num(40), Num(0), Num(kWall), Num(0)}});
    rows.push_back({"negative iterations", 0, {Num(40), Num(0), Num(kWall), Num(-3)}});
    rows.push_back({"below the epsilon", 0, {Num(0.000001), Num(0.000001), Num(kWall)}});
    rows.push_back({"starting inside the target", 25, {Num(40), Num(0), Num(kWall)}});
    rows.push_back({"not a number", 0, {Num(NAN), Num(0), Num(kWall)}});
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        CInstance* self = At(kBall, r.x, 0);
        EXPECT_EQ(Ids(Call("move_and_collide", self, r.arguments)), std::vector<int32_t>{});
        EXPECT_EQ(self->i_x, r.x);
        EXPECT_EQ(self->i_y, 0.0f);
        self->m_Instflags |= INSTANCE_DELETED;
    }
}

TEST_F(MotionBuiltinTest, MoveAndCollideClampsEachAxisToTheMaximumMove)
{
    struct Row {
        double dx, dy, maxX, maxY;
        float wantX, wantY;
    };
    const Row rows[] = {
        {100, 0, 3, -1, 3, 0},
        {-100, 0, 3, -1, -3, 0},
        {50, 50, 3, -1, 3, 50},
        {50, 50, -1, 0, 50, 0},
        {50, 50, -1, -1, 50, 50},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.dx << "," << r.dy << " max " << r.maxX << "," << r.maxY);
        CInstance* self = At(kBall, 0, 0);
        const RValue& met = Call("move_and_collide", self, {Num(r.dx), Num(r.dy), Num(kWall), Undef(), Undef(),
                                                            Undef(), Num(r.maxX), Num(r.maxY)});
        EXPECT_EQ(Ids(met), std::vector<int32_t>{});
        EXPECT_NEAR(self->i_x, r.wantX, 1e-4);
        EXPECT_NEAR(self->i_y, r.wantY, 1e-4);
    }
}

TEST_F(MotionBuiltinTest, MoveAndCollideErrors)
{
    EXPECT_EQ(RValue_Kind(&Call("move_and_collide", nullptr, {Num(10), Num(0), Num(kWall)})), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(LastError(), "Error:: move_and_collide::current self is not an instance");
    // A sprite reference is reported and then used as the object with its index.
    CInstance* wall = Wall(30, 0);
    CInstance* self = At(kBall, 0, 0);
    EXPECT_EQ(Ids(Call("move_and_collide", self, {Num(40), Num(0), Ref(0x1000001, kWall)})),
              std::vector<int32_t>{wall->id});
    EXPECT_EQ(LastError(), "Collision test being called with handle that isn't a tilemap, instance or object 16777217\n");
}

}  // namespace

#include "Files/Motion/MotionGrid.h"
#include "Files/Motion/MotionPlanning.h"
#include "Files/Path/Path.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"

namespace {

// The motion-planning built-ins over walls of the instance fixture.
class MotionPlanningBuiltinTest : public MotionBuiltinTest {
protected:
    void SetUp() override
    {
        MotionBuiltinTest::SetUp();
        MotionPlanning_RegisterBuiltins();
        path = Path_Add();
    }
    void TearDown() override
    {
        MotionGrid_DestroyAll();
        Path_FreeAll();
        MotionPlanning_PotentialSettings(30, 10, 3, true);
        MotionBuiltinTest::TearDown();
    }
    int32_t path = -1;
};

TEST_F(MotionPlanningBuiltinTest, PlannersMoveSelfAndWritePathsTowardsTheGoal)
{
    Wall(50, -20, 60);
    CInstance* self = At(kBall, 0, 0);
    // The goal lies within one step but is blocked: reached, and self stays.
    EXPECT_EQ(Real(Call("mp_linear_step", self, {Num(54), Num(5), Num(60), Num(0)})), 1);
    EXPECT_EQ(self->i_x, 0.0f);
    EXPECT_EQ(Real(Call("mp_linear_step", self, {Num(30), Num(0), Num(10), Num(0)})), 0);
    EXPECT_EQ(self->i_x, 10.0f);

    // Towards the wall the road stops in front of it, and self is put back.
    EXPECT_EQ(Real(Call("mp_linear_path", self, {Num(path), Num(100), Num(0), Num(5), Num(0)})), 0);
    EXPECT_EQ(self->i_x, 10.0f);
    const CPath* p = Path_Find(path);
    ASSERT_GT(p->GetCount(), 1);
    EXPECT_EQ(p->GetPoint(0).x, 10.0f);
    EXPECT_EQ(p->GetPoint(p->GetCount() - 1).x, 40.0f);
    // Only the named object blocks the object form.
    EXPECT_EQ(Real(Call("mp_linear_path_object", self, {Num(path), Num(100), Num(0), Num(5), Num(kSpawner)})), 1);
    EXPECT_EQ(Real(Call("mp_potential_path", self, {Num(path), Num(10), Num(60), Num(4), Num(2), Num(0)})), 1);
    EXPECT_EQ(p->GetPoint(p->GetCount() - 1).y, 60.0f);

    Call("mp_potential_settings", self, {Num(0), Num(0), Num(0), Num(0)});
    const PotentialSettings s = MotionPlanning_GetPotentialSettings();
    EXPECT_EQ(s.maxRotation, 1.0f);
    EXPECT_EQ(s.rotationStep, 1.0f);
    EXPECT_EQ(s.lookAhead, 1.0f);
    EXPECT_FALSE(s.rotateOnSpot);
}

TEST_F(MotionPlanningBuiltinTest, GridsAreBuiltFromArgumentsAndInstances)
{
    CInstance* self = At(kSpawner, 0, 0);
    EXPECT_EQ(Real(Call("mp_grid_create", self, {Num(0), Num(0), Num(4), Num(3), Num(0), Num(10)})), -1);
    const int32_t grid = int32_t(Real(Call("mp_grid_create", self, {Num(0), Num(0), Num(4), Num(3), Num(10), Num(10)})));
    ASSERT_EQ(grid, 0);
    Wall(21, 0);  // covers cell (2, 0), not the rows below or the columns before
    Call("mp_grid_add_instances", self, {Num(grid), Num(kWall), Num(0)});
    EXPECT_EQ(Real(Call("mp_grid_get_cell", self, {Num(grid), Num(2), Num(0)})), -1);
    EXPECT_EQ(Real(Call("mp_grid_get_cell", self, {Num(grid), Num(1), Num(0)})), 0);
    EXPECT_EQ(Real(Call("mp_grid_get_cell", self, {Num(grid), Num(2), Num(1)})), 0);
    EXPECT_EQ(Real(Call("mp_grid_get_cell", self, {Num(grid), Num(9), Num(0)})), -1);
    Call("mp_grid_add_rectangle", self, {Num(grid), Num(-6), Num(12), Num(3), Num(15)});
    EXPECT_EQ(Real(Call("mp_grid_get_cell", self, {Num(grid), Num(0), Num(1)})), -1);
    Call("mp_grid_clear_cell", self, {Num(grid), Num(0), Num(1)});

    EXPECT_EQ(Real(Call("mp_grid_path", self, {Num(grid), Num(path), Num(5), Num(5), Num(35), Num(25), Num(1)})), 1);
    EXPECT_EQ(Path_Find(path)->GetPoint(Path_Find(path)->GetCount() - 1).x, 35.0f);
    EXPECT_EQ(Real(Call("mp_grid_path", self, {Num(grid + 1), Num(path), Num(5), Num(5), Num(35), Num(25), Num(1)})), 0);

    const int32_t ds = DS_CreateGrid(4, 3);
    Call("mp_grid_to_ds_grid", self, {Num(grid), Num(ds)});
    EXPECT_EQ(DS_GridAt(ds)->Cell(2, 0)->real, -1.0);
    EXPECT_EQ(DS_GridAt(ds)->Cell(0, 0)->real, 0.0);
    // Registered for one argument: with only the grid there is no destination.
    RuntimeError_ClearLast();
    Call("mp_grid_to_ds_grid", self, {Num(grid)});
    EXPECT_EQ(LastError(), "Invalid source or destination grid");
    DS_DestroyGrid(ds);
    Call("mp_grid_destroy", self, {Num(grid)});
    EXPECT_EQ(MotionGrid_Get(grid), nullptr);
}

TEST_F(MotionPlanningBuiltinTest, MissingPathsAndMissingSelvesAreReported)
{
    CInstance* self = At(kSpawner, 0, 0);
    for (const char* name : {"mp_linear_path", "mp_potential_path_object", "mp_grid_path"}) {
        SCOPED_TRACE(name);
        RuntimeError_ClearLast();
        const RValue& r = Call(name, self, {Num(name[3] == 'g' ? 0 : path + 7), Num(path + 7), Num(1), Num(1), Num(1), Num(1), Num(0)});
        EXPECT_EQ(LastError(), "Trying to assign to a non-existing path.");
        EXPECT_EQ(RValue_Kind(&r), uint32_t(VALUE_UNDEFINED));
    }
    RuntimeError_ClearLast();
    Call("path_start", nullptr, {Num(path), Num(1), Num(0), Num(0)});
    EXPECT_EQ(LastError(), "path_start :: function cannot be called from outside the scope of an instance");
    RuntimeError_ClearLast();
    Call("path_end", nullptr, {});
    EXPECT_EQ(LastError(), "path_end :: function cannot be called from outside the scope of an instance");
    RuntimeError_ClearLast();
    Call("path_start", self, {Num(path + 40), Num(1), Num(0), Num(0)});
    EXPECT_NE(LastError().find("invalid reference"), std::string::npos) << LastError();
    EXPECT_TRUE(self->pPath == nullptr || self->pPath->i_pathindex == -1);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ScriptError.h"
#include "Files/Graphics/Graphics_Support/CameraBuiltins.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/Files/Function/BuiltinTestSupport.h"
#include "tests/support/ObjectImage.h"
#include "tests/support/TestGame.h"

namespace {

Matrix44 M(std::initializer_list<float> values)
{
    Matrix44 r{};
    int32_t i = 0;
    for (float v : values) r.m[i++] = v;
    return r;
}

void ExpectMatrixEq(const Matrix44& actual, const Matrix44& expected)
{
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(actual.m[i], expected.m[i]) << "element " << i;
}

void ExpectMatrixNear(const Matrix44& actual, const Matrix44& expected, float tolerance)
{
    for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

// ---------------------------------------------------------------------------
// Matrices

TEST(CameraMatrixTest, BuildsFollowTheirFormulasAndDegenerateInputGivesIdentity)
{
    ExpectMatrixEq(Matrix_BuildOrtho(640, 480, 0, 32000),
                   M({2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, 1.0f / 32000, 0, 0, 0, 0.0f / -32000, 1}));
    ExpectMatrixEq(Matrix_BuildPerspective(1, -0.75f, 1, 32000),
                   M({2, 0, 0, 0, 0, 2.0f / -0.75f, 0, 0, 0, 0, 32000.0f / 31999, 1, 0, 0, -32000.0f / 31999, 0}));
    const Matrix44 identity = Matrix44::Identity();
    ExpectMatrixEq(Matrix_BuildOrtho(0, 480, 0, 32000), identity);
    ExpectMatrixEq(Matrix_BuildOrtho(640, 480, 5, 5), identity);
    ExpectMatrixEq(Matrix_BuildPerspective(1, 0, 1, 32000), identity);
    ExpectMatrixEq(Matrix_BuildLookAt({1, 2, 3}, {1, 2, 3}, {0, 1, 0}), identity);
}

TEST(CameraMatrixTest, LookAtIsLeftHandedAndMovesTheEyeToTheOrigin)
{
    // Looking along +z with y up: no rotation, the eye goes to the origin.
    ExpectMatrixEq(Matrix_BuildLookAt({320, 240, -16000}, {320, 240, 0}, {0, 1, 0}),
                   M({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -320, -240, 16000, 1}));
    // Up along +x (a quarter turn): room x maps to view -y.
    Matrix44 turned = Matrix_BuildLookAt({0, 0, -1}, {0, 0, 0}, {1, 0, 0});
    ExpectMatrixNear(turned, M({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}), 1e-6f);
}

TEST(CameraMatrixTest, InvertAndMultiply)
{
    Matrix44 a = M({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 10, 20, 30, 1});
    Matrix44 inverse = a;
    ASSERT_TRUE(inverse.Invert());
    ExpectMatrixEq(inverse, M({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -5, -5, -3.75f, 1}));
    ExpectMatrixEq(Matrix_Multiply(a, inverse), Matrix44::Identity());
    // Row-by-column: the translation of the left factor goes through the right one.
    Matrix44 scale = M({3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1});
    EXPECT_EQ(Matrix_Multiply(a, scale).m[12], 30.0f);
    EXPECT_EQ(Matrix_Multiply(scale, a).m[12], 10.0f);

    Matrix44 singular = M({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    Matrix44 unchanged = singular;
    EXPECT_FALSE(unchanged.Invert());
    ExpectMatrixEq(unchanged, singular);
    Matrix44 withNaN = Matrix44::Identity();
    withNaN.m[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(withNaN.Invert());
}

// ---------------------------------------------------------------------------
// Cameras and the manager

int g_scriptCalls = 0;
CInstance* g_scriptSelf = nullptr;
CInstance* g_scriptOther = nullptr;
int32_t g_scriptEventObject = 0;

void RecordCall(CInstance* self, CInstance* other)
{
    ++g_scriptCalls;
    g_scriptSelf = self;
    g_scriptOther = other;
    g_scriptEventObject = g_EventObject;
}

void NativeScript(RValue& result, CInstance* self, CInstance* other, int32_t, RValue*)
{
    RecordCall(self, other);
    RValue_InitReal(&result, 1.0);
}

RValue* CompiledScript(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    RecordCall(self, other);
    return result;
}

class CameraTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        // Cameras left by earlier tests of this process (loading makes the
        // default camera); their objects are gone already.
        g_CameraManager.scriptInstance = nullptr;
        CameraManager_Free();
        g_DefaultCameraId = -1;
        // The root container that proxies and the script instance enter.
        m_global = NewStruct();
        GC_CreateRootContainer(m_global);
        ObjectImageEntry player;
        player.name = "oPlayer";
        m_objects = ObjectImage::Build({player}, 9);
        ASSERT_TRUE(Object_Load(m_objects.data(), m_objects.size(), ObjectImage::body, 9, false));
        g_scriptCalls = 0;
        g_scriptSelf = g_scriptOther = nullptr;
        g_EventObject = -1;
    }
    void TearDown() override
    {
        CameraManager_Free();
        g_DefaultCameraId = -1;
        RoomTable_SetCurrent(nullptr);
        if (m_room != nullptr) {
            m_room->Clear();
            delete m_room;
        }
        GC_DropRootContainer();
        ObjectRuntimeTest::TearDown();
        ScriptError_ResetForTests();
        Instance_ClearPendingLists();
        Object_FreeAll();
    }

    // A current room of that size whose view 0 looks through camera `cameraId`.
    CRoom* MakeCurrentRoom(int32_t width, int32_t height)
    {
        m_room = new CRoom();
        m_room->width = width;
        m_room->height = height;
        RoomTable_SetCurrent(m_room);
        return m_room;
    }

    // A camera showing (x, y, w, h), built orthographic.
    static CCamera* NewCamera(float x, float y, float w, float h)
    {
        CCamera* camera = g_CameraManager.Create();
        camera->viewX = x;
        camera->viewY = y;
        camera->viewWidth = w;
        camera->viewHeight = h;
        camera->Rebuild();
        return camera;
    }

    // An instance of the object at (x, y), entered in the id map.
    CInstance* NewInstance(float x, float y, int32_t id = 100001)
    {
        auto* instance = new CInstance(x, y, id, 0, true);
        CInstance_AddToIdMap(instance);
        return instance;
    }

    VQObjectBase* m_global = nullptr;
    std::vector<uint8_t> m_objects;
    CRoom* m_room = nullptr;
};

TEST_F(CameraTest, ViewGivesCameraWithOrthographicProjection)
{
    CView view;
    view.xview = 0;
    view.yview = 0;
    view.wview = 640;
    view.hview = 480;
    view.hborder = 16;
    view.vborder = 24;
    view.hspeed = 3;
    view.vspeed = -1;
    view.object = 7;
    int32_t id = CameraManager_CreateFromView(&view);
    CCamera* camera = g_CameraManager.GetCamera(id);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetId(), id);
    EXPECT_EQ(camera->viewWidth, 640.0f);
    EXPECT_EQ(camera->borderX, 16.0f);
    EXPECT_EQ(camera->borderY, 24.0f);
    EXPECT_EQ(camera->speedX, 3.0f);
    EXPECT_EQ(camera->speedY, -1.0f);
    EXPECT_EQ(camera->target, 7);
    EXPECT_EQ(camera->angle, 0.0f);

    const Matrix44 projection =
        M({1.0f / 320, 0, 0, 0, 0, 1.0f / 240, 0, 0, 0, 0, 1.0f / 32000, 0, 0, 0, 0, 1});
    const Matrix44 viewMatrix = M({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -320, -240, 16000, 1});
    ExpectMatrixEq(camera->GetProjMat(), projection);
    ExpectMatrixEq(camera->GetViewMat(), viewMatrix);
    ExpectMatrixEq(camera->GetViewProjMat(), Matrix_Multiply(viewMatrix, projection));
    EXPECT_TRUE(camera->Is2D());
    EXPECT_FALSE(camera->IsViewDriven());
    // The room's corners reach the corners of the clip square (y up before the
    // renderer flips it); the inverse takes them back.
    Matrix44 vp = camera->GetViewProjMat();
    EXPECT_FLOAT_EQ(0 * vp.m[0] + 0 * vp.m[4] + vp.m[12], -1.0f);
    EXPECT_FLOAT_EQ(640 * vp.m[1] + 480 * vp.m[5] + vp.m[13], 1.0f);
    ExpectMatrixNear(Matrix_Multiply(vp, camera->GetInverseViewProjMat()), Matrix44::Identity(), 1e-6f);
    ExpectMatrixNear(Matrix_Multiply(camera->viewMat, camera->invViewMat), Matrix44::Identity(), 1e-6f);
}

TEST_F(CameraTest, AngledViewRotatesTheUpVectorAndStays2D)
{
    CCamera* camera = NewCamera(0, 0, 640, 480);
    camera->angle = 90.0f;
    camera->Rebuild();
    // Up is (sin -90, cos -90) = (-1, 0): room -x is view up.
    EXPECT_NEAR(camera->viewMat.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(camera->viewMat.m[1], -1.0f, 1e-6f);
    EXPECT_NEAR(camera->viewMat.m[4], 1.0f, 1e-6f);
    EXPECT_TRUE(camera->Is2D());
}

TEST_F(CameraTest, PerspectiveProjectionMakesLaterRebuildsPerspective)
{
    CCamera* camera = NewCamera(0, 0, 640, 480);
    Matrix44 perspective = Matrix44::Identity();
    perspective.m[11] = 1.0f;
    perspective.m[15] = 0.0f;
    camera->SetProjMat(perspective);
    EXPECT_FALSE(camera->Is2D());

    camera->viewX = 100;
    camera->viewDirty = true;
    camera->Rebuild();
    EXPECT_FALSE(camera->IsViewDriven());
    // The eye sits viewWidth in front of the plane, over the centre (420, 240).
    ExpectMatrixEq(camera->GetViewMat(), M({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -420, -240, 640, 1}));
    ExpectMatrixEq(camera->GetProjMat(), Matrix_BuildPerspective(1, -480.0f / 640.0f, 1, 32000));
    EXPECT_FALSE(camera->Is2D());
    // At the eye's distance the view spans exactly the rectangle.
    Matrix44 vp = camera->GetViewProjMat();
    float clipX = 740 * vp.m[0] + 480 * vp.m[4] + vp.m[12];
    float clipW = 740 * vp.m[3] + 480 * vp.m[7] + vp.m[15];
    EXPECT_FLOAT_EQ(clipX / clipW, 1.0f);
}

TEST_F(CameraTest, Is2DTestsEveryElementItNamesAndCountsNaNAsNonZero)
{
    const Matrix44 identity = Matrix44::Identity();
    EXPECT_TRUE(Camera_MatricesAre2D(identity, identity));
    for (int32_t element : {11, 4, 8, 1, 9, 2, 6}) {
        Matrix44 projection = identity;
        projection.m[element] = 0.5f;
        EXPECT_FALSE(Camera_MatricesAre2D(identity, projection)) << element;
        projection.m[element] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_FALSE(Camera_MatricesAre2D(identity, projection)) << element;
    }
    for (int32_t element : {2, 6}) {
        Matrix44 view = identity;
        view.m[element] = -1.0f;
        EXPECT_FALSE(Camera_MatricesAre2D(view, identity)) << element;
    }
    Matrix44 view = identity;
    view.m[12] = 55.0f;  // translation is still 2D
    EXPECT_TRUE(Camera_MatricesAre2D(view, identity));
}

TEST_F(CameraTest, SingularMatrixKeepsTheOldInverse)
{
    CCamera* camera = NewCamera(0, 0, 640, 480);
    Matrix44 oldInverse = camera->invViewMat;
    Matrix44 zero{};
    camera->SetViewMat(zero);
    ExpectMatrixEq(camera->viewMat, zero);
    ExpectMatrixEq(camera->invViewMat, oldInverse);
}

TEST_F(CameraTest, ApplyRebuildsAChangedViewFirst)
{
    CCamera* camera = NewCamera(0, 0, 640, 480);
    g_CameraManager.SetActiveCamera(-1);
    camera->SetViewX(50);  // as camera_set_view_pos does
    camera->SetViewY(60);
    EXPECT_EQ(camera->viewMat.m[12], -320.0f);  // the setters alone change no matrix
    camera->viewDirty = true;
    camera->Apply();
    EXPECT_EQ(camera->viewMat.m[12], -370.0f);
    EXPECT_EQ(camera->viewMat.m[13], -300.0f);
    EXPECT_FALSE(camera->IsViewDriven());
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);  // Apply makes nothing active
}

TEST_F(CameraTest, SlotsAreReusedFromTheFirstDynamicSlotAndTheTableDoubles)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(g_CameraManager.Create()->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(g_CameraManager.Capacity(), 8);
    EXPECT_EQ(g_CameraManager.lastFound, 4);

    g_CameraManager.Destroy(1);
    EXPECT_EQ(g_CameraManager.GetCamera(1), nullptr);
    EXPECT_EQ(g_CameraManager.Create()->id, 1);

    // Slots below the first dynamic slot are left to the room assets.
    g_CameraManager.Destroy(2);
    g_CameraManager.firstDynamicSlot = 3;
    EXPECT_EQ(g_CameraManager.Create()->id, 5);
    g_CameraManager.firstDynamicSlot = -4;  // taken as 0
    EXPECT_EQ(g_CameraManager.Create()->id, 2);

    // Finding a camera by slot search updates the one-entry cache.
    EXPECT_EQ(g_CameraManager.GetCamera(3)->id, 3);
    EXPECT_EQ(g_CameraManager.lastFound, 3);
    EXPECT_EQ(g_CameraManager.FindSlot(4), 4);
    EXPECT_EQ(g_CameraManager.FindSlot(99), -1);
    EXPECT_EQ(g_CameraManager.GetCamera(-1), nullptr);
    EXPECT_EQ(g_CameraManager.GetCamera(99), nullptr);
}

TEST_F(CameraTest, DestroyingTheActiveCameraLeavesNoActiveCamera)
{
    CCamera* first = NewCamera(0, 0, 640, 480);
    CCamera* fallback = g_CameraManager.GetFallbackCamera();
    EXPECT_EQ(g_CameraManager.GetFallbackCamera(), fallback);
    g_CameraManager.SetActiveCamera(first->id);
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), first);

    g_CameraManager.Destroy(-1);
    g_CameraManager.Destroy(77);
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), first);

    g_CameraManager.Destroy(first->id);
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);
    EXPECT_EQ(g_CameraManager.lastFound, -1);
    int32_t fallbackId = fallback->id;
    g_CameraManager.Destroy(fallbackId);
    EXPECT_EQ(g_CameraManager.fallbackCamera, nullptr);
    EXPECT_NE(g_CameraManager.GetFallbackCamera(), nullptr);
}

struct FollowCase {
    float border;
    float speed;
    float viewWidth;
    int32_t roomWidth;  // 0: no current room
    float viewX;
    float instanceX;
    float expected;
};

TEST_F(CameraTest, FollowingKeepsTheTargetWithinTheBordersAtTheSpeedLimit)
{
    const FollowCase cases[] = {
        {32, -1, 640, 1000, 0, 100, 0},        // inside the borders: no move
        {32, -1, 640, 1000, 0, 620, 12},       // past the right border
        {32, 4, 640, 1000, 0, 620, 4},         // at most 4 a step
        {32, -1, 800, 640, 0, 300, -160},      // view wider than the room
        {32, -1, 640, 1000, 300, 310, 278},    // past the left border
        {32, 4, 640, 1000, 300, 310, 296},     // at most 4 back
        {400, -1, 640, 1000, 0, 500.7f, 180},  // borders meet: centred on the rounded-down position
        {32, -1, 640, 1000, 0, 20, 0},         // never left of the room
        {32, -1, 640, 1000, 350, 995, 360},    // never past the right edge
        {32, -1, 640, 0, 350, 995, 387},       // no room: no right edge
        {32, 0, 640, 1000, 0, 620, 0},         // speed 0 holds the view
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "border " << c.border << " speed " << c.speed << " x " << c.instanceX);
        if (c.roomWidth > 0) {
            MakeCurrentRoom(c.roomWidth, 480);
        }
        CInstance* instance = NewInstance(c.instanceX, 200);
        CCamera* camera = NewCamera(c.viewX, 0, c.viewWidth, 480);
        camera->borderX = c.border;
        camera->borderY = 0;
        camera->speedX = c.speed;
        camera->speedY = -1;
        camera->target = 100001;
        camera->Update();
        EXPECT_EQ(camera->viewX, c.expected);
        EXPECT_EQ(camera->viewY, 0.0f);
        // The matrices follow the new rectangle.
        EXPECT_EQ(camera->viewMat.m[12], -(c.expected + c.viewWidth / 2));

        g_CameraManager.Destroy(camera->id);
        CInstance_RemoveFromIdMap(instance);
        AsObject(instance)->FreeObject(false);
        RoomTable_SetCurrent(nullptr);
        if (m_room != nullptr) {
            m_room->Clear();
            delete m_room;
            m_room = nullptr;
        }
    }
}

TEST_F(CameraTest, FollowBringsTheTargetsDirtyBoxUpToDate)
{
    CInstance* instance = NewInstance(100, 200);
    instance->i_x = 300;  // moved without its box following yet
    instance->m_Instflags |= INSTANCE_BBOX_DIRTY;
    CCamera* camera = NewCamera(0, 0, 640, 480);
    camera->target = 100001;
    camera->Update();
    EXPECT_EQ(instance->m_Instflags & INSTANCE_BBOX_DIRTY, 0u);
    EXPECT_EQ(instance->i_bbox[0], 300.0f);
    EXPECT_EQ(instance->i_bbox[1], 200.0f);
    g_CameraManager.Destroy(camera->id);
    CInstance_RemoveFromIdMap(instance);
    AsObject(instance)->FreeObject(false);
}

TEST_F(CameraTest, FollowFindsObjectsAndSkipsInstancesThatTakeNoPart)
{
    MakeCurrentRoom(2000, 2000);
    CInstance* gone = NewInstance(1500, 1500, 100001);
    CInstance* second = NewInstance(900, 100, 100002);
    CCamera* camera = NewCamera(0, 0, 640, 480);
    camera->borderX = camera->borderY = 32;
    camera->speedX = camera->speedY = -1;

    camera->target = 0;  // the object: the first instance that takes part
    gone->m_Instflags |= INSTANCE_DEACTIVATED;
    camera->Update();
    EXPECT_EQ(camera->viewX, 900 + 32 - 640.0f);
    EXPECT_EQ(camera->viewY, 0.0f);

    camera->viewX = 0;
    camera->target = 100001;  // that instance, but it takes no part
    camera->Update();
    EXPECT_EQ(camera->viewX, 0.0f);
    gone->m_Instflags &= ~INSTANCE_DEACTIVATED;
    gone->m_Instflags |= INSTANCE_DESTROY_DEFERRED;
    camera->Update();
    EXPECT_EQ(camera->viewX, 0.0f);

    camera->target = 5;  // no such object
    camera->Update();
    EXPECT_EQ(camera->viewX, 0.0f);
    (void)second;
}

TEST_F(CameraTest, UpdateScriptReplacesFollowing)
{
    MakeCurrentRoom(1000, 480);
    NewInstance(620, 0);
    CCamera* camera = NewCamera(0, 0, 640, 480);
    camera->borderX = 32;
    camera->speedX = camera->speedY = -1;
    camera->target = 100001;
    g_CameraManager.RoomStart();
    ASSERT_NE(g_CameraManager.scriptInstance, nullptr);

    // A method as update script runs instead of the follow, with the script
    // instance as self and the camera id as the event object.
    TestValue method;
    Method_CreateNative(&method.v, &NativeScript, 0);
    camera->SetUpdateScript(&method.v, "camera_set_update_script");
    camera->Update();
    EXPECT_EQ(g_scriptCalls, 1);
    EXPECT_EQ(g_scriptSelf, g_CameraManager.scriptInstance);
    EXPECT_EQ(g_scriptEventObject, camera->id);
    EXPECT_EQ(g_EventObject, -1);
    EXPECT_EQ(camera->viewX, 0.0f);

    // -1 again: the camera follows its target.
    RValue none = Real(-1);
    camera->SetUpdateScript(&none, "camera_set_update_script");
    camera->Update();
    EXPECT_EQ(g_scriptCalls, 1);
    EXPECT_EQ(camera->viewX, 12.0f);
}

void DestroyingScript(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    g_CameraManager.Destroy(g_EventObject);  // the running camera's id
}

TEST_F(CameraTest, AnUpdateScriptMayDestroyItsOwnCamera)
{
    CCamera* camera = NewCamera(0, 0, 640, 480);
    int32_t id = camera->id;
    g_CameraManager.RoomStart();
    TestValue method;
    Method_CreateNative(&method.v, &DestroyingScript, 0);
    camera->SetUpdateScript(&method.v, "camera_set_update_script");
    camera->viewDirty = true;
    camera->Update();  // touches nothing of the freed camera
    EXPECT_EQ(g_CameraManager.GetCamera(id), nullptr);
}

TEST_F(CameraTest, ScriptIndicesRunScriptsWithTheScriptInstance)
{
    TestGame game;
    game.AddScriptFunction("camera_begin", &CompiledScript);
    ASSERT_TRUE(game.Load());
    CCamera* camera = NewCamera(0, 0, 640, 480);
    EXPECT_FALSE(camera->RunBeginScript());  // -1: no script
    EXPECT_FALSE(camera->RunEndScript());

    RValue index = Int32(0);  // below 100000: raised to the script id
    camera->SetBeginScript(&index, "camera_set_begin_script");
    // Without a script instance nothing runs, but the answer is still yes.
    EXPECT_TRUE(camera->RunBeginScript());
    EXPECT_EQ(g_scriptCalls, 0);

    g_CameraManager.RoomStart();
    EXPECT_TRUE(camera->RunBeginScript());
    EXPECT_EQ(g_scriptCalls, 1);
    EXPECT_EQ(g_scriptSelf, g_CameraManager.scriptInstance);
    EXPECT_EQ(g_scriptOther, g_CameraManager.scriptInstance);

    RValue reference = OfKind(VALUE_REF, (uint64_t(REFTYPE_TAG_SCRIPT) << 32) | 100000u);
    camera->SetEndScript(&reference, "camera_set_end_script");
    EXPECT_TRUE(camera->RunEndScript());
    EXPECT_EQ(g_scriptCalls, 2);
}

TEST_F(CameraTest, InvalidScriptValuesRaiseAnErrorAndKeepTheOldValue)
{
    VariableNames_SetTablesExistForTests(true);
    CCamera* camera = NewCamera(0, 0, 640, 480);
    RValue five = Real(5);
    camera->SetEndScript(&five, "camera_set_end_script");

    TestValue text;
    RValue_InitString(&text.v, "scr_follow");
    TestValue plainStruct;
    RValue_InitObject(&plainStruct.v, NewStruct());
    const RValue wrongRef = OfKind(VALUE_REF, (uint64_t(0x8000006u) << 32) | 3u);
    for (const RValue* bad : std::initializer_list<const RValue*>{&text.v, &plainStruct.v, &wrongRef}) {
        EXPECT_THROW(camera->SetEndScript(bad, "camera_set_end_script"), VQPKXException);
        EXPECT_STREQ(RuntimeError_LastMessage(), "camera_set_end_script :: invalid script reference");
        EXPECT_EQ(RValue_Kind(&camera->endScript), VALUE_REAL);
        EXPECT_EQ(camera->endScript.real, 5.0);
    }
    EXPECT_EQ(camera->proxy, nullptr);
    RValue truth = Bool(true);
    RValue big{};
    RValue_InitInt64(&big, 100000);
    camera->SetEndScript(&truth, "camera_set_end_script");
    camera->SetEndScript(&big, "camera_set_end_script");
    EXPECT_EQ(RValue_Kind(&camera->endScript), VALUE_INT64);
}

TEST_F(CameraTest, MethodValuesLiveInAProxyUntilTheCameraGoes)
{
    CCamera* camera = NewCamera(0, 0, 640, 480);
    TestValue method;
    Method_CreateNative(&method.v, &NativeScript, 0);
    camera->SetBeginScript(&method.v, "camera_set_begin_script");
    Camera_GCProxy* proxy = camera->proxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(proxy->m_camera, camera);
    EXPECT_TRUE(GC_RootContainer()->Contains(proxy));
    EXPECT_EQ(camera->beginScript.obj, method.v.obj);

    // A second method reuses the proxy.
    camera->SetEndScript(&method.v, "camera_set_end_script");
    EXPECT_EQ(camera->proxy, proxy);

    // A clone copies the script values and gets a proxy of its own.
    CCamera* clone = g_CameraManager.CloneCamera(camera->id);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->proxy, nullptr);
    EXPECT_NE(clone->proxy, proxy);
    EXPECT_EQ(clone->beginScript.obj, method.v.obj);

    g_CameraManager.Destroy(camera->id);
    EXPECT_EQ(proxy->m_camera, nullptr);
    EXPECT_FALSE(GC_RootContainer()->Contains(proxy));
}

TEST_F(CameraTest, CloneCopiesTheCameraAndMarksItAsClone)
{
    CCamera* source = NewCamera(10, 20, 320, 240);
    source->speedX = 2;
    source->speedY = 3;
    source->borderX = 4;
    source->borderY = 5;
    source->angle = 30;
    source->target = 100009;
    source->keepAtRoomEnd = true;
    Matrix44 projection = Matrix_BuildOrtho(100, 50, 0, 32000);
    source->SetProjMat(projection);

    CCamera* clone = g_CameraManager.CloneCamera(source->id);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->id, source->id);
    EXPECT_EQ(clone->viewX, 10.0f);
    EXPECT_EQ(clone->viewHeight, 240.0f);
    EXPECT_EQ(clone->speedY, 3.0f);
    EXPECT_EQ(clone->borderX, 4.0f);
    EXPECT_EQ(clone->angle, 30.0f);
    EXPECT_EQ(clone->target, 100009);
    EXPECT_TRUE(clone->isClone);
    EXPECT_TRUE(clone->keepAtRoomEnd);
    EXPECT_FALSE(source->isClone);
    ExpectMatrixEq(clone->projMat, projection);
    ExpectMatrixEq(clone->viewMat, source->viewMat);
    ExpectMatrixEq(clone->invViewProjMat, source->invViewProjMat);
    EXPECT_EQ(g_CameraManager.CloneCamera(55), nullptr);
}

TEST_F(CameraTest, RoomStartAndEndManageViewEntriesScriptInstanceAndClones)
{
    Camera_CreateDefault();
    CView view;
    int32_t asset = CameraManager_CreateFromView(&view);
    CameraManager_EndRoomLoading();
    EXPECT_EQ(g_CameraManager.firstDynamicSlot, asset);

    CRoom* room = MakeCurrentRoom(640, 480);
    CCamera* gone = g_CameraManager.CloneCamera(asset);
    CCamera* kept = g_CameraManager.CloneCamera(asset);
    kept->keepAtRoomEnd = true;
    CCamera* scripted = g_CameraManager.Create();
    room->views[0]->cameraID = gone->id;
    room->views[1]->cameraID = kept->id;
    room->views[2]->cameraID = 999;
    int32_t goneId = gone->id;

    g_CameraManager.RoomStart();
    CInstance* scriptInstance = g_CameraManager.scriptInstance;
    ASSERT_NE(scriptInstance, nullptr);
    EXPECT_EQ(scriptInstance->id, 0);
    EXPECT_EQ(scriptInstance->i_objectindex, Object_InternalIndex());
    EXPECT_TRUE(GC_RootContainer()->Contains(AsObject(scriptInstance)));
    EXPECT_EQ(g_CameraManager.viewCameras[0], g_CameraManager.GetCamera(g_DefaultCameraId));
    EXPECT_NE(g_CameraManager.viewCameras[0], nullptr);
    EXPECT_EQ(g_CameraManager.viewCameras[1], gone);
    EXPECT_EQ(g_CameraManager.viewCameras[2], kept);
    EXPECT_EQ(g_CameraManager.viewCameras[3], nullptr);
    EXPECT_EQ(g_CameraManager.viewCameras[4], nullptr);
    // A second room start keeps the script instance.
    g_CameraManager.RoomStart();
    EXPECT_EQ(g_CameraManager.scriptInstance, scriptInstance);

    g_CameraManager.SetActiveCamera(goneId);
    g_CameraManager.RoomEnd();
    EXPECT_EQ(g_CameraManager.scriptInstance, nullptr);
    EXPECT_FALSE(GC_RootContainer()->Contains(AsObject(scriptInstance)));
    EXPECT_EQ(g_CameraManager.GetCamera(goneId), nullptr);
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);
    EXPECT_EQ(g_CameraManager.GetCamera(kept->id), kept);
    EXPECT_EQ(g_CameraManager.GetCamera(scripted->id), scripted);
    EXPECT_NE(g_CameraManager.GetCamera(asset), nullptr);
    EXPECT_NE(g_CameraManager.GetCamera(g_DefaultCameraId), nullptr);
    for (CCamera* entry : g_CameraManager.viewCameras) EXPECT_EQ(entry, nullptr);
}

TEST_F(CameraTest, ViewEntriesNeverOutliveTheirCamera)
{
    CRoom* room = MakeCurrentRoom(640, 480);
    CCamera* camera = NewCamera(0, 0, 640, 480);
    room->views[0]->cameraID = camera->id;
    g_CameraManager.RefreshViewCameras();
    EXPECT_EQ(g_CameraManager.viewCameras[1], camera);
    // Found through the view entries as well.
    EXPECT_EQ(g_CameraManager.GetCamera(camera->id), camera);

    // Without a current room the entries are not refreshed, but a destroyed
    // camera still leaves them.
    RoomTable_SetCurrent(nullptr);
    g_CameraManager.Destroy(camera->id);
    EXPECT_EQ(g_CameraManager.viewCameras[1], nullptr);

    // So does a cleared manager.
    RoomTable_SetCurrent(room);
    CCamera* again = NewCamera(0, 0, 640, 480);
    int32_t againId = again->id;
    room->views[0]->cameraID = againId;
    g_CameraManager.RefreshViewCameras();
    g_CameraManager.SetActiveCamera(againId);
    CameraManager_Reset();
    for (CCamera* entry : g_CameraManager.viewCameras) EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);
    EXPECT_EQ(g_CameraManager.lastFound, -1);
    EXPECT_EQ(g_CameraManager.GetCamera(againId), nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// The camera and view built-ins, called through the built-in function table.

namespace camera_builtins_test {


RValue RealValue(double v)
{
    RValue r{};
    RValue_InitReal(&r, v);
    return r;
}

class CameraBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CameraManager_Free();
        g_DefaultCameraId = -1;
        Function_FreeTable();
        Camera_RegisterBuiltins();
        BuiltinVariables_Init();
        ScriptError_ResetForTests();
    }
    void TearDown() override
    {
        RoomTable_SetCurrent(nullptr);
        if (m_room != nullptr) {
            m_room->Clear();
            delete m_room;
        }
        CameraManager_Free();
        g_DefaultCameraId = -1;
        BuiltinVariable_Clear();
        Function_FreeTable();
        ScriptError_ResetForTests();
    }

    // The call's result; m_error holds the runtime error's text, or "".
    RValue Call(const char* name, std::vector<RValue> args)
    {
        RValue result = RealValue(-99);
        CallRegistered(result, name, args);
        m_error = RuntimeError_LastMessage();
        for (RValue& v : args) RValue_ReleaseIfRef(&v);
        return result;
    }
    double R(const char* name, std::vector<double> args)
    {
        std::vector<RValue> values;
        for (double v : args) values.push_back(RealValue(v));
        RValue r = Call(name, values);
        const double out = RValue_ToReal(&r);
        RValue_ReleaseIfRef(&r);
        return out;
    }
    std::vector<double> Matrix(const char* name, int32_t camera)
    {
        RValue r = Call(name, {RealValue(camera)});
        std::vector<double> out;
        if (RValue_Kind(&r) == VALUE_ARRAY)
            for (int32_t i = 0; i < ArrayRef_Length(r.arr); ++i) out.push_back(RValue_ToReal(ArrayRef_ItemAt(r.arr, i)));
        RValue_ReleaseIfRef(&r);
        return out;
    }
    CRoom* MakeRoom()
    {
        m_room = new CRoom();
        RoomTable_SetCurrent(m_room);
        return m_room;
    }

    std::string m_error;
    CRoom* m_room = nullptr;
};

TEST_F(CameraBuiltinsTest, RegistersTheFamilyInOrderWithItsCounts)
{
    ASSERT_EQ(Function_Count(), 48);
    const BuiltinFunctionEntry* first = Function_Entry(0);
    const BuiltinFunctionEntry* last = Function_Entry(47);
    EXPECT_STREQ(first->name, "camera_create");
    EXPECT_EQ(first->argCount, 0);
    EXPECT_STREQ(Function_Entry(33)->name, "camera_get_view_target");
    EXPECT_STREQ(Function_Entry(34)->name, "view_get_camera");
    EXPECT_STREQ(last->name, "view_set_surface_id");
    EXPECT_EQ(last->argCount, 2);
}

TEST_F(CameraBuiltinsTest, CreateViewFillsDefaultsAndBuildsTheFlippedOrthoProjection)
{
    const double id = R("camera_create_view", {0, 0, 640, 480});
    ASSERT_GE(id, 0);
    EXPECT_EQ(R("camera_get_view_target", {id}), -1);
    EXPECT_EQ(R("camera_get_view_speed_x", {id}), -1);
    EXPECT_EQ(R("camera_get_view_speed_y", {id}), -1);
    EXPECT_EQ(R("camera_get_view_border_x", {id}), 0);
    EXPECT_EQ(R("camera_get_view_angle", {id}), 0);
    const std::vector<double> proj = Matrix("camera_get_proj_mat", int32_t(id));
    ASSERT_EQ(proj.size(), 16u);
    EXPECT_FLOAT_EQ(proj[0], 1.0 / 320);
    EXPECT_FLOAT_EQ(proj[5], -1.0 / 240);

    // Eleven arguments: the eleventh is ignored, the tenth is border y.
    const double full = R("camera_create_view", {1, 2, 30, 40, 45, -1, 5, 6, 7, 8, 99});
    EXPECT_EQ(m_error, "");
    EXPECT_EQ(R("camera_get_view_angle", {full}), 45);
    EXPECT_EQ(R("camera_get_view_speed_y", {full}), 6);
    EXPECT_EQ(R("camera_get_view_border_y", {full}), 8);
}

TEST_F(CameraBuiltinsTest, WrongCountsRaiseTheirTextsAndMakeNothing)
{
    const struct {
        const char* name;
        std::vector<double> args;
        const char* text;
    } cases[] = {
        {"camera_create", {1}, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", {0, 0, 640}, "camera_create_view() - must have at least 4 arguments"},
        {"camera_destroy", {}, "camera_destroy() - wrong number of arguments"},
        {"camera_get_view_x", {0, 1}, "camera_get_view_x() - wrong number of arguments"},
        {"camera_set_view_pos", {0, 1}, "camera_set_view_pos() - wrong number of arguments"},
        {"camera_copy_transforms", {0}, "camera_copy_transforms() - wrong number of arguments"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R(c.name, c.args), -1) << c.name;
        EXPECT_EQ(m_error, c.text);
    }
    EXPECT_EQ(g_CameraManager.GetCamera(0), nullptr);
}

TEST_F(CameraBuiltinsTest, MissingCamerasAreSilent)
{
    EXPECT_EQ(R("camera_get_view_x", {7}), -1);
    EXPECT_EQ(R("camera_set_view_pos", {7, 1, 2}), -1);
    EXPECT_EQ(m_error, "");
    EXPECT_EQ(R("camera_get_active", {}), -1);
    EXPECT_EQ(R("camera_get_default", {}), -1);
}

TEST_F(CameraBuiltinsTest, ViewPositionIsReadAtOnceAndRebuildsTheMatrixOnDemand)
{
    const double id = R("camera_create_view", {0, 0, 640, 480});
    R("camera_set_view_pos", {id, 100, 50});
    EXPECT_EQ(R("camera_get_view_x", {id}), 100);
    const std::vector<double> view = Matrix("camera_get_view_mat", int32_t(id));
    ASSERT_EQ(view.size(), 16u);
    // The view matrix moves the view's centre (420, 290) to the origin.
    EXPECT_FLOAT_EQ(view[12], -420);
    EXPECT_FLOAT_EQ(view[13], -290);
}

TEST_F(CameraBuiltinsTest, SetMatrixChecksTheArrayAndKeepsTheCameraOnError)
{
    const double id = R("camera_create_view", {0, 0, 640, 480});
    const std::vector<double> before = Matrix("camera_get_view_mat", int32_t(id));

    RValue short15{};
    RValue_InitNewArray(&short15, 15);
    Call("camera_set_view_mat", {RealValue(id), short15});
    EXPECT_EQ(m_error, "camera_set_view_mat() - must be 16 entries in array");
    Call("camera_set_view_mat", {RealValue(id), RealValue(3)});
    EXPECT_EQ(m_error, "camera_set_view_mat() - array invalid (has it been created properly?)");
    EXPECT_EQ(Matrix("camera_get_view_mat", int32_t(id)), before);

    // A matrix set while the view values are pending is not overwritten by them.
    R("camera_set_view_pos", {id, 5, 5});
    RValue m{};
    RValue_InitNewArray(&m, 16);
    for (int32_t i = 0; i < 16; ++i) RValue_SetReal(ArrayRef_ItemAt(m.arr, i), i % 5 == 0 ? 1.0 : 0.0);
    RValue_SetReal(ArrayRef_ItemAt(m.arr, 12), 7.0);
    Call("camera_set_view_mat", {RealValue(id), m});
    EXPECT_EQ(m_error, "");
    EXPECT_FLOAT_EQ(Matrix("camera_get_view_mat", int32_t(id))[12], 7);
}

TEST_F(CameraBuiltinsTest, CopyTransformsAndDefaultCamera)
{
    const double a = R("camera_create_view", {10, 20, 320, 240});
    const double b = R("camera_create", {});
    R("camera_copy_transforms", {a, a});
    EXPECT_EQ(m_error, "camera_copy_transforms() - source and destination cameras are the same");
    R("camera_copy_transforms", {99, a});
    EXPECT_EQ(m_error, "camera_copy_transforms() - camera to copy to doesn't exist");
    R("camera_copy_transforms", {b, 99});
    EXPECT_EQ(m_error, "camera_copy_transforms() - camera to copy from doesn't exist");
    R("camera_copy_transforms", {b, a});
    EXPECT_EQ(R("camera_get_view_width", {b}), 320);
    EXPECT_EQ(Matrix("camera_get_proj_mat", int32_t(b)), Matrix("camera_get_proj_mat", int32_t(a)));

    R("camera_set_default", {a});
    EXPECT_EQ(R("camera_get_default", {}), a);
    R("camera_set_default", {99});
    EXPECT_EQ(R("camera_get_default", {}), a);

    g_CameraManager.SetActiveCamera(int32_t(b));
    EXPECT_EQ(R("camera_get_active", {}), b);
    R("camera_destroy", {b});
    EXPECT_EQ(R("camera_get_active", {}), -1);
    EXPECT_EQ(R("camera_get_view_x", {b}), -1);
}

TEST_F(CameraBuiltinsTest, ViewTargetIsAnInstanceReferenceOrARealBelowZero)
{
    const double id = R("camera_create", {});
    R("camera_set_view_target", {id, 100005});
    RValue r = Call("camera_get_view_target", {RealValue(id)});
    EXPECT_EQ(RValue_Kind(&r), VALUE_REF);
    EXPECT_EQ(uint32_t(r.bits >> 32), REFTYPE_TAG_INSTANCE);
    EXPECT_EQ(int32_t(uint32_t(r.bits)), 100005);
    R("camera_set_view_target", {id, -1});
    r = Call("camera_get_view_target", {RealValue(id)});
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    EXPECT_EQ(RValue_ToReal(&r), -1);
}

TEST_F(CameraBuiltinsTest, ViewsOfTheCurrentRoom)
{
    // No current room.
    EXPECT_EQ(R("view_get_camera", {0}), 0);
    EXPECT_EQ(R("view_get_wport", {0}), -1);
    R("view_set_xport", {0, 5});

    CRoom* room = MakeRoom();
    room->views[0]->xport = 33;
    EXPECT_EQ(R("view_get_xport", {9}), 33);
    EXPECT_EQ(R("view_get_xport", {-1}), 33);
    R("view_set_visible", {0, 0.5});
    EXPECT_EQ(room->views[0]->visible, 0);
    R("view_set_visible", {0, 1.5});
    EXPECT_EQ(room->views[0]->visible, 1);
    R("view_set_wport", {3, 2.5});
    EXPECT_EQ(room->views[3]->wport, 2);
    R("view_set_camera", {2, 4});
    EXPECT_EQ(R("view_get_camera", {2}), 4);
    RValue s = Call("view_get_surface_id", {RealValue(1)});
    EXPECT_EQ(uint32_t(s.bits >> 32), REFTYPE_TAG_SURFACE);
    EXPECT_EQ(int32_t(uint32_t(s.bits)), -1);
}

}  // namespace camera_builtins_test

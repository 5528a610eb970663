// One frame's phases in their order, the room-change skip rule, the pause while
// inactive, the pending-list point and image animation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Particle/Particle_Main.h"
#include "Files/Code/Collector.h"
#include "Files/Code/InstanceList.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Object/InstanceImage.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Option/Options.h"
#include "Files/Run/Frame.h"
#include "Files/Run/RoomChange.h"
#include "tests/Files/Run/RunTestSupport.h"
#include "Files/Run/FrameStats.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Run/MainLoop.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/Startup.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Code.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

int64_t g_now = 0;
std::vector<std::string> g_log;
FramePhase g_roomChangeAt = FramePhase::ListChanges;  // ListChanges: never
int32_t g_roomAsked = 0;

int64_t TestNow() { return g_now; }
void TestSleep(int64_t micros, bool) { g_now += micros; }
void LogPhase(FramePhase phase)
{
    g_log.push_back(FramePhase_Name(phase));
    // A script in this phase asks for another room.
    if (phase == g_roomChangeAt && g_roomChangeAt != FramePhase::ListChanges) PendingRoom = g_roomAsked;
}
bool WindowInactive() { return false; }

class FrameTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        RunConsoles_SetCapture(&console);
        savedJobs = g_JobManager;
        g_JobManager = nullptr;
        g_now = 1000000;
        g_log.clear();
        g_roomChangeAt = FramePhase::ListChanges;
        RunnerClock_Set(TestNow, TestSleep);
        MainLoop_Reset();
        g_RoomLink = RoomLink{};
        g_RoomLink.exists = true;
        g_GameRunning = true;
        // No room holds the test's instances in the collector's root
        // container, so the frame's collection pass must leave them alone.
        collectorWasOn = GC_IsEnabled();
        GC_SetEnabled(false);
        g_DrawingEnabled = true;
        g_DrawnFrameCount = 0;
        Frame_SetPhaseObserver(LogPhase);
    }
    void TearDown() override
    {
        Frame_SetPhaseObserver(nullptr);
        Frame_SetWindowActiveQuery(nullptr);
        SetFrameCallback(nullptr);
        Instance_SetSpritePlayback(nullptr);
        Instance_SetSpriteFrameCount(nullptr);
        g_GameOptions.foregroundOnly = false;
        g_DrawingEnabled = true;
        RunnerClock_Set(nullptr, nullptr);
        EndRunForTests();  // the rooms a run started go with it
        MainLoop_Reset();
        g_RoomLink = RoomLink{};
        g_JobManager = savedJobs;
        GC_SetEnabled(collectorWasOn);
        RunConsoles_SetCapture(nullptr);
        ObjectRuntimeTest::TearDown();
    }

    std::string Joined() const
    {
        std::string s;
        for (const std::string& p : g_log) s += p + " ";
        return s;
    }

    std::string console;
    JobManager* savedJobs = nullptr;
    bool collectorWasOn = true;
};

TEST_F(FrameTest, OneTurnRunsThePhasesInOrder)
{
    CInstance* a = new CInstance(10.0f, 20.0f, 100001, 0, false);
    a->i_hspeed = 2.0f;
    a->m_Instflags |= INSTANCE_TIMELINE_RUNNING;
    g_RoomLink.activeHead = a;

    MainLoopStep();
    EXPECT_EQ(Joined(),
              "TimingWait AudioTick BeginScene "
              "FrameStart PendingLoad Input "
              "ImageAndPosition Layers BeginStep ListChanges Sockets ListChanges Timelines ListChanges "
              "TimeSources ListChanges Alarms ListChanges Keyboard ListChanges Joystick ListChanges "
              "Mouse ListChanges Step ListChanges SpriteMessages Motion ListChanges Outside ListChanges "
              "Async ListChanges Collision ListChanges EndStep ListChanges Particles "
              "DrawPrepare Draw ListChanges Video ListChanges Collect "
              "VirtualKeys Present RoomChange ");
    // The previous position is taken before the motion pass moves the instance;
    // the image advanced by its speed.
    EXPECT_EQ(a->i_xprevious, 10.0f);
    EXPECT_EQ(a->i_x, 12.0f);
    EXPECT_EQ(a->i_imageindex, 1.0f);
    EXPECT_EQ(g_DrawnFrameCount, 1);

    // Without a running timeline the timeline pass is left out, its check is not.
    a->m_Instflags &= ~INSTANCE_TIMELINE_RUNNING;
    g_log.clear();
    DoUpdate();
    EXPECT_NE(Joined().find("Sockets ListChanges ListChanges TimeSources"), std::string::npos) << Joined();
}

TEST_F(FrameTest, ARoomChangeSkipsTheRestOfTheFrame)
{
    struct Case {
        FramePhase at;
        const char* lastPhase;
    };
    for (Case c : {Case{FramePhase::BeginStep, "BeginStep"}, Case{FramePhase::Motion, "Motion"},
                   Case{FramePhase::EndStep, "EndStep"}}) {
        g_log.clear();
        g_roomChangeAt = c.at;
        g_roomAsked = 2;
        MainLoopStep();
        // The room change itself applies the pending lists around its events;
        // the frame is what comes before it.
        std::string log = Joined();
        log = log.substr(0, log.find("RoomChange ") + std::string("RoomChange ").size());
        // The check that noticed the request applied the pending lists; then
        // nothing more of the update, no draw, no collection, no present.
        const std::string tail = std::string(c.lastPhase) + " ListChanges VirtualKeys NoPresent RoomChange ";
        ASSERT_GE(log.size(), tail.size()) << log;
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
        EXPECT_EQ(log.find("Draw"), std::string::npos) << log;
        EXPECT_EQ(log.find("Collect"), std::string::npos) << log;
        // The change happened after the frame.
        EXPECT_EQ(PendingRoom, -1);
    }
    EXPECT_EQ(g_DrawnFrameCount, 0);

    // A restart starts the game again in its first room.
    g_GameHeader.roomOrder = {0};
    g_roomChangeAt = FramePhase::Alarms;
    g_roomAsked = -200;
    console.clear();
    EXPECT_EQ(MainLoopStep(), 60);
    EXPECT_TRUE(g_GameRunning);
    EXPECT_EQ(PendingRoom, -1);
    EXPECT_NE(console.find("Done ObjectLists\nDone Extension_Initialize\nAbout to startroom\n"), std::string::npos)
        << console;
    GameHeader_Reset();

    // Ending the game: the turn says so and the game stops.
    g_log.clear();
    g_roomChangeAt = FramePhase::Step;
    g_roomAsked = -100;
    EXPECT_EQ(MainLoopStep(), 60);
    EXPECT_FALSE(g_GameRunning);
}

TEST_F(FrameTest, AnInactiveWindowPausesAllButInputAndDrawingOffSkipsTheDraw)
{
    g_GameOptions.foregroundOnly = true;
    Frame_SetWindowActiveQuery(WindowInactive);
    DoFrame();
    EXPECT_EQ(Joined(), "FrameStart PendingLoad Input ");

    // Without the option an inactive window changes nothing.
    g_GameOptions.foregroundOnly = false;
    g_log.clear();
    g_DrawingEnabled = false;
    MainLoopStep();
    const std::string log = Joined();
    EXPECT_NE(log.find("Particles DrawPrepare Video ListChanges Collect VirtualKeys NoPresent"), std::string::npos)
        << log;
    EXPECT_EQ(g_DrawnFrameCount, 1);
}

TEST_F(FrameTest, DeltaTimeIsTheTimeBetweenFrameStarts)
{
    g_LastFrameStart = g_now;
    g_now += 16000;
    DoFrame();
    EXPECT_EQ(g_DeltaTime, 16000);
    g_now += 40000;
    DoFrame();
    EXPECT_EQ(g_DeltaTime, 40000);
    EXPECT_EQ(g_FrameStats.deltaMicros, 40000);
}

TEST_F(FrameTest, AFrameRoutineTakesOverTheFrame)
{
    static FrameContext* given;
    given = nullptr;
    SetFrameCallback([](FrameContext* context) {
        given = context;
        FramePiece_Input(context);
    });
    DoFrame();
    EXPECT_EQ(given, GetFrameContext());
    EXPECT_EQ(Joined(), "Input ");
    SetFrameCallback(nullptr);

    Rollback_SetSyncedFrame(12);
    Rollback_SetCurrentFrame(15);
    Rollback_SetDeferDestroy(true);
    EXPECT_EQ(Rollback_GetSyncedFrame(), 12);
    EXPECT_EQ(Rollback_GetCurrentFrame(), 15);
    EXPECT_TRUE(Rollback_DeferDestroy());
    Rollback_SetCurrentFrame(0);
    Rollback_SetSyncedFrame(0);
    Rollback_SetDeferDestroy(false);
}

TEST_F(FrameTest, PendingListsAreAppliedAndEmptied)
{
    CInstance* a = new CInstance(0.0f, 0.0f, 100001, 0, false);
    a->m_Instflags |= INSTANCE_OBJECT_CHANGED;
    InstanceList_AddUnique(&g_ObjectChangeList, a);
    InstanceList_AddUnique(&g_DepthChangeList, a);
    InstanceList_AddUnique(&g_ActivationChangeList, a);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(system, 10.0f);
    ProcessInstanceListChanges();
    EXPECT_EQ(a->m_Instflags & INSTANCE_OBJECT_CHANGED, 0u);
    EXPECT_EQ(g_ObjectChangeList.count, 0);
    EXPECT_EQ(g_DepthChangeList.count, 0);
    EXPECT_EQ(g_ActivationChangeList.count, 0);
    EXPECT_TRUE(ParticleSystem_PendingDepths().empty());
    ParticleSystem_Destroy(system);

    InstanceList_AddUnique(&g_ObjectChangeList, a);
    InstanceList_AddUnique(&g_DepthChangeList, a);
    InstanceList_AddUnique(&g_ActivationChangeList, a);
    ResetPendingLists();
    EXPECT_EQ(g_ObjectChangeList.count, 0);
    EXPECT_EQ(g_DepthChangeList.count, 0);
    EXPECT_EQ(g_ActivationChangeList.count, 1);
    Instance_ClearPendingLists();
}

int32_t g_animationEnds = 0;
void CountAnimationEnd(CInstance*, CInstance*) { ++g_animationEnds; }
const CompiledCodeEntry kCountAnimationEnd{"pkx_Object_oAnimated_Other_7", reinterpret_cast<CompiledFunction>(&CountAnimationEnd),
                                           nullptr};

TEST_F(FrameTest, ImagesAdvanceByTheirSpriteSpeedAndWrap)
{
    // Object 0 counts its Animation End events.
    ObjectImageEntry animated;
    animated.name = "oAnimated";
    animated.events = {{EVENT_OTHER, 7, 1}};
    const std::vector<uint8_t> image = ObjectImage::Build({animated}, 9);
    ASSERT_TRUE(Object_Load(image.data(), image.size(), ObjectImage::body, 9, true));
    Object_Get(0)->GetEvent(EVENT_OTHER, 7)->code->m_functionEntry = &kCountAnimationEnd;

    Instance_SetSpriteFrameCount([](int32_t sprite) { return sprite >= 0 ? 4 : -1; });
    // Sprite 0 counts frames per game frame at 1; sprite 1 counts 30 frames a second.
    Instance_SetSpritePlayback([](int32_t sprite, float* speed, int32_t* type) {
        if (sprite < 0 || sprite > 1) return false;
        *speed = sprite == 0 ? 1.0f : 30.0f;
        *type = sprite == 0 ? 1 : 0;
        return true;
    });
    FrameTimer_SetFPS(60.0);
    CInstance* a = new CInstance(0.0f, 0.0f, 100001, 0, false);
    struct Case {
        int32_t sprite;
        float index, speed, after, wrap;
    };
    auto runCases = [&] {
        for (Case c : {Case{0, 3.5f, 1.0f, 0.5f, 4.0f}, Case{0, 0.5f, -1.0f, 3.5f, -4.0f},
                       Case{0, 1.0f, 2.0f, 3.0f, 0.0f}, Case{1, 3.75f, 1.0f, 0.25f, 4.0f},
                       Case{1, 1.0f, 2.0f, 2.0f, 0.0f}, Case{-1, 7.0f, 1.5f, 8.5f, 0.0f}}) {
            a->i_spriteindex = c.sprite;
            a->i_imageindex = c.index;
            a->i_imagespeed = c.speed;
            a->imageWrap = 0.0f;
            g_animationEnds = 0;
            Instance_AdvanceImage(a);
            EXPECT_EQ(a->i_imageindex, c.after) << c.sprite << " " << c.index << " " << c.speed;
            EXPECT_EQ(a->imageWrap, c.wrap) << c.sprite << " " << c.index << " " << c.speed;
            // One Animation End for each wrap, in either direction.
            EXPECT_EQ(g_animationEnds, c.wrap != 0.0f ? 1 : 0) << c.sprite << " " << c.index << " " << c.speed;
        }
    };
    runCases();
    // Without stand-ins the loaded sprites give the same answers.
    Instance_SetSpritePlayback(nullptr);
    Instance_SetSpriteFrameCount(nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(Sprite_AddEmpty(), i);
        CSprite* sprite = Sprite_Get(i);
        sprite->frameCount = 4;
        sprite->playbackSpeed = i == 0 ? 1.0f : 30.0f;
        sprite->playbackSpeedType = i == 0 ? 1 : 0;
    }
    runCases();
    Sprite_FreeAll();
    AsObject(a)->FreeObject(false);
    Object_FreeAll();
}

// An Animation End event that deletes its own sprite: the rest of the walk
// must look the sprite up again rather than use what it saw before.
void DeleteSpriteZero(CInstance*, CInstance*)
{
    ++g_animationEnds;
    Sprite_Delete(0);
}
const CompiledCodeEntry kDeleteSpriteZero{"pkx_Object_oAnimated_Other_7", reinterpret_cast<CompiledFunction>(&DeleteSpriteZero),
                                          nullptr};

TEST_F(FrameTest, TheImageWalkLooksAgainAtSpritesOnceAnEventRan)
{
    ObjectImageEntry animated;
    animated.name = "oAnimated";
    animated.events = {{EVENT_OTHER, 7, 1}};
    const std::vector<uint8_t> image = ObjectImage::Build({animated}, 9);
    ASSERT_TRUE(Object_Load(image.data(), image.size(), ObjectImage::body, 9, true));
    Object_Get(0)->GetEvent(EVENT_OTHER, 7)->code->m_functionEntry = &kDeleteSpriteZero;
    ASSERT_EQ(Sprite_AddEmpty(), 0);
    Sprite_Get(0)->frameCount = 4;
    Sprite_Get(0)->playbackSpeed = 1.0f;
    Sprite_Get(0)->playbackSpeedType = 1;

    // Three instances of sprite 0, walked in order: the first two share the
    // sprite's look, the second wraps and deletes the sprite, and the third
    // then has no sprite (its index grows by its speed and never wraps).
    CInstance* a = new CInstance(0.0f, 0.0f, 100001, 0, false);
    CInstance* b = new CInstance(0.0f, 0.0f, 100002, 0, false);
    CInstance* c = new CInstance(0.0f, 0.0f, 100003, 0, false);
    a->next = b;
    b->next = c;
    g_RoomLink.activeHead = a;
    for (CInstance* i : {a, b, c}) {
        i->i_spriteindex = 0;
        i->i_imageindex = 3.5f;
        i->i_imagespeed = 1.0f;
    }
    a->i_imageindex = 1.0f;
    g_animationEnds = 0;
    DoUpdate();
    EXPECT_EQ(a->i_imageindex, 2.0f);
    EXPECT_EQ(b->i_imageindex, 0.5f);
    EXPECT_EQ(c->i_imageindex, 4.5f);
    EXPECT_EQ(g_animationEnds, 1);
    EXPECT_EQ(Sprite_Get(0), nullptr);

    for (CInstance* i : {a, b, c}) AsObject(i)->FreeObject(false);
    Sprite_FreeAll();
    Object_FreeAll();
}

// What a script in the Step phase does to the instance the frame walks.
CInstance* g_subject = nullptr;
void (*g_giveMotion)(CInstance*) = nullptr;
void GiveMotionInStep(FramePhase phase)
{
    if (phase == FramePhase::Step && g_giveMotion != nullptr) g_giveMotion(g_subject);
}

TEST_F(FrameTest, MotionGivenDuringTheUpdateMovesTheInstanceInTheSameStep)
{
    // The image walk finds nothing that moves; what the Step phase gives the
    // instance must still be applied by that step's motion phase.
    struct Case {
        const char* name;
        void (*give)(CInstance*);
        float x, y;
    };
    const Case cases[] = {
        {"nothing", nullptr, 10.0f, 20.0f},
        {"hspeed", [](CInstance* i) { i->SetHSpeed(3.0f); }, 13.0f, 20.0f},
        {"speed", [](CInstance* i) { i->SetSpeed(2.0f); }, 12.0f, 20.0f},
        {"motion_add", [](CInstance* i) { i->AddMotion(90.0f, 1.5f); }, 10.0f, 18.5f},
        {"gravity", [](CInstance* i) { i->SetGravity(1.0f); }, 10.0f, 21.0f},
        {"a new instance with its own speed",
         [](CInstance* i) {
             CInstance* made = new CInstance(50.0f, 60.0f, 100009, 0, false);
             made->i_hspeed = -4.0f;
             i->next = made;
         },
         10.0f, 20.0f},
    };
    Frame_SetPhaseObserver(GiveMotionInStep);
    int64_t expectedPasses = -1;
    for (const Case& c : cases) {
        CInstance* a = new CInstance(10.0f, 20.0f, 100001, 0, false);
        g_RoomLink.activeHead = a;
        g_subject = a;
        g_giveMotion = c.give;
        const int64_t passesBefore = g_InstancePassCounter;
        DoUpdate();
        EXPECT_EQ(a->i_x, c.x) << c.name;
        EXPECT_EQ(a->i_y, c.y) << c.name;
        // The motion pass takes its pass value whether or not it walks.
        const int64_t passes = g_InstancePassCounter - passesBefore;
        if (expectedPasses < 0) expectedPasses = passes;
        EXPECT_EQ(passes, expectedPasses) << c.name;
        if (a->next != nullptr) {
            EXPECT_EQ(a->next->i_x, 46.0f) << c.name;
            AsObject(a->next)->FreeObject(false);
        }
        AsObject(a)->FreeObject(false);
    }
    g_giveMotion = nullptr;
    g_subject = nullptr;
}

}  // namespace

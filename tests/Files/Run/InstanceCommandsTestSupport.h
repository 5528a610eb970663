#pragma once
// A current room with layers for the instance command tests: the collision
// room's objects and sprites, a CRoom made current, and per-event hooks that
// let an event's code act (create, destroy, change) while it is recorded.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Conversion.h"
#include "Files/Code/ScriptError.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/InstanceCommands.h"
#include "Files/Runner/GameHeader.h"
#include "tests/Files/Object/CollisionTestSupport.h"
#include "tests/Files/Room/LayerTestSupport.h"

// What an event of a given type does besides being recorded.
inline std::function<void(CInstance*)>& EventHook(int32_t type)
{
    static std::function<void(CInstance*)> hooks[EVENT_TYPE_COUNT];
    return hooks[type];
}

inline void HookedEvent(CInstance* self, CInstance* other)
{
    RecordEvent(self, other);
    if (g_EventType >= 0 && g_EventType < EVENT_TYPE_COUNT && EventHook(g_EventType)) EventHook(g_EventType)(self);
}

class InstanceCommandsTest : public CollisionRoomTest {
protected:
    // Object indices of the fixture.
    static constexpr int32_t kWall = 0;    // solid 10 x 10 box
    static constexpr int32_t kBall = 1;    // 10 x 10 box
    static constexpr int32_t kChild = 2;   // child of kBall
    static constexpr int32_t kSpawner = 3; // no sprite

    void SetUp() override
    {
        CollisionRoomTest::SetUp();
        LayerPools_Shutdown();
        LayerPools_Init();
        LayerIds_ResetForTests();
        for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) EventHook(type) = nullptr;
        m_box = AddSprite(0, 0, 9, 9, 0, 0);
        const std::vector<ObjectImageEvent> lifecycle = {{EVENT_PRECREATE, 0, 1}, {EVENT_CREATE, 0, 1},
                                                         {EVENT_DESTROY, 0, 1},   {EVENT_CLEANUP, 0, 1},
                                                         {EVENT_STEP, 0, 1}};
        ObjectImageEntry child = CollisionObject("oChild", m_box, false, lifecycle);
        child.parent = kBall;
        LoadObjects({CollisionObject("oWall", m_box, true, lifecycle), CollisionObject("oBall", m_box, false, lifecycle),
                     child, CollisionObject("oSpawner", -1, false, lifecycle)});
        Object_ForEach([](CObject* object) {
            for (int32_t i = 0; i < object->events.Capacity(); ++i) {
                const auto& entry = object->events.At(i);
                if (entry.hash != 0 && entry.value->code != nullptr) entry.value->code->m_functionEntry = &kHooked;
            }
        });
        g_GameHeader.lastInstanceId = 100000;
        m_room = new CRoom();
        RoomTable_SetCurrent(m_room);
        RuntimeError_ClearLast();
    }
    void TearDown() override
    {
        for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) EventHook(type) = nullptr;
        RoomTable_SetCurrent(nullptr);
        // The instances are freed with every object; the room only lets go of them.
        m_room->activeInstances = RoomInstanceList{};
        m_room->deactivatedInstances = RoomInstanceList{};
        CRoom_ReleaseLayers(m_room);
        delete m_room;
        Layer_DropScriptInstance();
        LayerPools_Shutdown();
        g_GameHeader.lastInstanceId = 0;
        CollisionRoomTest::TearDown();
    }

    CInstance* At(int32_t object, float x, float y, int32_t depth = 0)
    {
        return Command_CreateInstanceDepth(object, x, y, depth, nullptr, nullptr);
    }
    // The end-of-phase sweep, with the layer elements of the released
    // instances removed first as the room's own sweep does.
    void Sweep()
    {
        for (CInstance* i = g_RoomLink.activeHead; i != nullptr; i = i->next)
            if ((i->m_Instflags & INSTANCE_DELETED) != 0) CRoom_RemoveInstanceFromLayer(m_room, i);
        Instances_RemoveDestroyed();
    }
    // Destroys every instance and sweeps.
    void Clear()
    {
        DestroyInstances(nullptr, nullptr, COMMAND_TARGET_ALL, false, false);
        Sweep();
    }
    // Type numbers of the recorded events of one instance, in order.
    static std::vector<int32_t> EventsOf(const CInstance* instance)
    {
        std::vector<int32_t> types;
        for (const SeenEvent& e : SeenEvents())
            if (e.self == instance->id) types.push_back(e.type);
        return types;
    }
    // Ids of the room's active list, head to tail.
    std::vector<int32_t> RoomIds()
    {
        Room_AdoptLink(m_room);
        std::vector<int32_t> ids;
        for (CInstance* i = m_room->activeInstances.head; i != nullptr; i = i->next) ids.push_back(i->id);
        return ids;
    }
    static std::string LastError() { return RuntimeError_LastMessage(); }

    static inline const CompiledCodeEntry kHooked{"pkx_Run_instance_commands_test",
                                                  reinterpret_cast<CompiledFunction>(&HookedEvent), nullptr};
    CRoom* m_room = nullptr;
    CInstance* m_copied = nullptr;
    int32_t m_box = -1;
};

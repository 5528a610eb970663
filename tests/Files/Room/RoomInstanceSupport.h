#pragma once
// A fixture for room instance and room copy tests: layer pools, two objects
// (0 "oThing" records its CleanUp events, 1 "oKeep" is persistent), rooms the
// fixture tears down, and readers of instance lists.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Script/Code.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

inline std::vector<int32_t> g_roomTestCleanUps;
inline void RoomTestRecordCleanUp(CInstance* self, CInstance*) { g_roomTestCleanUps.push_back(self->id); }
inline const CompiledCodeEntry kRoomTestCleanUp{"pkx_Object_roominst_cleanup",
                                                reinterpret_cast<CompiledFunction>(&RoomTestRecordCleanUp), nullptr};

class RoomInstanceTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        LayerPools_Shutdown();
        LayerPools_Init();
        LayerIds_ResetForTests();
        ObjectImageEntry thing;
        thing.name = "oThing";
        thing.depth = 50;
        thing.events = {{EVENT_CLEANUP, 0, 1}};
        ObjectImageEntry keep;
        keep.name = "oKeep";
        keep.persistent = true;
        m_image = ObjectImage::Build({thing, keep}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, true));
        for (int32_t i = 0; i < Object_Get(0)->events.Capacity(); ++i)
            if (Object_Get(0)->events.At(i).hash != 0)
                Object_Get(0)->events.At(i).value->code->m_functionEntry = &kRoomTestCleanUp;
        g_roomTestCleanUps.clear();
        g_GameHeader.lastInstanceId = 100000;
        g_RoomLink.markedCount = 0;
        g_DeferredDestroyCount = 0;
        g_RollbackCurrentFrame = 0;
        g_RoomInstanceHooks = RoomInstanceHooks{};
        firstRoomSetUp = true;
    }
    void TearDown() override
    {
        RoomTable_SetCurrent(nullptr);
        for (CRoom* room : m_rooms) {
            room->Clear();
            delete room;
        }
        m_rooms.clear();
        g_RoomLink = RoomLink{};
        g_RoomInstanceHooks = RoomInstanceHooks{};
        g_DeferredDestroyCount = 0;
        g_RollbackCurrentFrame = 0;
        firstRoomSetUp = false;
        g_GameHeader.lastInstanceId = 0;
        CameraManager_Free();
        Layer_DropScriptInstance();
        LayerPools_Shutdown();
        ObjectRuntimeTest::TearDown();
        ScriptError_ResetForTests();
        EventObjectLists_Free();
        Instance_ClearPendingLists();
        Object_FreeAll();
        Code_FreeEntries();
    }

    CRoom* NewRoom()
    {
        auto* room = new CRoom();
        m_rooms.push_back(room);
        return room;
    }

    static std::vector<int32_t> Ids(const RoomInstanceList& list)
    {
        std::vector<int32_t> ids;
        for (CInstance* i = list.head; i != nullptr; i = i->next) ids.push_back(i->id);
        return ids;
    }
    // The list is sound: count equals the length, tail is the last node,
    // every prev link matches.
    static void ExpectSound(const RoomInstanceList& list)
    {
        int32_t n = 0;
        CInstance* previous = nullptr;
        for (CInstance* i = list.head; i != nullptr; i = i->next) {
            EXPECT_EQ(i->prev, previous);
            previous = i;
            ++n;
        }
        EXPECT_EQ(list.count, n);
        EXPECT_EQ(list.tail, previous);
    }
    static void Mark(CInstance* instance)
    {
        instance->m_Instflags |= INSTANCE_DELETED;
        ++g_RoomLink.markedCount;
    }
    static std::vector<int32_t> LayerInstanceIds(const CLayer* layer)
    {
        std::vector<int32_t> ids;
        for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
            if (e->type == LAYER_ELEMENT_INSTANCE) ids.push_back(static_cast<CLayerInstanceElement*>(e)->inst_id);
        return ids;
    }

    std::vector<uint8_t> m_image;
    std::vector<CRoom*> m_rooms;
};

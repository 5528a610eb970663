#pragma once
// A room of instances for the bounding-box and collision tests: objects from
// an OBJT image whose events all record themselves, sprites made in memory,
// instances appended to the current room's active list. Tear-down frees the
// instances before the objects and leaves no tree, sprite or option behind.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Files/Object/Collision.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Option/Options.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Code.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Sprite/Sprite_Class.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

struct SeenEvent {
    int32_t self;
    int32_t other;
    int32_t type;
    int32_t number;
    float selfX;
    float selfY;
};

inline ObjectImageEntry CollisionObject(const char* name, int32_t sprite, bool solid = false,
                                        std::vector<ObjectImageEvent> events = {}, bool managed = false)
{
    ObjectImageEntry entry;
    entry.name = name;
    entry.sprite = sprite;
    entry.solid = solid;
    entry.events = std::move(events);
    entry.managed = managed;
    return entry;
}

inline std::vector<SeenEvent>& SeenEvents()
{
    static std::vector<SeenEvent> seen;
    return seen;
}

inline void RecordEvent(CInstance* self, CInstance* other)
{
    SeenEvents().push_back({self->id, other != nullptr ? other->id : -1, g_EventType, g_EventNumber, self->i_x, self->i_y});
}

class CollisionRoomTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        g_RoomLink = RoomLink{true, false, nullptr, nullptr, 0};
        g_GameOptions.collisionRules = false;
        SeenEvents().clear();
    }
    void TearDown() override
    {
        ObjectRuntimeTest::TearDown();
        Collision_ResetTrees();
        Collision_DestroyTrees();
        g_RoomLink = RoomLink{};
        g_GameOptions.collisionRules = false;
        g_CollisionQueriedAll = false;
        ManagedObjectMode = 0;
        Sprite_FreeAll();
        Instance_ClearPendingLists();
        EventObjectLists_Free();
        Object_FreeAll();
        ScriptError_ResetForTests();
    }

    void LoadObjects(const std::vector<std::optional<ObjectImageEntry>>& entries)
    {
        m_image = ObjectImage::Build(entries, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, true));
        Object_ForEach([](CObject* object) {
            for (int32_t i = 0; i < object->events.Capacity(); ++i) {
                const auto& entry = object->events.At(i);
                if (entry.hash != 0 && entry.value->code != nullptr) entry.value->code->m_functionEntry = &kRecord;
            }
        });
        EventObjectLists_Build();
    }

    // A sprite whose box is (left, top)-(right, bottom), inclusive.
    static int32_t AddSprite(float left, float top, float right, float bottom, int32_t xorigin, int32_t yorigin,
                             int32_t collisionKind = COLLISION_KIND_BOX, int32_t frames = 1)
    {
        const int32_t index = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(index);
        sprite->width = int32_t(right) + 1;
        sprite->height = int32_t(bottom) + 1;
        sprite->bboxLeft = left;
        sprite->bboxTop = top;
        sprite->bboxRight = right;
        sprite->bboxBottom = bottom;
        sprite->xorigin = xorigin;
        sprite->yorigin = yorigin;
        sprite->collisionKind = collisionKind;
        sprite->frameCount = frames;
        return index;
    }

    // Deletes a room made current by the test; the room gives the instances
    // back empty-handed, so that the fixture frees them.
    static void DeleteCurrentRoom(CRoom* room)
    {
        CInstance* head = g_RoomLink.activeHead;
        g_RoomLink.activeHead = nullptr;
        RoomTable_SetCurrent(nullptr);
        delete room;
        g_RoomLink.exists = true;
        g_RoomLink.activeHead = head;
    }

    // A new instance at the tail of the room's active list.
    CInstance* Make(int32_t objectIndex, float x, float y)
    {
        auto* instance = new CInstance(x, y, m_nextId++, objectIndex, true);
        if (g_RoomLink.activeHead == nullptr) {
            g_RoomLink.activeHead = instance;
        } else {
            CInstance* tail = g_RoomLink.activeHead;
            while (tail->next != nullptr) tail = tail->next;
            tail->next = instance;
            instance->prev = tail;
        }
        return instance;
    }

    static inline const CompiledCodeEntry kRecord{"pkx_Object_collision_test",
                                                  reinterpret_cast<CompiledFunction>(&RecordEvent), nullptr};
    std::vector<uint8_t> m_image;
    int32_t m_nextId = 100001;
};

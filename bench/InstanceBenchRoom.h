#pragma once
// A room of instances for the collision benchmarks.
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "Files/Code/ObjectTeardown.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Run/MainThread.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "tests/support/ObjectImage.h"

// A square room holding n solid 16 x 16 instances at random positions, about
// 40 x 40 pixels of room per instance.
class BenchRoom {
public:
    explicit BenchRoom(int32_t n) : m_size(std::sqrt(float(n)) * 40.0f), m_rng(12345)
    {
        MainThread_Register();
        // The table may keep freed slots: name the slot this room made.
        const int32_t spriteIndex = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(spriteIndex);
        sprite->collisionKind = COLLISION_KIND_BOX;
        sprite->width = sprite->height = 16;
        sprite->bboxRight = sprite->bboxBottom = 15;
        sprite->xorigin = sprite->yorigin = 8;
        sprite->frameCount = 1;
        ObjectImageEntry entry;
        entry.name = "oBench";
        entry.sprite = spriteIndex;
        entry.solid = true;
        m_image = ObjectImage::Build({entry}, 9);
        if (!Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, false)) std::abort();
        g_RoomLink = RoomLink{true, false, nullptr, nullptr, 0};
        CInstance* tail = nullptr;
        for (int32_t i = 0; i < n; ++i) {
            auto* instance = new CInstance(Coordinate(), Coordinate(), 100001 + i, 0, true);
            if (tail == nullptr) g_RoomLink.activeHead = instance;
            else tail->next = instance;
            instance->prev = tail;
            tail = instance;
            m_instances.push_back(instance);
        }
        Collision_RebuildTrees(true);
        Collision_ProcessDirty();
    }
    ~BenchRoom()
    {
        Objects_DestroyAllForTests();
        Collision_ResetTrees();
        Collision_DestroyTrees();
        g_RoomLink = RoomLink{};
        Object_FreeAll();
        Sprite_FreeAll();
    }
    BenchRoom(const BenchRoom&) = delete;
    BenchRoom& operator=(const BenchRoom&) = delete;

    float Size() const { return m_size; }
    float Coordinate() { return std::uniform_real_distribution<float>(0.0f, m_size)(m_rng); }
    const std::vector<CInstance*>& Instances() const { return m_instances; }

private:
    float m_size;
    std::mt19937 m_rng;
    std::vector<uint8_t> m_image;
    std::vector<CInstance*> m_instances;
};


// collision_circle_list over rooms of 1,000 and 10,000 instances, its hits
// appended in the order found against nearest first: what ordering adds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Run/CollisionQueries.h"
#include "Files/Run/MainThread.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "tests/support/ObjectImage.h"

namespace {

// n 16 x 16 instances at random positions, about 40 x 40 pixels each.
class ListBenchRoom {
public:
    explicit ListBenchRoom(int32_t n) : size(std::sqrt(float(n)) * 40.0f)
    {
        MainThread_Register();
        CSprite* sprite = Sprite_Get(Sprite_AddEmpty());
        sprite->collisionKind = COLLISION_KIND_BOX;
        sprite->width = sprite->height = 16;
        sprite->bboxRight = sprite->bboxBottom = 15;
        sprite->frameCount = 1;
        ObjectImageEntry entry;
        entry.name = "oListBench";
        entry.sprite = 0;
        m_image = ObjectImage::Build({entry}, 9);
        if (!Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, false)) std::abort();
        g_RoomLink = RoomLink{true, false, nullptr, nullptr, 0};
        std::mt19937 rng(777);
        std::uniform_real_distribution<float> at(0.0f, size);
        CInstance* tail = nullptr;
        for (int32_t i = 0; i < n; ++i) {
            auto* instance = new CInstance(at(rng), at(rng), 100001 + i, 0, true);
            if (tail == nullptr) g_RoomLink.activeHead = instance;
            else tail->next = instance;
            instance->prev = tail;
            tail = instance;
        }
        Function_FreeTable();
        CollisionQueries_RegisterBuiltins();
        Function_Lookup("collision_circle_list", &m_function);
        m_list = DS_CreateList();
    }
    ~ListBenchRoom()
    {
        DS_DestroyList(m_list);
        Function_FreeTable();
        Objects_DestroyAllForTests();
        Collision_ResetTrees();
        Collision_DestroyTrees();
        g_RoomLink = RoomLink{};
        Object_FreeAll();
        Sprite_FreeAll();
    }
    ListBenchRoom(const ListBenchRoom&) = delete;
    ListBenchRoom& operator=(const ListBenchRoom&) = delete;

    // A circle over most of the room; returns the hit count.
    double Query(bool ordered)
    {
        DS_ListAt(m_list)->Clear();
        RValue args[8];
        const double values[8] = {size * 0.5, size * 0.5, size * 0.45, -3, 0, 0, double(m_list), ordered ? 1.0 : 0.0};
        for (int32_t i = 0; i < 8; ++i) RValue_InitReal(&args[i], values[i]);
        RValue result;
        RValue_InitUndefined(&result);
        BuiltinNameScope scope("collision_circle_list");
        Function_Entry(m_function)->function(result, nullptr, nullptr, 8, args);
        return result.real;
    }

    float size;

private:
    std::vector<uint8_t> m_image;
    int32_t m_function = -1;
    int32_t m_list = -1;
};

void CircleList(benchmark::State& state, bool ordered)
{
    ListBenchRoom room(int32_t(state.range(0)));
    double hits = 0;
    for (auto _ : state) {
        hits = room.Query(ordered);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}

void BM_CircleListUnordered(benchmark::State& state) { CircleList(state, false); }
void BM_CircleListOrdered(benchmark::State& state) { CircleList(state, true); }

BENCHMARK(BM_CircleListUnordered)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CircleListOrdered)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

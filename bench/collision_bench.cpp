// Collision queries against rooms of 1,000 and 10,000 instances: rectangle
// queries through the collision tree (refresh of moved instances, tree search,
// then the instance test on each candidate) against the brute-force oracle
// that tests every instance; and one collision event step after every
// instance moved.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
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
#include "bench/InstanceBenchRoom.h"

namespace {

struct Query {
    float x1, y1, x2, y2;
    int32_t hits;
};

bool TestCandidate(CInstance* instance, void* user)
{
    auto* query = static_cast<Query*>(user);
    if (instance->CollisionRectangle(query->x1, query->y1, query->x2, query->y2, true)) ++query->hits;
    return true;
}

int32_t TreeQuery(float x, float y)
{
    Collision_ProcessDirty();
    Query query{x, y, x + 32.0f, y + 32.0f, 0};
    const float min[2] = {query.x1, query.y1};
    const float max[2] = {query.x2, query.y2};
    Collision_GetTree(0)->Search(min, max, &TestCandidate, &query);
    return query.hits;
}

int32_t BruteForceQuery(const std::vector<CInstance*>& instances, float x, float y)
{
    int32_t hits = 0;
    for (CInstance* instance : instances)
        if (instance->CollisionRectangle(x, y, x + 32.0f, y + 32.0f, true)) ++hits;
    return hits;
}

void CollisionQueryTree(benchmark::State& state)
{
    BenchRoom room(int32_t(state.range(0)));
    // Both answer alike before anything is timed.
    for (int i = 0; i < 200; ++i) {
        float x = room.Coordinate(), y = room.Coordinate();
        if (TreeQuery(x, y) != BruteForceQuery(room.Instances(), x, y)) {
            state.SkipWithError("the tree disagrees with the brute-force oracle");
            return;
        }
    }
    int64_t hits = 0;
    for (auto _ : state) hits += TreeQuery(room.Coordinate(), room.Coordinate());
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());  // items: queries
}
BENCHMARK(CollisionQueryTree)->Arg(1000)->Arg(10000);

void CollisionQueryBruteForce(benchmark::State& state)
{
    BenchRoom room(int32_t(state.range(0)));
    int64_t hits = 0;
    for (auto _ : state) hits += BruteForceQuery(room.Instances(), room.Coordinate(), room.Coordinate());
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CollisionQueryBruteForce)->Arg(1000)->Arg(10000);

// Every instance moves a little, then the refresh of the moved boxes and one
// query: the cost of keeping the tree current.
void CollisionMoveAllThenQuery(benchmark::State& state)
{
    BenchRoom room(int32_t(state.range(0)));
    float step = 1.0f;
    for (auto _ : state) {
        for (CInstance* instance : room.Instances()) instance->SetPosition(instance->i_x + step, instance->i_y);
        step = -step;
        benchmark::DoNotOptimize(TreeQuery(room.Coordinate(), room.Coordinate()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));  // items: moved instances
}
BENCHMARK(CollisionMoveAllThenQuery)->Arg(1000)->Arg(10000);

}  // namespace

// The game's utility scripts at the scale they run in play, against the same
// work in plain C++: 10,000 instances testing the play-field edges each step
// (destroyOutside, then wrapWithMargin), and a pooled spawn and return against
// creating and destroying an instance. The game runs headless through the
// tests' harness, from a data file with the game's script records.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Files/Object/InstanceDestroy.h"
#include "Files/Object/Instance.h"
#include "game/Game.h"
#include "support/GameHarness.h"

namespace game {
PKX_DECLARE_SCRIPT(destroyOutside);
PKX_DECLARE_SCRIPT(wrapWithMargin);
PKX_DECLARE_SCRIPT(instance_activate_pooled);
PKX_DECLARE_SCRIPT(instance_deactivate_pooled);
}  // namespace game
PKX_BUILTIN_REF_NAMED(bench_ds_stack_create, "ds_stack_create");
PKX_BUILTIN_REF_NAMED(bench_instance_destroy, "instance_destroy");

namespace {

constexpr int kInstances = 10000;
constexpr double kViewWidth = 1920, kViewHeight = 1080, kWrapMargin = 40, kOutsideMargin = 128;

// One started game for the whole program, with the field's instances.
struct Field {
    GameHarness harness{"bench_game_utilities_" + std::to_string(::getpid())};
    std::vector<CInstance*> ships;
    int32_t thing = -1;

    Field()
    {
        harness.Objects({{"oPlayer", ""}, {"oController", ""}, {"oEnemyStandard", ""}, {"oThing", ""}});
        if (!harness.Start()) return;
        pkx::global[game::viewX] = 0;
        pkx::global[game::viewY] = 0;
        pkx::global[game::viewWidth] = kViewWidth;
        pkx::global[game::viewHeight] = kViewHeight;
        pkx::global[game::viewXSpan] = kViewWidth;
        pkx::global[game::viewYSpan] = kViewHeight;
        thing = GameHarness::ObjectIndex("oThing");
        // Spread over the view and a band around it that wraps but is not destroyed.
        for (int i = 0; i < kInstances; ++i) {
            const double x = -kWrapMargin * 2 + (kViewWidth + kWrapMargin * 4) * (i % 100) / 99.0;
            const double y = -kWrapMargin * 2 + (kViewHeight + kWrapMargin * 4) * (i / 100) / 99.0;
            CInstance* ship = harness.Create("oThing", x, y);
            pkx::Object target(ship);
            target[game::wrapBuffer] = kWrapMargin;
            ships.push_back(ship);
        }
    }
};

Field& TheField()
{
    static Field field;
    return field;
}

void EdgesThroughScripts(benchmark::State& state)
{
    Field& field = TheField();
    for (auto _ : state) {
        for (CInstance* ship : field.ships) {
            pkx::Value destroyed, wrapped;
            game::pkx_Script_destroyOutside(ship, ship, destroyed.raw(), 0, nullptr);
            game::pkx_Script_wrapWithMargin(ship, ship, wrapped.raw(), 0, nullptr);
            benchmark::DoNotOptimize(wrapped.raw());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(field.ships.size()));
}
BENCHMARK(EdgesThroughScripts)->Unit(benchmark::kMicrosecond);

// The same tests written directly against the instance fields, with the view
// read once per step.
void EdgesInPlainCpp(benchmark::State& state)
{
    Field& field = TheField();
    for (auto _ : state) {
        const double left = toReal(pkx::global[game::viewX]), top = toReal(pkx::global[game::viewY]);
        const double right = toReal(pkx::global[game::viewXSpan]), bottom = toReal(pkx::global[game::viewYSpan]);
        for (CInstance* ship : field.ships) {
            double x = pkx::InstanceField_Get(ship, pkx::InstanceField::X);
            double y = pkx::InstanceField_Get(ship, pkx::InstanceField::Y);
            const double m = kOutsideMargin;
            if (x > right + m || y > bottom + m || x < left - m || y < top - m) continue;  // would be destroyed
            const double w = kWrapMargin;
            bool wrapped = false;
            if (x > right + w) {
                x = left - w;
                wrapped = true;
            } else if (x < left - w) {
                x = right + w;
                wrapped = true;
            }
            if (y > bottom + w) {
                y = top - w;
                wrapped = true;
            } else if (y < top - w) {
                y = bottom + w;
                wrapped = true;
            }
            if (wrapped) {
                pkx::InstanceField_Set(ship, pkx::InstanceField::X, x);
                pkx::InstanceField_Set(ship, pkx::InstanceField::Y, y);
            }
            benchmark::DoNotOptimize(wrapped);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(field.ships.size()));
}
BENCHMARK(EdgesInPlainCpp)->Unit(benchmark::kMicrosecond);

void PooledSpawnAndReturn(benchmark::State& state)
{
    Field& field = TheField();
    pkx::Value pool = bench_ds_stack_create();
    const pkx::Value thing = pkx::object(field.thing);
    const pkx::Value x = 100, y = 200;
    CInstance* self = field.ships[0];
    for (auto _ : state) {
        pkx::Value inst, none;
        RValue* args[] = {const_cast<RValue*>(x.raw()), const_cast<RValue*>(y.raw()), const_cast<RValue*>(thing.raw()),
                          pool.raw()};
        game::pkx_Script_instance_activate_pooled(self, self, inst.raw(), 4, args);
        RValue* back[] = {inst.raw(), pool.raw()};
        game::pkx_Script_instance_deactivate_pooled(self, self, none.raw(), 2, back);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PooledSpawnAndReturn);

void CreateAndDestroy(benchmark::State& state)
{
    Field& field = TheField();
    const pkx::Value thing = pkx::object(field.thing);
    const pkx::Value x = 100, y = 200;
    CInstance* self = field.ships[0];
    int64_t made = 0;
    for (auto _ : state) {
        pkx::Value inst;
        RValue* args[] = {const_cast<RValue*>(x.raw()), const_cast<RValue*>(y.raw()), const_cast<RValue*>(thing.raw())};
        game::pkx_Script_instance_create(self, self, inst.raw(), 3, args);
        bench_instance_destroy(inst);
        // The frame's sweep releases destroyed instances after each phase.
        if (++made % 64 == 0) Instances_RemoveDestroyed();
    }
    Instances_RemoveDestroyed();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CreateAndDestroy);

}  // namespace

// Collection time per frame with 10,000 and 100,000 live structs.
//
// The live structs hang in chains off old (generation 4) holders kept by the
// global object. Every frame the "game" makes garbage and replaces a few of the
// stored chains, then the frame's collector step runs with the default budget
// of 100 us; only that step is timed. With argument 1 the sweeps hand their
// objects to the collector thread, as the runner does by default, and each
// frame lasts about a millisecond so that the thread has time to work.
//
// Counters: frames a collection takes, how many collections of each generation
// completed, the slowest frame by the clock and by the main thread's own CPU
// time (the machine may be shared, and a step that another process preempts
// is slow by the clock without doing more work), how many frames took more
// than a millisecond by either measure, the 99th and 99.9th percentiles of the
// frames' CPU time, live objects and the object table's capacity. With the
// thread, also its longest pass: the freeing it does in the rest of a frame,
// collection work that the main thread's figures do not include.
//
// A second benchmark times one complete collection of generation 3, which
// ignores the budget: the whole cost of marking and sweeping the live set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "Files/Code/Collector.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/Value.h"
#include "Files/Run/MainThread.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/GlobalObject.h"
#include "Platform/MemoryManager.h"

namespace {

int64_t ThreadCpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int64_t Percentile(std::vector<int64_t> values, double fraction)
{
    if (values.empty()) return 0;
    size_t at = std::min(values.size() - 1, size_t(double(values.size()) * fraction));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

constexpr int32_t kHolders = 100;
constexpr int32_t kChainLength = 10;
constexpr int32_t kGarbagePerFrame = 200;
constexpr int32_t kChainsReplacedPerFrame = 20;

VQObjectBase* NewStruct()
{
    RValue made;
    RValue_InitUnset(&made);
    Struct_Create(&made);
    return made.obj;
}

void Store(VQObjectBase* holder, const char* name, VQObjectBase* object)
{
    RValue value{};
    RValue_InitObject(&value, object);
    holder->SetPropertyValue(name, &value, 0);
}

VQObjectBase* NewChain()
{
    VQObjectBase* head = NewStruct();
    VQObjectBase* link = head;
    for (int32_t i = 1; i < kChainLength; ++i) {
        VQObjectBase* next = NewStruct();
        next->SetPropertyReal("tag", double(i), 0);
        Store(link, "next", next);
        link = next;
    }
    return head;
}

struct World {
    std::vector<VQObjectBase*> holders;
    std::vector<std::string> names;
    int32_t chains = 0;
    uint32_t turn = 0;

    explicit World(int32_t liveStructs, bool threaded)
    {
        static bool started = false;
        if (!started) {
            MainThread_Register();
            Timing_Init();
            MemoryManager_InitMutex();
            MemoryManager_Init();
            started = true;
        }
        Objects_DestroyAllForTests();
        GC_Reset();
        GC_SetLoadingGameData(true);
        GC_SetGenerationIndexes();
        VQObjectBase* global = Variable_CreateGlobalObject(4);
        GC_RememberObject(GC_Generation(4), global);
        for (int32_t i = 0; i < kHolders; ++i) {
            holders.push_back(NewStruct());
            Store(global, std::string("holder").append(std::to_string(i)).c_str(), holders.back());
        }
        GC_SetLoadingGameData(false);
        if (threaded) {
            // The thread paces its polling by the frame period: 1 ms frames.
            GC_SetThreadFrameRate(1000);
            GC_StartThread();
        }
        chains = liveStructs / kChainLength;
        for (int32_t c = 0; c < chains; ++c) names.push_back(std::string("c").append(std::to_string(c / kHolders)));
        for (int32_t c = 0; c < chains; ++c) Store(Holder(c), Name(c), NewChain());
        // Let the generations settle before measuring.
        for (int32_t frame = 0; frame < 200; ++frame) Frame();
    }

    ~World()
    {
        GC_StopThreadForTests();
        GC_SetThreadFrameRate(60);
        Objects_DestroyAllForTests();
        GC_Reset();
    }

    VQObjectBase* Holder(int32_t chain) { return holders[size_t(chain % kHolders)]; }
    const char* Name(int32_t chain) { return names[size_t(chain)].c_str(); }

    // What the game does between two collector steps.
    void Churn()
    {
        for (int32_t i = 0; i < kGarbagePerFrame; ++i) NewStruct()->SetPropertyReal("tag", 1, 0);
        for (int32_t i = 0; i < kChainsReplacedPerFrame; ++i) {
            int32_t chain = int32_t((turn++ * 7919u) % uint32_t(chains));
            Store(Holder(chain), Name(chain), NewChain());
        }
    }

    void Frame()
    {
        Churn();
        GC_Collect(-1);
    }
};

void CollectPerFrame(benchmark::State& state)
{
    bool threaded = state.range(1) != 0;
    World world(int32_t(state.range(0)), threaded);
    int64_t completed = 0;
    int64_t worst = 0;
    int64_t worstCpu = 0;
    int64_t worstThreadPass = 0;
    int64_t byGeneration[GC_GENERATION_COUNT] = {};
    std::vector<int64_t> frames;
    std::vector<int64_t> framesCpu;
    frames.reserve(size_t(1) << 16);
    framesCpu.reserve(size_t(1) << 16);
    for (auto _ : state) {
        state.PauseTiming();
        world.Churn();
        // The rest of a 1 ms frame, in which the thread frees the last batch.
        if (threaded) {
            Platform_Sleep(1000, false);
            worstThreadPass = std::max(worstThreadPass, GC_LastPassTime());
        }
        state.ResumeTiming();
        int64_t start = Timing_NowMicros();
        int64_t startCpu = ThreadCpuMicros();
        GC_Collect(-1);
        int64_t took = Timing_NowMicros() - start;
        int64_t tookCpu = ThreadCpuMicros() - startCpu;
        frames.push_back(took);
        framesCpu.push_back(tookCpu);
        if (took > worst) worst = took;
        if (tookCpu > worstCpu) worstCpu = tookCpu;
        if (GC_CollectionCompleted()) {
            ++completed;
            ++byGeneration[GC_LastGeneration()];
        }
    }
    state.counters["frames_per_collection"] =
        completed > 0 ? double(state.iterations()) / double(completed) : double(state.iterations());
    state.counters["worst_frame_us"] = double(worst);
    // A loaded machine stalls a few frames whatever they do: how many frames
    // ran long and the percentiles tell a stall from a step that does too much.
    auto overOneMs = [](const std::vector<int64_t>& times) {
        return double(std::count_if(times.begin(), times.end(), [](int64_t t) { return t > 1000; }));
    };
    state.counters["frames_over_1ms"] = overOneMs(frames);
    state.counters["frames_over_1ms_cpu"] = overOneMs(framesCpu);
    state.counters["p999_frame_cpu_us"] = double(Percentile(framesCpu, 0.999));
    state.counters["p99_frame_cpu_us"] = double(Percentile(framesCpu, 0.99));
    state.counters["worst_frame_cpu_us"] = double(worstCpu);
    if (threaded) state.counters["worst_thread_pass_us"] = double(worstThreadPass);
    for (int32_t g = 0; g < GC_GENERATION_COUNT - 1; ++g)
        state.counters["gen" + std::to_string(g)] = double(byGeneration[g]);
    state.counters["live_objects"] = double(g_GCObjectTable.Used());
    state.counters["table_capacity"] = double(g_GCObjectTable.Capacity());
}

void CompleteCollection(benchmark::State& state)
{
    World world(int32_t(state.range(0)), false);
    for (auto _ : state) {
        state.PauseTiming();
        world.Churn();
        state.ResumeTiming();
        GC_Collect(3);
    }
    state.counters["live_objects"] = double(g_GCObjectTable.Used());
    state.counters["table_capacity"] = double(g_GCObjectTable.Capacity());
}

}  // namespace

BENCHMARK(CollectPerFrame)
    ->ArgNames({"live", "thread"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(CompleteCollection)->ArgName("live")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// buffer_write and buffer_read of a million values through the built-in call
// path (each call as a script makes it: function-table entry, argument
// getters, the buffer's typed write or read with alignment) against a plain
// loop copying the same values in and out of a byte array.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Function.h"
#include "Files/Code/Value.h"
#include "Files/Run/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kValues = 1000000;

BuiltinFunction Builtin(const char* name)
{
    static bool registered = false;
    if (!registered) {
        MemoryManager_Init();
        MainThread_Register();
        RegisterBufferFunctions();
        registered = true;
    }
    int32_t id = -1;
    Function_Lookup(name, &id);
    return Function_Entry(id)->function;
}

RValue Real(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

void BuiltinWriteRead(benchmark::State& state, int32_t type, int32_t bytesEach)
{
    BuiltinFunction write = Builtin("buffer_write");
    BuiltinFunction read = Builtin("buffer_read");
    BuiltinFunction seek = Builtin("buffer_seek");
    const int32_t index = Buffer_Create(kValues * bytesEach, buffer_fixed, bytesEach);
    RValue ref;
    RValue_InitUndefined(&ref);
    Buffer_InitRef(&ref, index);
    RValue writeArgs[3] = {ref, Real(type), Real(0)};
    RValue readArgs[2] = {ref, Real(type)};
    RValue seekArgs[3] = {ref, Real(buffer_seek_start), Real(0)};
    RValue result;
    RValue_InitUndefined(&result);
    double sum = 0;
    for (auto _ : state) {
        seek(result, nullptr, nullptr, 3, seekArgs);
        for (int32_t i = 0; i < kValues; ++i) {
            writeArgs[2].real = i & 0x7F;
            write(result, nullptr, nullptr, 3, writeArgs);
        }
        seek(result, nullptr, nullptr, 3, seekArgs);
        for (int32_t i = 0; i < kValues; ++i) {
            read(result, nullptr, nullptr, 2, readArgs);
            sum += RValue_Kind(&result) == VALUE_REAL ? result.real : result.v32;
        }
        benchmark::DoNotOptimize(sum);
    }
    Buffer_Free(index);
    state.SetItemsProcessed(state.iterations() * kValues * 2);
}

template <typename T>
void PlainLoop(benchmark::State& state)
{
    std::vector<uint8_t> bytes(size_t(kValues) * sizeof(T));
    double sum = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kValues; ++i) {
            const T value = T(i & 0x7F);
            std::memcpy(bytes.data() + size_t(i) * sizeof(T), &value, sizeof(T));
        }
        benchmark::ClobberMemory();
        for (int32_t i = 0; i < kValues; ++i) {
            T value;
            std::memcpy(&value, bytes.data() + size_t(i) * sizeof(T), sizeof(T));
            sum += double(value);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues * 2);
}

void BM_BuiltinU8(benchmark::State& state) { BuiltinWriteRead(state, buffer_u8, 1); }
void BM_BuiltinF32(benchmark::State& state) { BuiltinWriteRead(state, buffer_f32, 4); }
void BM_PlainU8(benchmark::State& state) { PlainLoop<uint8_t>(state); }
void BM_PlainF32(benchmark::State& state) { PlainLoop<float>(state); }

}  // namespace

BENCHMARK(BM_BuiltinU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltinF32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainF32)->Unit(benchmark::kMillisecond);

// The string built-ins on texts of 1 KB and 1 MB: concatenation of two texts,
// replacing every occurrence of a word, and splitting at a delimiter. Each
// call runs as a script's call does: through the built-in table entry, with
// string values as arguments and a new string or array as result.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_String.h"
#include "Files/Run/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

BuiltinFunction Builtin(const char* name)
{
    static bool registered = false;
    if (!registered) {
        MemoryManager_Init();
        MainThread_Register();
        String_RegisterBuiltins();
        registered = true;
    }
    for (int32_t i = 0; i < Function_Count(); ++i)
        if (std::strcmp(Function_Entry(i)->name, name) == 0) return Function_Entry(i)->function;
    return nullptr;
}

// Words of five letters and a comma: "word0,word1,...", cut to the size.
std::string SampleText(size_t bytes)
{
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += "ab" + std::to_string(i % 1000) + ",";
    text.resize(bytes);
    return text;
}

struct Value {
    Value() { RValue_InitUnset(&v); v.flags = 0; v.kind = VALUE_UNDEFINED; }
    explicit Value(const std::string& text) { v.flags = 0; RValue_InitString(&v, text.c_str()); }
    ~Value() { RValue_ReleaseIfRef(&v); }
    void Reset()
    {
        RValue_ReleaseIfRef(&v);
        v.bits = 0;
        v.kind = VALUE_UNDEFINED;
    }
    RValue v;
};

void Run(benchmark::State& state, const char* name, RValue* args, int32_t argc, bool arrayResult)
{
    BuiltinFunction function = Builtin(name);
    Value result;
    for (auto _ : state) {
        result.Reset();
        function(result.v, nullptr, nullptr, argc, args);
        benchmark::DoNotOptimize(result.v.bits);
        // The collector would take the array; here its node is freed at once.
        if (arrayResult && RValue_Kind(&result.v) == VALUE_ARRAY) result.v.arr->owner->FreeObject(false);
        Nursery_Reset();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void StringConcat(benchmark::State& state)
{
    std::string text = SampleText(size_t(state.range(0)) / 2);
    RValue args[2];
    Value a(text), b(text);
    args[0] = a.v;
    args[1] = b.v;
    Run(state, "string_concat", args, 2, false);
}

void StringReplaceAll(benchmark::State& state)
{
    Value text(SampleText(size_t(state.range(0))));
    Value sub("ab1");
    Value replacement("xyz!");
    RValue args[3] = {text.v, sub.v, replacement.v};
    Run(state, "string_replace_all", args, 3, false);
}

void StringSplit(benchmark::State& state)
{
    Value text(SampleText(size_t(state.range(0))));
    Value delimiter(",");
    RValue args[2] = {text.v, delimiter.v};
    Run(state, "string_split", args, 2, true);
}

}  // namespace

BENCHMARK(StringConcat)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(StringReplaceAll)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(StringSplit)->Arg(1 << 10)->Arg(1 << 20);

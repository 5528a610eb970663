// The in-memory files: parsing and writing a save file of realistic size, and
// writing a file a byte at a time (the cost must stay linear in its size).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Files/Support/BufferedFile.h"
#include "Files/Support/IniFile.h"

namespace {

std::string SaveText(int sections, int keysPerSection)
{
    std::string text;
    for (int s = 0; s < sections; ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < keysPerSection; ++k)
            text += "key" + std::to_string(k) + "=\"" + std::to_string(k * 0.5) + "\"\r\n";
    }
    return text;
}

void IniParseAndSerialise(benchmark::State& state)
{
    std::string text = SaveText(int(state.range(0)), 50);
    for (auto _ : state) {
        std::unique_ptr<IniFile> ini(IniFile::FromText(text.c_str()));
        std::string out = ini->Serialise();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(IniParseAndSerialise)->Arg(10)->Arg(100);

void BufferedFileByteWrites(benchmark::State& state)
{
    const int64_t bytes = state.range(0);
    for (auto _ : state) {
        BufferedFile* file = BufferedFile_FromBytes(nullptr, 0);
        for (int64_t i = 0; i < bytes; ++i) {
            auto byte = uint8_t(i);
            BufferedFile_Write(file, &byte, 1, 1);
        }
        benchmark::DoNotOptimize(BufferedFile_Size(file));
        BufferedFile_Discard(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BufferedFileByteWrites)->Arg(1 << 12)->Arg(1 << 20);

}  // namespace

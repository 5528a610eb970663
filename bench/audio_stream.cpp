// Decoding a 60-second stereo Ogg Vorbis sound through the engine's memory
// stream, against a bare ov_read loop over the same bytes.
#include <benchmark/benchmark.h>

#include <memory>

#include "VQAL/src/CompressedAudioStream.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/BufferObject.h"
#include "support/OggVorbis.h"

namespace {

const std::vector<uint8_t>& Minute()
{
    static const std::vector<uint8_t> bytes = EncodeOgg(TonePcm(44100 * 60, 2, 44100), 2, 44100);
    return bytes;
}

void BM_MemoryStreamWholeDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Minute();
    for (auto _ : state) {
        std::unique_ptr<DataBlock> block(DecodeWholeMemoryStream(bytes.data(), static_cast<uint32_t>(bytes.size())));
        benchmark::DoNotOptimize(block->GetData());
        VQAL_Free(block->GetData());
    }
}
BENCHMARK(BM_MemoryStreamWholeDecode)->Unit(benchmark::kMillisecond);

// The streaming path: 16 KiB blocks, as the decode workers fill them.
void BM_MemoryStreamBlocks(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Minute();
    std::vector<uint8_t> memory(16384);
    for (auto _ : state) {
        VorbisMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream.Open();
        DataBlock block;
        while (stream.GetState() == CompressedAudioStream::kOpen) {
            DataBlock_Init(&block, memory.data(), memory.size(), 1);
            stream.Decode(&block);
        }
        stream.Close();
        benchmark::DoNotOptimize(memory.data());
    }
}
BENCHMARK(BM_MemoryStreamBlocks)->Unit(benchmark::kMillisecond);

void BM_BareOvRead(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Minute();
    for (auto _ : state) {
        std::vector<int16_t> pcm = ReferenceDecode(bytes);
        benchmark::DoNotOptimize(pcm.data());
    }
}
BENCHMARK(BM_BareOvRead)->Unit(benchmark::kMillisecond);

}  // namespace

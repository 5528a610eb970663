// 100,000 vertices (position, colour, texture coordinates: 20 bytes each)
// written through the direct entries compiled game code uses (VertexBegin,
// VertexPosition, VertexColour, VertexTexcoord, VertexEnd) and submitted into
// the renderer's batch as a triangle list, against copying the same bytes into
// the batch with memcpy in the same chunks. No device: both stop at the batch,
// so the ratio is the cost of writing and submitting through the vertex
// buffer over a bare copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/VertexInternal.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

namespace {

constexpr int32_t kVertices = 100000;

int32_t MakeFormat()
{
    auto* format = new VertexFormat;
    format->AddElement(VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION, 1);
    format->AddElement(VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR, 2);
    format->AddElement(VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD, 4);
    format->id = g_VertexFormatBuilder.sequence++ | VERTEX_FORMAT_ID_BIT;
    VertexFormat_AddToTable(format);
    return format->id;
}

void BM_VertexDirectEntriesAndSubmit(benchmark::State& state)
{
    const int32_t format = MakeFormat();
    const int32_t buffer = VertexBuffer_Create(256);
    for (auto _ : state) {
        VertexBegin(buffer, format);
        for (int32_t i = 0; i < kVertices; ++i) {
            VertexPosition(buffer, float(i & 1023), float(i >> 10));
            VertexColour(buffer, 0xFFFFFF, 1.0f);
            VertexTexcoord(buffer, 0.5f, 0.5f);
        }
        VertexEnd(buffer);
        VertexSubmit(buffer, 4, -1, 0, -1);
        Graphics::Flush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    Vertex_ResetForTests();
}
BENCHMARK(BM_VertexDirectEntriesAndSubmit)->Unit(benchmark::kMillisecond);

void BM_VertexMemcpyIntoBatch(benchmark::State& state)
{
    const int32_t format = MakeFormat();
    const uint32_t stride = 20;
    std::vector<uint8_t> bytes(size_t(kVertices) * stride);
    for (int32_t i = 0; i < kVertices; ++i) {
        const float v[5] = {float(i & 1023), float(i >> 10), 0, 0.5f, 0.5f};
        std::memcpy(&bytes[size_t(i) * stride], v, 8);
        const uint32_t colour = 0xFFFFFFFFu;
        std::memcpy(&bytes[size_t(i) * stride + 8], &colour, 4);
        std::memcpy(&bytes[size_t(i) * stride + 12], v + 3, 8);
    }
    const uint32_t chunk = 16383;
    for (auto _ : state) {
        for (uint32_t done = 0; done < uint32_t(kVertices);) {
            const uint32_t k = std::min(uint32_t(kVertices) - done, chunk);
            void* to = Graphics::AllocVerts(4, nullptr, uint32_t(format), k);
            std::memcpy(to, &bytes[size_t(done) * stride], size_t(k) * stride);
            done += k;
        }
        Graphics::Flush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    Vertex_ResetForTests();
}
BENCHMARK(BM_VertexMemcpyIntoBatch)->Unit(benchmark::kMillisecond);

}  // namespace

#pragma once
// The call log of a device: every call on the device, its context and its
// swap chains as one text line, and at each draw a copy of the state in force
// (descriptions rather than object pointers, the vertices the draw reads from
// slot 0 and the contents of the bound constant buffers). The recording
// backing always keeps it; the OpenGL backing keeps it when BackingConfig
// asks, so that both can be compared for the same sequence.
#include <cstdint>
#include <string>
#include <vector>

#include "compat/d3d11/d3d11.h"

namespace d3d11 {

constexpr uint32_t kMaxVertexBuffers = 16;
constexpr uint32_t kMaxConstantBuffers = 14;
constexpr uint32_t kMaxShaderResources = 16;
constexpr uint32_t kMaxSamplers = 16;
constexpr uint32_t kMaxRenderTargets = 8;

struct DrawRecord {
    uint32_t callIndex = 0;  // position of the Draw line in Recording::calls
    PrimitiveTopology topology = PrimitiveTopology::UNDEFINED;
    uint32_t vertexCount = 0;
    uint32_t startVertex = 0;
    // Object ids (GetId); 0 when nothing is bound.
    uint32_t inputLayout = 0;
    uint32_t vertexShader = 0;
    uint32_t pixelShader = 0;
    uint32_t vertexBuffer = 0;  // slot 0
    uint32_t vertexStride = 0;
    uint32_t vertexOffset = 0;
    // vertexCount x stride bytes: from startVertex on, or for an indexed
    // draw the vertices in the order its indices name them.
    std::vector<uint8_t> vertices;
    // Indexed draws: vertexCount is the index count.
    bool indexed = false;
    uint32_t indexBuffer = 0;
    Format indexFormat = Format::UNKNOWN;
    uint32_t indexOffset = 0;
    uint32_t startIndex = 0;
    int32_t baseVertex = 0;
    uint32_t blendState = 0;
    BlendDesc blend;  // the defaults when no state object is bound
    float blendFactor[4] = {1, 1, 1, 1};
    uint32_t sampleMask = 0xFFFFFFFFu;
    uint32_t depthStencilState = 0;
    DepthStencilDesc depthStencil;
    uint32_t stencilRef = 0;
    uint32_t rasterizerState = 0;
    RasterizerDesc rasterizer;
    std::vector<Viewport> viewports;
    std::vector<Rect> scissors;
    uint32_t renderTargets[kMaxRenderTargets] = {};  // ids of the viewed textures
    uint32_t depthStencilTarget = 0;
    uint32_t textures[kMaxShaderResources] = {};  // ids of the viewed textures
    uint32_t samplers[kMaxSamplers] = {};
    SamplerDesc samplerDescs[kMaxSamplers];
    uint32_t vsConstantBuffers[kMaxConstantBuffers] = {};
    uint32_t psConstantBuffers[kMaxConstantBuffers] = {};
    std::vector<uint8_t> vsConstants[kMaxConstantBuffers];
    std::vector<uint8_t> psConstants[kMaxConstantBuffers];
};

struct Recording {
    std::vector<std::string> calls;
    std::vector<DrawRecord> draws;
    void Clear();
};

// The log of a device, or null when it keeps none.
Recording* GetRecording(Device* device);

// The state of a draw as text, one field per line (for comparisons and
// readable test failures).
std::string DescribeDraw(const DrawRecord& draw);

// Names used in the log.
const char* FormatName(Format format);

}  // namespace d3d11

#pragma once
// Implementation side of the device layer: the concrete objects, the state of
// the immediate context, and the interface a backing implements. The front end
// (device.cpp, context.cpp, swapchain.cpp) validates arguments, keeps
// descriptions, CPU copies and bindings, and logs; a backing only moves pixels.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/d3d11/d3d11.h"
#include "compat/d3d11/recording.h"
#include "compat/d3d11/shader_reflection.h"

namespace d3d11::detail {

// ---------------------------------------------------------------- formats

struct FormatInfo {
    Format format;
    uint32_t bytes;  // per pixel, or per 4 x 4 block
    bool block;
    bool depth;
    uint32_t components;  // as a vertex element
    ComponentType componentType;
    bool vertex;   // usable as a vertex element
    bool texture;  // usable for 2D textures
};
const FormatInfo* GetFormatInfo(Format format);

struct LevelLayout {
    uint32_t width, height;  // of the level
    uint32_t rowPitch;       // bytes per row (of blocks)
    uint32_t rows;           // rows (of blocks)
    size_t offset;           // of the level in the CPU copy
    size_t size;
};
uint32_t MipCount(uint32_t width, uint32_t height);
LevelLayout GetLevelLayout(const Texture2DDesc& desc, uint32_t level);
size_t TextureByteSize(const Texture2DDesc& desc);

// Encodes an RGBA colour into one texel of an uncompressed colour format.
void EncodeColour(Format format, const float colour[4], uint8_t* out);
// D24S8 words as the Direct3D read-back has them: depth in the low 24 bits.
uint32_t EncodeDepthStencil(float depth, uint8_t stencil);
uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t value);

// ---------------------------------------------------------------- objects

class Backend;

// Backing handles of an object (OpenGL names); unused by the recording backing.
struct Native {
    uint32_t a = 0, b = 0, c = 0;
};

class BufferImpl final : public Buffer {
public:
    BufferImpl(DeviceImpl* device, const BufferDesc& desc);
    ~BufferImpl() override;
    BufferDesc desc;
    std::vector<uint8_t> cpu;  // recording, staging and constant buffers
    bool hasCpu = false;
    bool gpu = false;
    bool mapped = false;
    bool mappedCpu = false;  // the mapping hands out the CPU copy
    MapType mapType = MapType::READ;
    Native native;
};

class TextureImpl final : public Texture2D {
public:
    TextureImpl(DeviceImpl* device, const Texture2DDesc& desc);
    ~TextureImpl() override;
    Texture2DDesc desc;  // MipLevels resolved (never 0)
    std::vector<uint8_t> cpu;
    bool hasCpu = false;
    bool gpu = false;
    uint32_t mappedLevels = 0;  // bit per mapped level
    MapType mapType[16] = {};
    bool backBuffer = false;
    Native native;
};

TextureImpl* AsTexture(Resource* resource);
BufferImpl* AsBuffer(Resource* resource);

class SrvImpl final : public ShaderResourceView {
public:
    SrvImpl(DeviceImpl* device, TextureImpl* texture, const ShaderResourceViewDesc& desc);
    ~SrvImpl() override;
    TextureImpl* texture;
    ShaderResourceViewDesc desc;
};
class RtvImpl final : public RenderTargetView {
public:
    RtvImpl(DeviceImpl* device, TextureImpl* texture, const RenderTargetViewDesc& desc);
    ~RtvImpl() override;
    TextureImpl* texture;
    RenderTargetViewDesc desc;
};
class DsvImpl final : public DepthStencilView {
public:
    DsvImpl(DeviceImpl* device, TextureImpl* texture, const DepthStencilViewDesc& desc);
    ~DsvImpl() override;
    TextureImpl* texture;
    DepthStencilViewDesc desc;
};

class BlendImpl final : public BlendState {
public:
    BlendImpl(DeviceImpl* device, const BlendDesc& desc);
    ~BlendImpl() override;
    BlendDesc desc;
};
class DepthStencilImpl final : public DepthStencilState {
public:
    DepthStencilImpl(DeviceImpl* device, const DepthStencilDesc& desc);
    ~DepthStencilImpl() override;
    DepthStencilDesc desc;
};
class RasterizerImpl final : public RasterizerState {
public:
    RasterizerImpl(DeviceImpl* device, const RasterizerDesc& desc);
    ~RasterizerImpl() override;
    RasterizerDesc desc;
};
class SamplerImpl final : public SamplerState {
public:
    SamplerImpl(DeviceImpl* device, const SamplerDesc& desc);
    ~SamplerImpl() override;
    SamplerDesc desc;
    Native native;
};

class VertexShaderImpl final : public VertexShader {
public:
    VertexShaderImpl(DeviceImpl* device, ShaderReflection reflection);
    ~VertexShaderImpl() override;
    ShaderReflection reflection;
    DeviceImpl* Owner() const { return m_device; }
    std::string glsl;  // empty: the standard behaviour
    std::vector<std::string> attributes;
};
class PixelShaderImpl final : public PixelShader {
public:
    PixelShaderImpl(DeviceImpl* device, ShaderReflection reflection);
    ~PixelShaderImpl() override;
    ShaderReflection reflection;
    DeviceImpl* Owner() const { return m_device; }
    std::string glsl;
};

struct LayoutElement {
    std::string semantic;  // upper case
    uint32_t semanticIndex;
    Format format;
    uint32_t slot;
    uint32_t offset;  // resolved (no append-aligned marker)
};
class InputLayoutImpl final : public InputLayout {
public:
    InputLayoutImpl(DeviceImpl* device, std::vector<LayoutElement> elements);
    ~InputLayoutImpl() override;
    std::vector<LayoutElement> elements;
};

// ---------------------------------------------------------------- context state

// Copies of the bound constant buffers' memory (vertex slots, then pixel
// slots) taken when a draw was issued; null entries read the buffers.
struct ConstantCopies {
    const uint8_t* data[2 * kMaxConstantBuffers] = {};
    uint32_t size[2 * kMaxConstantBuffers] = {};
};

struct PipelineState {
    InputLayoutImpl* layout = nullptr;
    BufferImpl* vertexBuffers[kMaxVertexBuffers] = {};
    uint32_t strides[kMaxVertexBuffers] = {};
    uint32_t offsets[kMaxVertexBuffers] = {};
    PrimitiveTopology topology = PrimitiveTopology::UNDEFINED;
    BufferImpl* indexBuffer = nullptr;
    Format indexFormat = Format::UNKNOWN;  // R16_UINT or R32_UINT when a buffer is bound
    uint32_t indexOffset = 0;
    VertexShaderImpl* vs = nullptr;
    PixelShaderImpl* ps = nullptr;
    BufferImpl* vsConstants[kMaxConstantBuffers] = {};
    BufferImpl* psConstants[kMaxConstantBuffers] = {};
    SrvImpl* resources[kMaxShaderResources] = {};
    SamplerImpl* samplers[kMaxSamplers] = {};
    RtvImpl* targets[kMaxRenderTargets] = {};
    DsvImpl* depthStencil = nullptr;
    BlendImpl* blend = nullptr;
    float blendFactor[4] = {1, 1, 1, 1};
    uint32_t sampleMask = 0xFFFFFFFFu;
    DepthStencilImpl* depthState = nullptr;
    uint32_t stencilRef = 0;
    RasterizerImpl* rasterizer = nullptr;
    uint32_t viewportCount = 0;
    Viewport viewports[16];
    uint32_t scissorCount = 0;
    Rect scissors[16];
    const ConstantCopies* constantCopies = nullptr;  // set by a backing that defers draws
};

// The memory of a constant buffer bound to a slot, as the draw sees it.
struct ConstantBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
ConstantBytes ConstantsOf(const PipelineState& s, bool pixel, uint32_t slot);

class ContextImpl final : public Context {
public:
    explicit ContextImpl(DeviceImpl* device);
    ~ContextImpl() override;
    void ReleaseBindings();
    // Unbinds a texture from every shader-resource slot (it is becoming a target).
    void UnbindResourcesOf(const TextureImpl* texture);
    PipelineState state;
};

class SwapChainImpl;

// ---------------------------------------------------------------- backing

class Backend {
public:
    virtual ~Backend() = default;
    // The part of the start-up that belongs on the creating thread (windows);
    // Init runs it itself when nobody did.
    virtual HRESULT Prepare() { return S_OK; }
    // Result of the device creation (S_OK or why the backing cannot run).
    virtual HRESULT Init() = 0;
    // Ends the work of Init on the thread that ran it, before destruction.
    virtual void Shutdown() {}
    virtual bool Recording() const = 0;  // everything lives on the CPU, nothing is drawn
    virtual FeatureLevel MaxFeatureLevel() const = 0;
    virtual void DescribeAdapter(AdapterDesc* desc) const = 0;
    virtual Rect OutputRect() const = 0;
    virtual double RefreshRate() const = 0;
    virtual uint32_t FormatSupport(Format format) const = 0;
    virtual uint32_t MultisampleLevels(Format format, uint32_t count) const = 0;

    // Objects with a GPU side (gpu == true).
    virtual HRESULT CreateBuffer(BufferImpl& buffer, const void* initial) { return S_OK; }
    virtual void DestroyBuffer(BufferImpl& buffer) {}
    virtual HRESULT CreateTexture(TextureImpl& texture, const SubresourceData* initial) { return S_OK; }
    virtual void DestroyTexture(TextureImpl& texture) {}
    virtual void DestroySampler(SamplerImpl& sampler) {}
    virtual void DestroyShader(const Object& shader) {}
    // Whether GLSL source compiles as a vertex or fragment program.
    virtual HRESULT CheckProgramSource(bool vertex, const std::string& glsl) { return S_OK; }
    virtual void DestroyLayout(const InputLayoutImpl& layout) {}

    // Dynamic GPU buffers without a CPU copy.
    virtual void* MapBuffer(BufferImpl& buffer, MapType type) { return nullptr; }
    virtual void UnmapBuffer(BufferImpl& buffer) {}
    virtual void WriteBuffer(BufferImpl& buffer, uint32_t offset, uint32_t size, const void* data) {}
    virtual void ReadBuffer(BufferImpl& buffer, uint32_t offset, uint32_t size, void* out) {}
    virtual void CopyBuffer(BufferImpl& dst, uint32_t dstOffset, BufferImpl& src, uint32_t srcOffset,
                            uint32_t size) {}
    // Texture regions in the CPU layout of the format (rows of blocks for the
    // compressed formats, D24S8 words with depth in the low 24 bits).
    virtual void WriteTexture(TextureImpl& texture, uint32_t level, const Box& box, const void* data,
                              uint32_t rowPitch) {}
    virtual void ReadTexture(TextureImpl& texture, uint32_t level, const Box& box, void* out, uint32_t rowPitch) {}
    virtual void CopyTexture(TextureImpl& dst, uint32_t dstLevel, uint32_t x, uint32_t y, TextureImpl& src,
                             uint32_t srcLevel, const Box& box) {}
    virtual void Resolve(TextureImpl& dst, uint32_t dstLevel, TextureImpl& src) {}
    virtual void ClearTarget(RtvImpl& view, const float colour[4]) {}
    virtual void ClearDepthStencil(DsvImpl& view, uint32_t flags, float depth, uint8_t stencil) {}
    virtual void Draw(const PipelineState& state, uint32_t count, uint32_t start) {}
    // Indexed draw through state.indexBuffer (bound, with a known format).
    virtual void DrawIndexed(const PipelineState& state, uint32_t count, uint32_t startIndex, int32_t baseVertex) {}
    virtual void Flush() {}

    virtual HRESULT AttachWindow(void* window) { return S_OK; }
    virtual void DetachWindow(void* window) {}
    virtual void WindowSize(void* window, uint32_t* width, uint32_t* height) {}
    virtual HRESULT Present(void* window, TextureImpl& backBuffer, uint32_t syncInterval) { return S_OK; }
    virtual HRESULT SetFullscreen(void* window, bool fullscreen) { return S_OK; }
    // Whether presenting to the window shows nothing (minimised); safe from any thread.
    virtual bool Occluded(void* window) const { return false; }

    // An object that queued work may still read is going away.
    virtual void Forget() {}
    // Processor seconds of the backing's own thread (0 without one).
    virtual double ThreadSeconds() const { return 0; }
    // Runs `work` after everything queued, where the backing's OpenGL
    // context is current (tests that look at a window's pixels).
    virtual void RunWithContext(const std::function<void()>& work) { work(); }
};

std::unique_ptr<Backend> MakeGLBackend();
// Runs `inner` on a thread of its own; calls without a result are queued.
std::unique_ptr<Backend> MakeThreadedBackend(std::unique_ptr<Backend> inner);
std::unique_ptr<Backend> MakeRecordingBackend(const BackingConfig& config);

// ---------------------------------------------------------------- device

class DeviceImpl final : public Device {
public:
    DeviceImpl(std::unique_ptr<Backend> backend, FeatureLevel level, bool record);
    ~DeviceImpl() override;
    void LastReleased() override;
    void ChildCreated(Object* child, uint32_t* idOut);
    void ChildDestroyed();
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Logging() const { return recording != nullptr; }
    // Fails the calls of a removed device.
    bool Removed() const { return removedReason != S_OK; }

    // Creation of a texture without logging (swap-chain back buffers).
    HRESULT MakeTexture(const Texture2DDesc& desc, const SubresourceData* initial, TextureImpl** out);

    std::unique_ptr<Backend> backend;
    FeatureLevel featureLevel;
    HRESULT removedReason = S_OK;
    std::unique_ptr<Recording> recording;
    ContextImpl context;
    uint32_t nextId = 1;
    uint32_t children = 0;
    bool released = false;
};

inline DeviceImpl* Impl(Device* device) { return static_cast<DeviceImpl*>(device); }

class SwapChainImpl final : public SwapChain {
public:
    SwapChainImpl(DeviceImpl* device, const SwapChainDesc& desc);
    ~SwapChainImpl() override;
    HRESULT CreateBackBuffer();
    DeviceImpl* device;
    SwapChainDesc desc;
    TextureImpl* backBuffer = nullptr;
    bool fullscreen = false;
};

// One-shot faults (fault switches of d3d11.h).
struct Faults {
    HRESULT present = S_OK;
    HRESULT setFullscreen = S_OK;
    HRESULT createSwapChain = S_OK;
    HRESULT resizeBuffers = S_OK;
};
Faults& PendingFaults();
inline HRESULT TakeFault(HRESULT& slot)
{
    HRESULT hr = slot;
    slot = S_OK;
    return hr;
}

bool IsRemovingResult(HRESULT hr);

}  // namespace d3d11::detail

#pragma once
// Our own Direct3D-11-shaped device layer. The renderer is written against a
// device, an immediate context and a swap chain of this shape; two backings sit
// behind the same objects:
//   - OpenGL 3.3 core through SDL2, which absorbs the Direct3D conventions
//     (upper-left origin, 0..1 depth, row-major matrices used untransposed,
//     the D24S8 read-back layout, presenting with a flip);
//   - a recording backing that keeps every resource in memory, draws nothing,
//     and logs every call with the state in force at each draw (recording.h).
//
// Enumeration values are numerically those of the Direct3D 11 / DXGI
// interfaces the renderer was designed for, so renderer code maps its numbers
// one to one. Objects are reference counted: Create* hands out one reference,
// Release drops it. Everything runs on one thread (the renderer's).
//
// Windows: a swap chain's OutputWindow is an SDL_Window* created with
// SDL_WINDOW_OPENGL, or null for a window-less swap chain (tests, tools).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d11 {

namespace detail {
class DeviceImpl;
}

// ---------------------------------------------------------------- results

using HRESULT = int32_t;
constexpr HRESULT Code(uint32_t v) { return static_cast<HRESULT>(v); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = Code(0x80004005u);
constexpr HRESULT E_INVALIDARG = Code(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = Code(0x8007000Eu);
constexpr HRESULT E_NOTIMPL = Code(0x80004001u);
constexpr HRESULT DXGI_STATUS_OCCLUDED = Code(0x087A0001u);
constexpr HRESULT DXGI_ERROR_INVALID_CALL = Code(0x887A0001u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = Code(0x887A0002u);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = Code(0x887A0004u);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = Code(0x887A0005u);
constexpr HRESULT DXGI_ERROR_DEVICE_HUNG = Code(0x887A0006u);
constexpr HRESULT DXGI_ERROR_DEVICE_RESET = Code(0x887A0007u);
constexpr HRESULT DXGI_ERROR_WAS_STILL_DRAWING = Code(0x887A000Au);
constexpr HRESULT DXGI_ERROR_NOT_CURRENTLY_AVAILABLE = Code(0x887A0022u);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// ---------------------------------------------------------------- enumerations

enum class Format : uint32_t {
    UNKNOWN = 0,
    R32G32B32A32_FLOAT = 2,
    R32G32B32_FLOAT = 6,
    R16G16B16A16_FLOAT = 10,
    R32G32_FLOAT = 16,
    R8G8B8A8_TYPELESS = 27,
    R8G8B8A8_UNORM = 28,
    R8G8B8A8_UINT = 30,
    R32_FLOAT = 41,
    R32_UINT = 42,
    R24G8_TYPELESS = 44,
    D24_UNORM_S8_UINT = 45,
    R24_UNORM_X8_TYPELESS = 46,
    R8G8_UNORM = 49,
    R16_FLOAT = 54,
    R16_UINT = 57,
    R8_UNORM = 61,
    BC1_UNORM = 71,
    BC2_UNORM = 74,
    BC3_UNORM = 77,
    B8G8R8A8_UNORM = 87,
    BC7_UNORM = 98,
    B4G4R4A4_UNORM = 115,
};

enum class FeatureLevel : uint32_t {
    LEVEL_9_1 = 0x9100,
    LEVEL_9_2 = 0x9200,
    LEVEL_9_3 = 0x9300,
    LEVEL_10_0 = 0xA000,
    LEVEL_10_1 = 0xA100,
    LEVEL_11_0 = 0xB000,
    LEVEL_11_1 = 0xB100,
};

enum class DriverType : uint32_t { UNKNOWN = 0, HARDWARE = 1, REFERENCE = 2, NULL_DRIVER = 3, SOFTWARE = 4, WARP = 5 };

// Device creation flags.
constexpr uint32_t CREATE_DEVICE_BGRA_SUPPORT = 0x20;
constexpr uint32_t CREATE_DEVICE_VIDEO_SUPPORT = 0x800;

enum class Usage : uint32_t { DEFAULT = 0, IMMUTABLE = 1, DYNAMIC = 2, STAGING = 3 };

// Bind flags.
constexpr uint32_t BIND_VERTEX_BUFFER = 0x1;
constexpr uint32_t BIND_INDEX_BUFFER = 0x2;
constexpr uint32_t BIND_CONSTANT_BUFFER = 0x4;
constexpr uint32_t BIND_SHADER_RESOURCE = 0x8;
constexpr uint32_t BIND_RENDER_TARGET = 0x20;
constexpr uint32_t BIND_DEPTH_STENCIL = 0x40;

// CPU access flags.
constexpr uint32_t CPU_ACCESS_WRITE = 0x10000;
constexpr uint32_t CPU_ACCESS_READ = 0x20000;

enum class MapType : uint32_t { READ = 1, WRITE = 2, READ_WRITE = 3, WRITE_DISCARD = 4, WRITE_NO_OVERWRITE = 5 };

// ClearDepthStencilView flags.
constexpr uint32_t CLEAR_DEPTH = 0x1;
constexpr uint32_t CLEAR_STENCIL = 0x2;

enum class PrimitiveTopology : uint32_t {
    UNDEFINED = 0, POINTLIST = 1, LINELIST = 2, LINESTRIP = 3, TRIANGLELIST = 4, TRIANGLESTRIP = 5,
};

enum class Blend : uint32_t {
    ZERO = 1, ONE = 2, SRC_COLOR = 3, INV_SRC_COLOR = 4, SRC_ALPHA = 5, INV_SRC_ALPHA = 6,
    DEST_ALPHA = 7, INV_DEST_ALPHA = 8, DEST_COLOR = 9, INV_DEST_COLOR = 10, SRC_ALPHA_SAT = 11,
    BLEND_FACTOR = 14, INV_BLEND_FACTOR = 15, SRC1_COLOR = 16, INV_SRC1_COLOR = 17,
    SRC1_ALPHA = 18, INV_SRC1_ALPHA = 19,
};
enum class BlendOp : uint32_t { ADD = 1, SUBTRACT = 2, REV_SUBTRACT = 3, MIN = 4, MAX = 5 };

constexpr uint8_t COLOR_WRITE_ENABLE_RED = 1;
constexpr uint8_t COLOR_WRITE_ENABLE_GREEN = 2;
constexpr uint8_t COLOR_WRITE_ENABLE_BLUE = 4;
constexpr uint8_t COLOR_WRITE_ENABLE_ALPHA = 8;
constexpr uint8_t COLOR_WRITE_ENABLE_ALL = 15;

enum class ComparisonFunc : uint32_t {
    NEVER = 1, LESS = 2, EQUAL = 3, LESS_EQUAL = 4, GREATER = 5, NOT_EQUAL = 6, GREATER_EQUAL = 7, ALWAYS = 8,
};
enum class DepthWriteMask : uint32_t { ZERO = 0, ALL = 1 };
enum class StencilOp : uint32_t {
    KEEP = 1, ZERO = 2, REPLACE = 3, INCR_SAT = 4, DECR_SAT = 5, INVERT = 6, INCR = 7, DECR = 8,
};
enum class FillMode : uint32_t { WIREFRAME = 2, SOLID = 3 };
enum class CullMode : uint32_t { NONE = 1, FRONT = 2, BACK = 3 };

// Sampler filters: bit 0x1 linear mip, 0x4 linear magnification, 0x10 linear
// minification, 0x40 anisotropic, 0x80 comparison.
enum class Filter : uint32_t {
    MIN_MAG_MIP_POINT = 0x0,
    MIN_MAG_POINT_MIP_LINEAR = 0x1,
    MIN_POINT_MAG_LINEAR_MIP_POINT = 0x4,
    MIN_POINT_MAG_MIP_LINEAR = 0x5,
    MIN_LINEAR_MAG_MIP_POINT = 0x10,
    MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
    MIN_MAG_LINEAR_MIP_POINT = 0x14,
    MIN_MAG_MIP_LINEAR = 0x15,
    ANISOTROPIC = 0x55,
    COMPARISON_MIN_MAG_MIP_POINT = 0x80,
    COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
    COMPARISON_ANISOTROPIC = 0xD5,
};
enum class TextureAddressMode : uint32_t { WRAP = 1, MIRROR = 2, CLAMP = 3, BORDER = 4, MIRROR_ONCE = 5 };

enum class InputClassification : uint32_t { PER_VERTEX_DATA = 0, PER_INSTANCE_DATA = 1 };
constexpr uint32_t APPEND_ALIGNED_ELEMENT = 0xFFFFFFFFu;

enum class SrvDimension : uint32_t { UNKNOWN = 0, TEXTURE2D = 4, TEXTURE2DMS = 6 };
enum class RtvDimension : uint32_t { UNKNOWN = 0, TEXTURE2D = 4, TEXTURE2DMS = 6 };
enum class DsvDimension : uint32_t { UNKNOWN = 0, TEXTURE2D = 3, TEXTURE2DMS = 5 };

enum class ResourceDimension : uint32_t { UNKNOWN = 0, BUFFER = 1, TEXTURE2D = 3 };

// CheckFormatSupport bits.
constexpr uint32_t FORMAT_SUPPORT_BUFFER = 0x1;
constexpr uint32_t FORMAT_SUPPORT_IA_VERTEX_BUFFER = 0x2;
constexpr uint32_t FORMAT_SUPPORT_TEXTURE2D = 0x20;
constexpr uint32_t FORMAT_SUPPORT_MIP = 0x80;
constexpr uint32_t FORMAT_SUPPORT_SHADER_SAMPLE = 0x200;
constexpr uint32_t FORMAT_SUPPORT_RENDER_TARGET = 0x4000;
constexpr uint32_t FORMAT_SUPPORT_BLENDABLE = 0x8000;
constexpr uint32_t FORMAT_SUPPORT_DEPTH_STENCIL = 0x10000;
constexpr uint32_t FORMAT_SUPPORT_CPU_LOCKABLE = 0x20000;
constexpr uint32_t FORMAT_SUPPORT_MULTISAMPLE_RESOLVE = 0x40000;
constexpr uint32_t FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET = 0x200000;

// Swap chains.
constexpr uint32_t USAGE_SHADER_INPUT = 0x10;
constexpr uint32_t USAGE_RENDER_TARGET_OUTPUT = 0x20;
enum class SwapEffect : uint32_t { DISCARD = 0, SEQUENTIAL = 1, FLIP_SEQUENTIAL = 3, FLIP_DISCARD = 4 };
constexpr uint32_t SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2;
constexpr uint32_t MWA_NO_WINDOW_CHANGES = 1;
constexpr uint32_t MWA_NO_ALT_ENTER = 2;
constexpr uint32_t MWA_NO_PRINT_SCREEN = 4;

// ---------------------------------------------------------------- descriptions

struct SampleDesc {
    uint32_t Count = 1;
    uint32_t Quality = 0;
};

struct BufferDesc {
    uint32_t ByteWidth = 0;
    d3d11::Usage Usage = d3d11::Usage::DEFAULT;
    uint32_t BindFlags = 0;
    uint32_t CPUAccessFlags = 0;
    uint32_t MiscFlags = 0;
    uint32_t StructureByteStride = 0;
};

struct Texture2DDesc {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t MipLevels = 1;  // 0: the whole chain down to 1 x 1
    uint32_t ArraySize = 1;  // only 1 is supported
    d3d11::Format Format = d3d11::Format::UNKNOWN;
    d3d11::SampleDesc SampleDesc;
    d3d11::Usage Usage = d3d11::Usage::DEFAULT;
    uint32_t BindFlags = 0;
    uint32_t CPUAccessFlags = 0;
    uint32_t MiscFlags = 0;
};

struct SubresourceData {
    const void* pSysMem = nullptr;
    uint32_t SysMemPitch = 0;
    uint32_t SysMemSlicePitch = 0;
};

struct MappedSubresource {
    void* pData = nullptr;
    uint32_t RowPitch = 0;
    uint32_t DepthPitch = 0;
};

struct Box {
    uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Viewport {
    float TopLeftX = 0, TopLeftY = 0, Width = 0, Height = 0, MinDepth = 0, MaxDepth = 1;
};

struct RenderTargetBlendDesc {
    bool BlendEnable = false;
    d3d11::Blend SrcBlend = d3d11::Blend::ONE;
    d3d11::Blend DestBlend = d3d11::Blend::ZERO;
    d3d11::BlendOp BlendOp = d3d11::BlendOp::ADD;
    d3d11::Blend SrcBlendAlpha = d3d11::Blend::ONE;
    d3d11::Blend DestBlendAlpha = d3d11::Blend::ZERO;
    d3d11::BlendOp BlendOpAlpha = d3d11::BlendOp::ADD;
    uint8_t RenderTargetWriteMask = COLOR_WRITE_ENABLE_ALL;
};

struct BlendDesc {
    bool AlphaToCoverageEnable = false;
    bool IndependentBlendEnable = false;
    d3d11::RenderTargetBlendDesc RenderTarget[8];
};

struct DepthStencilOpDesc {
    d3d11::StencilOp StencilFailOp = d3d11::StencilOp::KEEP;
    d3d11::StencilOp StencilDepthFailOp = d3d11::StencilOp::KEEP;
    d3d11::StencilOp StencilPassOp = d3d11::StencilOp::KEEP;
    d3d11::ComparisonFunc StencilFunc = d3d11::ComparisonFunc::ALWAYS;
};

struct DepthStencilDesc {
    bool DepthEnable = true;
    d3d11::DepthWriteMask DepthWriteMask = d3d11::DepthWriteMask::ALL;
    d3d11::ComparisonFunc DepthFunc = d3d11::ComparisonFunc::LESS;
    bool StencilEnable = false;
    uint8_t StencilReadMask = 0xFF;
    uint8_t StencilWriteMask = 0xFF;
    d3d11::DepthStencilOpDesc FrontFace;
    d3d11::DepthStencilOpDesc BackFace;
};

struct RasterizerDesc {
    d3d11::FillMode FillMode = d3d11::FillMode::SOLID;
    d3d11::CullMode CullMode = d3d11::CullMode::BACK;
    bool FrontCounterClockwise = false;
    int32_t DepthBias = 0;
    float DepthBiasClamp = 0;
    float SlopeScaledDepthBias = 0;
    bool DepthClipEnable = true;
    bool ScissorEnable = false;
    bool MultisampleEnable = false;
    bool AntialiasedLineEnable = false;
};

struct SamplerDesc {
    d3d11::Filter Filter = d3d11::Filter::MIN_MAG_MIP_LINEAR;
    d3d11::TextureAddressMode AddressU = d3d11::TextureAddressMode::CLAMP;
    d3d11::TextureAddressMode AddressV = d3d11::TextureAddressMode::CLAMP;
    d3d11::TextureAddressMode AddressW = d3d11::TextureAddressMode::CLAMP;
    float MipLODBias = 0;
    uint32_t MaxAnisotropy = 1;
    d3d11::ComparisonFunc ComparisonFunc = d3d11::ComparisonFunc::NEVER;
    float BorderColor[4] = {1, 1, 1, 1};
    float MinLOD = -3.402823466e+38f;
    float MaxLOD = 3.402823466e+38f;
};

struct InputElementDesc {
    const char* SemanticName = nullptr;
    uint32_t SemanticIndex = 0;
    d3d11::Format Format = d3d11::Format::UNKNOWN;
    uint32_t InputSlot = 0;
    uint32_t AlignedByteOffset = 0;
    d3d11::InputClassification InputSlotClass = d3d11::InputClassification::PER_VERTEX_DATA;
    uint32_t InstanceDataStepRate = 0;
};

// Views of 2D textures (the union of the original reduced to what 2D needs).
struct ShaderResourceViewDesc {
    d3d11::Format Format = d3d11::Format::UNKNOWN;
    d3d11::SrvDimension ViewDimension = d3d11::SrvDimension::TEXTURE2D;
    uint32_t MostDetailedMip = 0;
    uint32_t MipLevels = 0xFFFFFFFFu;  // -1: all levels from MostDetailedMip
};
struct RenderTargetViewDesc {
    d3d11::Format Format = d3d11::Format::UNKNOWN;
    d3d11::RtvDimension ViewDimension = d3d11::RtvDimension::TEXTURE2D;
    uint32_t MipSlice = 0;
};
struct DepthStencilViewDesc {
    d3d11::Format Format = d3d11::Format::UNKNOWN;
    d3d11::DsvDimension ViewDimension = d3d11::DsvDimension::TEXTURE2D;
    uint32_t Flags = 0;
    uint32_t MipSlice = 0;
};

struct Rational {
    uint32_t Numerator = 0;
    uint32_t Denominator = 1;
};
struct ModeDesc {
    uint32_t Width = 0;
    uint32_t Height = 0;
    d3d11::Rational RefreshRate;
    d3d11::Format Format = d3d11::Format::B8G8R8A8_UNORM;
    uint32_t ScanlineOrdering = 0;
    uint32_t Scaling = 0;
};
struct SwapChainDesc {
    d3d11::ModeDesc BufferDesc;
    d3d11::SampleDesc SampleDesc;
    uint32_t BufferUsage = USAGE_RENDER_TARGET_OUTPUT;
    uint32_t BufferCount = 1;
    void* OutputWindow = nullptr;  // SDL_Window* or null
    bool Windowed = true;
    d3d11::SwapEffect SwapEffect = d3d11::SwapEffect::DISCARD;
    uint32_t Flags = 0;
};

struct AdapterDesc {
    char16_t Description[128] = {};
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint32_t SubSysId = 0;
    uint32_t Revision = 0;
    uint64_t DedicatedVideoMemory = 0;
    uint64_t DedicatedSystemMemory = 0;
    uint64_t SharedSystemMemory = 0;
};

struct OutputDesc {
    char16_t DeviceName[32] = {};
    d3d11::Rect DesktopCoordinates;
    bool AttachedToDesktop = true;
};

// ---------------------------------------------------------------- objects

class Device;
struct ShaderReflection;  // shader_reflection.h

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    uint32_t AddRef();
    uint32_t Release();
    // Device-unique number of the object, in creation order (0 for objects
    // that belong to no device). The recording log names objects by it.
    uint32_t GetId() const { return m_id; }

protected:
    Object() = default;
    virtual ~Object() = default;
    virtual void LastReleased();  // default: delete this
    uint32_t m_refs = 1;
    uint32_t m_id = 0;
    Object* m_refOwner = nullptr;  // when set, references count on it instead
};

class DeviceChild : public Object {
public:
    void GetDevice(Device** device);

protected:
    DeviceChild() = default;
    detail::DeviceImpl* m_device = nullptr;
};

class Resource : public DeviceChild {
public:
    ResourceDimension GetType() const { return m_type; }

protected:
    Resource() = default;
    ResourceDimension m_type = ResourceDimension::UNKNOWN;
};

class Buffer : public Resource {
public:
    void GetDesc(BufferDesc* desc) const;

protected:
    Buffer() = default;
};

class Texture2D : public Resource {
public:
    void GetDesc(Texture2DDesc* desc) const;

protected:
    Texture2D() = default;
};

class View : public DeviceChild {
public:
    // Adds a reference to the viewed resource.
    void GetResource(Resource** resource);

protected:
    View() = default;
};

class ShaderResourceView : public View {
public:
    void GetDesc(ShaderResourceViewDesc* desc) const;

protected:
    ShaderResourceView() = default;
};
class RenderTargetView : public View {
public:
    void GetDesc(RenderTargetViewDesc* desc) const;

protected:
    RenderTargetView() = default;
};
class DepthStencilView : public View {
public:
    void GetDesc(DepthStencilViewDesc* desc) const;

protected:
    DepthStencilView() = default;
};

class BlendState : public DeviceChild {
public:
    void GetDesc(BlendDesc* desc) const;

protected:
    BlendState() = default;
};
class DepthStencilState : public DeviceChild {
public:
    void GetDesc(DepthStencilDesc* desc) const;

protected:
    DepthStencilState() = default;
};
class RasterizerState : public DeviceChild {
public:
    void GetDesc(RasterizerDesc* desc) const;

protected:
    RasterizerState() = default;
};
class SamplerState : public DeviceChild {
public:
    void GetDesc(SamplerDesc* desc) const;

protected:
    SamplerState() = default;
};

// Programs: the reflection read from the bytecode (constant buffers with
// their variables, samplers, textures, input elements) stays with the object.
class VertexShader : public DeviceChild {
public:
    const ShaderReflection& GetReflection() const;

protected:
    VertexShader() = default;
};
class PixelShader : public DeviceChild {
public:
    const ShaderReflection& GetReflection() const;

protected:
    PixelShader() = default;
};

// Our own addition, since container bytecode cannot run here: GLSL 3.30
// programs (without their #version line) that the OpenGL backing compiles at
// once and then draws with instead of the standard behaviour. A program's
// uniforms, samplers and vertex inputs are matched by name: each variable of
// the container's constant buffers feeds the GLSL uniform of that name from
// the bound buffer's contents, each sampler (or texture) binding the GLSL
// sampler of that name on its register, and vertex input i of the input
// signature the GLSL attribute attributes[i] (else the lower-case semantic).
// The vertex program writes gl_Position in Direct3D clip space. E_INVALIDARG
// when the source does not compile (nothing is kept); the recording backing
// keeps the source without compiling it.
HRESULT SetProgramSource(VertexShader* shader, const std::string& glsl, const std::vector<std::string>& attributes);
HRESULT SetProgramSource(PixelShader* shader, const std::string& glsl);
class InputLayout : public DeviceChild {
protected:
    InputLayout() = default;
};

// The immediate context. Its references count on its device.
class Context : public DeviceChild {
public:
    void IASetInputLayout(InputLayout* layout);
    void IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                            const uint32_t* offsets);
    void IASetPrimitiveTopology(PrimitiveTopology topology);
    // The index buffer of DrawIndexed: R16_UINT or R32_UINT indices from
    // `offset` bytes on; a buffer without BIND_INDEX_BUFFER or another format
    // binds none.
    void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset);
    void VSSetShader(VertexShader* shader);
    void PSSetShader(PixelShader* shader);
    void VSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers);
    void PSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers);
    void PSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views);
    void PSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers);
    void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depthStencil);
    void OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask);
    void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef);
    void RSSetState(RasterizerState* state);
    void RSSetViewports(uint32_t count, const Viewport* viewports);
    void RSSetScissorRects(uint32_t count, const Rect* rects);

    void Draw(uint32_t vertexCount, uint32_t startVertex);
    // Draws `indexCount` vertices whose numbers come from the bound index
    // buffer from `startIndex` on, each added to `baseVertex`.
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
    void ClearRenderTargetView(RenderTargetView* view, const float colour[4]);
    void ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil);

    HRESULT Map(Resource* resource, uint32_t subresource, MapType type, uint32_t mapFlags, MappedSubresource* mapped);
    void Unmap(Resource* resource, uint32_t subresource);
    void UpdateSubresource(Resource* dst, uint32_t dstSubresource, const Box* dstBox, const void* data,
                           uint32_t rowPitch, uint32_t depthPitch);
    void CopySubresourceRegion(Resource* dst, uint32_t dstSubresource, uint32_t dstX, uint32_t dstY, uint32_t dstZ,
                               Resource* src, uint32_t srcSubresource, const Box* srcBox);
    void CopyResource(Resource* dst, Resource* src);
    void ResolveSubresource(Resource* dst, uint32_t dstSubresource, Resource* src, uint32_t srcSubresource,
                            Format format);

    void ClearState();
    void Flush();

protected:
    Context() = default;
};

class Adapter;

class Device : public Object {
public:
    HRESULT CreateBuffer(const BufferDesc* desc, const SubresourceData* initialData, Buffer** buffer);
    HRESULT CreateTexture2D(const Texture2DDesc* desc, const SubresourceData* initialData, Texture2D** texture);
    HRESULT CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                     ShaderResourceView** view);
    HRESULT CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc, RenderTargetView** view);
    HRESULT CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc, DepthStencilView** view);
    HRESULT CreateBlendState(const BlendDesc* desc, BlendState** state);
    HRESULT CreateDepthStencilState(const DepthStencilDesc* desc, DepthStencilState** state);
    HRESULT CreateRasterizerState(const RasterizerDesc* desc, RasterizerState** state);
    HRESULT CreateSamplerState(const SamplerDesc* desc, SamplerState** state);
    HRESULT CreateVertexShader(const void* bytecode, size_t length, VertexShader** shader);
    HRESULT CreatePixelShader(const void* bytecode, size_t length, PixelShader** shader);
    HRESULT CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* vertexBytecode,
                              size_t length, InputLayout** layout);

    HRESULT CheckMultisampleQualityLevels(Format format, uint32_t sampleCount, uint32_t* qualityLevels);
    HRESULT CheckFormatSupport(Format format, uint32_t* support);
    FeatureLevel GetFeatureLevel() const;
    // S_OK while the device works; the removal code once it has been removed.
    HRESULT GetDeviceRemovedReason() const;
    void GetImmediateContext(Context** context);
    // The adapter the device runs on (stands in for QueryInterface of the DXGI
    // device followed by GetAdapter).
    HRESULT GetAdapter(Adapter** adapter);

protected:
    Device() = default;
};

class Output : public Object {
public:
    HRESULT GetDesc(OutputDesc* desc) const;
    // Waits for the next vertical blank of the output (timed by its refresh
    // rate; returns at once on the recording backing).
    HRESULT WaitForVBlank();

protected:
    Output() = default;
};

class SwapChain;

class Factory : public Object {
public:
    HRESULT CreateSwapChain(Device* device, const SwapChainDesc* desc, SwapChain** swapChain);
    HRESULT MakeWindowAssociation(void* window, uint32_t flags);

protected:
    Factory() = default;
};

class Adapter : public Object {
public:
    HRESULT GetDesc(AdapterDesc* desc) const;
    // DXGI_ERROR_NOT_FOUND past the last output.
    HRESULT EnumOutputs(uint32_t index, Output** output);
    // The factory that made the adapter (stands in for GetParent).
    HRESULT GetParent(Factory** factory);

protected:
    Adapter() = default;
};

class SwapChain : public Object {
public:
    HRESULT GetBuffer(uint32_t index, Texture2D** buffer);
    HRESULT Present(uint32_t syncInterval, uint32_t flags);
    // Width or height 0 take the window's client size. Fails with
    // DXGI_ERROR_INVALID_CALL while references to the back buffer are held.
    HRESULT ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format, uint32_t flags);
    // Exclusive full screen. Borderless full screen is a windowed swap chain
    // on a window the size of the monitor (the window code's business).
    HRESULT SetFullscreenState(bool fullscreen, Output* target);
    HRESULT GetFullscreenState(bool* fullscreen, Output** target);
    HRESULT GetDesc(SwapChainDesc* desc) const;
    HRESULT GetContainingOutput(Output** output);

protected:
    SwapChain() = default;
};

// ---------------------------------------------------------------- creation

enum class Backing : uint32_t { OpenGL = 0, Recording = 1 };

// What the next CreateDevice builds. The default is the OpenGL backing.
struct BackingConfig {
    Backing backing = Backing::OpenGL;
    // Recording backing only: the highest feature level the device offers,
    // whether it refuses a level list holding 11_1 with E_INVALIDARG (as the
    // first Direct3D 11.0 runtimes did), the driver types that fail, the
    // multisample counts offered (bit n = count n), and output 0's size.
    FeatureLevel maxFeatureLevel = FeatureLevel::LEVEL_11_0;
    bool refuseLevel11_1 = false;
    uint32_t failingDriverTypes = 0;  // bit (1 << DriverType)
    uint32_t multisampleCounts = (1u << 2) | (1u << 4) | (1u << 8);
    int32_t outputWidth = 1920;
    int32_t outputHeight = 1080;
    // Both backings: record the call log (always on for the recording backing).
    bool record = false;
};
void SetBackingConfig(const BackingConfig& config);
BackingConfig GetBackingConfig();

// D3D11CreateDevice's shape without the adapter, software module and SDK
// version. The first feature level of the list that the device can offer is
// taken (a null list means 11_0 down to 9_1). The OpenGL backing needs SDL
// video; it initialises the video subsystem itself when nobody has.
HRESULT CreateDevice(DriverType driverType, uint32_t flags, const FeatureLevel* levels, uint32_t levelCount,
                     Device** device, FeatureLevel* featureLevel, Context** context);

// ---------------------------------------------------------------- fault switches

// Makes the next Present of any swap chain fail once with the given result
// (device removed by default). A removing result (device removed, reset or
// hung) also marks the device removed: its GetDeviceRemovedReason answers the
// code and its Create calls fail with DXGI_ERROR_DEVICE_REMOVED.
void FailNextPresent(HRESULT result = DXGI_ERROR_DEVICE_REMOVED);
// One-shot results for the other calls whose failures the renderer handles:
// SetFullscreenState(true) (DXGI_ERROR_NOT_CURRENTLY_AVAILABLE), the swap
// chain creation (DXGI_STATUS_OCCLUDED) and ResizeBuffers.
void FailNextSetFullscreenState(HRESULT result = DXGI_ERROR_NOT_CURRENTLY_AVAILABLE);
void FailNextCreateSwapChain(HRESULT result = DXGI_STATUS_OCCLUDED);
void FailNextResizeBuffers(HRESULT result = DXGI_ERROR_DEVICE_REMOVED);

// Processor time, in seconds, used so far by the device's rendering thread
// (the OpenGL backing drives the driver from a thread of its own); 0 for a
// backing without one.
double RenderThreadSeconds(Device* device);

// Bytes per row of a subresource level in the layout Map and the staging
// copies use (rows of 4 x 4 blocks for the block-compressed formats).
uint32_t RowPitch(Format format, uint32_t width);
uint32_t RowCount(Format format, uint32_t height);

}  // namespace d3d11

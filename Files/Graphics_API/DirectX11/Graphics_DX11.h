#pragma once
// The renderer over the Direct3D-11-shaped device of compat/d3d11: the device
// and swap chain, the vertex batch, the five transform matrices, the cached
// render and sampler states with their device-level state objects and
// constant buffers, GPU textures and render targets, and the frame's
// presentation and pacing. Everything runs on the main thread.
#include <cstdint>

#include "compat/d3d11/d3d11.h"

struct Matrix44;
struct GPUTexture;
struct GPUVertexBuffer;
struct TexturedVertex;

// ---------------------------------------------------------------- device and display

// The window record the renderer reads and writes: client size, the full-screen
// request and whether exclusive full screen is active, borderless full screen,
// whether the window is active, the no-vsync byte and the uncloak counter.
struct WindowInfo {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t fullScreen = 0;
    uint8_t exclusive = 0;
    uint8_t borderless = 0;
    uint8_t active = 1;
    uint8_t noVsync = 0;
    int32_t uncloakCount = 0;
};
extern WindowInfo g_WindowInfo;

// Vertical-blank pacing of Graphics::PaceFrame.
struct FramePacingRecord {
    int64_t lastTime = -1;
    int64_t previousTime = -1;
    int64_t timingError = 0;
    int64_t waits[60] = {};
    int32_t write = 0;
    int32_t read = 0;
    int32_t slow = 0;
    uint8_t sleepFallback = 0;
    int32_t lastMonitor = -1;
    float compositorRate = 60.0f;
    float displayRate = 60.0f;
};

struct DisplayState {
    d3d11::Device* device = nullptr;
    d3d11::Context* context = nullptr;
    uint32_t featureLevel = 0;
    d3d11::SwapChain* swapChain = nullptr;
    d3d11::Texture2D* backBuffer = nullptr;
    d3d11::RenderTargetView* backBufferView = nullptr;
    d3d11::AdapterDesc adapterDesc;
    void* hwnd = nullptr;  // SDL_Window* or null
    uint32_t initFlags = 0;
    int32_t swapWidth = 0, swapHeight = 0;
    int32_t windowWidth = 0, windowHeight = 0;
    int32_t renderWidth = 0, renderHeight = 0;
    int32_t outputWidth = 0, outputHeight = 0;
    uint8_t deviceLost = 0;
    uint8_t deviceReady = 0;
    uint8_t resizing = 0;
    int32_t aaLevel = 0;
    uint32_t aaSupport = 0;
    uint8_t vsync = 0;
    uint8_t textureInterpolation = 0;
    uint8_t keepAspect = 0;
    // Presentation.
    uint32_t presentCount = 0;
    uint8_t firstShowPending = 0;
    int32_t resetCountdown = 0;
    int32_t inScene = 0;
    int64_t presentTime = 0;
    int64_t vblankWaitTime = 0;
    FramePacingRecord pacing;
    // Display-mode memory.
    int32_t startWidth = -1, startHeight = -1;
    int32_t pendingWidth = -1, pendingHeight = -1;
    int32_t savedWidth = -1, savedHeight = -1;
    uint8_t keepRect = 0;
};
extern DisplayState g_Display;

// What the main loop tells the pacing: timing method (0 sleep, 1 count vertical
// blanks, 2 system timing), frame rate and vertical blanks per frame.
struct PacingInputs {
    int32_t timingMethod;
    int32_t frameRate;
    int32_t vblanksPerFrame;
};

namespace Graphics {

// Start-up, device, swap chain, teardown.
void CreateDevice();
bool InitDisplay(void* window, int32_t width, int32_t height, uint32_t flags);
void CreateSwapChain(void* window, int32_t width, int32_t height, uint32_t flags);
void RecoverDevice();
void ReleaseDevice();
void Shutdown();
void CheckHResult(d3d11::HRESULT result, const char* call, const char* file, int32_t line);
int32_t GetDisplayWidth();
int32_t GetDisplayHeight();
int32_t GetWindowWidth();
int32_t GetWindowHeight();
d3d11::Rect GetMonitorRect();
void GetMonitorSize(int32_t* width, int32_t* height);
int32_t GetCursorX();
int32_t GetCursorY();
void SetCursor(int32_t x, int32_t y);
bool ShadersSupported();
void InitDebugOverlay();
bool DeviceExists();
// The texture id of the 1 x 1 white texture-page texture the shapes draw with (-1 before start-up).
int32_t GetSolidColourTexture();

// Frames, presentation, pacing, display modes.
bool BeginFrame();
bool EndFrame(bool present);
void BeginScene();
void EndScene();
bool Present();
void BlitFrameTarget();
bool PaceFrame();
void ApplyDisplayMode();
bool ResetDisplay();
void ResizeWindowToPending();
void SetRenderSize(int32_t width, int32_t height);
void GetRenderSize(int32_t* width, int32_t* height);
void SetAntialiasLevel(int32_t level);
void SetVSync(bool flag);
// Where the pacing reads the main loop's record (null: sleep timing at 60
// frames per second without vertical blanks) and the idle work offered the
// time before a wait (returns the time left; null: none).
void SetPacingSource(PacingInputs (*source)(), int64_t (*idle)(int64_t micros));
// The clock and sleep the pacing uses (tests inject their own); null restores the runner's.
void SetPacingClock(int64_t (*now)(), void (*sleep)(int64_t micros));
// Whether vertical-blank pacing fell back to sleeping, and the display's refresh rate.
bool GetSleepFallback();
float GetDisplayRefreshRate();

// Viewport and scissor.
void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void ApplyViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height);
void GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void GetDeviceViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void GetScissorRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height);

}  // namespace Graphics

// Starts the renderer for the window (an SDL_Window* or null for a window-less device).
bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t flags);

// ---------------------------------------------------------------- vertex batching

struct GPUVertexBuffer {
    GPUVertexBuffer* next = nullptr;
    uint32_t flags = 0;  // 2 dynamic
    d3d11::Buffer* buffer = nullptr;
    uint32_t formatWord = 0;
    uint32_t stride = 0;
    uint32_t used = 0;
    uint32_t size = 0;
    uint64_t lastFrame = 0;

    bool Create(uint32_t formatWord, uint32_t count, uint32_t flags);
    void Upload(const void* data, uint32_t bytes);
    void Release();
};

struct BatchStatistics {
    uint32_t allocCalls = 0;
    uint32_t batches = 0;
    uint32_t vertices = 0;  // written for the device: a quad batch's quads count 4 each
    uint32_t largestBatch = 0;
    uint32_t largestFrame = 0;
    uint32_t longestSearch = 0;
    uint32_t lastFrameBatches = 0;
    uint32_t lastFrameVertices = 0;
};

struct BatchState {
    int32_t prim = -1;
    GPUTexture* texture = nullptr;
    uint32_t format = 0;
    uint32_t stride = 0;
    uint32_t count = 0;
    uint8_t noExtend = 1;
    // A batch of textured quads (triangle list, format 24) kept as four
    // vertices each and drawn through the shared quad index buffer.
    uint8_t quads = 0;
    // Quads written as four vertices into six-vertex room of a triangle-list
    // batch, spread to six at the batch's next call.
    uint32_t pendingAt = 0;
    uint32_t pendingQuads = 0;
    uint8_t* scratch = nullptr;
    uint32_t scratchBytes = 0;
    uint32_t scratchVerts = 0;
    uint64_t frame = 1;
    BatchStatistics stats;
};
extern BatchState g_Batch;

// The ring of dynamic vertex buffers (tests read it).
struct VertexRing {
    GPUVertexBuffer* head = nullptr;
    GPUVertexBuffer* current = nullptr;
    uint32_t count = 0;
};
extern VertexRing g_VertexRing;

constexpr uint32_t kCustomVertexFormatBit = 0x1000000u;

namespace Graphics {
void* AllocVerts(int32_t prim, GPUTexture* texture, uint32_t format, uint32_t count);
// Room for `quads` textured quads of four 24-byte vertices each (top left, top
// right, bottom right, bottom left), drawn as triangle lists TL TR BR, BR BL
// TL with `texture`; they join a pending triangle-list batch of the same
// texture as if written as six vertices. Null when nothing can be reserved.
TexturedVertex* AllocQuads(GPUTexture* texture, uint32_t quads);
// The most vertices one quad batch holds; the scratch block grows to it
// rather than splitting quads of one texture into several draws.
constexpr uint32_t kQuadBatchVertices = 1u << 21;
void UnallocVerts(uint32_t count);
void Flush();
// `quads`: the vertices are quads of four drawn through the quad index buffer.
void DrawPrimitive(int32_t prim, uint32_t count, uint32_t offset, uint32_t format, d3d11::Buffer* buffer,
                   bool quads = false);
void DrawVertexBuffer(int32_t prim, uint32_t count, uint32_t offset, uint32_t format, GPUTexture* texture,
                      GPUVertexBuffer* record);
constexpr uint32_t GetMaxBatchVertices() { return 16384; }
constexpr uint32_t GetMaxBatchBytes() { return 0x90000; }
inline bool CanDrawFromGPUBuffer(int32_t prim) { return prim != 6; }
inline bool KeepsGPUBuffers() { return true; }
inline bool FormatIsDrawable(uint32_t usageMask) { return (usageMask & 6) == 6; }
void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
// The renderer's built-in pixel programs found by name (the text programs
// "__vq_sdf_shader", "__vq_sdf_effect_shader" and "__vq_sdf_blur_shader"); null
// for another name or before the device exists.
d3d11::PixelShader* FindBuiltinPixelShader(const char* name);
// A pixel program textured batches draw with in place of the built-in one,
// its constants bound to pixel slot 1 (null: the built-in program); the
// pending batch is flushed first when it changes.
void SetTexturedPixelOverride(d3d11::PixelShader* shader, d3d11::Buffer* constants);
d3d11::PixelShader* GetTexturedPixelOverride();
// The texture stage batches bind their texture on.
int32_t GetBaseTextureStage();
void SetBaseTextureStage(int32_t stage);
}  // namespace Graphics

void VertexBuilder_Create();
void VertexBuilder_Release();
void VertexBuilder_EndFrame();

// ---------------------------------------------------------------- matrices

enum : int32_t { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2, MATRIX_WORLD_VIEW = 3, MATRIX_WVP = 4 };

struct Frustum {
    float planes[6][4];
    static void SetFromMatrix(Frustum* frustum, const float m[16]);
};

struct ViewRect {
    float x, y, width, height, angle;
};
struct CullRect {
    float left, top, right, bottom;
};
struct ProjectionRecord {
    uint8_t orthographic;
    float zNear, zFar;
};

namespace Graphics {
void SetMatrix(int32_t slot, const float m[16]);
void SetMatrices(const Matrix44* world, const Matrix44* view, const Matrix44* projection);
void GetMatrix(int32_t slot, float out[16]);
float* GetMatrixSlot(int32_t slot);
void SetView2D(float x, float y, float width, float height, float angle);
void SetCullRect(float x, float y, float width, float height, float angle);
void SetCullRectFromMatrices(const Matrix44& view, const Matrix44& projection, const Matrix44* inverseView,
                             const Matrix44* inverseViewProjection);
const Frustum& GetFrustumPlanes();
const ViewRect& GetViewRect();
// The last view rectangle: SetView2D records it, and so does a camera pointed
// at a rectangle (the surface stack saves it when no camera is active).
void RecordViewRect(const ViewRect& view);
const CullRect& GetCullRect();
// Sets the cull rectangle's four edges as given.
void SetCullRectEdges(const CullRect& rect);
const ProjectionRecord& GetProjectionRecord();
bool CameraChanged();
// Keeps world, view and projection and sets each to the identity (drawing in
// clip space: the frame blit, the quad clear); RestoreMatrices sets them back.
void SaveMatricesAsIdentity(float saved[3][16]);
void RestoreMatrices(const float saved[3][16]);
}  // namespace Graphics

// matrix_set's worker: slot 0 view, 1 projection, 2 world, from a script array
// of 16 numbers ("Illegal argument type, expecting matrix" for a non-array,
// "Illegal matrix" for another length). A new view or projection recomputes
// the culling rectangle (the projection's y flipped while a surface is the
// target).
struct RValue;
void Matrix_SetFromValue(int32_t slot, const RValue* value);

// ---------------------------------------------------------------- render states

constexpr int32_t kRenderStateCount = 38;
constexpr int32_t kSamplerStageCount = 8;
constexpr int32_t kSamplerStateCount = 10;

enum RenderState : int32_t {
    RS_ZTESTENABLE = 1, RS_FILLMODE = 2, RS_ZWRITEENABLE = 4, RS_ALPHATESTENABLE = 5, RS_SRCBLEND = 6,
    RS_DESTBLEND = 7, RS_CULLMODE = 8, RS_ZFUNC = 9, RS_ALPHATESTREF = 10, RS_ALPHATESTFUNC = 11,
    RS_BLENDENABLE = 12, RS_FOGENABLE = 13, RS_FOGCOLOR = 15, RS_FOGSTART = 17, RS_FOGEND = 18,
    RS_LIGHTINGENABLE = 21, RS_COLORWRITEENABLE = 24, RS_STENCILENABLE = 25, RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27, RS_STENCILPASS = 28, RS_STENCILFUNC = 29, RS_STENCILREF = 30, RS_STENCILREADMASK = 31,
    RS_STENCILWRITEMASK = 32, RS_SEPALPHAENABLE = 33, RS_SRCBLENDALPHA = 34, RS_DESTBLENDALPHA = 35,
    RS_BLENDOP = 36, RS_BLENDOPALPHA = 37,
};
enum SamplerState : int32_t {
    SS_MAGFILTER = 0, SS_MINFILTER = 1, SS_ADDRESSU = 2, SS_ADDRESSV = 3, SS_MIPFILTER = 4, SS_MINMIP = 5,
    SS_MAXMIP = 6, SS_MIPBIAS = 7, SS_MAXANISO = 8, SS_MIPENABLE = 9,
};


class RenderStateManager {
public:
    static void SetRenderState(int32_t index, int32_t value);
    static int32_t GetRenderState(int32_t index);
    static void SetSamplerState(int32_t stage, int32_t state, int32_t value);
    static int32_t GetSamplerState(int32_t stage, int32_t state);
    static int32_t GetAppliedSamplerState(int32_t stage, int32_t state);
    static void RecordTexture(int32_t stage, GPUTexture* texture);
    static void ForgetTexture(GPUTexture* texture);
    static void ApplyDirty();
    static void Flush();
    static void Init();
    static void SaveStates();
    static void RestoreStates(bool restoreTextures);
    static int32_t PeekPrevState(int32_t index);
    // Writes render states 1..37 as little-endian int32 through the writer; returns 37.
    static int32_t WriteRenderStates(void (*write)(void* user, const void* bytes, uint32_t size), void* user);
    // Inspection.
    static uint64_t AnyDirty();
    static uint64_t RenderDirty();
    static int32_t StackCount();
    static GPUTexture* RecordedTexture(int32_t stage);
    static GPUTexture* StackTexture(int32_t entry, int32_t stage);
};

namespace Graphics {
void SetBlendMode(int32_t mode);
void SetLightingEnable(bool flag);
// The light block the lit program reads (g_LightTable); each sets the
// lights-changed bit. An index outside 0..7 is ignored by all but EnableLight,
// whose callers check it. Colours are words with red in the low byte.
void SetDirectionalLight(int32_t index, float dx, float dy, float dz, uint32_t colour);
void SetPointLight(int32_t index, float x, float y, float z, float range, uint32_t colour);
void EnableLight(int32_t index, bool enabled);
void SetAmbientColour(uint32_t colour);
void SetTextureInterpolation(bool on);
bool GetTextureInterpolation();
}  // namespace Graphics

// The device-level description the render states map onto.
struct DeviceStateDesc {
    int32_t srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colourWriteMask;
    uint8_t blendEnable, depthEnable;
    int32_t depthFunc;
    uint8_t depthWrite, lightingEnable;
    int32_t cullMode, fillMode;
    int32_t magFilter[8], minFilter[8], mipFilter[8], addressU[8], addressV[8];
    float minLOD[8], maxLOD[8], lodBias[8];
    int32_t maxAniso[8];
    uint8_t alphaTestEnable;
    int32_t alphaRef;
    uint8_t fogEnable;
    int32_t fogColour;
    float fogStart, fogEnd;
    uint8_t stencilEnable;
    int32_t stencilRef, stencilReadMask, stencilWriteMask, stencilFunc, stencilFail, stencilDepthFail,
        stencilPass;
};

enum : uint32_t {
    SM_DIRTY_MATRICES = 0x1, SM_DIRTY_BLEND = 0x2, SM_DIRTY_DEPTH = 0x4, SM_DIRTY_RASTER = 0x8,
    SM_DIRTY_SAMPLERS = 0xFF0, SM_DIRTY_PIXEL_MATERIAL = 0x1000, SM_DIRTY_VERTEX_MATERIAL = 0x2000,
    SM_DIRTY_LIGHTS = 0x4000,
};

// The lights as the drawing code defines them; all off until it exists.
struct LightEntry {
    int32_t kind = 0;  // 0 directional, 1 point
    uint8_t enabled = 0;
    float vector[3] = {0, 0, 0};
    float range = 0;
    float colour[4] = {0, 0, 0, 1};
};
struct LightTable {
    LightEntry lights[8];
    float ambient[4] = {0, 0, 0, 1};
};
extern LightTable g_LightTable;

class StateManager {
public:
    static void SetRenderState(int32_t index, int32_t value);
    static void SetSamplerState(int32_t stage, int32_t state, int32_t value);
    static void Apply(bool upload);
    static int32_t ApplySamplers();
    static void ResetDesc();
    static void SaveDesc();
    static void RestoreDesc();
    static void Release();
    static DeviceStateDesc& Desc();
    static uint32_t& DirtyFlags();
    static bool LightingEnabled();
    // The built-in constant buffers' contents as they are uploaded: 192, 16,
    // 528 and 32 bytes.
    static void BuildMatrixBuffer(uint8_t* out);
    static void BuildVertexMaterial(uint8_t* out);
    static void BuildLightBuffer(uint8_t* out);
    static void BuildPixelMaterial(uint8_t* out);
};

// Value mappings onto the device enumerations.
namespace StateMapping {
d3d11::Blend ColourBlend(int32_t v);
d3d11::Blend AlphaBlend(int32_t v);
d3d11::BlendOp BlendOperation(int32_t v);
d3d11::ComparisonFunc Comparison(int32_t v);
d3d11::StencilOp StencilOperation(int32_t v);
d3d11::FillMode Fill(int32_t v);
d3d11::CullMode Cull(int32_t v);
}  // namespace StateMapping

// ---------------------------------------------------------------- the shader hooks

// The current user shader (ShaderM.h has the rest).
struct CShader;
CShader* Shader_GetCurrent();
void Shader_SetPending(CShader* shader);
void Shader_Apply();

// ---------------------------------------------------------------- textures

struct GPUTextureResources {
    d3d11::Texture2DDesc desc;
    d3d11::Texture2D* texture = nullptr;
    d3d11::ShaderResourceView* srv = nullptr;
    d3d11::Texture2D* msTexture = nullptr;
    d3d11::RenderTargetView* rtv = nullptr;
    d3d11::DepthStencilView* dsv = nullptr;
    uint32_t flags = 0;  // 1 resolve pending, 2 multisampled, 4 may take mips, 8 mips uploaded
};

enum : uint32_t {
    TEX_FULL_SIZE = 0x2, TEX_MARKED_MIPS = 0x10, TEX_HAS_MIPS = 0x20, TEX_COUNTED = 0x80, TEX_KEPT = 0x100,
    TEX_DEPTH = 0x200, TEX_DDS_LEVELS = 0x400,
};

struct GPUTexture {
    uint32_t format = 0;
    int32_t width = 0, height = 0;
    int32_t mipCount = 0;
    int32_t textureId = -1;
    uint32_t sampleCount = 1;
    uint32_t flags = 0;
    GPUTextureResources* resources = nullptr;
    uint8_t* pixelBlock = nullptr;
    uint8_t* pixels = nullptr;
    uint8_t* sourceData = nullptr;
    uint32_t sourceSize = 0;
    uint8_t renderTarget = 0;
    GPUTexture* next = nullptr;
};

struct TextureDescription {
    int32_t width = 0, height = 0, bitsPerPixel = 0;
    uint32_t format = 0;
    int32_t mipCount = 0;
};

namespace Graphics {
GPUTexture* CreateTexture(int32_t width, int32_t height, int32_t mipCount, uint32_t creationFlags, uint32_t format);
GPUTexture* CreateTextureFromPixels(const void* pixels, uint32_t size, int32_t width, int32_t height,
                                    TextureDescription* outDescription, uint32_t format);
bool CopySurface(GPUTexture* texture, int32_t width, int32_t height, const void* pixels, uint32_t size,
                 uint32_t format);
bool UpdateTextureRegion(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
void EnsureTexture(GPUTexture* texture, bool resolve, int32_t mipMode, const void* pixels, int32_t width,
                   int32_t height);
void PrepareTexture(GPUTexture* texture);
void PrepareTextureWithData(GPUTexture* texture, const void* pixels, int32_t width, int32_t height);
void ReleaseTexture(GPUTexture* texture);
void ReleaseTextureResources(GPUTexture* texture);
void FreeTexture(GPUTexture* texture);
void SetTexture(int32_t stage, GPUTexture* texture);
void SetTextureStage(int32_t stage, GPUTexture* texture, bool force);
GPUTexture* GetStageTexture(int32_t stage);
void ResetTextureStages();
bool PushRenderTargets();
bool PopRenderTargets();
bool SetRenderTarget(int32_t slot, GPUTexture* texture, GPUTexture* depthTexture);
void ApplyRenderTargets();
int32_t GetRenderTargetLevel();
GPUTexture* GetRenderTargetSlot(int32_t level, int32_t slot);  // slots 0..3 colour, 4 depth
void CreateWhiteTexture();
void CreateFrameTarget();
void FreeFrameTarget();  // the frame target and its depth-stencil
void FreeDefaultTextures();
void RecreateDefaultTextures();
void RecreateFrameTarget();
GPUTexture* GetWhiteTexture();
GPUTexture* GetFrameTarget();
d3d11::Format GetDXGIFormat(uint32_t format);
uint32_t BytesPerPixel(uint32_t format);
void UpdateMaxTextureSize();
int32_t GetMaxTextureSize();
uint32_t GetTextureSwapCount();
void PrefetchTexture(GPUTexture* texture);
void SetTexturePriority(GPUTexture* texture, int32_t priority);
GPUTexture* AllTextures();
}  // namespace Graphics

void SetupD3DTexture(GPUTexture* texture, int32_t mipMode, const void* pixels, int32_t width, int32_t height);
// Builds the box-filtered mip levels of RGBA8 pixels into the texture's resources (levels 1..count-1).
void Texture_BoxFilterLevel(const uint32_t* source, int32_t width, int32_t height, uint32_t* destination);

// ---------------------------------------------------------------- textures from encoded images

namespace Graphics {
// A texture for an encoded image (PNG, QOI, JPEG, GIF, "RAW ", DDS) told by its
// first bytes; only the header is read. The block is kept as the texture's
// source (not copied). Null for a block of no known kind.
GPUTexture* CreateTextureFromImage(const void* data, uint32_t size, TextureDescription* outDescription,
                                   int32_t ignored, bool applyScale);
}  // namespace Graphics

bool DDS_ReadHeader(const void* data, uint32_t size, int32_t* width, int32_t* height, int32_t* mipCount,
                    uint32_t* format, uint32_t* reserved0, uint32_t* reserved1);
// A memory-manager copy of the pixel data after the header(s); *outSize its bytes.
uint8_t* DDS_CopyPixelData(const void* data, uint32_t size, uint32_t* outSize);

// The pixels of a texture's source image, decoded for its GPU copy.
struct DecodedSource {
    enum Release : uint8_t { kNone, kPNG, kBlock, kDDS };
    const uint8_t* pixels = nullptr;
    uint64_t bytes = 0;
    int32_t width = 0, height = 0;
    Release release = kNone;
};
bool Texture_DecodeSource(const GPUTexture* texture, DecodedSource* out);
void Texture_ReleaseDecoded(DecodedSource* source);

// ---------------------------------------------------------------- read-back and surface copies

struct RValue;
namespace Graphics {
// Pixel blocks are memory-manager blocks owned by the caller: width x height x
// bytes per pixel, rows top first; the parts outside the texture are zero.
uint8_t* ReadTexturePixels(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t* ReadTextureRect(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t* CaptureBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* outFormat);
bool GetBackBufferPixel(int32_t x, int32_t y, RValue* out);
void WriteTexturePixels(const void* pixels, GPUTexture* texture, int32_t x, int32_t y, int32_t width,
                        int32_t height);
float* ReadDepthPixels(GPUTexture* depthTexture);
bool WriteDepthPixels(const float* values, GPUTexture* depthTexture);
void CopySurfaceRegion(GPUTexture* destination, int32_t x, int32_t y, GPUTexture* source, int32_t sourceX,
                       int32_t sourceY, int32_t width, int32_t height);
bool CheckSurfaceFormat(uint32_t format);
}  // namespace Graphics

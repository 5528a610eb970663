// The device and swap chain of the game window: start-up with its fall-backs,
// swap-chain creation and resizing, device recovery and teardown, the report
// of failed device calls; the frame brackets, presentation, frame pacing and
// display modes; the viewport and scissor.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Run/GameWindow.h"
#include "compat/window/window.h"

DisplayState g_Display;
WindowInfo g_WindowInfo;

namespace {

constexpr const char* kFile = "Files/Graphics_API/DirectX11/Graphics_DisplayM";

struct ViewportState {
    int32_t logical[4] = {0, 0, 0, 0};
    int32_t device[4] = {0, 0, 0, 0};
    int32_t scissor[4] = {0, 0, 0, 0};
};
ViewportState g_vp;

int32_t g_solidColourTexture = -1;

PacingInputs DefaultPacingInputs() { return PacingInputs{0, 60, 0}; }
PacingInputs (*g_pacingSource)() = &DefaultPacingInputs;
int64_t (*g_pacingIdle)(int64_t) = nullptr;
int64_t RunnerNow() { return RunnerClock_Now(); }
void RunnerSleep(int64_t micros) { RunnerClock_Sleep(micros, true); }
int64_t (*g_now)() = &RunnerNow;
void (*g_sleep)(int64_t) = &RunnerSleep;

template <typename T>
void SafeRelease(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

SDL_Window* SdlWindow() { return static_cast<SDL_Window*>(g_Display.hwnd); }

wnd::Window* LayerWindow()
{
    SDL_Window* w = SdlWindow();
    return w ? wnd::FindWindowBySDLID(SDL_GetWindowID(w)) : nullptr;
}

int32_t WindowDisplayIndex()
{
    SDL_Window* w = SdlWindow();
    const int32_t i = w ? SDL_GetWindowDisplayIndex(w) : 0;
    return i < 0 ? 0 : i;
}

void UnbindTargets()
{
    if (g_Display.context) g_Display.context->OMSetRenderTargets(0, nullptr, nullptr);
}

// Exclusive full screen was asked for: it is active unless the window is occluded.
void NoteExclusive(bool occluded)
{
    if (occluded)
        DebugConsole().Output("Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n");
    g_WindowInfo.exclusive = occluded ? 0 : 1;
}

void ResetVBlankRing(FramePacingRecord& p)
{
    p.write = p.read = p.slow = 0;
}

// Places the window's client rectangle: at its own top-left with keep, else
// centred on the monitor.
void PlaceWindow(bool keep, int32_t width, int32_t height)
{
    SDL_Window* w = SdlWindow();
    if (!w) return;
    if (keep) {
        SDL_SetWindowSize(w, g_WindowInfo.width, g_WindowInfo.height);
        return;
    }
    const d3d11::Rect m = Graphics::GetMonitorRect();
    const int32_t left = m.left + (m.right - m.left - width + 1) / 2;
    const int32_t top = m.top + (m.bottom - m.top - height + 1) / 2;
    SDL_SetWindowSize(w, width, height);
    SDL_SetWindowPosition(w, left, top);
}

// The game window keeps its own record (size, full-screen request, focus) and
// the size a resize left pending; the display mode is applied to what it holds
// now. A size the window itself took keeps the window where it is.
void TakeWindowRecord()
{
    if (GameWindow_Get() == nullptr) return;
    const WindowBlock b = WindowBlock_Load();
    g_WindowInfo.fullScreen = b.fullScreen;
    g_WindowInfo.borderless = b.borderlessFullscreen;
    g_WindowInfo.active = b.hasFocus;
    g_WindowInfo.width = Window_GetWidth();
    g_WindowInfo.height = Window_GetHeight();
    if (g_PendingWindowSize.changed && g_PendingWindowSize.width > 0 && g_PendingWindowSize.height > 0) {
        g_Display.pendingWidth = g_PendingWindowSize.width;
        g_Display.pendingHeight = g_PendingWindowSize.height;
        g_Display.keepRect = 1;
        g_PendingWindowSize.changed = false;
    }
}

}  // namespace

// ---------------------------------------------------------------- small helpers

int32_t Graphics::GetDisplayWidth() { return g_Display.outputWidth; }
int32_t Graphics::GetDisplayHeight() { return g_Display.outputHeight; }
int32_t Graphics::GetWindowWidth() { return g_WindowInfo.width; }
int32_t Graphics::GetWindowHeight() { return g_WindowInfo.height; }
bool Graphics::DeviceExists() { return g_Display.device != nullptr; }
int32_t Graphics::GetSolidColourTexture() { return g_solidColourTexture; }

d3d11::Rect Graphics::GetMonitorRect()
{
    wnd::Rect b;
    if (wnd::GetDisplayBounds(WindowDisplayIndex(), &b)) return d3d11::Rect{b.left, b.top, b.right, b.bottom};
    int32_t w = 0, h = 0;
    wnd::GetScreenSize(&w, &h);
    return d3d11::Rect{0, 0, w, h};
}

void Graphics::GetMonitorSize(int32_t* width, int32_t* height)
{
    const d3d11::Rect r = GetMonitorRect();
    if (width) *width = r.right - r.left;
    if (height) *height = r.bottom - r.top;
}

int32_t Graphics::GetCursorX()
{
    int32_t x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return x;
}

int32_t Graphics::GetCursorY()
{
    int32_t x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return y;
}

void Graphics::SetCursor(int32_t x, int32_t y)
{
    if (g_WindowInfo.active) SDL_WarpMouseGlobal(x, y);
}

bool Graphics::ShadersSupported() { return true; }

// The debug overlay is not built yet: nothing to start.
void Graphics::InitDebugOverlay() {}

// ---------------------------------------------------------------- failed calls

void Graphics::CheckHResult(d3d11::HRESULT result, const char* call, const char* file, int32_t line)
{
    if (result >= 0 || g_Display.deviceLost) return;
    const char* name = file ? file : "";
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') name = p;
    char message[1024];
    int32_t n = std::snprintf(message, sizeof message, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                              static_cast<uint32_t>(result), call ? call : "", line, name);
    if (result == d3d11::DXGI_ERROR_DEVICE_REMOVED) {
        g_Display.deviceLost = 1;
        const d3d11::HRESULT reason = g_Display.device ? g_Display.device->GetDeviceRemovedReason() : result;
        if (n >= 0 && size_t(n) < sizeof message)
            std::snprintf(message + n, sizeof message - size_t(n), "\nDevice lost - reason: 0x%x\n",
                          static_cast<uint32_t>(reason));
        if (reason == d3d11::DXGI_ERROR_DEVICE_REMOVED) {
            DebugConsole().OutputText(message);
            return;
        }
    }
    ShowMessageBox(message);
}

// ---------------------------------------------------------------- device

void Graphics::CreateDevice()
{
    g_Display.deviceLost = 0;
    using d3d11::FeatureLevel;
    static const FeatureLevel kLevels[7] = {FeatureLevel::LEVEL_11_1, FeatureLevel::LEVEL_11_0,
                                            FeatureLevel::LEVEL_10_1, FeatureLevel::LEVEL_10_0,
                                            FeatureLevel::LEVEL_9_3,  FeatureLevel::LEVEL_9_2,
                                            FeatureLevel::LEVEL_9_1};
    const d3d11::DriverType kDrivers[2] = {d3d11::DriverType::HARDWARE, d3d11::DriverType::WARP};
    const uint32_t flags = d3d11::CREATE_DEVICE_BGRA_SUPPORT | d3d11::CREATE_DEVICE_VIDEO_SUPPORT;
    d3d11::HRESULT hr = d3d11::E_FAIL;
    int32_t used = -1;
    for (int32_t i = 0; i < 2 && used < 0; ++i) {
        d3d11::Device* device = nullptr;
        d3d11::Context* context = nullptr;
        FeatureLevel level{};
        hr = d3d11::CreateDevice(kDrivers[i], flags, kLevels, 7, &device, &level, &context);
        // Runtimes that do not know 11_1 refuse the whole list.
        if (hr == d3d11::E_INVALIDARG) hr = d3d11::CreateDevice(kDrivers[i], flags, kLevels + 1, 6, &device, &level, &context);
        if (d3d11::Succeeded(hr)) {
            g_Display.device = device;
            g_Display.context = context;
            g_Display.featureLevel = static_cast<uint32_t>(level);
            used = i;
        }
    }
    CheckHResult(hr, "", kFile, __LINE__);
    if (used == 0) DebugConsole().Output("DirectX11: Using hardware device\n");
    if (used == 1) DebugConsole().Output("DirectX11: Using warp device\n");
}

void Graphics::CreateSwapChain(void* window, int32_t width, int32_t height, uint32_t flags)
{
    DisplayState& d = g_Display;
    d.hwnd = window;
    d.initFlags = flags;
    d.windowWidth = d.swapWidth = width;
    d.windowHeight = d.swapHeight = height;
    if (!d.device) return;
    const bool exclusiveWanted = g_WindowInfo.fullScreen && !g_WindowInfo.borderless;
    d3d11::HRESULT hr;
    if (d.swapChain) {
        DebugConsole().Output("Resizing swap chain...\n");
        d.resizing = 1;
        UnbindTargets();
        SafeRelease(d.backBufferView);
        SafeRelease(d.backBuffer);
        hr = d.swapChain->ResizeBuffers(2, uint32_t(width), uint32_t(height), d3d11::Format::B8G8R8A8_UNORM, 0);
        if (exclusiveWanted) {
            const d3d11::HRESULT fs = d.swapChain->SetFullscreenState(true, nullptr);
            NoteExclusive(fs == d3d11::DXGI_ERROR_NOT_CURRENTLY_AVAILABLE);
        } else {
            d.swapChain->SetFullscreenState(false, nullptr);
            g_WindowInfo.exclusive = 0;
        }
        hr = d.swapChain->ResizeBuffers(2, uint32_t(width), uint32_t(height), d3d11::Format::B8G8R8A8_UNORM, 0);
        d.resizing = 0;
        if (hr == d3d11::DXGI_ERROR_DEVICE_REMOVED) {
            RecoverDevice();
            return;
        }
        CheckHResult(hr, "", kFile, __LINE__);
    } else {
        UnbindTargets();
        d.backBuffer = nullptr;
        d.backBufferView = nullptr;
        d.context->Flush();
        d3d11::Adapter* adapter = nullptr;
        d3d11::Factory* factory = nullptr;
        CheckHResult(d.device->GetAdapter(&adapter), "GR_D3D_Device->QueryInterface", kFile, __LINE__);
        if (adapter) {
            CheckHResult(adapter->GetParent(&factory), "pDXGIAdapter->GetParent", kFile, __LINE__);
            CheckHResult(adapter->GetDesc(&d.adapterDesc), "pDXGIAdapter->GetDesc", kFile, __LINE__);
            d3d11::Output* output = nullptr;
            if (d3d11::Succeeded(adapter->EnumOutputs(0, &output)) && output) {
                d3d11::OutputDesc od;
                output->GetDesc(&od);
                d.outputWidth = od.DesktopCoordinates.right;
                d.outputHeight = od.DesktopCoordinates.bottom;
                output->Release();
            }
        }
        if (factory) {
            d3d11::SwapChainDesc sd;
            sd.BufferDesc.Width = uint32_t(width);
            sd.BufferDesc.Height = uint32_t(height);
            sd.BufferDesc.RefreshRate = d3d11::Rational{0, 1};
            sd.BufferDesc.Format = d3d11::Format::B8G8R8A8_UNORM;
            sd.SampleDesc = d3d11::SampleDesc{1, 0};
            sd.BufferUsage = d3d11::USAGE_RENDER_TARGET_OUTPUT;
            sd.BufferCount = 1;
            sd.OutputWindow = window;
            sd.Windowed = !exclusiveWanted;
            sd.SwapEffect = d3d11::SwapEffect::DISCARD;
            sd.Flags = d3d11::SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
            hr = factory->CreateSwapChain(d.device, &sd, &d.swapChain);
            CheckHResult(hr, "pDXGIFactory->CreateSwapChain", kFile, __LINE__);
            if (exclusiveWanted)
                NoteExclusive(hr == d3d11::DXGI_STATUS_OCCLUDED);
            else
                g_WindowInfo.exclusive = 0;
            factory->MakeWindowAssociation(window, d3d11::MWA_NO_ALT_ENTER);
        }
        SafeRelease(factory);
        SafeRelease(adapter);
    }
    if (!d.swapChain) return;
    CheckHResult(d.swapChain->GetBuffer(0, &d.backBuffer), "g_SwapChain->GetBuffer", kFile, __LINE__);
    if (d.backBuffer)
        CheckHResult(d.device->CreateRenderTargetView(d.backBuffer, nullptr, &d.backBufferView),
                     "GR_D3D_Device->CreateRenderTargetView", kFile, __LINE__);
    if (d.backBuffer) {
        d3d11::Texture2DDesc bd;
        d.backBuffer->GetDesc(&bd);
        const d3d11::Viewport vp{0, 0, float(bd.Width), float(bd.Height), 0, 1};
        d.context->RSSetViewports(1, &vp);
    }
    if (d.backBufferView) {
        d.context->OMSetRenderTargets(1, &d.backBufferView, nullptr);
        const float black[4] = {0, 0, 0, 1};
        d.context->ClearRenderTargetView(d.backBufferView, black);
    }
    d.pendingWidth = d.pendingHeight = -1;
}

bool Graphics::InitDisplay(void* window, int32_t width, int32_t height, uint32_t flags)
{
    DisplayState& d = g_Display;
    const bool fullScreen = (flags & 1) != 0;
    if (!fullScreen) {
        g_WindowInfo.fullScreen = 0;
        g_WindowInfo.exclusive = 0;
    } else {
        g_WindowInfo.fullScreen = 1;
        g_WindowInfo.exclusive = g_WindowInfo.borderless ? 0 : 1;
        d.startWidth = width;
        d.startHeight = height;
        int32_t mw = 0, mh = 0;
        GetMonitorSize(&mw, &mh);
        g_WindowInfo.width = d.windowWidth = width = mw;
        g_WindowInfo.height = d.windowHeight = height = mh;
    }
    d.aaLevel = 0;
    d.vsync = (flags & 2) ? 1 : 0;
    CreateDevice();
    CreateSwapChain(window, width, height, flags);
    if (d.device) {
        UpdateMaxTextureSize();
        RecreateDefaultTextures();
        VertexBuilder_Create();
        StateManager::DirtyFlags() = 0xFFFFFFFFu;
        d.deviceReady = 1;
    }
    d.textureInterpolation = (flags & 8) ? 1 : 0;
    d.keepAspect = (flags & 16) ? 1 : 0;
    d.aaSupport = 0;
    if (d.device) {
        for (uint32_t count : {2u, 4u, 8u, 16u}) {
            uint32_t levels = 0;
            CheckHResult(d.device->CheckMultisampleQualityLevels(d3d11::Format::R8G8B8A8_UNORM, count, &levels),
                         "GR_D3D_Device->CheckMultisampleQualityLevels", kFile, __LINE__);
            if (levels != 0) d.aaSupport |= count;
        }
        for (uint32_t count : {2u, 4u, 8u, 16u}) {
            uint32_t levels = 0;
            CheckHResult(d.device->CheckMultisampleQualityLevels(d3d11::Format::D24_UNORM_S8_UINT, count, &levels),
                         "GR_D3D_Device->CheckMultisampleQualityLevels", kFile, __LINE__);
            if (levels == 0) d.aaSupport &= ~count;
        }
    }
    ApplyDisplayMode();
    return true;
}

bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t flags)
{
    g_Display.hwnd = window;
    TakeWindowRecord();
    if (SDL_Window* w = static_cast<SDL_Window*>(window)) {
        int32_t cw = 0, ch = 0;
        SDL_GetWindowSize(w, &cw, &ch);
        g_WindowInfo.width = cw;
        g_WindowInfo.height = ch;
    } else if (g_WindowInfo.width <= 0 || g_WindowInfo.height <= 0) {
        g_WindowInfo.width = width;
        g_WindowInfo.height = height;
    }
    if (width >= g_WindowInfo.width) width = g_WindowInfo.width;
    if (height >= g_WindowInfo.height) height = g_WindowInfo.height;
    g_Display.renderWidth = width;
    g_Display.renderHeight = height;
    g_Display.firstShowPending = 1;
    const bool result = Graphics::InitDisplay(window, width, height, flags);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(MATRIX_WORLD, kIdentity);
    Texture_ClearPendingPixelBlocks();
    RenderStateManager::Init();
    if (g_Display.device) {
        Graphics::SetBaseTextureStage(0);
        StateManager::ResetDesc();
        StateManager::SetRenderState(RS_BLENDENABLE, 1);
        Graphics::SetTexture(0, nullptr);
        Graphics::SetTextureInterpolation(g_Display.textureInterpolation != 0);
        Graphics::Flush();
        RenderStateManager::Flush();
    }
    Graphics::Clear(0, 1.0f, 0, 7);
    if (g_Display.device) {
        Graphics::Flush();
        Graphics::SetViewport(0, 0, g_Display.windowWidth, g_Display.windowHeight);
    }
    Graphics::SetView2D(0, 0, float(g_Display.windowWidth), float(g_Display.windowHeight), 0);
    Graphics::InitDebugOverlay();
    if (g_solidColourTexture < 0 || Texture_GetForDraw(g_solidColourTexture) == nullptr) {
        const uint32_t white = 0xFFFFFFFFu;
        // The first texture of the table: nothing else exists yet.
        if (g_solidColourTexture < 0) Texture_ClearTable();
        g_solidColourTexture = Texture_CreateFromPixels(1, 1, &white, 4, 6);
    }
    return result;
}

void Graphics::RecoverDevice()
{
    DisplayState& d = g_Display;
    SafeRelease(d.backBufferView);
    SafeRelease(d.backBuffer);
    SafeRelease(d.swapChain);
    UnbindTargets();
    if (d.context) d.context->Flush();
    Surface_FreeAll();
    // Vertex buffers freeze again from their kept bytes when next submitted.
    VertexBuffer_ReleaseAllGPU();
    SafeRelease(d.context);
    SafeRelease(d.device);
    FreeDefaultTextures();
    VertexBuilder_Release();
    NativeShader_ReleaseAll();
    Texture_FlushAll(true);
    StateManager::Release();
    d.deviceReady = 0;

    CreateDevice();
    CreateSwapChain(d.hwnd, d.swapWidth, d.swapHeight, d.initFlags);
    if (d.device) {
        RecreateDefaultTextures();
        VertexBuilder_Create();
        NativeShader_RecreateAll();
        StateManager::DirtyFlags() = 0xFFFFFFFFu;
        // Stage bindings name textures whose GPU copies went with the old device.
        ResetTextureStages();
        ApplyRenderTargets();
        d.deviceReady = 1;
    }
}

void Graphics::ReleaseDevice()
{
    DisplayState& d = g_Display;
    FreeDefaultTextures();
    VertexBuilder_Release();
    NativeShader_ReleaseAll();
    VertexBuffer_ReleaseAllGPU();
    StateManager::Release();
    SafeRelease(d.backBufferView);
    SafeRelease(d.backBuffer);
    SafeRelease(d.swapChain);
    if (d.context && d.device) {
        UnbindTargets();
        d.context->Flush();
        Surface_FreeAll();
        SafeRelease(d.context);
        SafeRelease(d.device);
        Texture_FlushAll(true);
    }
    SafeRelease(d.context);
    SafeRelease(d.device);
    d.deviceReady = 0;
}

void Graphics::Shutdown()
{
    Texture_FreeAll();
    g_solidColourTexture = -1;
    Surface_FreeAll();
    ReleaseDevice();
}

// ---------------------------------------------------------------- viewport and scissor

void Graphics::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!g_Display.device) return;
    Flush();
    g_vp.logical[0] = x, g_vp.logical[1] = y, g_vp.logical[2] = width, g_vp.logical[3] = height;
    ApplyViewport(x, y, width, height);
}

void Graphics::ApplyViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    g_vp.device[0] = x, g_vp.device[1] = y, g_vp.device[2] = width, g_vp.device[3] = height;
    g_vp.scissor[0] = x, g_vp.scissor[1] = y, g_vp.scissor[2] = width, g_vp.scissor[3] = height;
    if (!g_Display.context) return;
    const d3d11::Viewport vp{float(x), float(y), float(width), float(height), 0.0f, 1.0f};
    g_Display.context->RSSetViewports(1, &vp);
    const d3d11::Rect r{x, y, x + width, y + height};
    g_Display.context->RSSetScissorRects(1, &r);
}

void Graphics::SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    g_vp.scissor[0] = x, g_vp.scissor[1] = y, g_vp.scissor[2] = width, g_vp.scissor[3] = height;
    if (!g_Display.context) return;
    const d3d11::Rect r{x, y, x + width, y + height};
    g_Display.context->RSSetScissorRects(1, &r);
}

void Graphics::GetViewport(int32_t* x, int32_t* y, int32_t* w, int32_t* h)
{
    *x = g_vp.logical[0], *y = g_vp.logical[1], *w = g_vp.logical[2], *h = g_vp.logical[3];
}
void Graphics::GetDeviceViewport(int32_t* x, int32_t* y, int32_t* w, int32_t* h)
{
    *x = g_vp.device[0], *y = g_vp.device[1], *w = g_vp.device[2], *h = g_vp.device[3];
}
void Graphics::GetScissorRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h)
{
    *x = g_vp.scissor[0], *y = g_vp.scissor[1], *w = g_vp.scissor[2], *h = g_vp.scissor[3];
}

// ---------------------------------------------------------------- frames

bool Graphics::BeginFrame()
{
    if (!g_Display.device) return false;
    BeginScene();
    return true;
}

void Graphics::BeginScene()
{
    if (g_Display.inScene || !g_Display.device) return;
    ResetTextureStages();
    SetRenderTarget(0, GetFrameTarget(), nullptr);
    g_Display.inScene = 1;
}

void Graphics::EndScene()
{
    if (!g_Display.inScene) return;
    if (g_Display.device) {
        Flush();
        VertexBuilder_EndFrame();
    }
    g_Display.inScene = 0;
}

bool Graphics::EndFrame(bool present)
{
    if (!g_Display.device) return false;
    EndScene();
    if (present) {
        const int64_t start = g_now();
        Present();
        g_Display.presentTime = g_now() - start - g_Display.vblankWaitTime;
    } else {
        PaceFrame();
        g_Display.presentTime = 0;
    }
    return true;
}

void Graphics::BlitFrameTarget()
{
    DisplayState& d = g_Display;
    GPUTexture* frame = GetFrameTarget();
    if (!d.device || !frame) return;
    PushRenderTargets();
    for (int32_t s = 0; s < 4; ++s) SetRenderTarget(s, nullptr, nullptr);
    float saved[3][16];
    SaveMatricesAsIdentity(saved);
    DeviceStateDesc& desc = StateManager::Desc();
    desc.blendEnable = 0;
    StateManager::SaveDesc();
    desc.colourWriteMask = 15;
    desc.alphaTestEnable = 0;
    desc.cullMode = 0;
    desc.depthEnable = 0;
    StateManager::DirtyFlags() |= 0x3FFEu;
    ApplyViewport(0, 0, d.swapWidth, d.swapHeight);
    struct V24 {
        float u, v;
        uint32_t c;
        float x, y, z;
    };
    if (auto* v = static_cast<V24*>(AllocVerts(5, frame, 24, 4))) {
        const uint32_t white = 0xFFFFFFFFu;
        v[0] = {0, 1, white, -1, -1, 0};
        v[1] = {0, 0, white, -1, 1, 0};
        v[2] = {1, 1, white, 1, -1, 0};
        v[3] = {1, 0, white, 1, 1, 0};
    }
    Flush();
    RestoreMatrices(saved);
    StateManager::RestoreDesc();
    desc.blendEnable = 1;
    ApplyViewport(0, 0, d.windowWidth, d.windowHeight);
    PopRenderTargets();
}

bool Graphics::Present()
{
    DisplayState& d = g_Display;
    if (d.firstShowPending) {
        if (wnd::Window* w = LayerWindow()) wnd::ShowWindow(w, wnd::SW_SHOW);
        const int32_t times = (d.initFlags & 0x4000) ? 1 : 10;
        for (int32_t i = 0; i < times; ++i) ProcessWindowMessages();
        d.firstShowPending = 0;
    }
    // There is no compositor to un-cloak the window for; the count is kept.
    if (d.presentCount == 1) ++g_WindowInfo.uncloakCount;
    BlitFrameTarget();
    d.vblankWaitTime = 0;
    if (d.resetCountdown != 1 && d.swapChain) {
        const PacingInputs in = g_pacingSource();
        uint32_t interval;
        if (in.timingMethod == 1 && !d.pacing.sleepFallback) {
            const int64_t start = g_now();
            const bool late = PaceFrame();
            d.vblankWaitTime = g_now() - start;
            interval = !late ? 1u : (in.vblanksPerFrame == 0 ? 0u : 1u);
        } else {
            interval = !d.vsync ? 0u : (g_WindowInfo.noVsync ? 0u : 1u);
        }
        const d3d11::HRESULT hr = d.swapChain->Present(interval, 0);
        ++d.presentCount;
        if (hr == d3d11::DXGI_ERROR_DEVICE_REMOVED || hr == d3d11::DXGI_ERROR_DEVICE_RESET) {
            RecoverDevice();
        } else if (hr == d3d11::DXGI_ERROR_INVALID_CALL) {
            if (g_WindowInfo.active) {
                SafeRelease(d.backBufferView);
                SafeRelease(d.backBuffer);
                SafeRelease(d.swapChain);
                CreateSwapChain(d.hwnd, d.swapWidth, d.swapHeight, d.initFlags);
                RecreateFrameTarget();
                g_sleep(1000000);
            }
        } else {
            CheckHResult(hr, "", kFile, __LINE__);
        }
    }
    // Refresh rate: the display the window is on, as SDL reports it.
    const int32_t monitor = WindowDisplayIndex();
    if (monitor != d.pacing.lastMonitor) {
        d.pacing.lastMonitor = monitor;
        d.pacing.sleepFallback = 0;
        ResetVBlankRing(d.pacing);
    }
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(monitor, &mode) == 0 && mode.refresh_rate > 0) {
        const float rate = float(mode.refresh_rate);
        d.pacing.compositorRate = rate;
        const float ratio = rate > d.pacing.displayRate ? rate / d.pacing.displayRate : d.pacing.displayRate / rate;
        if (ratio > 1.01f) d.pacing.displayRate = rate;
    }
    if (!(d.pacing.compositorRate > d.pacing.displayRate)) d.pacing.displayRate = d.pacing.compositorRate;
    return true;
}

bool Graphics::PaceFrame()
{
    DisplayState& d = g_Display;
    FramePacingRecord& p = d.pacing;
    const PacingInputs in = g_pacingSource();
    if (in.timingMethod == 2) return true;
    p.previousTime = p.lastTime;
    const int64_t now = g_now();
    const int64_t framePeriod = in.frameRate > 0 ? int64_t(1000000 / in.frameRate) : 0;
    const float refreshPeriod = 1000000.0f / (p.displayRate > 0.0f ? p.displayRate : 60.0f);
    if (p.lastTime == -1) p.lastTime = now;
    bool result;
    if (d.resetCountdown == 1) {
        result = false;
    } else if (in.vblanksPerFrame <= 0) {
        result = true;
    } else if (now - p.lastTime - p.timingError >= framePeriod) {
        result = true;
    } else {
        int64_t sleep = framePeriod - 1500 - (now - p.lastTime) + p.timingError;
        sleep = std::clamp<int64_t>(sleep, 0, 1000000);
        if (g_pacingIdle) sleep = g_pacingIdle(sleep);
        if (sleep > 0) g_sleep(sleep);
        d3d11::Output* output = nullptr;
        if (!d.swapChain || d3d11::Failed(d.swapChain->GetContainingOutput(&output)) || !output) {
            DebugConsole().Output(
                "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
            p.sleepFallback = 1;
            ResetVBlankRing(p);
        } else {
            const int64_t start = g_now();
            output->WaitForVBlank();
            const int64_t wait = g_now() - start;
            const float slowLimit = 1.1f * refreshPeriod;
            const int32_t next = (p.write + 1) % 60;
            if (next == p.read) {
                if (float(p.waits[p.read]) > slowLimit) --p.slow;
                p.read = (p.read + 1) % 60;
            }
            p.waits[p.write] = wait;
            if (float(wait) > slowLimit) ++p.slow;
            p.write = next;
            if (p.slow >= 10) {
                DebugConsole().Output("Vsync wait times out of bounds - reverting to sleep based timing\n");
                p.sleepFallback = 1;
                ResetVBlankRing(p);
            }
            output->Release();
        }
        result = false;
    }
    p.lastTime = g_now();
    if (p.previousTime != -1) {
        const int64_t limit = int64_t(refreshPeriod);
        p.timingError = std::clamp<int64_t>(p.timingError + p.previousTime + framePeriod - p.lastTime, -limit, limit);
    }
    return result;
}

void Graphics::SetPacingSource(PacingInputs (*source)(), int64_t (*idle)(int64_t))
{
    g_pacingSource = source ? source : &DefaultPacingInputs;
    g_pacingIdle = idle;
}

void Graphics::SetPacingClock(int64_t (*now)(), void (*sleep)(int64_t))
{
    g_now = now ? now : &RunnerNow;
    g_sleep = sleep ? sleep : &RunnerSleep;
}

bool Graphics::GetSleepFallback() { return g_Display.pacing.sleepFallback != 0; }
float Graphics::GetDisplayRefreshRate() { return g_Display.pacing.displayRate; }

// ---------------------------------------------------------------- display modes

void Graphics::ApplyDisplayMode()
{
    DisplayState& d = g_Display;
    d.pacing.sleepFallback = 0;
    const bool fullScreen = g_WindowInfo.fullScreen != 0;
    bool leaving = g_WindowInfo.exclusive != 0;
    if (!fullScreen && d.startWidth >= 0) {
        if (d.pendingWidth < 0) d.pendingWidth = d.startWidth, d.pendingHeight = d.startHeight;
        d.startWidth = d.startHeight = -1;
        leaving = true;
    }
    const bool stay = fullScreen && leaving;
    const bool pending = d.pendingWidth >= 0;
    const int32_t targetW = pending && !stay ? d.pendingWidth : d.windowWidth;
    const int32_t targetH = pending && !stay ? d.pendingHeight : d.windowHeight;
    const bool same = (targetW == d.windowWidth && targetH == d.windowHeight) || stay;
    if (same) d.keepRect = 1;
    wnd::Window* window = LayerWindow();
    if (!fullScreen) {
        if (leaving && window) wnd::SetWindowStyle(window, wnd::WS_OVERLAPPEDWINDOW | wnd::WS_VISIBLE);
    } else if (!stay) {
        if (window) wnd::SetWindowStyle(window, wnd::WS_POPUP | wnd::WS_VISIBLE);
        int32_t mw = 0, mh = 0;
        GetMonitorSize(&mw, &mh);
        g_WindowInfo.width = d.windowWidth = d.outputWidth = mw;
        g_WindowInfo.height = d.windowHeight = d.outputHeight = mh;
        if (g_WindowInfo.borderless) d.keepRect = 0;
    }
    if (pending && !stay && !fullScreen) d.windowWidth = d.pendingWidth, d.windowHeight = d.pendingHeight;
    if (!fullScreen) {
        if (pending) d.savedWidth = d.pendingWidth, d.savedHeight = d.pendingHeight;
        if (!same && d.savedWidth >= 0) {
            g_WindowInfo.width = d.windowWidth = d.savedWidth;
            g_WindowInfo.height = d.windowHeight = d.savedHeight;
        }
        CreateSwapChain(d.hwnd, d.windowWidth, d.windowHeight, d.initFlags);
        if (!d.keepRect) DebugConsole().Output("Resizing window...");
        PlaceWindow(d.keepRect != 0, d.windowWidth, d.windowHeight);
        Window_KeepOnScreen();
    } else {
        if (pending && !stay) d.savedWidth = d.pendingWidth, d.savedHeight = d.pendingHeight;
        if (!d.keepRect) {
            DebugConsole().Output("Resizing fullscreen window...");
            PlaceWindow(false, d.windowWidth, d.windowHeight);
        }
        CreateSwapChain(d.hwnd, d.windowWidth, d.windowHeight, d.initFlags);
    }
    d.keepRect = 0;
    if (d.device) RecreateFrameTarget();
    SetRenderSize(d.windowWidth, d.windowHeight);
    Clear(0, 1.0f, 0, 7);
    if (!stay) d.pendingWidth = d.pendingHeight = -1;
}

bool Graphics::ResetDisplay()
{
    ApplyDisplayMode();
    return true;
}

void Graphics::ResizeWindowToPending()
{
    DisplayState& d = g_Display;
    if (g_WindowInfo.fullScreen || g_WindowInfo.exclusive || d.pendingWidth < 0) return;
    if (SDL_Window* w = SdlWindow()) SDL_SetWindowSize(w, d.pendingWidth, d.pendingHeight);
    SetRenderSize(d.pendingWidth, d.pendingHeight);
}

void Graphics::SetRenderSize(int32_t width, int32_t height)
{
    DisplayState& d = g_Display;
    width = std::min(width, g_WindowInfo.width);
    height = std::min(height, g_WindowInfo.height);
    if (width == d.renderWidth && height == d.renderHeight) return;
    d.renderWidth = width;
    d.renderHeight = height;
    if (d.device) {
        Flush();
        SetViewport(0, 0, width, height);
    }
    SetView2D(0, 0, float(width), float(height), 0);
}

void Graphics::GetRenderSize(int32_t* width, int32_t* height)
{
    if (width) *width = g_Display.renderWidth;
    if (height) *height = g_Display.renderHeight;
}

void Graphics::SetAntialiasLevel(int32_t level)
{
    g_Display.aaLevel = (level != 0 && (uint32_t(level) & g_Display.aaSupport) != 0) ? level : 0;
}

void Graphics::SetVSync(bool flag) { g_Display.vsync = flag ? 1 : 0; }

bool Graphics::ResetAfterResize()
{
    TakeWindowRecord();
    Surface_FreeAll();
    const bool ok = ResetDisplay();
    Clear(0, 1.0f, 0, 7);
    RenderStateManager::Flush();
    return ok;
}

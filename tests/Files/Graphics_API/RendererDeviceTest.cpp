// Device start-up and its failure paths, presentation and pacing with an
// injected clock, display modes, and one real frame on OpenGL.
#include <SDL2/SDL.h>

#include <cstring>

#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/RendererTestSupport.h"
#include "support/PinGLDriver.h"

namespace {

using d3d11test::BackingScope;
using rendertest::RendererFixture;
using rendertest::V16;
using rendertest::V24;

class RendererDeviceTest : public RendererFixture {};

TEST_F(RendererDeviceTest, StartUpLimitsTheSizeAndBuildsEverything)
{
    g_WindowInfo.width = 64;
    g_WindowInfo.height = 48;
    ASSERT_TRUE(GR_D3D_Init(nullptr, 100, 100, 8));
    EXPECT_EQ(g_Display.renderWidth, 64);
    EXPECT_EQ(g_Display.renderHeight, 48);
    EXPECT_EQ(g_Display.swapWidth, 64);
    EXPECT_EQ(g_Display.featureLevel, 0xB000u);
    EXPECT_TRUE(g_Display.deviceReady);
    EXPECT_TRUE(Graphics::GetTextureInterpolation());
    EXPECT_EQ(g_Display.aaSupport, 2u | 4u | 8u);
    ASSERT_NE(Graphics::GetFrameTarget(), nullptr);
    EXPECT_EQ(Graphics::GetFrameTarget()->width, 64);
    ASSERT_NE(Graphics::GetWhiteTexture(), nullptr);
    EXPECT_NE(Texture_GetForDraw(Graphics::GetSolidColourTexture()), nullptr);
    EXPECT_NE(m_console.text().find("DirectX11: Using hardware device\n"), std::string::npos);
    // Created with one buffer, resized to two by the display mode.
    EXPECT_GE(CountCalls("ResizeBuffers(2, 64, 48"), 1);
}

TEST_F(RendererDeviceTest, ARefusedFeatureLevelListStillMakesADevice)
{
    d3d11::BackingConfig config = d3d11test::RecordingConfig();
    config.refuseLevel11_1 = true;
    BackingScope scope(config);
    ASSERT_TRUE(Start());
    ASSERT_NE(g_Display.device, nullptr);
    EXPECT_EQ(g_Display.featureLevel, 0xB000u);
    EXPECT_NE(m_console.text().find("Using hardware device"), std::string::npos);
}

TEST_F(RendererDeviceTest, AFailedHardwareDriverFallsBackToWarp)
{
    d3d11::BackingConfig config = d3d11test::RecordingConfig();
    config.failingDriverTypes = 1u << uint32_t(d3d11::DriverType::HARDWARE);
    BackingScope scope(config);
    ASSERT_TRUE(Start());
    ASSERT_NE(g_Display.device, nullptr);
    EXPECT_NE(m_console.text().find("DirectX11: Using warp device\n"), std::string::npos);
}

TEST_F(RendererDeviceTest, WithoutAnyDriverTheGameRunsWithoutDrawing)
{
    d3d11::BackingConfig config = d3d11test::RecordingConfig();
    config.failingDriverTypes = (1u << uint32_t(d3d11::DriverType::HARDWARE)) | (1u << uint32_t(d3d11::DriverType::WARP));
    BackingScope scope(config);
    EXPECT_TRUE(Start());
    EXPECT_EQ(g_Display.device, nullptr);
    EXPECT_NE(m_console.text().find("Win32 function failed"), std::string::npos);
    EXPECT_FALSE(Graphics::BeginFrame());
    ASSERT_NE(Colour(4, 3), nullptr);
    Graphics::Flush();
    Graphics::Clear(0, 1.0f, 0, 7);
    EXPECT_FALSE(Graphics::EndFrame(true));
}

TEST_F(RendererDeviceTest, AFailedPresentRecoversTheDeviceAndTexturesDrawAgain)
{
    ASSERT_TRUE(Start());
    const uint32_t pixel = 0xFF00FF00u;
    GPUTexture* t = Graphics::CreateTextureFromPixels(&pixel, 4, 1, 1, nullptr, 6);
    // Held, so that the new device cannot be made at the old one's address.
    d3d11::Device* before = g_Display.device;
    before->AddRef();
    Graphics::BeginFrame();
    Graphics::AllocVerts(4, t, 24, 3);
    Graphics::EndScene();
    d3d11::FailNextPresent();
    Graphics::Present();
    ASSERT_NE(g_Display.device, nullptr);
    EXPECT_NE(g_Display.device, before);
    before->Release();
    EXPECT_TRUE(g_Display.deviceReady);
    EXPECT_EQ(t->resources, nullptr);  // made again on its next use

    Graphics::BeginFrame();
    Graphics::AllocVerts(4, t, 24, 3);
    Graphics::Flush();
    ASSERT_EQ(Draws(), 1u);
    ASSERT_NE(t->resources, nullptr);
    uint32_t textureId = t->resources->texture->GetId();
    EXPECT_EQ(Recording()->draws[0].textures[0], textureId);
    Graphics::EndFrame(false);
    Graphics::FreeTexture(t);
}

TEST_F(RendererDeviceTest, OneDeviceRemovedReportSilencesTheRestUntilReCreation)
{
    ASSERT_TRUE(Start());
    m_console.clear();
    Graphics::CheckHResult(d3d11::DXGI_ERROR_DEVICE_REMOVED, "Call", "a/b\\c.cpp", 7);
    EXPECT_TRUE(g_Display.deviceLost);
    const std::string first = m_console.text();
    EXPECT_NE(first.find("HRESULT: 0x887a0005"), std::string::npos);
    EXPECT_NE(first.find("Call: Call at line 7 in file \\c.cpp"), std::string::npos);
    EXPECT_NE(first.find("Device lost - reason: 0x0"), std::string::npos);
    m_console.clear();
    Graphics::CheckHResult(d3d11::E_FAIL, "Other", "x.cpp", 1);
    EXPECT_EQ(m_console.text(), "");
    Graphics::RecoverDevice();
    EXPECT_FALSE(g_Display.deviceLost);
}

// A clock the test drives: every read moves it on by the step.
int64_t g_clock = 0;
int64_t g_clockStep = 0;
int64_t TestNow()
{
    const int64_t t = g_clock;
    g_clock += g_clockStep;
    return t;
}
void TestSleep(int64_t micros) { g_clock += micros; }
PacingInputs g_inputs{1, 10, 1};
PacingInputs TestInputs() { return g_inputs; }

TEST_F(RendererDeviceTest, SlowVerticalBlankWaitsSwitchToSleeping)
{
    ASSERT_TRUE(Start());
    g_clock = 0;
    g_clockStep = 20000;  // every vertical-blank wait looks 20 ms long at 60 Hz
    g_inputs = PacingInputs{1, 10, 1};
    Graphics::SetPacingClock(&TestNow, &TestSleep);
    Graphics::SetPacingSource(&TestInputs, nullptr);
    for (int32_t i = 0; i < 9; ++i) EXPECT_FALSE(Graphics::PaceFrame());
    EXPECT_FALSE(Graphics::GetSleepFallback());
    Graphics::PaceFrame();
    EXPECT_TRUE(Graphics::GetSleepFallback());
    EXPECT_NE(m_console.text().find("Vsync wait times out of bounds - reverting to sleep based timing\n"),
              std::string::npos);
    // The present no longer paces; a display-mode application turns it back on.
    Recording()->Clear();
    Graphics::Present();
    EXPECT_EQ(CountCalls("Present(0, 0)"), 1);
    Graphics::ApplyDisplayMode();
    EXPECT_FALSE(Graphics::GetSleepFallback());

    g_inputs = PacingInputs{2, 60, 1};
    EXPECT_TRUE(Graphics::PaceFrame());  // system timing never waits
}

TEST_F(RendererDeviceTest, ACountdownOfOneSkipsThePresent)
{
    ASSERT_TRUE(Start());
    Graphics::BeginFrame();
    g_Display.resetCountdown = 1;
    EXPECT_TRUE(Graphics::EndFrame(true));
    EXPECT_EQ(CountCalls("Present("), 0);
    g_Display.resetCountdown = 2;
    Graphics::BeginFrame();
    Graphics::EndFrame(true);
    EXPECT_EQ(CountCalls("Present("), 1);
}

TEST_F(RendererDeviceTest, LeavingFullScreenRestoresTheStartSize)
{
    ASSERT_TRUE(Start(1, 64, 48));
    int32_t mw = 0, mh = 0;
    Graphics::GetMonitorSize(&mw, &mh);
    EXPECT_EQ(g_Display.windowWidth, mw);
    EXPECT_EQ(g_WindowInfo.exclusive, 1);
    g_WindowInfo.fullScreen = 0;
    Graphics::ApplyDisplayMode();
    EXPECT_EQ(g_Display.windowWidth, 64);
    EXPECT_EQ(g_Display.windowHeight, 48);
    EXPECT_EQ(g_Display.swapWidth, 64);
    EXPECT_EQ(g_WindowInfo.exclusive, 0);
    EXPECT_EQ(Graphics::GetFrameTarget()->width, 64);
}

// ---------------------------------------------------------------- OpenGL

class RendererOpenGLTest : public rendertest::RendererGLFixture {};

TEST_F(RendererOpenGLTest, OneFrameGivesExactPixels)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(g_Display.device, nullptr);
    const uint32_t red = 0xFF0000FFu, green = 0xFF00FF00u, blue = 0xFFFF0000u;
    Graphics::SetTextureInterpolation(false);
    const uint32_t pixels[4] = {green, green, green, green};
    GPUTexture* t = Graphics::CreateTextureFromPixels(pixels, 16, 2, 2, nullptr, 6);

    ASSERT_TRUE(Graphics::BeginFrame());
    Graphics::SetViewport(0, 0, 64, 64);
    Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
    Graphics::SetViewport(0, 0, 32, 32);  // top-left quarter
    Graphics::Clear(red, 1.0f, 0, 1);
    Graphics::SetViewport(0, 0, 64, 64);
    // An additive triangle over the bottom-left corner.
    Graphics::SetBlendMode(1);
    V16* tri = static_cast<V16*>(Graphics::AllocVerts(4, nullptr, 16, 3));
    tri[0] = V16{0, 40, 0, blue};
    tri[1] = V16{24, 64, 0, blue};
    tri[2] = V16{0, 64, 0, blue};
    Graphics::SetBlendMode(0);
    // A textured quad in the top-right quarter.
    V24* q = static_cast<V24*>(Graphics::AllocVerts(4, t, 24, 6));
    q[0] = V24{0, 0, 0xFFFFFFFFu, 32, 0, 0};
    q[1] = V24{1, 0, 0xFFFFFFFFu, 64, 0, 0};
    q[2] = V24{0, 1, 0xFFFFFFFFu, 32, 32, 0};
    q[3] = V24{1, 0, 0xFFFFFFFFu, 64, 0, 0};
    q[4] = V24{1, 1, 0xFFFFFFFFu, 64, 32, 0};
    q[5] = V24{0, 1, 0xFFFFFFFFu, 32, 32, 0};
    Graphics::EndScene();
    Graphics::BlitFrameTarget();

    const std::vector<uint32_t> frame = Read(Graphics::GetFrameTarget()->resources->texture);
    ASSERT_EQ(frame.size(), 64u * 64u);
    auto at = [&frame](int32_t x, int32_t y) { return frame[size_t(y) * 64 + x]; };
    EXPECT_EQ(at(5, 5), red);
    EXPECT_EQ(at(40, 5), green);
    EXPECT_EQ(at(2, 62), blue);             // black + blue, additively
    EXPECT_EQ(at(40, 50), 0xFF000000u);     // cleared, untouched
    EXPECT_EQ(at(31, 31), red);
    EXPECT_EQ(at(32, 32), 0xFF000000u);

    // The back buffer holds the same picture, in its own byte order.
    const std::vector<uint32_t> back = Read(g_Display.backBuffer);
    ASSERT_EQ(back.size(), 64u * 64u);
    auto swap = [](uint32_t bgra) { return (bgra & 0xFF00FF00u) | ((bgra >> 16) & 0xFF) | ((bgra & 0xFF) << 16); };
    EXPECT_EQ(swap(back[5 * 64 + 5]), red);
    EXPECT_EQ(swap(back[5 * 64 + 40]), green);
    EXPECT_EQ(swap(back[62 * 64 + 2]), blue);
    EXPECT_TRUE(Graphics::Present());
    Graphics::FreeTexture(t);
}

}  // namespace

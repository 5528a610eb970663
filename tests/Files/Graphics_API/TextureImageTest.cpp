// Textures made from encoded images (kinds by first bytes, header sizes,
// "RAW " and DDS), their GPU copies drawn and read back under the offscreen
// driver, read-back and upload rectangles, depth round trips, surface copies,
// the splash and the decode jobs.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "Files/Code/Value.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Files/Run/RunnerPaths.h"
#include "Files/Run/Startup.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "RendererTestSupport.h"
#include "support/ImageFixtures.h"
#include "support/TestFiles.h"

namespace {

using imagefx::Bytes;
using rendertest::V24;

using imagefx::RGBA;

// A memory-manager copy: textures free their source block with themselves.
uint8_t* Block(const Bytes& b)
{
    auto* p = static_cast<uint8_t*>(MemoryManager_Allocate(std::max<size_t>(b.size(), 1), __FILE__, __LINE__, false));
    if (!b.empty()) std::memcpy(p, b.data(), b.size());
    return p;
}

GPUTexture* FromImage(const Bytes& b, TextureDescription* d, bool applyScale = true)
{
    uint8_t* block = Block(b);
    GPUTexture* t = Graphics::CreateTextureFromImage(block, uint32_t(b.size()), d, 6, applyScale);
    if (!t) MemoryManager_Free(block);
    return t;
}

Bytes PixelBytes(const std::vector<uint32_t>& words)
{
    Bytes b(words.size() * 4);
    std::memcpy(b.data(), words.data(), b.size());
    return b;
}

// ---------------------------------------------------------------- creation, no device

TEST(TextureFromImage, KindsAndHeaders)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t width, height, bits, mips;
        uint32_t format, flags;
    };
    const Bytes png = imagefx::EncodeRGBA(1024, 1024, Bytes(1024 * 1024 * 4, 0));
    const std::vector<Case> cases = {
        {"raw 16-bit", imagefx::Raw(3, 2, 1, Bytes(12, 1)), 3, 2, 16, 0, 11, 0},
        {"raw kind 0", imagefx::Raw(3, 2, 0, Bytes(24, 1)), 3, 2, 32, 0, 6, 0},
        {"raw kind 2", imagefx::Raw(3, 2, 2, Bytes(24, 1)), 3, 2, 32, 0, 6, 0},
        {"raw too short", imagefx::Raw(3, 2, 0, Bytes(23, 1)), 1, 1, 16, 0, 0, 0},
        {"raw huge", imagefx::Raw(0x10000, 0x10000, 0, Bytes(4, 1)), 1, 1, 16, 0, 0, 0},
        {"png keeps its size", png, 1024, 1024, 32, 0, 6, 0},
        {"png beyond the maximum", imagefx::PatchPNGSize(imagefx::EncodeRGBA(1, 1, Bytes(4)), 20000, 3), 20000, 3, 32, 0,
         6, 0},
        {"qoi", imagefx::QOI(5, 7, {0x42}), 5, 7, 32, 0, 6, 0},
        {"dds dxt5 with 9 levels", imagefx::DDS(256, 256, 9, "DXT5", -1, 16), 256, 256, 16, 9, 5, TEX_DDS_LEVELS},
        {"dds dx10 rgba", imagefx::DDS(2, 2, 1, "DX10", 28, 16), 2, 2, 32, 0, 6, 0},
        {"dds dx10 bc7", imagefx::DDS(4, 4, 1, "DX10", 98, 16), 4, 4, 16, 0, 16, 0},
        {"dds private", imagefx::DDS(4, 4, 1, nullptr, -1, 16), 4, 4, 16, 0, 17, 0},
        {"dds unknown fourcc", imagefx::DDS(4, 4, 1, "DXT1", -1, 16), 1, 1, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureDescription d;
        GPUTexture* t = FromImage(c.bytes, &d);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.bitsPerPixel, c.bits);
        EXPECT_EQ(d.mipCount, c.mips);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(t->flags & (TEX_DDS_LEVELS | TEX_FULL_SIZE), c.flags);
        EXPECT_EQ(t->pixels, nullptr);
        Graphics::FreeTexture(t);
    }
}

TEST(TextureFromImage, UnreadableHeadersAndUnknownBlocks)
{
    ConsoleCapture console;
    TextureDescription d;
    Bytes badPng = imagefx::EncodeRGBA(1, 1, Bytes(4));
    badPng[20] ^= 0xFF;  // IHDR CRC no longer matches
    GPUTexture* t = FromImage(badPng, &d);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->format, 0u);
    EXPECT_NE(console.text().find("an error occured"), std::string::npos);
    Graphics::FreeTexture(t);
    EXPECT_EQ(FromImage(Bytes{'B', 'M', 'x', 'x', 0, 0}, &d), nullptr);
    EXPECT_EQ(FromImage(Bytes{'R', 'A'}, &d), nullptr);
    // Full size when the scale is not to be applied.
    t = FromImage(imagefx::EncodeRGBA(1, 1, Bytes(4)), &d, false);
    EXPECT_EQ(t->flags & TEX_FULL_SIZE, uint32_t(TEX_FULL_SIZE));
    Graphics::FreeTexture(t);
}

TEST(TextureFromImage, DDSHeaderReadsAndPixelCopies)
{
    const Bytes dx10 = imagefx::DDS(2, 2, 1, "DX10", 28, 16);
    uint32_t size = 0;
    uint8_t* pixels = DDS_CopyPixelData(dx10.data(), uint32_t(dx10.size()), &size);
    ASSERT_EQ(size, 16u);
    EXPECT_EQ(std::memcmp(pixels, dx10.data() + 148, 16), 0);
    FreeDDSPixels(pixels);
    const Bytes dxt5 = imagefx::DDS(4, 4, 1, "DXT5", -1, 16);
    pixels = DDS_CopyPixelData(dxt5.data(), uint32_t(dxt5.size()), &size);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::memcmp(pixels, dxt5.data() + 128, 16), 0);
    FreeDDSPixels(pixels);
    int32_t w, h, m;
    uint32_t format = 6, r0 = 0, r1 = 0;
    Bytes priv = imagefx::DDS(4, 4, 1, nullptr, -1, 0);
    imagefx::PutLE(priv, 32, 0x1234);
    imagefx::PutLE(priv, 36, 0x5678);
    EXPECT_TRUE(DDS_ReadHeader(priv.data(), uint32_t(priv.size()), &w, &h, &m, &format, &r0, &r1));
    EXPECT_EQ(r0, 0x1234u);
    EXPECT_EQ(r1, 0x5678u);
    Bytes badSize = dxt5;
    imagefx::PutLE(badSize, 4, 100);
    EXPECT_FALSE(DDS_ReadHeader(badSize.data(), uint32_t(badSize.size()), &w, &h, &m, &format, nullptr, nullptr));
    Bytes badFlags = dxt5;
    imagefx::PutLE(badFlags, 80, 5);
    EXPECT_FALSE(DDS_ReadHeader(badFlags.data(), uint32_t(badFlags.size()), &w, &h, &m, &format, nullptr, nullptr));
    EXPECT_FALSE(DDS_ReadHeader(dxt5.data(), 127, &w, &h, &m, &format, nullptr, nullptr));
    const Bytes dx10Cut(dx10.begin(), dx10.begin() + 140);
    EXPECT_FALSE(DDS_ReadHeader(dx10Cut.data(), uint32_t(dx10Cut.size()), &w, &h, &m, &format, nullptr, nullptr));
}

TEST(TextureFromImage, SurfaceFormatsWithoutDevice)
{
    for (uint32_t f = 0; f < 18; ++f) {
        const bool expected = f == 6 || f == 9 || f == 10 || f == 12 || f == 13 || f == 14 || f == 15;
        EXPECT_EQ(Graphics::CheckSurfaceFormat(f), expected) << f;
    }
}

// ---------------------------------------------------------------- on OpenGL

class ImageTextureGLTest : public rendertest::RendererGLFixture {
protected:
    void SetUp() override
    {
        RendererGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(Start());
        Graphics::SetTextureInterpolation(false);
    }

    // Draws the texture over the rectangle (pixels) of the current target.
    static void Quad(GPUTexture* t, float x0, float y0, float x1, float y1)
    {
        V24* q = static_cast<V24*>(Graphics::AllocVerts(4, t, 24, 6));
        q[0] = V24{0, 0, 0xFFFFFFFFu, x0, y0, 0};
        q[1] = V24{1, 0, 0xFFFFFFFFu, x1, y0, 0};
        q[2] = V24{0, 1, 0xFFFFFFFFu, x0, y1, 0};
        q[3] = V24{1, 0, 0xFFFFFFFFu, x1, y0, 0};
        q[4] = V24{1, 1, 0xFFFFFFFFu, x1, y1, 0};
        q[5] = V24{0, 1, 0xFFFFFFFFu, x0, y1, 0};
    }

    std::vector<uint32_t> Capture(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        uint32_t format = 0;
        uint8_t* p = Graphics::CaptureBackBuffer(x, y, w, h, &format);
        std::vector<uint32_t> out;
        EXPECT_EQ(format, 6u);
        if (!p) return out;
        out.resize(size_t(w) * h);
        std::memcpy(out.data(), p, out.size() * 4);
        MemoryManager_Free(p);
        return out;
    }

    static std::vector<uint32_t> Read(GPUTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        uint8_t* p = Graphics::ReadTexturePixels(t, x, y, w, h);
        std::vector<uint32_t> out;
        if (!p) return out;
        out.resize(size_t(w) * h);
        std::memcpy(out.data(), p, out.size() * 4);
        MemoryManager_Free(p);
        return out;
    }
};

TEST_F(ImageTextureGLTest, EncodedTexturesDrawAndReadBackExactly)
{
    const std::vector<uint32_t> words = {RGBA(255, 0, 0, 255), RGBA(0, 255, 0, 255), RGBA(0, 0, 255, 255),
                                         RGBA(10, 20, 30, 255)};
    Bytes qoiOps;
    for (uint32_t w : words) qoiOps.insert(qoiOps.end(), {0xFE, uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16)});
    const std::vector<std::pair<const char*, Bytes>> images = {
        {"png", imagefx::EncodeRGBA(2, 2, PixelBytes(words))},
        {"qoi", imagefx::QOI(2, 2, qoiOps)},
        {"2zoq", imagefx::ZQOI(2, 2, imagefx::QOI(2, 2, qoiOps))},
        {"raw", imagefx::Raw(2, 2, 0, PixelBytes(words))},
        {"dds dx10", [&] {
             Bytes d = imagefx::DDS(2, 2, 1, "DX10", 28, 0);
             const Bytes px = PixelBytes(words);
             d.insert(d.end(), px.begin(), px.end());
             return d;
         }()},
    };
    for (const auto& [name, bytes] : images) {
        SCOPED_TRACE(name);
        TextureDescription d;
        GPUTexture* t = FromImage(bytes, &d);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(Graphics::BeginFrame());
        Graphics::SetViewport(0, 0, 64, 64);
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        Quad(t, 0, 0, 32, 32);
        const std::vector<uint32_t> frame = Capture(0, 0, 64, 64);
        ASSERT_EQ(frame.size(), 64u * 64u);
        EXPECT_EQ(frame[8 * 64 + 8], words[0]);
        EXPECT_EQ(frame[8 * 64 + 24], words[1]);
        EXPECT_EQ(frame[24 * 64 + 8], words[2]);
        EXPECT_EQ(frame[24 * 64 + 24], words[3]);
        EXPECT_EQ(frame[40 * 64 + 40], 0xFF000000u);
        Graphics::EndFrame(false);
        // The GPU copy was made from the source; no CPU copy was kept.
        ASSERT_NE(t->resources, nullptr);
        EXPECT_EQ(t->pixels, nullptr);
        EXPECT_EQ(Read(t, 0, 0, 2, 2), words);
        Graphics::FreeTexture(t);
    }
}

TEST_F(ImageTextureGLTest, DamagedOrOversizedSourcesMakeNoGPUCopy)
{
    ConsoleCapture console;
    const Bytes png = imagefx::EncodeRGBA(4, 4, Bytes(64, 1));
    const std::vector<std::pair<const char*, Bytes>> images = {
        {"png cut", Bytes(png.begin(), png.begin() + 40)},
        {"qoi cut", imagefx::QOI(4, 4, {0xFE, 1})},
        {"dds level 0 missing", imagefx::DDS(4, 4, 1, "DX10", 28, 20)},
        {"png too large", imagefx::PatchPNGSize(png, 16385, 2)},
    };
    for (const auto& [name, bytes] : images) {
        SCOPED_TRACE(name);
        TextureDescription d;
        GPUTexture* t = FromImage(bytes, &d);
        ASSERT_NE(t, nullptr);
        Graphics::EnsureTexture(t, true, -1, nullptr, 0, 0);
        if (t->resources) {
            EXPECT_EQ(Read(t, 0, 0, 1, 1), std::vector<uint32_t>{0u});
        }
        Graphics::FreeTexture(t);
    }
    EXPECT_NE(console.text().find("bigger than the maximum allowable dimension (16384)"), std::string::npos);
}

TEST_F(ImageTextureGLTest, DDSLevelsStopAtTheEndOfTheData)
{
    // DXT5 8 x 8 claiming 4 levels: level 0 (4 blocks, 64 bytes) and level 1
    // (1 block, 16 bytes) are present; the rest are not.
    TextureDescription d;
    GPUTexture* t = FromImage(imagefx::DDS(8, 8, 4, "DXT5", -1, 64 + 16), &d);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mipCount, 4);
    Graphics::EnsureTexture(t, true, -1, nullptr, 0, 0);
    ASSERT_NE(t->resources, nullptr);
    EXPECT_EQ(t->resources->desc.MipLevels, 2u);
    Graphics::FreeTexture(t);
}

TEST_F(ImageTextureGLTest, ReadRectanglesClipToTheTexture)
{
    const std::vector<uint32_t> two = {1, 2, 3, 4};
    GPUTexture* small = Graphics::CreateTextureFromPixels(two.data(), 16, 2, 2, nullptr, 6);
    EXPECT_EQ(Read(small, -2, -2, 4, 4),
              (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4}));
    EXPECT_EQ(Read(small, 1, 1, 2, 2), (std::vector<uint32_t>{4, 0, 0, 0}));
    const std::vector<uint32_t> eight(64, 7);
    GPUTexture* big = Graphics::CreateTextureFromPixels(eight.data(), 256, 8, 8, nullptr, 6);
    EXPECT_EQ(Graphics::ReadTexturePixels(big, 10, 10, 4, 4), nullptr);
    EXPECT_EQ(Graphics::ReadTexturePixels(big, 0, 0, 0, 4), nullptr);
    // Rectangles beyond any texture's size are refused before a block is sized.
    EXPECT_EQ(Graphics::ReadTexturePixels(big, 0, 0, 0x10000, 0x10000), nullptr);
    EXPECT_EQ(Graphics::ReadTexturePixels(big, -0x7FFFFFFF, 0, 0x7FFFFFFF, 1), nullptr);

    // Writing half outside updates only the visible part.
    const std::vector<uint32_t> patch = {11, 12, 13, 14};
    Graphics::WriteTexturePixels(patch.data(), big, 7, -1, 2, 2);
    std::vector<uint32_t> expected(64, 7);
    expected[7] = 13;
    EXPECT_EQ(Read(big, 0, 0, 8, 8), expected);
    Graphics::WriteTexturePixels(patch.data(), big, 2, 3, 2, 2);
    EXPECT_EQ(Read(big, 2, 3, 2, 2), patch);
    Graphics::WriteTexturePixels(patch.data(), big, 0, 0, 0x10000, 0x10000);  // refused, nothing read
    EXPECT_EQ(Read(big, 2, 3, 2, 2), patch);
    Graphics::FreeTexture(small);
    Graphics::FreeTexture(big);
}

TEST_F(ImageTextureGLTest, CaptureSeesTheBatchAndSinglePixels)
{
    ASSERT_TRUE(Graphics::BeginFrame());
    Graphics::SetViewport(0, 0, 64, 64);
    Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
    const std::vector<uint32_t> green(4, RGBA(0, 255, 0, 255));
    GPUTexture* t = Graphics::CreateTextureFromPixels(green.data(), 16, 2, 2, nullptr, 6);
    Quad(t, 0, 0, 8, 8);  // still in the batch
    RValue v;
    EXPECT_TRUE(Graphics::GetBackBufferPixel(3, 3, &v));
    EXPECT_EQ(v.real, double(RGBA(0, 255, 0, 255)));
    EXPECT_TRUE(Graphics::GetBackBufferPixel(20, 20, &v));
    EXPECT_EQ(v.real, double(0xFF000000u));
    EXPECT_FALSE(Graphics::GetBackBufferPixel(-5, 3, &v));
    EXPECT_EQ(v.real, 0.0);
    Graphics::EndFrame(false);
    Graphics::FreeTexture(t);
}

TEST_F(ImageTextureGLTest, DepthRoundTripKeepsTheStencilBits)
{
    GPUTexture* depth = Graphics::CreateTexture(4, 2, 0, 0x4, 8);
    Graphics::EnsureTexture(depth, false, -1, nullptr, 0, 0);
    ASSERT_NE(depth->resources, nullptr);
    ASSERT_NE(depth->resources->dsv, nullptr);
    g_Display.context->ClearDepthStencilView(depth->resources->dsv, d3d11::CLEAR_DEPTH | d3d11::CLEAR_STENCIL, 1.0f,
                                             0x5A);
    float* values = Graphics::ReadDepthPixels(depth);
    ASSERT_NE(values, nullptr);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(values[i], 1.0f);
    for (int32_t i = 0; i < 8; ++i) values[i] = i == 0 ? -3.0f : i == 7 ? 2.0f : 0.5f;
    ASSERT_TRUE(Graphics::WriteDepthPixels(values, depth));
    MemoryManager_Free(values);
    values = Graphics::ReadDepthPixels(depth);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_NEAR(values[3], 0.5f, 1e-6);
    EXPECT_EQ(values[7], 1.0f);
    MemoryManager_Free(values);
    // The raw words keep the stencil in their top byte.
    const std::vector<uint32_t> raw = Read(depth, 0, 0, 4, 2);
    ASSERT_EQ(raw.size(), 8u);
    for (uint32_t w : raw) EXPECT_EQ(w >> 24, 0x5Au);
    EXPECT_EQ(raw[0] & 0xFFFFFFu, 0u);
    EXPECT_EQ(raw[3] & 0xFFFFFFu, uint32_t(0.5 * 16777215.0));
    Graphics::FreeTexture(depth);
}

TEST_F(ImageTextureGLTest, SurfaceCopyDrawsTheSourceRegion)
{
    std::vector<uint32_t> src(16);
    for (uint32_t i = 0; i < 16; ++i) src[i] = RGBA(i * 10, 255 - i * 10, i, 255);
    GPUTexture* source = Graphics::CreateTextureFromPixels(src.data(), 64, 4, 4, nullptr, 6);
    GPUTexture* dest = Graphics::CreateTexture(8, 8, 0, 0x2, 6);
    ASSERT_TRUE(Graphics::BeginFrame());
    ASSERT_TRUE(Graphics::PushRenderTargets());
    Graphics::SetRenderTarget(0, dest, nullptr);
    Graphics::SetViewport(0, 0, 8, 8);
    Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
    Graphics::SetBlendMode(0);
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    float before[16];
    Graphics::GetMatrix(MATRIX_PROJECTION, before);
    // The 2 x 2 region at (1, 1) of the source goes to (5, 0) of the destination.
    Graphics::CopySurfaceRegion(dest, 5, 0, source, 1, 1, 2, 2);
    float after[16];
    Graphics::GetMatrix(MATRIX_PROJECTION, after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    int32_t vx, vy, vw, vh;
    Graphics::GetScissorRect(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 8);
    Graphics::PopRenderTargets();
    const std::vector<uint32_t> out = Read(dest, 0, 0, 8, 8);
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(out[0 * 8 + 5], src[1 * 4 + 1]);
    EXPECT_EQ(out[0 * 8 + 6], src[1 * 4 + 2]);
    EXPECT_EQ(out[1 * 8 + 5], src[2 * 4 + 1]);
    EXPECT_EQ(out[1 * 8 + 6], src[2 * 4 + 2]);
    EXPECT_EQ(out[0 * 8 + 4], 0xFF000000u);
    EXPECT_EQ(out[2 * 8 + 5], 0xFF000000u);
    Graphics::EndFrame(false);
    Graphics::FreeTexture(source);
    Graphics::FreeTexture(dest);
}

TEST_F(ImageTextureGLTest, SurfaceFormatsOnTheDevice)
{
    EXPECT_TRUE(Graphics::CheckSurfaceFormat(6));
    EXPECT_FALSE(Graphics::CheckSurfaceFormat(7));
    EXPECT_FALSE(Graphics::CheckSurfaceFormat(8));
    EXPECT_FALSE(Graphics::CheckSurfaceFormat(5));
}

TEST_F(ImageTextureGLTest, SplashIsDrawnLetterboxed)
{
    const std::string folder = TempPath("splash") + "/";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const Bytes png = imagefx::EncodeRGBA(2, 1, PixelBytes({RGBA(255, 0, 0, 255), RGBA(0, 0, 255, 255)}));
    std::ofstream(folder + "splash.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    RunnerPaths_SetGameFile(folder + "data.win");
    ASSERT_TRUE(Splash_IsEnabled());
    ASSERT_TRUE(Graphics::BeginFrame());
    Graphics::SetViewport(0, 0, 64, 64);
    Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
    DrawSplash(0);
    // A 2:1 image in a square window: bands of a quarter above and below.
    const std::vector<uint32_t> frame = Capture(0, 0, 64, 64);
    ASSERT_EQ(frame.size(), 64u * 64u);
    EXPECT_EQ(frame[8 * 64 + 10], 0xFF000000u);
    EXPECT_EQ(frame[20 * 64 + 10], RGBA(255, 0, 0, 255));
    EXPECT_EQ(frame[44 * 64 + 54], RGBA(0, 0, 255, 255));
    EXPECT_EQ(frame[56 * 64 + 54], 0xFF000000u);
    Graphics::EndFrame(false);
    DrawSplash(-1);
    RunnerPaths_ResetPerPass();
    std::remove((folder + "splash.png").c_str());
    rmdir(folder.c_str());
}

// ---------------------------------------------------------------- decode jobs

struct JobResults {
    std::atomic<int32_t> calls{0};
    std::atomic<int32_t> widths{0};
    std::atomic<int32_t> failures{0};
    std::atomic<int32_t> flags{0};
};
JobResults g_results;

void OnDecoded(uint8_t* pixels, int32_t w, int32_t h, uint64_t user)
{
    if (pixels) {
        g_results.widths += w;
        MemoryManager_Free(pixels);
    } else if (w == -1 && h == -1) {
        ++g_results.failures;
    }
    EXPECT_EQ(user, 77u);
    ++g_results.calls;
}

void OnDecodedFlag(uint8_t* pixels, int32_t w, int32_t h, uint64_t user, uint8_t flag)
{
    g_results.flags += flag;
    OnDecoded(pixels, w, h, user);
}

TEST(DecodeJobs, EachJobCallsBackOnce)
{
    JobManager* saved = g_JobManager;
    g_JobManager = new JobManager();
    g_JobManager->Init();
    const Bytes png = imagefx::EncodeRGBA(8, 4, Bytes(8 * 4 * 4, 5));
    const Bytes qoi = imagefx::QOI(3, 1, {0x42});
    Bytes grey(4 * 4, 9);
    const Bytes jpg = imagefx::EncodeJPEG(4, 4, 1, grey);
    imagefx::GifFrame f;
    f.width = 5, f.indices = Bytes(5, 0);
    const Bytes gif = imagefx::EncodeGIF(5, 1, {{1, 1, 1}, {2, 2, 2}}, f);
    const Bytes junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
    g_TextureGlobalScale = 2;
    EXPECT_TRUE(DecodePNGAsync(png.data(), uint32_t(png.size()), &OnDecoded, 77, -1, true));  // halved: 4
    EXPECT_TRUE(DecodeQOIAsync(qoi.data(), uint32_t(qoi.size()), &OnDecodedFlag, 77, -1, true));
    EXPECT_TRUE(DecodeJPEGAsync(jpg.data(), uint32_t(jpg.size()), &OnDecodedFlag, 77, -1, false));
    EXPECT_TRUE(DecodeGIFAsync(gif.data(), uint32_t(gif.size()), &OnDecoded, 77, -1, false));
    EXPECT_TRUE(DecodePNGAsync(junk.data(), uint32_t(junk.size()), &OnDecoded, 77, -1, false));
    EXPECT_TRUE(DecodeQOIAsync(junk.data(), uint32_t(junk.size()), &OnDecodedFlag, 77, -1, false));
    EXPECT_TRUE(DecodeJPEGAsync(junk.data(), uint32_t(junk.size()), &OnDecodedFlag, 77, -1, false));
    EXPECT_TRUE(DecodeGIFAsync(junk.data(), uint32_t(junk.size()), &OnDecoded, 77, -1, false));
    EXPECT_FALSE(DecodePNGAsync(nullptr, 4, &OnDecoded, 77, -1, false));
    EXPECT_FALSE(DecodeGIFAsync(gif.data(), 0, &OnDecoded, 77, -1, false));
    EXPECT_FALSE(DecodeQOIAsync(qoi.data(), uint32_t(qoi.size()), nullptr, 77, -1, false));
    for (int32_t i = 0; i < 1000 && g_results.calls < 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    delete g_JobManager;
    g_JobManager = saved;
    g_TextureGlobalScale = 1;
    EXPECT_EQ(g_results.calls, 8);
    EXPECT_EQ(g_results.failures, 4);
    EXPECT_EQ(g_results.widths, 4 + 3 + 4 + 5);
    EXPECT_EQ(g_results.flags, 1);
}

}  // namespace

#pragma once
// Helpers for the device-layer tests: owning references, device creation on
// either backing, vertices in the renderer's layouts, a 2D projection, and
// reading textures back through staging copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "compat/d3d11/d3d11.h"
#include "compat/d3d11/recording.h"
#include "compat/d3d11/shader_reflection.h"

namespace d3d11test {

using namespace d3d11;

template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : m_p(p) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Reset(); }
    void Reset()
    {
        if (m_p) m_p->Release();
        m_p = nullptr;
    }
    T** Out()
    {
        Reset();
        return &m_p;
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    T* m_p = nullptr;
};

// Selects the backing for the devices a test creates and restores the
// default afterwards.
class BackingScope {
public:
    explicit BackingScope(const BackingConfig& config) : m_saved(GetBackingConfig()) { SetBackingConfig(config); }
    ~BackingScope() { SetBackingConfig(m_saved); }

private:
    BackingConfig m_saved;
};

inline BackingConfig RecordingConfig()
{
    BackingConfig c;
    c.backing = Backing::Recording;
    return c;
}

inline BackingConfig GLConfig(bool record = false)
{
    BackingConfig c;
    c.backing = Backing::OpenGL;
    c.record = record;
    return c;
}

struct DeviceAndContext {
    Ref<Device> device;
    Ref<Context> context;
    FeatureLevel level{};
    HRESULT result = E_FAIL;
};

inline void Create(DeviceAndContext& dc)
{
    static const FeatureLevel levels[] = {FeatureLevel::LEVEL_11_0, FeatureLevel::LEVEL_10_1,
                                          FeatureLevel::LEVEL_10_0};
    dc.result = CreateDevice(DriverType::HARDWARE, CREATE_DEVICE_BGRA_SUPPORT, levels, 3, dc.device.Out(), &dc.level,
                             dc.context.Out());
}

// The renderer's 24-byte vertex: u, v, colour (red in the low byte), x, y, z.
struct TexturedVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
// The 16-byte vertex: x, y, z, colour.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return r | (g << 8) | (b << 16) | (static_cast<uint32_t>(a) << 24);
}

// Row-major, row-vector projection of pixel coordinates (0,0 top left) onto
// a target of width x height.
inline void Ortho(float out[16], float width, float height)
{
    const float m[16] = {2 / width, 0, 0, 0, 0, -2 / height, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    std::memcpy(out, m, sizeof m);
}

inline void Identity(float out[16])
{
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(out, m, sizeof m);
}

// Two triangles covering (x0,y0)-(x1,y1) as a triangle list, clockwise on screen.
inline void QuadColour(ColourVertex* v, float x0, float y0, float x1, float y1, float z, uint32_t c)
{
    v[0] = {x0, y0, z, c};
    v[1] = {x1, y0, z, c};
    v[2] = {x0, y1, z, c};
    v[3] = {x1, y0, z, c};
    v[4] = {x1, y1, z, c};
    v[5] = {x0, y1, z, c};
}

inline void QuadTextured(TexturedVertex* v, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                         float v1, uint32_t c)
{
    v[0] = {u0, v0, c, x0, y0, 0};
    v[1] = {u1, v0, c, x1, y0, 0};
    v[2] = {u0, v1, c, x0, y1, 0};
    v[3] = {u1, v0, c, x1, y0, 0};
    v[4] = {u1, v1, c, x1, y1, 0};
    v[5] = {u0, v1, c, x0, y1, 0};
}

// Level 0 of a texture, rows top first without gaps, read through a staging copy.
inline std::vector<uint8_t> ReadBack(Device* device, Context* context, Texture2D* texture)
{
    Texture2DDesc d;
    texture->GetDesc(&d);
    d.MipLevels = 1;
    d.SampleDesc = SampleDesc{};
    d.Usage = Usage::STAGING;
    d.BindFlags = 0;
    d.CPUAccessFlags = CPU_ACCESS_READ;
    Ref<Texture2D> staging;
    if (Failed(device->CreateTexture2D(&d, nullptr, staging.Out()))) return {};
    context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
    MappedSubresource m;
    if (Failed(context->Map(staging, 0, MapType::READ, 0, &m))) return {};
    uint32_t row = RowPitch(d.Format, d.Width);
    uint32_t rows = RowCount(d.Format, d.Height);
    std::vector<uint8_t> out(static_cast<size_t>(row) * rows);
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(out.data() + static_cast<size_t>(r) * row, static_cast<uint8_t*>(m.pData) + r * m.RowPitch, row);
    context->Unmap(staging, 0);
    return out;
}

inline uint32_t Pixel(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y)
{
    uint32_t v;
    std::memcpy(&v, rgba.data() + (static_cast<size_t>(y) * width + x) * 4, 4);
    return v;
}

}  // namespace d3d11test

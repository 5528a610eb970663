// Formats: sizes, CPU layouts of texture levels, and encoding of clear values.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "compat/d3d11/internal.h"

namespace d3d11 {
namespace detail {

namespace {

constexpr ComponentType F = ComponentType::Float32;
constexpr ComponentType U = ComponentType::UInt32;

const FormatInfo kFormats[] = {
    // format, bytes, block, depth, components, component type, vertex, texture
    {Format::R32G32B32A32_FLOAT, 16, false, false, 4, F, true, true},
    {Format::R32G32B32_FLOAT, 12, false, false, 3, F, true, false},
    {Format::R16G16B16A16_FLOAT, 8, false, false, 4, F, false, true},
    {Format::R32G32_FLOAT, 8, false, false, 2, F, true, false},
    {Format::R8G8B8A8_TYPELESS, 4, false, false, 4, F, false, true},
    {Format::R8G8B8A8_UNORM, 4, false, false, 4, F, true, true},
    {Format::R8G8B8A8_UINT, 4, false, false, 4, U, true, false},
    {Format::R32_FLOAT, 4, false, false, 1, F, true, true},
    {Format::R32_UINT, 4, false, false, 1, U, false, false},
    {Format::R16_UINT, 2, false, false, 1, U, false, false},
    {Format::R24G8_TYPELESS, 4, false, true, 2, F, false, true},
    {Format::D24_UNORM_S8_UINT, 4, false, true, 2, F, false, true},
    {Format::R24_UNORM_X8_TYPELESS, 4, false, true, 1, F, false, false},
    {Format::R8G8_UNORM, 2, false, false, 2, F, false, true},
    {Format::R16_FLOAT, 2, false, false, 1, F, false, true},
    {Format::R8_UNORM, 1, false, false, 1, F, false, true},
    {Format::BC1_UNORM, 8, true, false, 4, F, false, true},
    {Format::BC2_UNORM, 16, true, false, 4, F, false, true},
    {Format::BC3_UNORM, 16, true, false, 4, F, false, true},
    {Format::B8G8R8A8_UNORM, 4, false, false, 4, F, false, true},
    {Format::BC7_UNORM, 16, true, false, 4, F, false, true},
    {Format::B4G4R4A4_UNORM, 2, false, false, 4, F, false, true},
};

uint8_t Unorm8(float v)
{
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

uint16_t Unorm4(float v)
{
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 15;
    return static_cast<uint16_t>(std::lround(v * 15.0f));
}

}  // namespace

const FormatInfo* GetFormatInfo(Format format)
{
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return &info;
    return nullptr;
}

uint32_t MipCount(uint32_t width, uint32_t height)
{
    uint32_t size = std::max(width, height);
    uint32_t levels = 1;
    while (size > 1) {
        size /= 2;
        ++levels;
    }
    return levels;
}

LevelLayout GetLevelLayout(const Texture2DDesc& desc, uint32_t level)
{
    LevelLayout layout{};
    size_t offset = 0;
    for (uint32_t l = 0; l <= level; ++l) {
        uint32_t w = std::max(1u, desc.Width >> l);
        uint32_t h = std::max(1u, desc.Height >> l);
        layout.width = w;
        layout.height = h;
        layout.rowPitch = RowPitch(desc.Format, w);
        layout.rows = RowCount(desc.Format, h);
        layout.offset = offset;
        layout.size = static_cast<size_t>(layout.rowPitch) * layout.rows;
        offset += layout.size;
    }
    return layout;
}

size_t TextureByteSize(const Texture2DDesc& desc)
{
    LevelLayout last = GetLevelLayout(desc, desc.MipLevels - 1);
    return last.offset + last.size;
}

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    uint32_t sign = (bits >> 16) & 0x8000u;
    int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF);
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0));
    int32_t e = exponent - 127 + 15;
    if (e >= 0x1F) return static_cast<uint16_t>(sign | 0x7C00u);
    if (e <= 0) {
        if (e < -10) return static_cast<uint16_t>(sign);
        mantissa |= 0x800000u;
        uint32_t shift = static_cast<uint32_t>(14 - e);
        uint32_t half = mantissa >> shift;
        uint32_t rest = mantissa & ((1u << shift) - 1);
        uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1))) ++half;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
    uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1))) ++half;  // may carry into the exponent: correct
    return static_cast<uint16_t>(sign | half);
}

float HalfToFloat(uint16_t value)
{
    uint32_t sign = (value & 0x8000u) << 16;
    uint32_t exponent = (value >> 10) & 0x1F;
    uint32_t mantissa = value & 0x3FFu;
    uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            int32_t e = -1;
            do {
                ++e;
                mantissa <<= 1;
            } while (!(mantissa & 0x400u));
            bits = sign | (static_cast<uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
        }
    } else {
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void EncodeColour(Format format, const float c[4], uint8_t* out)
{
    switch (format) {
    case Format::R8G8B8A8_UNORM:
    case Format::R8G8B8A8_TYPELESS:
        for (int i = 0; i < 4; ++i) out[i] = Unorm8(c[i]);
        break;
    case Format::B8G8R8A8_UNORM:
        out[0] = Unorm8(c[2]);
        out[1] = Unorm8(c[1]);
        out[2] = Unorm8(c[0]);
        out[3] = Unorm8(c[3]);
        break;
    case Format::B4G4R4A4_UNORM: {
        uint16_t v = static_cast<uint16_t>(Unorm4(c[2]) | (Unorm4(c[1]) << 4) | (Unorm4(c[0]) << 8) |
                                           (Unorm4(c[3]) << 12));
        std::memcpy(out, &v, 2);
        break;
    }
    case Format::R8_UNORM:
        out[0] = Unorm8(c[0]);
        break;
    case Format::R8G8_UNORM:
        out[0] = Unorm8(c[0]);
        out[1] = Unorm8(c[1]);
        break;
    case Format::R16_FLOAT: {
        uint16_t h = FloatToHalf(c[0]);
        std::memcpy(out, &h, 2);
        break;
    }
    case Format::R16G16B16A16_FLOAT:
        for (int i = 0; i < 4; ++i) {
            uint16_t h = FloatToHalf(c[i]);
            std::memcpy(out + 2 * i, &h, 2);
        }
        break;
    case Format::R32_FLOAT:
        std::memcpy(out, c, 4);
        break;
    case Format::R32G32B32A32_FLOAT:
        std::memcpy(out, c, 16);
        break;
    default:
        break;
    }
}

uint32_t EncodeDepthStencil(float depth, uint8_t stencil)
{
    float d = std::clamp(std::isnan(depth) ? 0.0f : depth, 0.0f, 1.0f);
    uint32_t bits = static_cast<uint32_t>(std::lround(static_cast<double>(d) * 16777215.0));
    return (static_cast<uint32_t>(stencil) << 24) | bits;
}

}  // namespace detail

uint32_t RowPitch(Format format, uint32_t width)
{
    const detail::FormatInfo* info = detail::GetFormatInfo(format);
    if (!info) return width;
    if (info->block) return ((width + 3) / 4) * info->bytes;
    return width * info->bytes;
}

uint32_t RowCount(Format format, uint32_t height)
{
    const detail::FormatInfo* info = detail::GetFormatInfo(format);
    if (info && info->block) return (height + 3) / 4;
    return height;
}

}  // namespace d3d11

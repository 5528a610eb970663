// The built-in image table: lookup of its images and textures made from them.
#include <algorithm>
#include <cstring>

#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

namespace {

struct BuiltinTable {
    const uint8_t* start = nullptr;
    int32_t count = 0;
    uint64_t end = 0;  // bytes from start to the end of the last image
};
BuiltinTable g_builtin;

int32_t ReadI32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

void BuiltinImages_Init(const uint8_t* table)
{
    g_builtin = BuiltinTable{};
    if (table == nullptr) return;
    g_builtin.start = table;
    g_builtin.count = std::max(0, ReadI32(table));
    // The images' extent, header included: an address inside any image is
    // table data, whatever order the images lie in.
    for (int32_t i = 0; i < g_builtin.count; ++i) {
        const int32_t size = ReadI32(table + 4 + i * 8), offset = ReadI32(table + 8 + i * 8);
        g_builtin.end = std::max(g_builtin.end, uint64_t(uint32_t(offset)) + uint64_t(uint32_t(size)));
    }
}

const uint8_t* BuiltinImages_Image(int32_t index, uint32_t* size)
{
    if (size != nullptr) *size = 0;
    if (g_builtin.start == nullptr || index < 0 || index >= g_builtin.count) return nullptr;
    if (size != nullptr) *size = uint32_t(ReadI32(g_builtin.start + 4 + index * 8));
    return g_builtin.start + uint32_t(ReadI32(g_builtin.start + 8 + index * 8));
}

bool BuiltinImages_Contains(const void* address)
{
    const auto* p = static_cast<const uint8_t*>(address);
    if (g_builtin.start == nullptr || p == nullptr) return false;
    const auto a = reinterpret_cast<uintptr_t>(p), s = reinterpret_cast<uintptr_t>(g_builtin.start);
    return a >= s && a - s < g_builtin.end;
}

GPUTexture* CreateBuiltinImageTexture(int32_t index)
{
    uint32_t size = 0;
    const uint8_t* image = BuiltinImages_Image(index, &size);
    GPUTexture* texture = image != nullptr ? Graphics::CreateTextureFromImage(image, size, nullptr, 0, true) : nullptr;
    return texture != nullptr ? texture : Graphics::CreateTexture(0, 0, 0, 0, 6);
}

// Moving pixels and depth values between buffers and surfaces, through the
// renderer's read-back and upload.
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Platform/MemoryManager.h"

namespace {

GPUTexture* ColourTexture(int32_t surface)
{
    return Surface_Exists(surface) ? Texture_GetGPUTexture(Surface_GetTexture(surface)) : nullptr;
}

GPUTexture* DepthTexture(int32_t surface)
{
    if (!Surface_Exists(surface)) return nullptr;
    const int32_t depth = Surface_GetDepthTexture(surface);
    return depth < 0 ? nullptr : Texture_GetGPUTexture(depth);
}

// Appends height rows of rowBytes each; a failed row is not retried.
void AppendRows(IBuffer& buffer, const uint8_t* pixels, int32_t height, int64_t rowBytes)
{
    if (rowBytes > INT32_MAX) return;
    for (int32_t y = 0; y < height; ++y)
        buffer.WriteArray(buffer_u8, pixels + size_t(y) * size_t(rowBytes), int32_t(rowBytes));
}

// Whether the buffer holds width x height x bytesPerPixel bytes from offset.
bool HoldsFrom(const IBuffer& buffer, int32_t offset, int32_t width, int32_t height, uint32_t bytesPerPixel)
{
    if (offset < 0 || width <= 0 || height <= 0) return false;
    return int64_t(buffer.size) >= int64_t(offset) + int64_t(height) * bytesPerPixel * width;
}

}  // namespace

void IBuffer::GetSurface(int32_t surface)
{
    GPUTexture* texture = ColourTexture(surface);
    if (texture == nullptr) return;
    const int32_t width = Surface_GetWidth(surface), height = Surface_GetHeight(surface);
    if (width <= 0 || height <= 0) return;
    uint8_t* pixels = Graphics::ReadTexturePixels(texture, 0, 0, width, height);
    if (pixels == nullptr) return;
    AppendRows(*this, pixels, height, int64_t(width) * Graphics::BytesPerPixel(texture->format));
    MemoryManager_Free(pixels);
}

bool IBuffer::GetSurfaceDepth(int32_t surface)
{
    GPUTexture* texture = DepthTexture(surface);
    if (texture == nullptr) return false;
    float* depth = Graphics::ReadDepthPixels(texture);
    if (depth == nullptr) return false;
    // The read-back has one float per pixel whatever the texture's format.
    AppendRows(*this, reinterpret_cast<const uint8_t*>(depth), texture->height, int64_t(texture->width) * 4);
    MemoryManager_Free(depth);
    return true;
}

void IBuffer::SetSurface(int32_t surface, int32_t offset)
{
    GPUTexture* texture = ColourTexture(surface);
    if (texture == nullptr) return;
    const int32_t width = Surface_GetWidth(surface), height = Surface_GetHeight(surface);
    if (!HoldsFrom(*this, offset, width, height, Graphics::BytesPerPixel(texture->format))) return;
    Graphics::WriteTexturePixels(data + offset, texture, 0, 0, width, height);
}

bool IBuffer::SetSurfaceDepth(int32_t surface, int32_t offset)
{
    GPUTexture* texture = DepthTexture(surface);
    if (texture == nullptr || !HoldsFrom(*this, offset, texture->width, texture->height, 4)) return false;
    // The bytes at an arbitrary offset are copied out to aligned floats.
    const size_t count = size_t(texture->width) * size_t(texture->height);
    auto* values = static_cast<float*>(MemoryManager_Allocate(count * sizeof(float), __FILE__, __LINE__, false));
    std::memcpy(values, data + offset, count * sizeof(float));
    const bool written = Graphics::WriteDepthPixels(values, texture);
    MemoryManager_Free(values);
    return written;
}

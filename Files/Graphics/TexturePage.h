#pragma once
// Texture pages as the renderer uses them: a texture id names a page holding
// a GPU texture and its size.
//
// Least form until the texture-page table is built: a small table of textures
// made from pixels, with no groups, no loading and no placeholders. The
// texture-page area replaces it, keeping the names.
#include <cstdint>
#include <vector>

#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

struct TexturePage {
    GPUTexture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    float texelWidth = 0.0f;
    float texelHeight = 0.0f;
    int32_t group = 0;
};

inline std::vector<TexturePage>& TexturePage_Table()
{
    static std::vector<TexturePage> table;
    return table;
}

// A new texture id for a texture made from 32-bit pixels (-1 when it cannot be made).
inline int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* pixels, uint32_t size,
                                        uint32_t format, uint32_t /*flags*/)
{
    TextureDescription description;
    GPUTexture* texture = Graphics::CreateTextureFromPixels(pixels, size, width, height, &description, format);
    if (!texture) return -1;
    std::vector<TexturePage>& table = TexturePage_Table();
    const int32_t id = int32_t(table.size());
    texture->textureId = id;
    TexturePage page;
    page.texture = texture;
    page.width = description.width;
    page.height = description.height;
    page.texelWidth = description.width > 0 ? 1.0f / float(description.width) : 0.0f;
    page.texelHeight = description.height > 0 ? 1.0f / float(description.height) : 0.0f;
    table.push_back(page);
    return id;
}

// The page to draw a texture id with; null for an id without a texture.
inline TexturePage* Texture_GetForDraw(int32_t id)
{
    std::vector<TexturePage>& table = TexturePage_Table();
    if (id < 0 || id >= int32_t(table.size()) || table[size_t(id)].texture == nullptr) return nullptr;
    return &table[size_t(id)];
}

inline GPUTexture* Texture_GetGPUTexture(int32_t id)
{
    TexturePage* page = Texture_GetForDraw(id);
    return page ? page->texture : nullptr;
}

// Releases the GPU copy of every texture (forced) or of every texture not kept.
inline void Texture_FlushAll(bool force)
{
    for (GPUTexture* t = Graphics::AllTextures(); t != nullptr; t = t->next)
        if (force || !(t->flags & TEX_KEPT)) Graphics::ReleaseTexture(t);
}

inline void Texture_Unload(int32_t id)
{
    TexturePage* page = Texture_GetForDraw(id);
    if (!page) return;
    Graphics::FreeTexture(page->texture);
    *page = TexturePage{};
}

// Texture groups don't exist in the least form: nothing to recompute.
inline void Texture_UpdateGroupLoadState(int32_t /*textureId*/) {}

// The pending pixel blocks of the loader; none in the least form.
inline void Texture_ClearPendingPixelBlocks() {}

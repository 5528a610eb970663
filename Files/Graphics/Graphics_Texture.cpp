// The texture table, the page chunks of the data file and the texture lookup
// of every draw.
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

struct TextureTable {
    std::vector<TexturePage*> slots;  // size() is the capacity
    int32_t count = 0;
};
TextureTable g_table;

struct DataFileTextures {
    std::vector<int32_t> remap;
    std::vector<TPE*> entries;  // the TPAG chunk's entries, in order
    std::vector<EmbeddedImage> embedded;
    const EmbeddedImage* fallback = nullptr;
};
DataFileTextures g_file;

std::unordered_set<uintptr_t> g_liveEntries;
int32_t g_globalScale = 1;

int32_t BytesPerPixelOfFormat(uint32_t format)
{
    switch (format) {
    case 6: case 8: case 10: return 4;
    case 9: case 11: case 13: return 2;
    case 14: return 8;
    case 15: return 16;
    default: return 1;
    }
}

// A GPU texture for an encoded image (PNG, QOI, GIF, JPEG, DDS or "RAW "),
// told by its first bytes; null for data of no known kind. The texture keeps
// its source block until its GPU copy is made and frees it with itself, so a
// caller's block is copied unless it is the data file's image or the built-in
// table, which outlive every texture.
GPUTexture* CreateFromEncoded(const void* data, uint32_t size, TextureDescription* out, bool scale)
{
    if (data == nullptr || size < 4) return nullptr;
    const void* source = data;
    if (!IsStaticString(data) && !BuiltinImages_Contains(data)) {
        void* copy = MemoryManager_Allocate(size, __FILE__, __LINE__, false);
        std::memcpy(copy, data, size);
        source = copy;
    }
    GPUTexture* texture = Graphics::CreateTextureFromImage(source, size, out, 0, scale);
    if (texture == nullptr && source != data) MemoryManager_Free(const_cast<void*>(source));
    return texture;
}

void SetSizesFromTexture(TexturePage* page, const TextureDescription& d)
{
    page->textureWidth = int16_t(d.width);
    page->textureHeight = int16_t(d.height);
    page->invWidth = d.width > 0 ? 1.0f / float(d.width) : 1.0f;
    page->invHeight = d.height > 0 ? 1.0f / float(d.height) : 1.0f;
}

void ReleaseSlot(int32_t id)
{
    TexturePage* page = Texture_Get(id);
    if (page != nullptr) page->exists = 0;
}

void FreeOwned(TexturePage* page)
{
    if (page->texture != nullptr && page->borrowed == 0) Graphics::FreeTexture(page->texture);
    page->texture = nullptr;
    page->borrowed = 0;
}

void ForgetDataFile()
{
    for (const TPE* e : g_file.entries) g_liveEntries.erase(reinterpret_cast<uintptr_t>(e));
    for (const EmbeddedImage& e : g_file.embedded) g_liveEntries.erase(reinterpret_cast<uintptr_t>(e.entry));
    g_file = DataFileTextures{};
}

// A new slot holding a GPU texture, or -1 (slot released) when there is none.
int32_t AdoptTexture(GPUTexture* texture, const TextureDescription& d, int32_t width, int32_t height)
{
    if (texture == nullptr) return -1;
    const int32_t id = Texture_AllocSlot();
    TexturePage* page = g_table.slots[size_t(id)];
    texture->textureId = id;
    page->texture = texture;
    page->width = int16_t(width);
    page->height = int16_t(height);
    SetSizesFromTexture(page, d);
    page->exists = 1;
    return id;
}

}  // namespace

int32_t Texture_Count() { return g_table.count; }
int32_t Texture_Capacity() { return int32_t(g_table.slots.size()); }

int32_t Texture_AllocSlot()
{
    for (size_t i = 0; i < g_table.slots.size(); ++i) {
        if (g_table.slots[i]->exists == 0) {
            *g_table.slots[i] = TexturePage{};
            return int32_t(i);
        }
    }
    g_table.slots.push_back(new TexturePage);
    ++g_table.count;
    return int32_t(g_table.slots.size() - 1);
}

TexturePage* Texture_Get(int32_t id)
{
    if (id < 0 || size_t(id) >= g_table.slots.size()) return nullptr;
    TexturePage* page = g_table.slots[size_t(id)];
    return page->exists ? page : nullptr;
}

int32_t Texture_CreateFromPage(const void* data, uint32_t size, bool scale)
{
    if (data == nullptr) {
        const int32_t id = Texture_AllocSlot();
        TexturePage* page = g_table.slots[size_t(id)];
        page->width = page->height = page->textureWidth = page->textureHeight = 1;
        page->invWidth = page->invHeight = 1.0f;
        page->exists = 1;
        return id;
    }
    TextureDescription d;
    GPUTexture* texture = CreateFromEncoded(data, size, &d, scale);
    return AdoptTexture(texture, d, d.width, d.height);
}

int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, uint32_t size, uint32_t format)
{
    const uint64_t raw = uint64_t(uint32_t(width)) * uint64_t(uint32_t(height)) * BytesPerPixelOfFormat(format);
    TextureDescription d;
    GPUTexture* texture = (width > 0 && height > 0 && raw == size)
                              ? Graphics::CreateTextureFromPixels(data, size, width, height, &d, format)
                              : CreateFromEncoded(data, size, &d, false);
    return AdoptTexture(texture, d, width, height);
}

int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha)
{
    if (width <= 0 || height <= 0 || alpha == nullptr) return -1;
    const size_t n = size_t(width) * size_t(height);
    std::vector<uint32_t> pixels(n);
    for (size_t i = 0; i < n; ++i) pixels[i] = (uint32_t(alpha[i]) << 24) | 0xFFFFFFu;
    GPUTexture* texture = Graphics::CreateTexture(width, height, 0, 0, 6);
    TextureDescription d;
    d.width = texture->width;
    d.height = texture->height;
    const int32_t id = AdoptTexture(texture, d, width, height);
    TexturePage* page = Texture_GetForDraw(id, false, true, true, true);
    if (page == nullptr || page->texture == nullptr ||
        !Graphics::CopySurface(page->texture, width, height, pixels.data(), uint32_t(n * 4), 6)) {
        Texture_Unload(id);
        return -1;
    }
    return id;
}

int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap)
{
    if (bitmap == nullptr) return -1;
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    return Texture_CreateFromPixels(w, h, bitmap->Pixels(), uint32_t(w) * uint32_t(h) * 4u, 6);
}

int32_t Texture_CreateEmpty(int32_t width, int32_t height, bool renderTarget, uint32_t format)
{
    uint32_t flags = renderTarget ? 2u : 0u;
    if (format == 7 || format == 8) flags |= 4u;
    GPUTexture* texture = Graphics::CreateTexture(width, height, 0, flags, format);
    TextureDescription d;
    d.width = texture->width;
    d.height = texture->height;
    return AdoptTexture(texture, d, width, height);
}

int32_t Texture_CreateFromImage(const void* data, uint32_t size)
{
    TextureDescription d;
    GPUTexture* texture = CreateFromEncoded(data, size, &d, false);
    // A header that could not be read gives a texture nothing can be drawn from.
    if (texture != nullptr && Graphics::GetDXGIFormat(texture->format) == d3d11::Format::UNKNOWN) {
        Graphics::FreeTexture(texture);
        return -1;
    }
    return AdoptTexture(texture, d, d.width, d.height);
}

bool Texture_RequestLoad(int32_t id, bool acceptQueued, bool explicitLoad, bool synchronous, bool wholeGroup)
{
    const TexturePage* page = Texture_Get(id);
    if (page == nullptr) return false;
    bool ready = page->Ready();
    // The common path of every draw: resident, no lock taken.
    if (ready && !wholeGroup) return true;
    TextureLoadManager& manager = TextureLoadManager::Get();
    if (!explicitLoad && page->internalGroup == 0 && manager.implicitLoading == 0) return ready || acceptQueued;
    const TextureGroup* group = TextureGroup_Get(page->group);
    if (wholeGroup && group != nullptr && group->kind == TEXTUREGROUP_DYNAMIC) {
        if (group->loaded) return true;
        TextureLoadLock hold;
        if (manager.FindGroupRequest(page->group, true) >= 0) return ready || acceptQueued;
        TextureGroupLoadRequest* r = manager.NewGroupRequest(page->group, true);
        manager.StepGroupRequest(r, !synchronous);
        if (synchronous) delete r;
        ready = page->Ready();
        return ready || acceptQueued;
    }
    if (ready) return true;
    TextureLoadLock hold;
    if (manager.FindTextureRequestFor(id, true) != nullptr) return acceptQueued;
    TextureLoadRequest* r = manager.NewTextureRequest(id, true);
    manager.StepTextureRequest(r, !synchronous);
    if (synchronous) TextureLoadManager::DeleteTextureRequest(r);
    return page->Ready() || acceptQueued;
}

TexturePage* Texture_GetForDraw(int32_t id, bool acceptQueued, bool explicitLoad, bool synchronous, bool wholeGroup)
{
    TexturePage* page = Texture_Get(id);
    if (page == nullptr) return nullptr;
    if (Texture_RequestLoad(id, acceptQueued, explicitLoad, synchronous, wholeGroup)) return page;
    if (page->texture != nullptr && page->borrowed == 0) {
        DebugConsole().Output("State error for texture %d\n", id);
        return page;
    }
    GPUTexture* substitute = nullptr;
    const int32_t placeholder = Sprite_FirstTexture(TextureLoadManager::Get().placeholderSprite);
    if (placeholder >= 0 && placeholder != id && Texture_RequestLoad(placeholder, true, true, false, false)) {
        const TexturePage* p = Texture_Get(placeholder);
        if (p != nullptr && p->Ready()) substitute = p->texture;
    }
    if (substitute == nullptr && g_file.fallback != nullptr && g_file.fallback->entry != nullptr) {
        const int32_t fallbackId = TPE_TextureId(g_file.fallback->entry);
        if (fallbackId != id && Texture_RequestLoad(fallbackId, false, true, false, false)) {
            const TexturePage* fallback = Texture_Get(fallbackId);
            if (fallback->Ready()) substitute = fallback->texture;
        }
    }
    if (substitute == nullptr) return nullptr;
    page->texture = substitute;
    page->borrowed = 1;
    return page;
}

GPUTexture* Texture_GetGPUTexture(int32_t id)
{
    TexturePage* page = Texture_GetForDraw(id, false, false, false, true);
    return (page == nullptr || page->borrowed) ? nullptr : page->texture;
}

void Texture_Unload(int32_t id)
{
    TexturePage* page = Texture_Get(id);
    if (page == nullptr) return;
    FreeOwned(page);
    if (TextureGroup* group = TextureGroup_Get(page->group)) group->loaded = group->fetched = 0;
    if (page->dataFilePage == -1) page->exists = 0;
}

void Texture_Prefetch(int32_t id)
{
    if (!Texture_RequestLoad(id, false, false, false, true)) return;
    TexturePage* page = Texture_GetForDraw(id, false, true, false, true);
    if (page != nullptr && page->borrowed == 0) Graphics::PrefetchTexture(page->texture);
}

void Texture_SetPriority(int32_t id, int32_t priority)
{
    TexturePage* page = Texture_GetForDraw(id, false, false, false, true);
    if (page != nullptr && page->borrowed == 0) Graphics::SetTexturePriority(page->texture, priority);
}

void Texture_UpdateGroupLoadState(int32_t id)
{
    const TexturePage* page = Texture_Get(id);
    if (page != nullptr) TextureGroup_UpdateLoadState(page->group);
}

void Texture_FlushAll(bool force)
{
    for (GPUTexture* t = Graphics::AllTextures(); t != nullptr; t = t->next)
        if (force || !(t->flags & TEX_KEPT)) Graphics::ReleaseTexture(t);
}

void Texture_ClearTable()
{
    for (TexturePage* page : g_table.slots) delete page;
    g_table.slots.clear();
    g_table.count = 0;
}

void Texture_FreeAll()
{
    for (TexturePage* page : g_table.slots) {
        if (!page->exists) continue;
        FreeOwned(page);
        if (TextureGroup* group = TextureGroup_Get(page->group)) group->loaded = group->fetched = 0;
    }
    Texture_ClearTable();
    Surface_FreeAll();
    // The loaded file's entries name slots that are gone.
    ForgetDataFile();
}

// ---------------------------------------------------------------- live entries

void TPE_AddLive(const TPE* entry)
{
    if (entry != nullptr) g_liveEntries.insert(reinterpret_cast<uintptr_t>(entry));
}
void TPE_RemoveLive(const TPE* entry) { g_liveEntries.erase(reinterpret_cast<uintptr_t>(entry)); }
bool TPE_IsLive(const TPE* entry) { return g_liveEntries.count(reinterpret_cast<uintptr_t>(entry)) != 0; }
TPE* TPE_FromValue(intptr_t value)
{
    return g_liveEntries.count(uintptr_t(value)) != 0 ? reinterpret_cast<TPE*>(value) : nullptr;
}

// ---------------------------------------------------------------- chunks

namespace {

// The entry at an absolute offset: inside the file and 2-byte aligned.
bool EntryAt(ChunkReader& c, uint32_t offset, TPE*& out, const char* what)
{
    if (!c.FileRange(offset, sizeof(TPE), what)) return false;
    if (offset % 2 != 0) return c.Fail("%s at offset %u is not 2-byte aligned", what, offset);
    out = reinterpret_cast<TPE*>(c.Image() + offset);
    return true;
}

}  // namespace

void Texture_ResetDataFile()
{
    for (TexturePage* page : g_table.slots) {
        if (page->exists && page->dataFilePage >= 0) {
            FreeOwned(page);
            page->exists = 0;
        }
    }
    TextureGroup_Reset();
    ForgetDataFile();
}

bool EmbeddedImage_LoadChunk(ChunkReader& c)
{
    uint32_t version = 0, count = 0;
    if (!c.U32(0, version, "version")) return false;
    g_file.embedded.clear();
    if (version != 1) return true;
    if (!c.U32(4, count, "image count") || !c.CountFits(8, count, 8, "embedded images")) return false;
    std::vector<EmbeddedImage> images(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameAt = 0, entryAt = 0;
        if (!c.U32(8 + i * 8, nameAt, "name offset") || !c.U32(12 + i * 8, entryAt, "entry offset")) return false;
        if (!c.Text(nameAt, images[i].name, "embedded image name")) return false;
        if (entryAt != 0 && !EntryAt(c, entryAt, images[i].entry, "embedded image entry")) return false;
    }
    g_file.embedded = std::move(images);
    for (const EmbeddedImage& e : g_file.embedded) TPE_AddLive(e.entry);
    ParticleShapes_BindImages();
    return true;
}

bool TexturePages_NoteEntries(ChunkReader& c)
{
    uint32_t count = 0;
    if (!c.U32(0, count, "entry count") || !c.CountFits(4, count, 4, "entry offsets")) return false;
    std::vector<TPE*> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        if (!c.U32(4 + i * 4, at, "entry offset") || !EntryAt(c, at, entries[i], "texture page entry")) return false;
    }
    for (const TPE* e : g_file.entries) TPE_RemoveLive(e);
    g_file.entries = std::move(entries);
    for (const TPE* e : g_file.entries) TPE_AddLive(e);
    return true;
}

bool Texture_LoadChunk(ChunkReader& c)
{
    struct PageRecord {
        uint32_t flags, mips, size, width, height, groupFile, dataAt;
    };
    uint32_t count = 0;
    if (!c.U32(0, count, "page count") || !c.CountFits(4, count, 4, "page offsets")) return false;
    // Every record and its image data must lie in the file before any page is made.
    std::vector<PageRecord> records(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        if (!c.U32(4 + i * 4, at, "page offset") || !c.FileRange(at, 28, "texture page record")) return false;
        PageRecord& r = records[i];
        uint32_t* fields[7] = {&r.flags, &r.mips, &r.size, &r.width, &r.height, &r.groupFile, &r.dataAt};
        for (uint32_t f = 0; f < 7; ++f)
            if (!c.FileU32(uint64_t(at) + f * 4, *fields[f], "texture page record")) return false;
        if (r.dataAt != 0 && !c.FileRange(r.dataAt, r.size, "texture page image data")) return false;
    }
    g_file.remap.assign(count, -1);
    for (uint32_t i = 0; i < count; ++i) {
        const PageRecord& r = records[i];
        const int32_t id = Texture_CreateFromPage(r.dataAt != 0 ? c.Image() + r.dataAt : nullptr, r.size,
                                                  (r.flags & 1) != 0);
        g_file.remap[i] = id;
        TexturePage* page = Texture_Get(id);
        if (page == nullptr) continue;
        page->dataFilePage = int32_t(i);
        page->groupFile = int32_t(r.groupFile);
        page->mipLevels = int32_t(r.mips);
        if (page->texture == nullptr) {
            page->width = page->textureWidth = int16_t(r.width);
            page->height = page->textureHeight = int16_t(r.height);
            page->invWidth = page->width != 0 ? 1.0f / float(page->width) : 1.0f;
            page->invHeight = page->height != 0 ? 1.0f / float(page->height) : 1.0f;
        } else if (r.mips != 0) {
            page->texture->flags |= TEX_MARKED_MIPS;
            page->texture->mipCount = int32_t(r.mips);
        }
    }
    for (TPE* e : g_file.entries) {
        const int32_t p = e->texturePage;
        if (p >= 0 && uint32_t(p) < count) {
            e->texturePage = int16_t(uint16_t(uint32_t(g_file.remap[size_t(p)]) & 0xFFFFu));
        } else {
            DebugConsole().Output("what!!!!\n");
        }
    }
    TextureGroup_MapPages();
    return true;
}

void Texture_ChooseFallback() { g_file.fallback = EmbeddedImage_Find("fallbacktexture", true); }

EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring)
{
    if (name == nullptr) return nullptr;
    for (EmbeddedImage& e : g_file.embedded) {
        if (e.name == nullptr) continue;
        if (substring ? std::strstr(e.name, name) != nullptr : std::strcmp(e.name, name) == 0) return &e;
    }
    return nullptr;
}

int32_t EmbeddedImage_Count() { return int32_t(g_file.embedded.size()); }
const EmbeddedImage* Texture_Fallback() { return g_file.fallback; }
const int32_t* Texture_PageRemap(int32_t* count)
{
    if (count != nullptr) *count = int32_t(g_file.remap.size());
    return g_file.remap.data();
}

void Texture_SetGlobalScale(int32_t scale) { g_globalScale = scale; }
int32_t Texture_GetGlobalScale() { return g_globalScale; }

// Sprites added at run time: from files, "data:" text and URLs, the
// asynchronous sprite_add_ext loads with their decode step and completion,
// copies of other sprites, and the placeholder image.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceDraw.h"
#include "Files/Graphics/Shapes.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Files/IO/Http.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

bool IsUrl(const char* name)
{
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

bool ExtensionIs(const char* name, const char* extension)
{
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && strcasecmp(dot, extension) == 0;
}

// The path a sprite file is read from: the save area's, else the bundle's;
// false when it is in neither.
bool ResolveSpriteFile(const char* name, std::string& out, bool* fromBundle)
{
    if (SaveFileExists(name)) {
        ResolveSavePath(out, name);
        if (fromBundle != nullptr) *fromBundle = false;
        return true;
    }
    if (BundleFileExists(name)) {
        ResolveBundlePath(out, name);
        if (fromBundle != nullptr) *fromBundle = true;
        return true;
    }
    return false;
}

int32_t DownloadFlags(bool precise, bool removeBackground, bool smooth)
{
    return (precise ? 1 : 0) | (removeBackground ? 2 : 0) | (smooth ? 4 : 0);
}

void FreeDownload(HTTP_REQ_CONTEXT* context)
{
    delete static_cast<SpriteDownload*>(context->userData);
    context->userData = nullptr;
}

void FreeIdHolder(HTTP_REQ_CONTEXT* context)
{
    delete static_cast<int32_t*>(context->userData);
    context->userData = nullptr;
}

void SetIndexAndName(int32_t index)
{
    CSprite* s = Sprite_Get(index);
    if (s == nullptr) return;
    s->index = index;
    s->name = Sprite_GetName(index);
}

void OnSpriteDecoded(uint8_t* pixels, int32_t width, int32_t height, uint64_t user);
void OnSpriteDecodedFlag(uint8_t* pixels, int32_t width, int32_t height, uint64_t user, uint8_t)
{
    OnSpriteDecoded(pixels, width, height, user);
}

// Worker: the request's image was decoded. Each frame's opaque rectangle is
// found outside the lock; the request is looked up again before storing.
void OnSpriteDecoded(uint8_t* pixels, int32_t width, int32_t height, uint64_t user)
{
    const auto id = int32_t(uint32_t(user));
    TextureLoadManager& manager = TextureLoadManager::Get();
    int32_t frames = 0;
    {
        TextureLoadLock hold;
        SpriteLoadRequest* r = manager.FindRequest(id);
        if (r == nullptr) {
            if (pixels != nullptr) MemoryManager_Free(pixels);
            return;
        }
        // More frames than columns would give frames no pixel wide.
        frames = std::max(r->frameCount, 1);
        if (pixels == nullptr || width <= 0 || height <= 0 || frames > width) {
            if (pixels != nullptr) MemoryManager_Free(pixels);
            r->state.exchange(SLR_NOT_DECODABLE);
            return;
        }
    }
    auto* entries = new TPE[size_t(frames)];
    float bounds[4] = {};
    SpriteStrip_Scan(reinterpret_cast<const uint32_t*>(pixels), width, height, frames, entries, bounds);
    TextureLoadLock hold;
    SpriteLoadRequest* r = manager.FindRequest(id);
    if (r == nullptr) {
        MemoryManager_Free(pixels);
        delete[] entries;
        return;
    }
    delete[] r->entries.exchange(entries);
    r->left.exchange(bounds[0]);
    r->right.exchange(bounds[1]);
    r->top.exchange(bounds[2]);
    r->bottom.exchange(bounds[3]);
    if (r->prefetch) {
        uint8_t* old = r->pixels.exchange(pixels);
        if (old != nullptr) MemoryManager_Free(old);
    } else {
        MemoryManager_Free(pixels);
    }
    r->width.exchange(width);
    r->height.exchange(height);
    r->state.exchange(SLR_APPLY);
}

}  // namespace

bool SpriteStrip_Scan(const uint32_t* words, int32_t width, int32_t height, int32_t frames, TPE* entries,
                      float bounds[4])
{
    bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0.0f;
    if (words == nullptr || width <= 0 || height <= 0 || frames <= 0 || frames > width) return false;
    const int32_t fw = width / frames;
    bool anyOpaque = false;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    for (int32_t k = 0; k < frames; ++k) {
        int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* row = words + size_t(y) * size_t(width);
            for (int32_t x = k * fw; x < (k + 1) * fw; ++x) {
                if ((row[x] >> 24) == 0) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
        TPE& e = entries[k];
        e = TPE{};
        e.frameWidth = int16_t(fw);
        e.frameHeight = int16_t(height);
        e.texturePage = -1;
        if (maxX < 0) {
            // No opaque pixel: a 1 x 1 region at the frame's corner, left
            // out of the bounds.
            e.x = int16_t(k * fw), e.width = e.height = 1;
            e.croppedWidth = e.croppedHeight = 1;
            continue;
        }
        e.x = int16_t(minX), e.y = int16_t(minY);
        e.width = e.croppedWidth = int16_t(maxX - minX + 1);
        e.height = e.croppedHeight = int16_t(maxY - minY + 1);
        e.xOffset = int16_t(minX - k * fw), e.yOffset = int16_t(minY);
        if (!anyOpaque) {
            left = minX - k * fw, right = maxX - k * fw, top = minY, bottom = maxY;
            anyOpaque = true;
        } else {
            left = std::min(left, minX - k * fw), right = std::max(right, maxX - k * fw);
            top = std::min(top, minY), bottom = std::max(bottom, maxY);
        }
    }
    bounds[0] = float(left), bounds[1] = float(right), bounds[2] = float(top), bounds[3] = float(bottom);
    return true;
}

// ---------------------------------------------------------------- request decoding

bool SpriteLoadRequest_Decode(SpriteLoadRequest* r)
{
    const uint8_t* data = r->fileData.load();
    const int32_t size = r->fileSize.load();
    const uint64_t user = uint64_t(uint32_t(r->id));
    bool queued = false;
    const char* message = nullptr;
    if (data != nullptr && size >= 4 && std::memcmp(data, "GIF8", 4) == 0) {
        message = "sprite_add_ext() - couldn't decompress GIF\n";
        queued = DecodeGIFAsync(data, uint32_t(size), &OnSpriteDecoded, user, -1, false);
    } else if (data != nullptr && size >= 4 && data[0] == 0x89 && std::memcmp(data + 1, "PNG", 3) == 0) {
        message = "sprite_add_ext() - couldn't decompress PNG\n";
        queued = DecodePNGAsync(data, uint32_t(size), &OnSpriteDecoded, user, -1, false);
    } else if (data != nullptr && size >= 4 && (std::memcmp(data, "fioq", 4) == 0 || std::memcmp(data, "2zoq", 4) == 0)) {
        message = "sprite_add_ext() - couldn't decompress QIOF\n";
        queued = DecodeQOIAsync(data, uint32_t(size), &OnSpriteDecodedFlag, user, -1, false);
    } else if (data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        message = "sprite_add_ext() - couldn't decompress JPEG\n";
        queued = DecodeJPEGAsync(data, uint32_t(size), &OnSpriteDecodedFlag, user, -1, false);
    }
    if (queued) return true;
    if (message != nullptr) DebugConsole().Output("%s", message);
    r->state.exchange(SLR_NOT_DECODABLE);
    return false;
}

void SpriteLoadRequest_SetData(uint8_t* data, int32_t size, int32_t requestId)
{
    TextureLoadLock hold;
    SpriteLoadRequest* r = TextureLoadManager::Get().FindRequest(requestId);
    if (r == nullptr) {
        if (data != nullptr) MemoryManager_Free(data);
        return;
    }
    if (data != nullptr && size > 0) {
        uint8_t* old = r->fileData.exchange(data);
        if (old != nullptr) MemoryManager_Free(old);
        r->fileSize.exchange(size);
        SpriteLoadRequest_Decode(r);
        return;
    }
    if (data != nullptr) MemoryManager_Free(data);
    r->state.exchange(SLR_NO_DATA);
}

bool Sprite_ApplyLoadRequest(int32_t spriteIndex, SpriteLoadRequest* r)
{
    CSprite* s = Sprite_Get(spriteIndex);
    TPE* records = r->entries.load();
    const int32_t w = r->width.load(), h = r->height.load();
    if (s == nullptr || records == nullptr || w <= 0 || h <= 0) return false;
    s->Clear();
    SetIndexAndName(spriteIndex);
    s->transparent = 0;
    s->smooth = 0;
    s->preload = 1;
    s->bboxMode = 0;
    s->collisionKind = COLLISION_KIND_BOX;
    s->frameCount = std::max(r->frameCount, 1);
    s->width = w / s->frameCount;
    s->height = h;
    s->xorigin = r->xorigin;
    s->yorigin = r->yorigin;
    // One texture for the whole strip, from its own copy of the file data.
    uint8_t* data = r->fileData.exchange(nullptr);
    const int32_t id = Texture_CreateFromImage(data, uint32_t(r->fileSize.load()));
    if (data != nullptr) MemoryManager_Free(data);
    uint8_t* pixels = r->pixels.exchange(nullptr);
    if (id < 0) {
        if (pixels != nullptr) MemoryManager_Free(pixels);
        return false;
    }
    s->textures.push_back(id);
    if (r->prefetch && pixels != nullptr) {
        TexturePage* page = Texture_Get(id);
        if (page != nullptr && page->texture != nullptr) Graphics::PrepareTextureWithData(page->texture, pixels, w, h);
    }
    if (pixels != nullptr) MemoryManager_Free(pixels);
    r->entries.exchange(nullptr);
    for (int32_t k = 0; k < s->frameCount; ++k) {
        auto* e = new TPE(records[k]);
        e->texturePage = int16_t(id);
        TPE_AddLive(e);
        s->pageEntries.push_back(e);
    }
    delete[] records;
    s->pageEntriesOwned = 1;
    s->ComputeCullRadius();
    s->bboxLeft = r->left.load();
    s->bboxRight = r->right.load();
    s->bboxTop = r->top.load();
    s->bboxBottom = r->bottom.load();
    InvalidateInstanceMasksForSprite(spriteIndex);
    return true;
}

// ---------------------------------------------------------------- additions

int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                   int32_t xorigin, int32_t yorigin, bool placeholderOnFailure)
{
    if (name == nullptr) return -1;
    const int32_t index = Sprite_AddEmpty();
    if (IsUrl(name)) {
        auto* download = new SpriteDownload{index, frames, xorigin, yorigin,
                                            DownloadFlags(precise, removeBackground, smooth)};
        if (HTTP_Get(name, placeholderOnFailure ? &Sprite_OnImageDownloadedOrPlaceholder : &Sprite_OnImageDownloaded,
                     &FreeDownload, download, 0) < 0)
            delete download;
        return index;
    }
    std::string path = name;
    if (std::strncmp(name, "data:", 5) != 0 && !ResolveSpriteFile(name, path, nullptr)) {
        Sprite_TakeBackSlot(index);
        return -1;
    }
    CSprite* s = Sprite_Get(index);
    const bool ok = ExtensionIs(path.c_str(), ".vqs")
                        ? s->LoadSWFFile(name, xorigin, yorigin)
                        : s->LoadFromFile(name, frames, precise, removeBackground, smooth, xorigin, yorigin,
                                          !removeBackground);
    if (!ok) {
        Sprite_TakeBackSlot(index);
        return -1;
    }
    SetIndexAndName(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBackground,
                    bool smooth, int32_t xorigin, int32_t yorigin)
{
    if (index < 0 || index >= Sprite_SlotCount() || name == nullptr) return false;
    if (IsUrl(name)) {
        Sprite_EnsureSlotSprite(index);
        auto* download = new SpriteDownload{index, frames, xorigin, yorigin,
                                            DownloadFlags(precise, removeBackground, smooth)};
        if (HTTP_Get(name, &Sprite_OnImageDownloaded, &FreeDownload, download, 0) < 0) delete download;
        return false;
    }
    std::string path = name;
    if (std::strncmp(name, "data:", 5) != 0 && !ResolveSpriteFile(name, path, nullptr)) return false;
    CSprite* s = Sprite_EnsureSlotSprite(index);
    const bool ok =
        s->LoadFromFile(name, frames, precise, removeBackground, smooth, xorigin, yorigin, !removeBackground);
    SetIndexAndName(index);
    InvalidateInstanceMasksForSprite(index);
    return ok;
}

int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t xorigin, int32_t yorigin, bool prefetch)
{
    if (name == nullptr) return -1;
    if (frames == 0) frames = 1;
    const int32_t index = Sprite_AddEmpty();
    TextureLoadManager& manager = TextureLoadManager::Get();
    if (IsUrl(name)) {
        SpriteLoadRequest* r = manager.NewSpriteRequest(name, index, frames, xorigin, yorigin, prefetch);
        const int32_t id = r->id;
        auto* holder = new int32_t(id);
        manager.AddSpriteRequest(r);
        if (HTTP_Get(name, &Sprite_OnAddExtDownloaded, &FreeIdHolder, holder, 0) < 0) {
            delete holder;
            TextureLoadLock hold;
            if (SpriteLoadRequest* found = manager.FindRequest(id)) found->state.store(SLR_NO_DATA);
        }
        return index;
    }
    int32_t status = -3;
    std::string path;
    bool fromBundle = false;
    if (ResolveSpriteFile(name, path, &fromBundle)) {
        CSprite* s = Sprite_Get(index);
        status = -4;
        const bool ok = ExtensionIs(path.c_str(), ".vqs")
                            ? s->LoadSWFFile(name, xorigin, yorigin)
                            : s->LoadFromFileAsync(name, frames, xorigin, yorigin, prefetch, fromBundle);
        if (ok) {
            SetIndexAndName(index);
            return index;
        }
    }
    ImageLoaded_PostEvent(name, -1, 0, status);
    Sprite_TakeBackSlot(index);
    return -1;
}

int32_t Sprite_Duplicate(int32_t index)
{
    const CSprite* source = Sprite_Get(index);
    if (source == nullptr) return -1;
    const int32_t copyIndex = Sprite_AddEmpty();
    CSprite* copy = Sprite_Get(copyIndex);
    source = Sprite_Get(index);  // the table may have moved
    copy->Assign(source);
    // Frames read back from their pages come at their full frame size, so a
    // frame stored at a reduced scale keeps its drawn size.
    if (copy->bitmaps.empty() && copy->GenerateBitmaps()) {
        if (copy->pageEntriesOwned == 0) copy->pageEntries.clear();
        copy->CreateTexturesFromBitmaps(false);
        copy->CreatePageEntriesFromBitmaps();
    }
    SetIndexAndName(copyIndex);
    return copyIndex;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    if (destination < 0 || destination >= Sprite_SlotCount()) return false;
    const CSprite* from = Sprite_Get(source);
    if (from == nullptr) return false;
    CSprite* to = Sprite_EnsureSlotSprite(destination);
    to->Assign(Sprite_Get(source));
    SetIndexAndName(destination);
    return true;
}

SpriteDownload* Sprite_CreateForAsyncLoad(int32_t* outIndex, int32_t xorigin, int32_t yorigin, int32_t frames,
                                          int32_t flags)
{
    const int32_t index = Sprite_AddEmpty();
    SetIndexAndName(index);
    if (outIndex != nullptr) *outIndex = index;
    return new SpriteDownload{index, frames, xorigin, yorigin, flags};
}

int32_t Sprite_SetPlaceholderImage(int32_t index)
{
    CSprite* s = Sprite_Get(index);
    if (s == nullptr) return -1;
    const int32_t surface = Surface_Create(64, 64, -1, 6);
    if (surface < 0) return -1;
    if (!Surface_PushTarget(0, surface, -1)) {
        Surface_Free(surface, true);
        return -1;
    }
    DrawCircle(32.0f, 32.0f, 32.0f, false);
    uint8_t* pixels = GR_Surface_Screenshot_Part(surface, 0, 0, 64, 64);
    if (pixels != nullptr) {
        BitmapLoader loader(reinterpret_cast<const uint32_t*>(pixels), 64, 64);
        TBitmap* bitmap = loader.GetFrame(0);
        s->InitFromBitmap(*bitmap, COLLISION_KIND_PRECISE, 1, 1, 0, 0, 0, false);
        delete bitmap;
        MemoryManager_Free(pixels);
    }
    Surface_PopTarget();
    Surface_Free(surface, true);
    return index;
}

// ---------------------------------------------------------------- download completions

int32_t Sprite_OnImageDownloaded(HTTP_REQ_CONTEXT* result, void* userData, int32_t* outMap)
{
    const auto* download = static_cast<const SpriteDownload*>(userData);
    const int64_t size = result->data != nullptr ? result->size.load() : 0;
    const int32_t httpStatus = result->httpStatus.load();
    int32_t status = size > 0 ? 0 : -1;
    CSprite* s = download != nullptr ? Sprite_Get(download->spriteIndex) : nullptr;
    if (httpStatus == 200 && size > 0 && s != nullptr) {
        const int32_t f = download->flags;
        if (!s->LoadFromData(result->data, int32_t(std::min<int64_t>(size, INT32_MAX)), download->frames,
                             (f & 1) != 0, (f & 2) != 0, (f & 4) != 0, download->xorigin, download->yorigin,
                             (f & 2) == 0)) {
            DebugConsole().Output("Failed to decode data in Sprite_Add %s\n", result->url != nullptr ? result->url : "");
            // Reported as sprite_add_ext reports data it cannot decode.
            status = -5;
        }
        SetIndexAndName(download->spriteIndex);
        InvalidateInstanceMasksForSprite(download->spriteIndex);
    }
    *outMap = CreateDsMap(4, "filename", 0.0, result->url != nullptr ? result->url : "", "id",
                          double(download != nullptr ? download->spriteIndex : -1), nullptr, "http_status",
                          double(httpStatus), nullptr, "status", double(status), nullptr);
    return 60;
}

int32_t Sprite_OnImageDownloadedOrPlaceholder(HTTP_REQ_CONTEXT* result, void* userData, int32_t* outMap)
{
    if (result->httpStatus.load() == 200) return Sprite_OnImageDownloaded(result, userData, outMap);
    const auto* download = static_cast<const SpriteDownload*>(userData);
    if (download != nullptr) Sprite_SetPlaceholderImage(download->spriteIndex);
    // No map was built: no event follows.
    return -1;
}

int32_t Sprite_OnAddExtDownloaded(HTTP_REQ_CONTEXT* result, void* userData, int32_t* outMap)
{
    const int32_t* holder = static_cast<const int32_t*>(userData);
    if (holder == nullptr) return -1;
    TextureLoadLock hold;
    SpriteLoadRequest* r = TextureLoadManager::Get().FindRequest(*holder);
    if (r == nullptr) return -1;
    const int64_t size = result->data != nullptr ? result->size.load() : 0;
    const int32_t httpStatus = result->httpStatus.load();
    r->httpStatus.store(httpStatus);
    if (httpStatus != 200 || size <= 0 || size > INT32_MAX || Sprite_Get(r->spriteIndex) == nullptr) {
        r->state.exchange(SLR_NO_DATA);
        return -1;
    }
    auto* copy = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(size) + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, result->data, size_t(size));
    uint8_t* old = r->fileData.exchange(copy);
    if (old != nullptr) MemoryManager_Free(old);
    r->fileSize.exchange(int32_t(size));
    *outMap = -1;
    SpriteLoadRequest_Decode(r);
    return -1;
}

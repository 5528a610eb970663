// Sprite frames from images: strips split into frames, images decoded from
// data, files and "data:" text, the asynchronous loader, and a frame's bitmap
// handed out.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "Files/Buffer/Digest.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

bool EndsWithIgnoringCase(const char* text, const char* tail)
{
    const size_t n = std::strlen(text), m = std::strlen(tail);
    return n > m && strcasecmp(text + n - m, tail) == 0;
}

// A whole file from the save area when it is there, else from the bundle.
char* ReadFromAreas(const char* name, int32_t* size)
{
    if (SaveFileExists(name)) return LoadSaveFile(name, size);
    if (BundleFileExists(name)) return LoadBundleFile(name, size);
    return nullptr;
}

void OnSpriteFileRead(char* data, int32_t size, uint64_t user)
{
    SpriteLoadRequest_SetData(reinterpret_cast<uint8_t*>(data), size, int32_t(user));
}

}  // namespace

uint8_t* DataText_Decode(const char* text, int32_t* size)
{
    const char* comma = text != nullptr ? std::strchr(text, ',') : nullptr;
    if (comma == nullptr) return nullptr;
    const int32_t n = Base64_DecodedSize(comma + 1);
    if (n <= 0) return nullptr;
    auto* bytes = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(n) + 1, __FILE__, __LINE__, true));
    *size = base64_decode(comma + 1, n, bytes, false);
    return bytes;
}

TBitmap* CSprite::GetFrameBitmap(int32_t frame) const
{
    if (frame < 0 || frame >= frameCount || kind != SPRITE_KIND_BITMAP || size_t(frame) >= bitmaps.size() ||
        bitmaps[size_t(frame)] == nullptr)
        return nullptr;
    return bitmaps[size_t(frame)]->ToTBitmap();
}

bool CSprite::LoadStrip(const uint32_t* pixels, int32_t w, int32_t h, bool removeBackground, bool smoothEdges,
                        int32_t frames, bool plain)
{
    const int32_t keepIndex = index;
    const char* keepName = name;
    Clear();
    index = keepIndex;
    name = keepName;
    transparent = removeBackground ? 1 : 0;
    smooth = smoothEdges ? 1 : 0;
    if (frames <= 0) frames = 1;
    // More frames than columns would make frames no pixel wide.
    if (pixels == nullptr || w <= 0 || h <= 0 || frames > w) {
        DebugConsole().Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    frameCount = frames;
    const int32_t frameWidth = w / frames;
    const CBitmap32 whole(pixels, w, h, !plain && removeBackground, !plain && smoothEdges);
    for (int32_t i = 0; i < frames; ++i) bitmaps.push_back(new CBitmap32(whole, i * frameWidth, 0, frameWidth, h));
    return true;
}

bool CSprite::LoadFromPixels(const uint32_t* pixels, int32_t w, int32_t h, int32_t frames, bool separateMasks,
                             bool removeBackground, bool smoothEdges, int32_t xorig, int32_t yorig, bool plain)
{
    if (!LoadStrip(pixels, w, h, removeBackground, smoothEdges, frames, plain)) return false;
    width = w / frameCount;
    height = h;
    bboxMode = 0;
    preload = 1;
    masksPerFrame = separateMasks ? 1 : 0;
    xorigin = xorig;
    yorigin = yorig;
    CreateTexturesFromBitmaps(false);
    CreatePageEntriesFromBitmaps();
    ComputeBoundingBox();
    BuildPreciseMasks();
    return true;
}

bool CSprite::LoadFromData(const uint8_t* data, int32_t size, int32_t frames, bool separateMasks,
                           bool removeBackground, bool smoothEdges, int32_t xorig, int32_t yorig, bool plain)
{
    if (data == nullptr || size < 4) return false;
    int32_t w = 0, h = 0;
    uint8_t* pixels = nullptr;
    bool png = false;
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        pixels = ReadJPEG(data, uint32_t(size), &w, &h);
    } else if (std::memcmp(data, "GIF8", 4) == 0) {
        pixels = ReadGIF(data, uint32_t(size), &w, &h, 0, true);
    } else if (data[0] == 0x89 && std::memcmp(data + 1, "PNG", 3) == 0) {
        pixels = DecodePNG(data, uint32_t(size), &w, &h, false);
        png = true;
    }
    // Anything else, ASTC among it (no decoder for its blocks here), is not
    // an image this loader can make frames of.
    bool ok = false;
    if (pixels != nullptr && w > 0 && h > 0)
        ok = LoadFromPixels(reinterpret_cast<const uint32_t*>(pixels), w, h, frames, separateMasks,
                            removeBackground, smoothEdges, xorig, yorig, plain);
    if (png) FreePNGDecoder();
    else if (pixels != nullptr) MemoryManager_Free(pixels);
    return ok;
}

bool CSprite::LoadFromFile(const char* fileName, int32_t frames, bool separateMasks, bool removeBackground,
                           bool smoothEdges, int32_t xorig, int32_t yorig, bool plain)
{
    if (fileName == nullptr) return false;
    // ".json" skeletons do not load yet: the name is tried as an image.
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    if (std::strncmp(fileName, "data:", 5) == 0) {
        bytes = DataText_Decode(fileName, &size);
        if (bytes == nullptr) return false;
    } else {
        bytes = reinterpret_cast<uint8_t*>(ReadFromAreas(fileName, &size));
        if (bytes == nullptr) return false;
    }
    const bool ok = LoadFromData(bytes, size, frames, separateMasks, removeBackground, smoothEdges, xorig, yorig,
                                 plain);
    MemoryManager_Free(bytes);
    return ok;
}

bool CSprite::LoadFromFileAsync(const char* fileName, int32_t frames, int32_t xorig, int32_t yorig, bool prefetch,
                                bool fromBundle)
{
    std::string path;
    if (fromBundle) ResolveBundlePath(path, fileName);
    else ResolveSavePath(path, fileName);
    TextureLoadManager& manager = TextureLoadManager::Get();
    SpriteLoadRequest* r = manager.NewSpriteRequest(fileName, index, frames, xorig, yorig, prefetch);
    const int32_t id = r->id;
    manager.AddSpriteRequest(r);
    if (EndsWithIgnoringCase(fileName, ".json")) {
        // Skeleton files cannot be read here: the load ends as undecodable.
        TextureLoadLock hold;
        if (SpriteLoadRequest* found = manager.FindRequest(id)) found->state.store(SLR_NOT_DECODABLE);
        return true;
    }
    if (fromBundle && LoadBundleFileAsync(path.c_str(), &OnSpriteFileRead, uint64_t(uint32_t(id)))) return true;
    int32_t size = 0;
    char* data = ReadWholeFile(path.c_str(), &size);
    SpriteLoadRequest_SetData(reinterpret_cast<uint8_t*>(data), data != nullptr ? size : 0, id);
    return true;
}

bool CSprite::LoadSWFFile(const char* fileName, int32_t xorig, int32_t yorig)
{
    if (fileName == nullptr) return false;
    int32_t size = 0;
    char* bytes = ReadFromAreas(fileName, &size);
    if (bytes == nullptr) return false;
    std::string error;
    const bool ok =
        size >= 0 && LoadSWFData(reinterpret_cast<const uint8_t*>(bytes), uint32_t(size), xorig, yorig, false, &error);
    MemoryManager_Free(bytes);
    if (!ok) DebugConsole().Output("Unable to load vector sprite %s: %s\n", fileName, error.c_str());
    return ok;
}

int32_t Sprite_FirstTexture(int32_t spriteIndex)
{
    const CSprite* s = Sprite_Get(spriteIndex);
    if (s == nullptr || s->frameCount <= 0) return -1;
    if (!s->pageEntries.empty()) return s->pageEntries[0] != nullptr ? TPE_TextureId(s->pageEntries[0]) : -1;
    return s->textures.empty() ? -1 : s->textures[0];
}

// Sprite composition: a frame appended from a captured bitmap, one sprite's
// frames appended to another, a sprite copied over another, a one-frame
// sprite made from a bitmap, and every frame's alpha taken from another
// sprite.
#include <algorithm>
#include <cstring>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

bool ValidBitmap(const TBitmap& b) { return b.GetWidth() > 0 && b.GetHeight() > 0; }

// Keeping the source copies a 32-bit bitmap's rows as they are; otherwise the
// bitmap is converted from whatever format it has.
CBitmap32* BitmapFrom(TBitmap& b, bool removeBackground, bool smoothEdges, bool keepSource)
{
    if (keepSource) return new CBitmap32(CBitmap32::KeepRows{}, &b, removeBackground, smoothEdges);
    return new CBitmap32(&b, removeBackground, smoothEdges);
}

// A copy of a whole texture, or -1 when it is not resident or cannot be read.
int32_t DuplicateTexture(int32_t id)
{
    TexturePage* page = Texture_GetForDraw(id, false, true, true, false);
    if (page == nullptr || !page->Ready()) return -1;
    GPUTexture* t = page->texture;
    uint8_t* pixels = Graphics::ReadTextureRect(t, 0, 0, t->width, t->height);
    if (pixels == nullptr) return -1;
    const uint32_t bytes = uint32_t(t->width) * uint32_t(t->height) * Graphics::BytesPerPixel(t->format);
    const int32_t copy = Texture_CreateFromPixels(t->width, t->height, pixels, bytes, t->format);
    MemoryManager_Free(pixels);
    return copy;
}

// An owned copy of an entry whose region is copied out of its page into a
// texture of its own; null when the page cannot be read.
TPE* CopyEntryRegion(const TPE* entry, int32_t* outTexture)
{
    *outTexture = -1;
    if (entry == nullptr || entry->width <= 0 || entry->height <= 0) return nullptr;
    TexturePage* page = Texture_GetForDraw(TPE_TextureId(entry), false, true, true, false);
    if (page == nullptr || !page->Ready() || page->texture->format != 6) return nullptr;
    uint8_t* pixels = Graphics::ReadTextureRect(page->texture, entry->x, entry->y, entry->width, entry->height);
    if (pixels == nullptr) return nullptr;
    const int32_t id = Texture_CreateFromPixels(entry->width, entry->height, pixels,
                                                uint32_t(entry->width) * uint32_t(entry->height) * 4u, 6);
    MemoryManager_Free(pixels);
    if (id < 0) return nullptr;
    auto* copy = new TPE(*entry);
    copy->x = copy->y = 0;
    copy->texturePage = int16_t(id);
    TPE_AddLive(copy);
    *outTexture = id;
    return copy;
}

// Owned copies of the source's entries, their pages remapped from the
// source's texture list to this sprite's (starting at firstTexture); an entry
// whose page is not among the source's textures gets page -1 and the message.
void AppendEntryCopies(std::vector<TPE*>& out, const std::vector<int32_t>& textures, const CSprite* source,
                       int32_t firstTexture, float sx, float sy, const char* message)
{
    for (const TPE* e : source->pageEntries) {
        if (e == nullptr) {
            out.push_back(nullptr);
            continue;
        }
        auto* copy = new TPE(*e);
        copy->croppedWidth = int16_t(int32_t(float(e->croppedWidth) * sx));
        copy->xOffset = int16_t(int32_t(float(e->xOffset) * sx));
        copy->croppedHeight = int16_t(int32_t(float(e->croppedHeight) * sy));
        copy->yOffset = int16_t(int32_t(float(e->yOffset) * sy));
        const auto found = std::find(source->textures.begin(), source->textures.end(), TPE_TextureId(e));
        if (found != source->textures.end()) {
            copy->texturePage = int16_t(textures[size_t(firstTexture + int32_t(found - source->textures.begin()))]);
        } else {
            copy->texturePage = -1;
            DebugConsole().Output(message, source->index);
        }
        TPE_AddLive(copy);
        out.push_back(copy);
    }
}

}  // namespace

void CSprite::OwnSharedEntries()
{
    if (pageEntries.empty() || pageEntriesOwned != 0) return;
    std::vector<TPE*> copies;
    std::vector<int32_t> ids;
    for (const TPE* e : pageEntries) {
        int32_t id = -1;
        copies.push_back(CopyEntryRegion(e, &id));
        ids.push_back(id);
    }
    // The shared entries are only dropped: they belong to the loaded file.
    pageEntries = std::move(copies);
    pageEntriesOwned = 1;
    for (int32_t id : textures)
        if (id >= 0) Texture_Unload(id);
    textures = std::move(ids);
    // Each copy points at its own texture: texture k is frame k's.
    for (size_t i = 0; i < pageEntries.size(); ++i)
        if (pageEntries[i] != nullptr) pageEntries[i]->texturePage = int16_t(textures[i]);
}

void CSprite::AddFrameFromBitmap(TBitmap& bitmap, bool removeBackground, bool smoothEdges, bool keepSource)
{
    if (!ValidBitmap(bitmap)) return;
    if (frameCount == 0) {
        width = bitmap.GetWidth();
        height = bitmap.GetHeight();
    }
    frameCount += 1;
    bitmaps.resize(size_t(frameCount), nullptr);
    delete bitmaps.back();
    CBitmap32* added = BitmapFrom(bitmap, removeBackground, smoothEdges, keepSource);
    bitmaps.back() = added;
    if (pageEntriesOwned != 0) {
        for (TPE* e : pageEntries) {
            TPE_RemoveLive(e);
            delete e;
        }
    }
    pageEntries.clear();
    pageEntriesOwned = 0;
    added->Resize(width, height);
    textures.resize(size_t(frameCount), -1);
    textures.back() = Texture_CreateFromBitmap(added);
    if (preload != 0 && textures.back() >= 0) Texture_Prefetch(textures.back());
    CreatePageEntriesFromBitmaps();
    if (bboxMode == 0) {
        float l = 0, t = 0, r = 0, b = 0;
        added->GetOpaqueBounds(&l, &t, &r, &b);
        if (frameCount == 1) {
            bboxLeft = l, bboxTop = t, bboxRight = r, bboxBottom = b;
        } else {
            bboxLeft = std::min(bboxLeft, l);
            bboxTop = std::min(bboxTop, t);
            bboxRight = std::max(bboxRight, r);
            bboxBottom = std::max(bboxBottom, b);
        }
    } else {
        ComputeBoundingBox();
    }
    BuildPreciseMasks();
}

void CSprite::AddFromSprite(const CSprite* source)
{
    if (source == nullptr) return;
    if (frameCount == 0) {
        width = source->width;
        height = source->height;
    }
    if (fromDataFile != 0) {
        RuntimeError("sprite_merge() requires the destination sprite to have been either duplicated or loaded "
                     "dynamically");
        return;
    }
    // A copy of a data-file sprite shares the file's entries: it first gets
    // its own, so that nothing below grows or frees the shared table.
    OwnSharedEntries();
    if (!bitmaps.empty()) {
        for (int32_t j = 0; j < source->frameCount; ++j) {
            CBitmap32* b = nullptr;
            if (size_t(j) < source->bitmaps.size() && source->bitmaps[size_t(j)] != nullptr)
                b = new CBitmap32(*source->bitmaps[size_t(j)]);
            else
                b = source->GenerateBitmapDataForFrame(j);
            if (b == nullptr) b = new CBitmap32(width, height, 0);
            if (b->GetWidth() != width || b->GetHeight() != height) b->Resize(width, height);
            bitmaps.push_back(b);
        }
        frameCount += source->frameCount;
        CreateTexturesFromBitmaps(false);
        CreatePageEntriesFromBitmaps();
        ComputeBoundingBox();
    } else {
        const float sx = float(width) / float(std::max(source->width, 1));
        const float sy = float(height) / float(std::max(source->height, 1));
        const int32_t first = int32_t(textures.size());
        if (!source->pageEntries.empty() && source->pageEntriesOwned == 0) {
            // A data-file source: each frame's region becomes a texture of its own.
            for (const TPE* e : source->pageEntries) {
                int32_t id = -1;
                TPE* copy = CopyEntryRegion(e, &id);
                if (copy == nullptr) {
                    DebugConsole().Output("CSprite::AddFromSprite() Error duplicating TPE data for sprite %d\n",
                                          source->index);
                } else {
                    copy->croppedWidth = int16_t(int32_t(float(e->croppedWidth) * sx));
                    copy->xOffset = int16_t(int32_t(float(e->xOffset) * sx));
                    copy->croppedHeight = int16_t(int32_t(float(e->croppedHeight) * sy));
                    copy->yOffset = int16_t(int32_t(float(e->yOffset) * sy));
                }
                textures.push_back(id);
                pageEntries.push_back(copy);
            }
        } else {
            for (int32_t id : source->textures) textures.push_back(id >= 0 ? DuplicateTexture(id) : -1);
            AppendEntryCopies(pageEntries, textures, source, first, sx, sy,
                              "CSprite::AddFromSprite() Error duplicating TPE data for sprite %d\n");
        }
        pageEntriesOwned = 1;
        frameCount += source->frameCount;
        bboxLeft = std::min(sx * source->bboxLeft, bboxLeft);
        bboxRight = std::max(sx * source->bboxRight, bboxRight);
        bboxTop = std::min(sy * source->bboxTop, bboxTop);
        bboxBottom = std::max(sy * source->bboxBottom, bboxBottom);
    }
    BuildPreciseMasks();
}

void CSprite::Assign(const CSprite* source)
{
    if (source == nullptr || source->kind != SPRITE_KIND_BITMAP || source == this) return;
    const int32_t keepIndex = index;
    const char* keepName = name;
    Clear();
    index = keepIndex;
    name = keepName;
    width = source->width;
    height = source->height;
    bboxLeft = source->bboxLeft;
    bboxTop = source->bboxTop;
    bboxRight = source->bboxRight;
    bboxBottom = source->bboxBottom;
    transparent = source->transparent;
    smooth = source->smooth;
    preload = source->preload;
    bboxMode = source->bboxMode;
    collisionKind = source->collisionKind;
    xorigin = source->xorigin;
    yorigin = source->yorigin;
    frameCount = source->frameCount;
    cullRadius = source->cullRadius;
    const bool sourceOwns = source->pageEntries.empty() || source->pageEntriesOwned != 0;
    bool fromBitmaps = true;
    if (!source->pageEntries.empty() && source->pageEntriesOwned == 0) {
        pageEntries = source->pageEntries;
        pageEntriesOwned = 0;
    } else if (!source->pageEntries.empty() && source->bitmaps.empty()) {
        for (int32_t id : source->textures) textures.push_back(id >= 0 ? DuplicateTexture(id) : -1);
        AppendEntryCopies(pageEntries, textures, source, 0, 1.0f, 1.0f,
                          "CSprite::Assign() Error duplicating TPE data for sprite %d\n");
        pageEntriesOwned = 1;
        fromBitmaps = false;
    }
    if (fromBitmaps) {
        for (const CBitmap32* b : source->bitmaps) bitmaps.push_back(b != nullptr ? new CBitmap32(*b) : nullptr);
        if (pageEntries.empty() || pageEntriesOwned != 0) {
            textures.assign(bitmaps.size(), -1);
            for (size_t i = 0; i < bitmaps.size(); ++i) {
                textures[i] = Texture_CreateFromBitmap(bitmaps[i]);
                if (preload != 0 && textures[i] >= 0) Texture_Prefetch(textures[i]);
            }
        }
        if (sourceOwns) CreatePageEntriesFromBitmaps();
    }
    BuildPreciseMasks();
    if (source->nineSlice != nullptr) {
        auto* copy = new CNineSliceData();
        copy->CopySettings(*source->nineSlice);
        SetNineSlice(copy);
    }
}

void CSprite::InitFromBitmap(TBitmap& bitmap, uint8_t collision, uint8_t transparentArg, uint8_t smoothArg,
                             uint8_t preloadArg, int32_t xorig, int32_t yorig, bool keepSource)
{
    if (!ValidBitmap(bitmap)) return;
    const int32_t keepIndex = index;
    const char* keepName = name;
    Clear();
    index = keepIndex;
    name = keepName;
    frameCount = 1;
    width = bitmap.GetWidth();
    height = bitmap.GetHeight();
    bboxMode = 0;
    transparent = transparentArg;
    smooth = smoothArg;
    preload = preloadArg;
    collisionKind = collision;
    xorigin = xorig;
    yorigin = yorig;
    bitmaps.push_back(BitmapFrom(bitmap, transparent != 0, smooth != 0, keepSource));
    CreateTexturesFromBitmaps(false);
    CreatePageEntriesFromBitmaps();
    ComputeBoundingBox();
    BuildPreciseMasks();
}

void CSprite::SetAlphaFromSprite(const CSprite* source)
{
    if (source == nullptr || source->frameCount <= 0) return;
    if (!pageEntries.empty() && pageEntriesOwned == 0) {
        RuntimeError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (!source->pageEntries.empty() && source->pageEntriesOwned == 0) {
        RuntimeError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    for (int32_t i = 0; i < frameCount && size_t(i) < bitmaps.size(); ++i) {
        const size_t j = size_t(i % source->frameCount);
        if (bitmaps[size_t(i)] != nullptr && j < source->bitmaps.size() && source->bitmaps[j] != nullptr)
            bitmaps[size_t(i)]->TakeAlphaFrom(source->bitmaps[j]);
    }
    CreateTexturesFromBitmaps(false);
    CreatePageEntriesFromBitmaps();
}

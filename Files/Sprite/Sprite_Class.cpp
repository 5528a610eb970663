// The sprite record: construction and clearing, the "SPRT" record reader,
// nine-slice attachment, and the frames' bitmaps, textures and page entries.
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/ScriptError.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kTPESize = sizeof(TPE);

const char* SurfaceFormatName(uint32_t format)
{
    switch (format) {
    case 6: return "surface_rgba8unorm";
    case 14: return "surface_rgba16float";
    case 15: return "surface_rgba32float";
    default: return "unknown";
    }
}

// Reads `count` page entry offsets at an absolute offset into entries; each
// must name a whole, aligned record inside the file (0: a missing entry).
bool ReadEntryList(ChunkReader& chunk, uint64_t at, uint32_t count, std::vector<TPE*>& entries)
{
    if (!chunk.FileRange(at, uint64_t(count) * 4u, "sprite frame list")) return false;
    entries.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = ReadLE32(chunk.Image() + at + i * 4u);
        if (offset == 0) continue;
        if ((offset & 1u) != 0) return chunk.Fail("sprite frame entry at %u is misaligned", offset);
        if (!chunk.FileRange(offset, kTPESize, "sprite frame entry")) return false;
        entries[i] = reinterpret_cast<TPE*>(chunk.Image() + offset);
    }
    return true;
}

}  // namespace

float FloatWrap(float value, float range)
{
    if (range <= 0.0f || (value >= 0.0f && value < range)) return value;
    return std::fmod(std::fmod(value, range) + range, range);
}

CSprite::CSprite() { Clear(); }

CSprite::~CSprite() { Clear(); }

void CSprite::Clear()
{
    delete skeleton;
    skeleton = nullptr;
    FreeVectorData();
    vectorFormat = 0;
    if (pageEntriesOwned != 0) {
        for (TPE* entry : pageEntries) {
            TPE_RemoveLive(entry);
            delete entry;
        }
        pageEntriesOwned = 0;
    }
    pageEntries.clear();
    for (CBitmap32* bitmap : bitmaps) delete bitmap;
    bitmaps.clear();
    GC_ReleaseOrDelete(frameSequence);
    frameSequence = nullptr;
    SetNineSlice(nullptr);
    for (int32_t id : textures)
        if (id >= 0) Texture_Unload(id);
    textures.clear();
    frameCount = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0.0f;
    width = 1;
    height = 1;
    xorigin = 0;
    yorigin = 0;
    transparent = 1;
    smooth = 0;
    preload = 1;
    bboxMode = 0;
    collisionKind = COLLISION_KIND_PRECISE;
    FreeMasks();
    // The loaders set the file's masks again; a cleared sprite keeps none.
    fileMasks = nullptr;
    fileMaskCount = 0;
    name = nullptr;
    index = 0;
    kind = SPRITE_KIND_BITMAP;
}

bool CSprite::LoadFromChunk(ChunkReader& chunk, uint32_t recordOffset)
{
    Clear();
    const uint64_t r = recordOffset;
    if (!chunk.FileRange(r, 0x3C, "sprite record")) return false;
    const uint8_t* image = chunk.Image();
    auto word = [&](uint64_t at) { return int32_t(ReadLE32(image + at)); };
    width = word(r + 0x04);
    height = word(r + 0x08);
    bboxLeft = float(word(r + 0x0C));
    bboxRight = float(word(r + 0x10));
    bboxBottom = float(word(r + 0x14));
    bboxTop = float(word(r + 0x18));
    transparent = word(r + 0x1C) != 0;
    smooth = word(r + 0x20) != 0;
    preload = word(r + 0x24) != 0;
    bboxMode = word(r + 0x28);
    collisionKind = word(r + 0x2C);
    xorigin = word(r + 0x30);
    yorigin = word(r + 0x34);
    fromDataFile = 1;

    const int32_t marker = word(r + 0x38);
    uint64_t payload = 0;
    uint32_t sequenceOffset = 0, nineSliceOffset = 0;
    bool haveFrameCount = false;
    uint32_t frames = 0;
    if (marker != -1) {
        kind = SPRITE_KIND_BITMAP;
        if (marker != 0) {
            frames = uint32_t(marker);
            payload = r + 0x3C;
        } else {
            if (!chunk.FileRange(r + 0x3C, 4, "sprite frame count")) return false;
            frames = uint32_t(word(r + 0x3C));
            payload = r + 0x40;
        }
        haveFrameCount = true;
    } else {
        if (!chunk.FileRange(r + 0x3C, 0x10, "sprite record")) return false;
        const int32_t version = word(r + 0x3C);
        kind = word(r + 0x40);
        std::memcpy(&playbackSpeed, image + r + 0x44, 4);
        playbackSpeedType = word(r + 0x48);
        payload = r + 0x4C;
        if (version >= 2) {
            if (!chunk.FileRange(r + 0x4C, 4, "sprite sequence offset")) return false;
            sequenceOffset = uint32_t(word(r + 0x4C));
            payload = r + 0x50;
        }
        if (version >= 3) {
            if (!chunk.FileRange(r + 0x50, 4, "sprite nine-slice offset")) return false;
            nineSliceOffset = uint32_t(word(r + 0x50));
            payload = r + 0x54;
        }
    }
    frameCount = 0;

    if (haveFrameCount || kind == SPRITE_KIND_BITMAP) {
        if (!haveFrameCount) {
            if (!chunk.FileRange(payload, 4, "sprite frame count")) return false;
            frames = uint32_t(word(payload));
            payload += 4;
        }
        if (!ReadEntryList(chunk, payload, frames, pageEntries)) return false;
        frameCount = int32_t(frames);
        payload += uint64_t(frames) * 4u;
        if (!chunk.FileRange(payload, 4, "sprite mask count")) return false;
        fileMaskCount = word(payload);
        payload += 4;
        // The stored masks cover the record's box; they keep that box.
        const int64_t w = int64_t(bboxRight - bboxLeft + 1.0f), h = int64_t(bboxBottom - bboxTop + 1.0f);
        fileMaskLeft = int32_t(bboxLeft);
        fileMaskTop = int32_t(bboxTop);
        fileMaskWidth = int32_t(std::max<int64_t>(w, 0));
        fileMaskHeight = int32_t(std::max<int64_t>(h, 0));
        if (fileMaskCount > 0) {
            const uint64_t maskSize = uint64_t((fileMaskWidth + 7) >> 3) * uint64_t(fileMaskHeight);
            if (!chunk.FileRange(payload, maskSize * uint64_t(fileMaskCount), "sprite masks")) return false;
            fileMasks = image + payload;
            masksPerFrame = fileMaskCount == frameCount ? 1 : 0;
        }
        ComputeCullRadius();
    } else if (kind == SPRITE_KIND_SWF || kind == SPRITE_KIND_SVG) {
        if (!chunk.FileRange(payload, 4, "sprite vector format")) return false;
        vectorFormat = word(payload);
        payload += 4;
        if (vectorFormat >= (kind == SPRITE_KIND_SWF ? 8 : 1)) {
            if (!chunk.FileRange(payload, 4, "sprite vector pages")) return false;
            const uint32_t pages = uint32_t(word(payload));
            if (!ReadEntryList(chunk, payload + 4, pages, pageEntries)) return false;
            payload += 4 + uint64_t(pages) * 4u;
        }
        // The vector data runs to the end of the file: it carries no length.
        std::string error;
        const uint8_t* data = image + payload;
        const auto size = uint32_t(chunk.ImageSize() - payload);
        const bool ok = kind == SPRITE_KIND_SWF ? LoadSWFData(data, size, xorigin, yorigin, true, &error)
                                                : LoadSVGData(data, size, xorigin, yorigin, true, &error);
        if (!ok) return chunk.Fail("sprite at %u: %s", recordOffset, error.c_str());
    } else if (kind == SPRITE_KIND_SKELETON) {
        if (!chunk.FileRange(payload, 4, "sprite atlas pages")) return false;
        const uint32_t pages = uint32_t(word(payload));
        if (!ReadEntryList(chunk, payload + 4, pages, pageEntries)) return false;
        const uint64_t p = payload + 4 + uint64_t(pages) * 4u;
        frameCount = SPRITE_SKELETON_FRAMES;
        if (!chunk.FileRange(p, 16, "skeleton header")) return false;
        const int32_t version = word(p);
        const uint32_t json = uint32_t(word(p + 8)), atlas = uint32_t(word(p + 12));
        if (version <= 3) {
            uint64_t texts = p + 28;
            int32_t pageCount = 1;
            uint64_t trailing = 0;
            if (version >= 2) {
                if (!chunk.FileRange(p + 16, 4, "skeleton page count")) return false;
                pageCount = word(p + 16);
                if (pageCount < 0) return chunk.Fail("skeleton page count %d", pageCount);
                texts = p + 20;
                trailing = uint64_t(pageCount) * 12u;
            }
            if (!chunk.FileRange(texts, uint64_t(json) + atlas + trailing, "skeleton texts")) return false;
            skeleton = new SkeletonRecord{version, json, atlas, image + texts, image + texts + json, pageCount};
        }
    }

    if (sequenceOffset != 0) {
        if (!chunk.FileRange(uint64_t(sequenceOffset), 4, "sprite frame sequence")) return false;
        auto* sequence = new CSequence();
        if (!Sequence_LoadRecord(sequence, chunk, sequenceOffset + 4)) {
            delete sequence;
            return false;
        }
        // The sequence's origin wins; the cull radius keeps the record's.
        xorigin = Real_TruncToInt32(sequence->xorigin);
        yorigin = Real_TruncToInt32(sequence->yorigin);
        GC_RootIfCollecting(sequence);
        frameSequence = sequence;
    }
    if (nineSliceOffset != 0) {
        if (!chunk.FileRange(uint64_t(nineSliceOffset), 40, "sprite nine-slice")) return false;
        auto* data = new CNineSliceData();
        const uint64_t n = nineSliceOffset;
        data->left = word(n);
        data->top = word(n + 4);
        data->right = word(n + 8);
        data->bottom = word(n + 12);
        data->enabled = word(n + 16) != 0;
        for (int32_t i = 0; i < 5; ++i) data->tileMode[i] = word(n + 20 + uint64_t(i) * 4);
        data->cacheDirty = true;
        SetNineSlice(data);
    }
    return true;
}

bool CSprite::GenerateBitmaps()
{
    if (kind != SPRITE_KIND_BITMAP) return false;
    for (CBitmap32* bitmap : bitmaps) delete bitmap;
    bitmaps.clear();
    for (int32_t i = 0; i < frameCount; ++i) {
        CBitmap32* bitmap = GenerateBitmapDataForFrame(i);
        if (bitmap == nullptr) return false;
        bitmaps.push_back(bitmap);
    }
    return true;
}

void CSprite::FreeTextures()
{
    for (int32_t& id : textures) {
        if (id >= 0) Texture_Unload(id);
        id = -1;
    }
}

void CSprite::FreeMasks()
{
    if (runtimeMasksOwned == 0) return;
    runtimeMasks.clear();
    runtimeMasksOwned = 0;
}

CBitmap32* CSprite::GenerateBitmapDataForFrame(int32_t frame) const
{
    if (kind != SPRITE_KIND_BITMAP || frame < 0 || frame >= frameCount || size_t(frame) >= pageEntries.size())
        return nullptr;
    const TPE* entry = pageEntries[size_t(frame)];
    if (entry == nullptr) return nullptr;
    const int32_t id = TPE_TextureId(entry);
    TexturePage* page = Texture_GetForDraw(id);
    if (page == nullptr || page->borrowed != 0 || page->texture == nullptr) return nullptr;
    if (page->texture->format != 6) {
        RuntimeError("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                     SurfaceFormatName(page->texture->format), "surface_rgba8unorm");
        return nullptr;
    }
    const int32_t sw = entry->width, sh = entry->height;
    const int32_t cw = entry->croppedWidth, ch = entry->croppedHeight;
    if (sw <= 0 || sh <= 0 || cw <= 0 || ch <= 0) return nullptr;
    uint8_t* pixels = Graphics::ReadTextureRect(page->texture, entry->x, entry->y, sw, sh);
    if (pixels == nullptr) return nullptr;
    const float rx = float(cw) / float(sw), ry = float(ch) / float(sh);
    // The frame at its own size: the crop and its offsets are frame pixels
    // already, however small the page holds them.
    const int32_t w = std::max(int32_t(entry->frameWidth), cw);
    const int32_t h = std::max(int32_t(entry->frameHeight), ch);
    int32_t ox = entry->xOffset;
    int32_t oy = entry->yOffset;
    if (ox + cw > w) ox = w - cw;
    if (oy + ch > h) oy = h - ch;
    std::vector<uint32_t> out(size_t(w) * size_t(h), 0u);
    const auto* source = reinterpret_cast<const uint32_t*>(pixels);
    if (cw == sw && ch == sh) {
        for (int32_t i = 0; i < ch; ++i)
            std::memcpy(&out[size_t(oy + i) * size_t(w) + size_t(ox)], source + size_t(i) * size_t(sw),
                        size_t(cw) * 4u);
    } else {
        float ipart = 0.0f;
        const float fx = std::modf(float(entry->xOffset) * rx, &ipart);
        const float fy = std::modf(float(entry->yOffset) * ry, &ipart);
        for (int32_t i = 0; i < ch; ++i) {
            const int32_t row = std::min(int32_t(fy + float(i) * float(sh) / float(ch)), sh - 1);
            for (int32_t j = 0; j < cw; ++j) {
                const int32_t column = std::min(int32_t(fx + float(j) * float(sw) / float(cw)), sw - 1);
                out[size_t(oy + i) * size_t(w) + size_t(ox + j)] = source[size_t(row) * size_t(sw) + size_t(column)];
            }
        }
    }
    MemoryManager_Free(pixels);
    return new CBitmap32(out.data(), w, h, false, false);
}

intptr_t CSprite::GetTexture(int32_t frame) const
{
    if (kind == SPRITE_KIND_SWF || kind == SPRITE_KIND_SVG || frameCount <= 0) return -1;
    int32_t f = frame % frameCount;
    if (f < 0) f += frameCount;
    if (!pageEntries.empty()) {
        if (size_t(f) >= pageEntries.size()) return -1;
        return reinterpret_cast<intptr_t>(pageEntries[size_t(f)]);
    }
    if (size_t(f) >= textures.size()) return -1;
    return textures[size_t(f)];
}

void CSprite::CreateTexturesFromBitmaps(bool raw)
{
    for (int32_t& id : textures) {
        if (id >= 0) Texture_Unload(id);
        id = -1;
    }
    if (!pageEntries.empty() && pageEntriesOwned == 0) return;
    textures.assign(size_t(std::max(frameCount, 0)), -1);
    for (size_t i = 0; i < textures.size() && i < bitmaps.size(); ++i) {
        const CBitmap32* bitmap = bitmaps[i];
        if (bitmap == nullptr) continue;
        textures[i] = raw ? Texture_CreateFromPixels(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->Pixels(),
                                                     uint32_t(bitmap->GetByteSize()), 6)
                          : Texture_CreateFromBitmap(bitmap);
        if (preload != 0 && textures[i] >= 0) Texture_Prefetch(textures[i]);
    }
}

void CSprite::CreatePageEntriesFromBitmaps()
{
    if (!pageEntries.empty() && pageEntriesOwned == 0) return;
    for (TPE* entry : pageEntries) {
        TPE_RemoveLive(entry);
        delete entry;
    }
    pageEntries.clear();
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        auto* entry = new TPE{};
        const int16_t w = int16_t(bitmaps[i] != nullptr ? bitmaps[i]->GetWidth() : 0);
        const int16_t h = int16_t(bitmaps[i] != nullptr ? bitmaps[i]->GetHeight() : 0);
        entry->width = entry->croppedWidth = entry->frameWidth = w;
        entry->height = entry->croppedHeight = entry->frameHeight = h;
        entry->texturePage = int16_t(i < textures.size() ? textures[i] : -1);
        TPE_AddLive(entry);
        pageEntries.push_back(entry);
    }
    pageEntriesOwned = 1;
}

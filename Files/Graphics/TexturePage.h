#pragma once
// The texture table: one TexturePage record per texture id (data-file pages
// and textures made at run time), the texture page entries (TPE) of the loaded
// file used in place, the page chunks of the data file (TXTR, TPAG, EMBI), the
// embedded images with the fallback image, and Texture_GetForDraw, the one way
// drawing code obtains a texture.
//
// Script values that name a texture are a texture id or the address of an
// entry; an address is followed only when it is a live entry (one of the
// loaded TPAG chunk, of the EMBI chunk or made at run time), never on trust.
#include <cstdint>

#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

class ChunkReader;
class CBitmap32;

// Texture page entry: eleven 16-bit fields, 22 bytes, as stored in the file.
struct TPE {
    int16_t x, y, width, height;
    int16_t xOffset, yOffset;
    int16_t croppedWidth, croppedHeight;
    int16_t frameWidth, frameHeight;
    int16_t texturePage;
};
static_assert(sizeof(TPE) == 22);

struct TexturePage {
    GPUTexture* texture = nullptr;
    int16_t width = 0;
    int16_t height = 0;
    float invWidth = 0.0f;
    float invHeight = 0.0f;
    int16_t textureWidth = 0;
    int16_t textureHeight = 0;
    int32_t mipLevels = 0;
    int32_t dataFilePage = -1;
    int32_t groupFile = 0;
    int32_t group = -1;
    int32_t loadFailed = 0;
    uint8_t exists = 0;
    uint8_t borrowed = 0;
    uint8_t internalGroup = 0;

    bool Ready() const { return texture != nullptr && borrowed == 0; }
};

struct EmbeddedImage {
    const char* name = nullptr;
    TPE* entry = nullptr;
};

int32_t Texture_AllocSlot();
int32_t Texture_CreateFromPage(const void* data, uint32_t size, bool scale);
int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, uint32_t size, uint32_t format);
int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha);
int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap);
int32_t Texture_CreateEmpty(int32_t width, int32_t height, bool renderTarget, uint32_t format);
// A texture of an encoded image; the caller keeps its block (the texture
// copies it unless it is part of the loaded file or the built-in images). -1
// for a block of no known kind or a header that cannot be read.
int32_t Texture_CreateFromImage(const void* data, uint32_t size);
TexturePage* Texture_Get(int32_t id);
TexturePage* Texture_GetForDraw(int32_t id, bool acceptQueued, bool explicitLoad, bool synchronous, bool wholeGroup);
inline TexturePage* Texture_GetForDraw(int32_t id) { return Texture_GetForDraw(id, false, false, false, true); }
bool Texture_RequestLoad(int32_t id, bool acceptQueued, bool explicitLoad, bool synchronous, bool wholeGroup);
GPUTexture* Texture_GetGPUTexture(int32_t id);
void Texture_Unload(int32_t id);
void Texture_Prefetch(int32_t id);
void Texture_SetPriority(int32_t id, int32_t priority);
void Texture_UpdateGroupLoadState(int32_t id);
void Texture_FlushAll(bool force);
void Texture_ClearTable();
void Texture_FreeAll();
int32_t Texture_Count();
int32_t Texture_Capacity();
// The pending pixel blocks of the loader; none while nothing is queued.
inline void Texture_ClearPendingPixelBlocks() {}

// The texture id an entry draws from.
inline int32_t TPE_TextureId(const TPE* entry) { return uint16_t(entry->texturePage); }

// Live entries: those a script value may name. Entries made at run time are
// added and removed by their owners.
void TPE_AddLive(const TPE* entry);
void TPE_RemoveLive(const TPE* entry);
bool TPE_IsLive(const TPE* entry);
// The live entry a script value holds, else null.
TPE* TPE_FromValue(intptr_t value);

// The page chunks. TPAG is noted (and its entries checked) before TXTR, which
// creates the pages and rewrites each entry's page index in place.
bool EmbeddedImage_LoadChunk(ChunkReader& chunk);
bool TexturePages_NoteEntries(ChunkReader& chunk);
bool Texture_LoadChunk(ChunkReader& chunk);
// After the last chunk: the fallback image.
void Texture_ChooseFallback();
// Forgets the loaded file's entries, embedded images and page remap table (a
// new file is about to be read).
void Texture_ResetDataFile();
EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring);
int32_t EmbeddedImage_Count();
const EmbeddedImage* Texture_Fallback();
const int32_t* Texture_PageRemap(int32_t* count);

// The global texture scale of scalable pages (a power of two).
void Texture_SetGlobalScale(int32_t scale);
int32_t Texture_GetGlobalScale();

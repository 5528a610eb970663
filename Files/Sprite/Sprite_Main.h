#pragma once
// The sprite table: one slot per sprite index, filled from the "SPRT" chunk
// and grown by sprites added at run time. Slots are never reused or
// compacted, so an index names the same sprite for the whole run. A hashed
// name map finds an index by name. Main thread only.
#include <cstdint>
#include <vector>

class CSprite;
class ChunkReader;

void Sprite_Init();
bool Sprite_LoadChunk(ChunkReader& chunk);
void Sprite_InitTextures();
CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Find(const char* name);
const char* Sprite_GetName(int32_t index);
int32_t Sprite_AddEmpty();
bool Sprite_Delete(int32_t index);
int32_t Sprite_CountExisting();
void Sprite_GetAllIndices(std::vector<int32_t>& out);
void Sprite_FreeAll();
// The number of slots (deleted and empty ones included).
int32_t Sprite_SlotCount();
// The slots as the bounded reference reader checks them (null: empty).
void* const* Sprite_ItemTable();

// The texture load manager's per-frame step.
void TextureLoadManager_Update();

// ---- Sprites added at run time. Every addition takes a new slot at the end
// of the table, named "__newsprite<index>".

// Takes back the last slot after a failed synchronous load (its name leaves
// the name map; the next addition reuses the index).
void Sprite_TakeBackSlot(int32_t index);
// The slot's sprite, made (empty, with the slot's name) when the slot is empty.
CSprite* Sprite_EnsureSlotSprite(int32_t index);
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                   int32_t xorigin, int32_t yorigin, bool placeholderOnFailure);
int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t xorigin, int32_t yorigin, bool prefetch);
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBackground,
                    bool smooth, int32_t xorigin, int32_t yorigin);
int32_t Sprite_Duplicate(int32_t index);
bool Sprite_Assign(int32_t destination, int32_t source);
int32_t Sprite_SetPlaceholderImage(int32_t index);

// The user data of a sprite download (sprite_add and sprite_replace of a URL,
// and extensions that reserve a sprite).
struct SpriteDownload {
    int32_t spriteIndex;
    int32_t frames;
    int32_t xorigin;
    int32_t yorigin;
    int32_t flags;  // bit 0 precise masks, bit 1 remove background, bit 2 smooth
};
SpriteDownload* Sprite_CreateForAsyncLoad(int32_t* outIndex, int32_t xorigin, int32_t yorigin, int32_t frames,
                                          int32_t flags);

struct HTTP_REQ_CONTEXT;
int32_t Sprite_OnImageDownloaded(HTTP_REQ_CONTEXT* result, void* download, int32_t* outMap);
int32_t Sprite_OnImageDownloadedOrPlaceholder(HTTP_REQ_CONTEXT* result, void* download, int32_t* outMap);
int32_t Sprite_OnAddExtDownloaded(HTTP_REQ_CONTEXT* result, void* idHolder, int32_t* outMap);

struct SpriteLoadRequest;
void SpriteLoadRequest_SetData(uint8_t* data, int32_t size, int32_t requestId);
bool SpriteLoadRequest_Decode(SpriteLoadRequest* request);

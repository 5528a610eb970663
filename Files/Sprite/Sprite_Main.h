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

// The texture-loading manager's per-frame work.
inline void TextureLoadManager_Update() {}

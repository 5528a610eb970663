#pragma once
// The font table: one slot per font index, filled from the data file's "FONT"
// chunk and grown by fonts added at run time ("__newfont<index>"). Slots of
// deleted fonts stay empty; indices never shift. The current font lives in the
// draw state; the active font is the one text operations use, the built-in
// default font when no valid font is selected. Main thread only.
#include <cstdint>
#include <vector>

class CFontBX;
class ChunkReader;

void Font_Init();
bool Font_LoadChunk(ChunkReader& chunk);
void Font_InitSDFShaders();
void Font_Shutdown();
// The table emptied (the data-file reset and shutdown use it).
void Font_Free();

CFontBX* Font_Get(int32_t index);
bool Font_Exists(int32_t index);
int32_t Font_Count();
int32_t Font_CountExisting();
void Font_GetIds(std::vector<int32_t>& out);
const char* Font_GetName(int32_t index);
int32_t Font_Find(const char* name);

int32_t Font_AddFromFile(const char* name, float size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddFromSprite(int32_t sprite, int32_t first, int32_t proportional, int32_t separation);
int32_t Font_AddFromSpriteMap(int32_t sprite, const char* map, int32_t proportional, int32_t separation);
bool Font_ReplaceWithSprite(int32_t index, int32_t sprite, int32_t first, int32_t proportional, int32_t separation);
bool Font_ReplaceWithSpriteMap(int32_t index, int32_t sprite, const char* map, int32_t proportional,
                               int32_t separation);
bool Font_Delete(int32_t index);

void Font_SetCurrent(int32_t index);
int32_t Font_GetCurrent();
void Font_ResolveCurrent();
// The font text operations use (set by Font_ResolveCurrent).
CFontBX* Font_Active();

// The built-in default font, made on first use; freed at shutdown.
CFontBX* Font_GetDefault();
void Font_FreeDefault();

// font_add_enable_aa: whether fonts from files render with grey levels.
void Font_SetAddAntialias(bool on);
bool Font_GetAddAntialias();

// font_texture_page_size: the starting size of a run-time font's glyph cache.
int32_t Font_GetTexturePageSize();
void Font_SetTexturePageSize(int32_t size);

#pragma once
// Texture groups, read from the "TGIN" chunk. A default group's pages live in
// the data file and are resident from start-up; a dynamic group's pages lie in
// external image files beside the game and load through the texture load
// manager (TextureLoadManager.h), on demand or through texturegroup_load.
#include <cstdint>
#include <string>
#include <vector>

class ChunkReader;

constexpr int32_t TEXTUREGROUP_DEFAULT = 0;
constexpr int32_t TEXTUREGROUP_DYNAMIC = 1;

struct TextureGroup {
    const char* name = nullptr;  // into the loaded file
    const char* directory = nullptr;
    const char* extension = nullptr;
    int32_t kind = TEXTUREGROUP_DEFAULT;
    uint8_t loaded = 0;
    uint8_t fetched = 0;
    uint8_t failed = 0;
    // Data-file page indices in the chunk; texture ids once TXTR was read.
    std::vector<int32_t> textures;
    std::vector<int32_t> sprites;
    std::vector<int32_t> tilesets;
    std::vector<int32_t> fonts;

    bool Internal() const;
};

// Reads the chunk; false (with the reader's message) for damage. A version
// above 1 leaves no groups and is not an error of the file.
bool TextureGroup_LoadChunk(ChunkReader& chunk);
// After TXTR: page lists mapped to texture ids, and every listed page told
// its group.
void TextureGroup_MapPages();
// Forgets the groups (a new file is about to be read).
void TextureGroup_Reset();

int32_t TextureGroup_Count();
TextureGroup* TextureGroup_Get(int32_t index);
TextureGroup* TextureGroup_Find(const char* name, int32_t* outIndex);
TextureGroup* TextureGroup_FindForTexture(int32_t textureId);
void TextureGroup_UpdateLoadState(int32_t index);
// -1 bad index; 0 unloaded, 1 loading, 2 loaded, 3 fetched.
int32_t TextureGroup_GetStatus(int32_t index);

// The external file of a data-file page: "%s/%s_%d%s", "%s_%d%s" or
// "texture_%d.vqtex"; empty when the name would not fit 259 characters.
std::string TextureGroup_PageFileName(int32_t textureId);

// The debug overlay's group panel: the texts and where they go.
struct TextureGroupInfoText {
    float x, y;
    std::string text;
};
std::vector<TextureGroupInfoText> TextureGroup_InfoTexts();
void TextureGroup_DrawInfo();

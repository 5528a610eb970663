#pragma once
// Backgrounds and tilesets: images on texture pages that rooms draw as
// tilesets (tilemap cells, draw_tile). Each asset carries its tile layout
// (tile size, separators, columns, frames per tile, tile count) and the frame
// table of animated tiles. The assets come from the "BGND" chunk; their
// textures are prepared once the graphics device exists.
//
// The frame table lies inside the loaded game data and is referenced, never
// copied; the reader checks that the whole table lies inside the file.
#include <cstdint>
#include <vector>

class CBitmap32;
class ChunkReader;
struct TPE;

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Fills the asset from the record at absolute offset `record`; false (the
    // reader holds the message naming the chunk) when the record, its page
    // entry or its frame table reach past the file.
    bool LoadFromRecord(ChunkReader& chunk, uint32_t record);
    // Bitmap, own entry and texture released; every field back to the reset values.
    void Reset();
    // A rectangle of the image drawn through the page entry, else the texture;
    // the angle in degrees.
    void DrawPart(float left, float top, float width, float height, float x, float y, float xScale, float yScale,
                  float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;

    // The frame-table entry shown for a tile and frame; 0 (nothing) when the
    // tile, the frame or the layout is out of range.
    uint32_t FrameCell(uint32_t tile, int32_t frame) const;

    int32_t width = 0;
    int32_t height = 0;
    uint8_t transparent = 0;
    uint8_t smooth = 0;
    uint8_t preload = 0;
    int32_t texture = -1;
    CBitmap32* bitmap = nullptr;  // owned
    TPE* pageEntry = nullptr;
    uint8_t ownsPageEntry = 0;
    int32_t tile_width = 0;
    int32_t tile_height = 0;
    int32_t tile_horizontal_separator = 0;
    int32_t tile_vertical_separator = 0;
    int32_t tile_columns = 0;
    int32_t frame_count = 0;
    int32_t tile_count = 0;
    int32_t reserved = -1;
    int64_t frame_length = 0;
    const uint32_t* frames = nullptr;  // inside the loaded data, not owned
    // The sprite holding the tile set's image with its collision mask (tiles
    // laid out image width / tile width to a row, no separators); -1 none.
    // Tilemap collisions need it: without one a tilemap meets nothing.
    int32_t sprite = -1;
};

// The "BGND" reader of the second loading pass. False for a damaged chunk.
bool Background_LoadChunk(ChunkReader& chunk);
CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
const char* Background_GetName(int32_t index);
int32_t Background_FindByName(const char* name);
void Background_CollectIds(std::vector<int32_t>& ids);
int32_t Background_Count();
// Adds an asset at the end of the table (tests and tools); returns its index.
int32_t Background_Add(CBackground* asset, const char* name);
// Prepares every asset's texture (after the graphics device exists).
void Tileset_InitTextures();
// The texture handle: the page entry's address when there is one, else the texture id.
intptr_t Tileset_GetTPE(const CBackground* asset);
// The page entry of the asset with that index, or null.
TPE* Tileset_GetEntry(int32_t index);
// Empties the table before the game data file is read.
void Background_ClearTable();
// Releases every asset at game end.
void Background_FreeAll();

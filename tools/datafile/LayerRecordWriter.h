#pragma once
// Layer records of a room record, written into a chunk of the test data-file
// writer: the layer list, each layer record with its effect parameters and
// kind part, the item records of asset layers and tilemap cells in their
// run-length form.
//
//   DataFileWriter::Chunk c;
//   LayerRecordWriter::WriteList(c, layers, "L");   // list at the current position
//
// The list goes at the chunk's current position; the records follow it.
// Labels are prefixed with `prefix` so that several lists can share a chunk.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

namespace LayerRecordWriter {

struct EffectParam {
    int32_t type = 0;  // 0 number, 1 colour, 2 texture
    std::string name;
    std::optional<std::string> value;  // none: offset 0
};

struct Background {
    int32_t visible = 1;
    int32_t auxFlag = 0;
    int32_t sprite_index = 0;
    int32_t htiled = 0;
    int32_t vtiled = 0;
    int32_t stretch = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float image_index = 0.0f;
    float image_speed = 0.0f;
    int32_t speed_type = 0;
};

struct LegacyTile {
    int32_t x = 0, y = 0, sprite_index = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0, tileId = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
};

// Sprite and sequence items share a layout.
struct SpriteItem {
    std::optional<std::string> name;
    int32_t index = 0;
    int32_t x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float speed = 1.0f;
    int32_t speedType = 0;
    float frame = 0.0f;  // sequences: head position
    float rotation = 0.0f;
};

struct ParticleItem {
    std::optional<std::string> name;
    int32_t index = 0;
    int32_t x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float rotation = 0.0f;
};

struct TextItem {
    std::optional<std::string> name;
    int32_t x = 0, y = 0;
    int32_t font = -1;
    float xscale = 1.0f, yscale = 1.0f;
    float rotation = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float xorigin = 0.0f, yorigin = 0.0f;
    std::optional<std::string> text;
    uint32_t alignment = 0;
    float charSpacing = 0.0f, lineSpacing = 0.0f;
    float frameWidth = -1.0f, frameHeight = -1.0f;
    int32_t wrap = 0;
};

struct Tilemap {
    int32_t tileset = 0;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> cells;  // run-length encoded by the writer
    // Written as given instead of the encoded cells (damaged blocks).
    std::optional<std::vector<uint8_t>> rawBlock;
};

struct Layer {
    std::optional<std::string> name;
    int32_t id = 0;
    int32_t kind = 2;  // 1 background, 2 instance, 3 asset, 4 tilemap, 6 effect
    int32_t depth = 0;
    float xoffset = 0.0f, yoffset = 0.0f, hspeed = 0.0f, vspeed = 0.0f;
    int32_t visible = 1;
    int32_t effectEnabled = 1;
    std::optional<std::string> effectName;
    std::vector<EffectParam> params;

    Background background;                 // kind 1
    std::vector<int32_t> instances;        // kind 2
    std::vector<LegacyTile> tiles;         // kind 3 ...
    std::vector<SpriteItem> sprites;
    std::vector<SpriteItem> sequences;
    std::vector<ParticleItem> particles;
    std::vector<TextItem> texts;
    Tilemap tilemap;                       // kind 4
};

// The run-length form: repeat runs for two or more equal words, literal runs
// (at most 127 words) otherwise.
std::vector<uint8_t> EncodeCells(const std::vector<uint32_t>& cells);

// Writes the list at the current position, then every record after it.
// A layer slot of nullopt writes an offset of 0.
void WriteList(DataFileWriter::Chunk& chunk, const std::vector<std::optional<Layer>>& layers,
               const std::string& prefix);
void WriteList(DataFileWriter::Chunk& chunk, const std::vector<Layer>& layers, const std::string& prefix);

}  // namespace LayerRecordWriter

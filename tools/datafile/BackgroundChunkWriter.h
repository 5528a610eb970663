#pragma once
// The background chunk ("BGND") of a data file: one record per slot (an empty
// slot has offset 0), each naming an entry of the TPAG chunk ("TPAG:e<k>"),
// with the tile layout and frame table from record version 2 on. Record i is
// labelled "BGND:b<i>".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

struct BackgroundDescription {
    std::string name = "tileset";
    bool transparent = false, smooth = false, preload = false;
    int32_t entry = -1;  // TPAG entry index; -1: offset 0
    int32_t version = 2;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t horizontalSeparator = 0, verticalSeparator = 0;
    int32_t columns = 0;
    int32_t framesPerTile = 1;
    int32_t tileCount = 0;
    int64_t frameLength = 0;  // microseconds
    // tileCount x framesPerTile cells; written as given (may be shorter or
    // longer than the counts say, for damaged files).
    std::vector<uint32_t> frames;
};

struct BackgroundChunk {
    std::vector<std::optional<BackgroundDescription>> backgrounds;
    void AddTo(DataFileWriter& writer) const;
};

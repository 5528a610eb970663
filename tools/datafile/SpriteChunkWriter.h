#pragma once
// The sprite chunk ("SPRT") of a data file: one record per slot (an empty
// slot has offset 0) in the unversioned or the versioned layout, with the
// frame list, stored masks, frame-sequence and nine-slice blocks and the
// vector and skeleton payloads. Record i is labelled "SPRT:s<i>". Frames name
// entries of the TPAG chunk by index ("TPAG:e<k>").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"
#include "tools/datafile/SequenceChunkWriter.h"

struct SpriteNineSliceDescription {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    int32_t tileModes[5] = {0, 0, 0, 0, 0};
};

struct SpriteDescription {
    std::string name = "sprite";
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    int32_t collisionKind = 1;
    int32_t xorigin = 0, yorigin = 0;
    // -1: the unversioned layout (kind 0), else the version word.
    int32_t version = 3;
    // Unversioned only: the word at 0x38 is 0 and the count follows it.
    bool countAfterMarker = false;
    int32_t kind = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    std::vector<int32_t> frames;              // TPAG entry indices; -1: offset 0
    std::vector<std::vector<uint8_t>> masks;  // packed masks, written back to back
    // Version 2 on: the frame sequence, written after the block's 4 leading
    // bytes as a sequence record labelled "SPRT:s<i>qs".
    std::optional<SequenceDescription> sequence;
    // Version 3 on.
    std::optional<SpriteNineSliceDescription> nineSlice;
    // Kinds 1 and 3: the format word, the page entries (written when the
    // format carries them) and the vector payload.
    int32_t vectorFormat = 8;
    std::vector<int32_t> pages;
    std::vector<uint8_t> payload;
    // Kind 2: the skeleton data version, texts and page records (versions 2
    // and 3; versions 0 and 1 write three page words).
    int32_t skeletonVersion = 2;
    std::string json, atlas;
    int32_t skeletonPageRecords = 0;
};

struct SpriteChunk {
    std::vector<std::optional<SpriteDescription>> sprites;
    void AddTo(DataFileWriter& writer) const;
};

// A mask for the box (w x h pixels): one bit per pixel, rows of whole bytes,
// the leftmost pixel in the most significant bit.
std::vector<uint8_t> PackMask(int32_t w, int32_t h, const std::function<bool(int32_t x, int32_t y)>& solid);

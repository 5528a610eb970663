#pragma once
// The texture chunks of a data file: embedded images ("EMBI"), texture page
// entries ("TPAG"), texture groups ("TGIN") and texture pages ("TXTR"),
// written in that order (the
// order the loader needs). Entry i is labelled "TPAG:e<i>", page record i
// "TXTR:p<i>" and its image data "TXTR:d<i>".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

struct TexturePageDescription {
    uint32_t flags = 0;
    uint32_t mips = 0;
    uint32_t width = 0, height = 0;  // used for external pages
    uint32_t groupFile = 0;
    std::vector<uint8_t> image;  // encoded image; empty: the page is external
};

struct TextureEntryDescription {
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xOffset = 0, yOffset = 0, croppedWidth = 0, croppedHeight = 0;
    int16_t frameWidth = 0, frameHeight = 0;
    int16_t page = 0;  // index of the page in the TXTR list
};

struct EmbeddedImageDescription {
    std::string name;
    int32_t entry = -1;  // index of a TPAG entry; -1: none
};

// A texture group ("TGIN"): pages are indices into the TXTR list.
struct TextureGroupDescription {
    std::string name;
    std::optional<std::string> directory;
    std::optional<std::string> extension;
    uint32_t kind = 0;  // 0 default, 1 dynamic
    std::vector<uint32_t> pages, sprites, tilesets, fonts;
};

struct TextureChunks {
    uint32_t embeddedVersion = 1;
    std::vector<EmbeddedImageDescription> embedded;  // no EMBI chunk when empty
    std::vector<TextureEntryDescription> entries;
    std::vector<TexturePageDescription> pages;
    std::vector<TextureGroupDescription> groups;  // no TGIN chunk when empty
    uint32_t groupVersion = 1;

    void AddTo(DataFileWriter& writer) const;
};

// A raw-form image: "RAW ", width, height, a 16-bit flag (0), then the RGBA pixels.
std::vector<uint8_t> RawImage(int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

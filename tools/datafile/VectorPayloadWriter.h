#pragma once
// Vector art as sprite records and ".vqs" files carry it: SWF data (a shared
// JPEG-tables blob, an item table of shapes and bitmaps, a timeline of frames
// placing items, run-length masks) and SVG data (one shape and its masks).
// Every count is written from the vectors' sizes unless a test overrides it
// to make a damaged payload.
#include <cstdint>
#include <vector>

struct VectorFillDescription {
    int32_t type = 1;  // 1 solid, 2 gradient, 3 bitmap, other: empty
    uint32_t colour = 0xFFFFFFFFu;
    int32_t gradientKind = 0;
    int32_t entryIndex = -1;  // gradients: written for SVG always, SWF from format 8
    float matrix[6] = {1, 0, 0, 0, 1, 0};  // a, c, tx, b, d, ty
    std::vector<std::pair<uint32_t, uint32_t>> stops;  // position, colour
    int32_t bitmapKind = 0;
    int32_t bitmapId = 0;
};

struct VectorSubShapeDescription {
    int32_t fillStyle = 0;
    int32_t lineColour = -1;
    std::vector<float> vertices;  // x, y
    std::vector<uint32_t> colours;
    std::vector<uint32_t> edges;
    std::vector<uint32_t> triangles;
    std::vector<float> lineVertices;
    std::vector<uint32_t> lineTriangles;
    std::vector<uint32_t> fillAAEdges;
    std::vector<float> fillAAPoints;
    std::vector<uint32_t> lineAAEdges;
    std::vector<float> lineAAPoints;
    // When >= 0, written in place of the vertex count.
    int64_t vertexCountOverride = -1;
};

struct VectorStyleGroupDescription {
    std::vector<VectorFillDescription> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorSubShapeDescription> subshapes;
};

struct VectorShapeDescription {
    float bounds[4] = {0, 0, 0, 0};  // left, right, top, bottom
    std::vector<VectorStyleGroupDescription> groups;
};

struct SWFItemDescription {
    int32_t type = 1;  // 1 shape, 2 bitmap
    int32_t id = 1;
    VectorShapeDescription shape;
    int32_t format = 6, width = 1, height = 1;
    int32_t entryIndex = -1;  // format version 8 on
    std::vector<uint8_t> image, alpha, palette;  // below format version 8
};

struct SWFObjectDescription {
    int32_t id = 1, item = 0, depth = 1, clipDepth = 0;
    int32_t multBGRA[4] = {256, 256, 256, 256};
    int32_t addBGRA[4] = {0, 0, 0, 0};
    float bounds[4] = {0, 0, 0, 0};
    float matrix[6] = {1, 0, 0, 0, 1, 0};  // a, c, tx, b, d, ty
};

struct SWFFrameDescription {
    float bounds[4] = {0, 0, 0, 0};
    std::vector<SWFObjectDescription> objects;
};

struct SWFDescription {
    int32_t formatVersion = 8;  // 4: the plain header word
    std::vector<uint8_t> jpegTables;
    std::vector<SWFItemDescription> items;
    float bounds[4] = {0, 0, 0, 0};  // twentieths of a pixel
    int32_t width = 0, height = 0;
    std::vector<SWFFrameDescription> frames;
    std::vector<std::vector<uint8_t>> masks;
};

struct SVGDescription {
    VectorShapeDescription shape;
    int32_t width = 0, height = 0;
    std::vector<std::vector<uint8_t>> masks;
};

std::vector<uint8_t> VectorPayload_BuildSWF(const SWFDescription& swf);
std::vector<uint8_t> VectorPayload_BuildSVG(const SVGDescription& svg);

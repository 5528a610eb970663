#pragma once
// Vector art held by sprites of kinds 1 (an item table and a timeline of
// frames) and 3 (one still shape). Shapes arrive tessellated: triangles per
// subshape with optional line triangles and the edges and outward offsets
// from which drawing builds a soft fringe. Every count and index was checked
// against its table when the data was read, so drawing trusts them.
#include <cstdint>
#include <vector>

struct GPUTexture;
class CSprite;

// Index words are stored in 32 bits and held as 16 bits; a subshape draws at
// most this many vertices and anti-aliasing points.
constexpr uint32_t kVectorMaxPoints = 65536;

enum VectorFillType : int32_t { VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };

struct VectorGradientStop {
    uint8_t position;
    uint32_t colour;
};

struct VectorFillStyle {
    int32_t type = 0;
    uint32_t colour = 0;  // solid
    // Gradient: kind 0 linear, 1 radial; entry index into the sprite's page
    // entries (-1: the ramp texture built at load).
    int32_t gradientKind = 0;
    int32_t entryIndex = -1;
    std::vector<VectorGradientStop> stops;
    int32_t rampTexture = -1;
    GPUTexture* rampGPU = nullptr;
    // Bitmap: bit 0 of the kind clamps, else repeats.
    int32_t bitmapKind = 0;
    int32_t bitmapId = 0;
    int32_t itemIndex = -1;
    // Shape position -> gradient square or bitmap pixels (row vectors).
    float matrix[16] = {};
};

struct VectorSubShape {
    int32_t fillStyle = -1;
    int32_t lineColour = -1;
    uint32_t vertexCount = 0;
    std::vector<float> vertices;  // x, y
    std::vector<uint32_t> colours;
    std::vector<uint16_t> edges;
    std::vector<uint16_t> triangles;
    uint32_t lineVertexCount = 0;
    std::vector<float> lineVertices;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fillAAEdges;
    uint32_t fillAAPointCount = 0;
    std::vector<float> fillAAPoints;
    std::vector<uint16_t> lineAAEdges;
    uint32_t lineAAPointCount = 0;
    std::vector<float> lineAAPoints;
};

struct VectorStyleGroup {
    std::vector<VectorFillStyle> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorSubShape> subshapes;
};

struct VectorShape {
    float bounds[4] = {};  // left, right, top, bottom
    std::vector<VectorStyleGroup> groups;
};

enum SWFItemType : int32_t { SWF_ITEM_SHAPE = 1, SWF_ITEM_BITMAP = 2 };

struct SWFItem {
    int32_t type = 0;
    int32_t id = 0;
    VectorShape shape;
    int32_t entryIndex = -1;  // bitmap through a page entry
    int32_t texture = -1;     // bitmap decoded at load
    GPUTexture* gpu = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

struct SWFFrameObject {
    int32_t id = 0;
    int32_t itemIndex = 0;
    int32_t depth = 0;
    int32_t clipDepth = 0;
    // Red, green, blue, alpha.
    int32_t mult[4] = {};
    int32_t add[4] = {};
    int32_t fringeAdd[4] = {};
    float bounds[4] = {};
    float matrix[16] = {};
};

struct SWFFrame {
    float bounds[4] = {};
    std::vector<SWFFrameObject> objects;
};

struct SWFTimeline {
    int32_t frameCount = 0;
    float bounds[4] = {};  // left, right, top, bottom in pixels
    std::vector<SWFFrame> frames;
};

// What a vector sprite owns; the textures it made go with it.
struct VectorData {
    int32_t formatVersion = 4;
    std::vector<SWFItem> items;
    SWFTimeline timeline;
    VectorShape shape;  // kind 3
    ~VectorData();
};

// The colour of a gradient at a position 0..255 (0 without stops).
uint32_t SWFGradient_ColourAt(const VectorFillStyle& style, int32_t position);

// Draws one shape into the batch (see CSprite::DrawSWFObject).
struct VectorDrawParams {
    const float* matrix;          // shape units -> room
    float aaScale;                // fringe width factor
    bool antialias;
    bool shader;                  // textured vertices with the texel below
    const float* gradientSpace;   // gradient square -> unit square
    uint8_t draw[4];              // draw colour with alpha, R G B A
    uint8_t drawClear[4];         // the same with alpha 0
    const int32_t* mult;
    const int32_t* add;
    const int32_t* fringeAdd;
    GPUTexture* texture;
    float u, v;
};
void Vector_DrawShape(CSprite* sprite, const VectorShape& shape, const VectorDrawParams& params);

#pragma once
// The sprite asset: a named list of frames with an origin, a bounding box,
// collision masks and optional nine-slice settings, and the operations that
// draw it, build and read its masks and test it pixel by pixel against other
// shapes. The table of sprites lives in Sprite_Main.h.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/ObjectContainer.h"

class CBitmap32;
struct TBitmap;
class CInstance;
class ChunkReader;
class CSequence;
class CSprite;
struct TPE;
struct VectorData;
struct VectorShape;
struct SWFFrameObject;
struct SWFItem;

// Sprite kinds.
constexpr int32_t SPRITE_KIND_BITMAP = 0;
constexpr int32_t SPRITE_KIND_SWF = 1;
constexpr int32_t SPRITE_KIND_SKELETON = 2;
constexpr int32_t SPRITE_KIND_SVG = 3;
// Collision kinds.
constexpr int32_t COLLISION_KIND_BOX = 0;
constexpr int32_t COLLISION_KIND_PRECISE = 1;
constexpr int32_t COLLISION_KIND_ROTATED = 2;
constexpr int32_t COLLISION_KIND_SKELETON = 3;
// Mask shapes of CSprite::SetCollisionMask.
constexpr int32_t MASK_SHAPE_PRECISE = 0;
constexpr int32_t MASK_SHAPE_RECTANGLE = 1;
constexpr int32_t MASK_SHAPE_ELLIPSE = 2;
constexpr int32_t MASK_SHAPE_DIAMOND = 3;
// The frame count of a skeleton sprite: its frames are animation positions.
constexpr int32_t SPRITE_SKELETON_FRAMES = 2147483647;

// Nine-slice settings: four borders cut every frame into a 3 x 3 grid whose
// corners keep their size while the edges and the centre stretch or tile. A
// collected object ("NineSlice" to scripts), kept alive by the sprite that
// holds it through the sprite's Sprite_GCProxy, or by script values.
enum NineSliceTileMode : int32_t {
    NINESLICE_STRETCH = 0,
    NINESLICE_REPEAT = 1,
    NINESLICE_MIRROR = 2,
    NINESLICE_ONCE = 3,
    NINESLICE_HIDE = 4,
};

class CNineSliceData : public VQSelfDeletingObject {
public:
    // Registered, kind 20, with the "NineSlice" prototype; the cache is dirty.
    CNineSliceData();
    // Frees the tile cache arrays too.
    ~CNineSliceData() override;

    // The borders, the switch and the five modes of `from`; the cache goes dirty.
    void CopySettings(const CNineSliceData& from);
    // Appends one cached vertex, doubling both arrays when they are full.
    void AppendCacheVertex(float x, float y, float u, float v);

    // Draws frame `frame` of a bitmap sprite cut into nine slices and fitted
    // to width x height target pixels (a negative size mirrors that axis),
    // turned by `angle` degrees about (x, y). Colour's low 24 bits tint it.
    void Draw(float x, float y, float width, float height, float angle, uint32_t colour, float alpha, int32_t frame,
              CSprite* sprite, bool ignoreOrigin);
    // The two halves of the tiled path: the geometry of one size and frame,
    // in target units relative to the draw position, then its placement.
    void BuildTileCache(float width, float height, int32_t frame, CSprite* sprite);
    void DrawTileCache(float x, float y, float angle, uint32_t colour, float alpha, CSprite* sprite,
                       bool ignoreOrigin);

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool enabled = false;
    // Left edge, top edge, right edge, bottom edge, centre.
    int32_t tileMode[5] = {};
    bool cacheDirty = true;
    // The key the tile cache was built for.
    float cacheWidth = 0.0f;
    float cacheHeight = 0.0f;
    int32_t cacheSprite = 0;
    int32_t cacheFrame = 0;
    float cacheOriginX = 0.0f;
    float cacheOriginY = 0.0f;
    int32_t cacheCapacity = 0;
    int32_t cacheCount = 0;
    float* cachePositions = nullptr;  // x, y per vertex
    float* cacheUVs = nullptr;        // u, v per vertex
};

// The collected stand-in through which a sprite keeps its nine-slice object
// alive while the collector runs: it sits in the root container and marks the
// sprite's current object. The sprite lets it go when it detaches.
class Sprite_GCProxy : public GCRootProxy {
public:
    explicit Sprite_GCProxy(CSprite* sprite);
    // A proxy freed while still attached (a teardown that frees every object)
    // detaches from its sprite so the sprite never keeps a dangling proxy.
    ~Sprite_GCProxy() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    CSprite* m_sprite;
};

// Where and how an instance shows a sprite frame (the skeleton tests' input).
struct MaskPose {
    float imageIndex;
    const float* bbox;  // the instance's box: left, top, right, bottom
    float x;
    float y;
    float xscale;
    float yscale;
    float angle;  // degrees, counter-clockwise on screen
};

// One collision mask: one bit per pixel over the box it was built for, rows
// of rowBytes bytes, the leftmost pixel of a group of eight in the most
// significant bit. A mask is always read with its own box, never with a box
// the sprite took later, so no read leaves its bytes.
struct SpriteMask {
    bool present = false;  // false: the sprite has no mask for the frame
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    int32_t left = 0;  // frame pixel of the first bit
    int32_t top = 0;
    int32_t width = 0;  // in pixels
    int32_t height = 0;
    int32_t rowBytes = 0;

    // The bit of frame pixel (x, y); pixels outside the mask are clear.
    bool Bit(int32_t x, int32_t y) const
    {
        const int64_t dx = int64_t(x) - left, dy = int64_t(y) - top;
        if (dx < 0 || dy < 0 || dx >= width || dy >= height) return false;
        const uint64_t at = uint64_t(dx >> 3) + uint64_t(dy) * uint64_t(rowBytes);
        return at < size && (bytes[at] & (0x80u >> (dx & 7))) != 0;
    }
};

// A tile's corners, top-left, top-right, bottom-right, bottom-left, as x, y.
struct TileQuad {
    float x0, y0, x1, y1, x2, y2, x3, y3;
};

// Where a skeleton sprite's payload lies in the loaded file: it is kept until
// skeletal animation reads it (skeleton sprites neither draw nor collide yet).
struct SkeletonRecord {
    int32_t version = 0;
    uint32_t jsonLength = 0;
    uint32_t atlasLength = 0;
    const uint8_t* json = nullptr;
    const uint8_t* atlas = nullptr;
    int32_t pageCount = 0;
};

// Holds a real value wrapped into [0, range): unchanged when range <= 0 or the
// value already lies inside.
float FloatWrap(float value, float range);

class CSprite {
public:
    struct OwnedMask {
        std::vector<uint8_t> bytes;
        int32_t left = 0, top = 0, width = 0, height = 0, rowBytes = 0;
    };

    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // ---- Fields (the table's order of the record).
    std::vector<OwnedMask> runtimeMasks;
    std::vector<CBitmap32*> bitmaps;  // owned, one per frame when present
    std::vector<int32_t> textures;    // texture ids of run-time frames; -1 released
    // One per frame: into the loaded file (not owned) or made at run time
    // (owned, pageEntriesOwned). A null entry is a frame that is not loaded.
    std::vector<TPE*> pageEntries;
    SkeletonRecord* skeleton = nullptr;
    const uint8_t* fileMasks = nullptr;
    const char* name = nullptr;  // the table's string
    // Kinds 1 and 3: the items, timeline or shape read from the payload.
    VectorData* vector = nullptr;
    int32_t vectorFormat = 0;
    // Per-frame timing and messages read from the record's frame-sequence
    // block; a collector root while the collector runs, else owned here.
    CSequence* frameSequence = nullptr;
    CNineSliceData* nineSlice = nullptr;
    // Made on the first attach while the collector runs; see SetNineSlice.
    Sprite_GCProxy* nineSliceProxy = nullptr;
    int32_t bboxMode = 0;
    float bboxLeft = 0.0f;
    float bboxTop = 0.0f;
    float bboxRight = 0.0f;
    float bboxBottom = 0.0f;
    int32_t frameCount = 0;
    int32_t width = 1;
    int32_t height = 1;
    int32_t xorigin = 0;
    int32_t yorigin = 0;
    int32_t cullRadius = 0;
    int32_t index = 0;
    int32_t fileMaskCount = 0;
    // The box the file masks were stored for.
    int32_t fileMaskLeft = 0, fileMaskTop = 0, fileMaskWidth = 0, fileMaskHeight = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    int32_t kind = SPRITE_KIND_BITMAP;
    uint8_t fromDataFile = 0;
    int32_t collisionKind = COLLISION_KIND_PRECISE;
    uint8_t runtimeMasksOwned = 0;
    uint8_t transparent = 1;
    uint8_t smooth = 0;
    uint8_t preload = 1;
    uint8_t masksPerFrame = 1;
    uint8_t pageEntriesOwned = 0;

    bool UsesNineSlice() const { return nineSlice != nullptr && nineSlice->enabled; }
    bool HasFrameSequence() const { return frameSequence != nullptr; }

    // ---- Life cycle and loading.
    void Clear();
    // Fills the sprite from the "SPRT" record at the absolute offset; false
    // (the reader holds the message) when the record reaches past the file.
    bool LoadFromChunk(ChunkReader& chunk, uint32_t recordOffset);
    // Replaces the nine-slice object (null detaches). Without the collector
    // the previous object is deleted at once; with it, the previous object is
    // left to the collector and the sprite's proxy keeps the new one alive.
    void SetNineSlice(CNineSliceData* data);
    bool GenerateBitmaps();
    void FreeTextures();
    void FreeMasks();
    // A new bitmap of the whole frame read back from its page, or null.
    CBitmap32* GenerateBitmapDataForFrame(int32_t frame) const;
    // The frame's page entry address, else its texture id, else -1.
    intptr_t GetTexture(int32_t frame) const;
    void CreateTexturesFromBitmaps(bool raw);
    void CreatePageEntriesFromBitmaps();
    // A copy of the frame's bitmap, or false when the sprite holds none.
    TBitmap* GetFrameBitmap(int32_t frame) const;

    // ---- Loading from images (the sprite keeps its index and name).
    bool LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t frames, bool separateMasks,
                        bool removeBackground, bool smoothEdges, int32_t xorig, int32_t yorig, bool plain);
    bool LoadFromData(const uint8_t* data, int32_t size, int32_t frames, bool separateMasks, bool removeBackground,
                      bool smoothEdges, int32_t xorig, int32_t yorig, bool plain);
    bool LoadFromFile(const char* fileName, int32_t frames, bool separateMasks, bool removeBackground,
                      bool smoothEdges, int32_t xorig, int32_t yorig, bool plain);
    bool LoadFromFileAsync(const char* fileName, int32_t frames, int32_t xorig, int32_t yorig, bool prefetch,
                           bool fromBundle);
    bool LoadSWFFile(const char* fileName, int32_t xorig, int32_t yorig);

    // ---- Vector sprites. The loaders check every count, length and index
    // against the payload and its tables; false (with the reason in `error`
    // when given) for a bad payload, the sprite then holding no vector data.
    // A payload from a sprite record keeps the record's box and origin.
    bool LoadSWFData(const uint8_t* data, uint32_t size, int32_t xorig, int32_t yorig, bool fromRecord,
                     std::string* error = nullptr);
    bool LoadSVGData(const uint8_t* data, uint32_t size, int32_t xorig, int32_t yorig, bool fromRecord,
                     std::string* error = nullptr);
    // Frees the items, timeline or shape and the textures they made.
    void FreeVectorData();
    void FreeVectorDataV2() { FreeVectorData(); }
    void DrawSWF(int32_t frame, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                 uint32_t colour, float alpha);
    void DrawSVG(int32_t frame, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                 uint32_t colour, float alpha);
    void DrawSWFObject(const SWFFrameObject& object, const float frameMatrix[16], const float gradientSpace[16],
                       const uint8_t draw[4], const uint8_t drawClear[4], bool antialias);
    // Makes a bitmap item's texture from its bytes (formats 0 to 9); the item
    // keeps no texture when the format is unknown or the bytes do not decode.
    void DecodeSWFBitmap(SWFItem& item, int32_t format, int32_t width, int32_t height, const uint32_t lengths[3],
                         const uint8_t* const parts[3], const uint8_t* tables, uint32_t tablesLength);
    // The culling radius: the farthest corner of the box from the origin.
    void ComputeVectorCullRadius();
    void DrawSVGShape(const float frameMatrix[16], const float gradientSpace[16], const uint8_t draw[4],
                      const uint8_t drawClear[4], bool antialias);

    // ---- Composition.
    void AddFrameFromBitmap(TBitmap& bitmap, bool removeBackground, bool smoothEdges, bool keepSource);
    void AddFromSprite(const CSprite* source);
    void Assign(const CSprite* source);
    void InitFromBitmap(TBitmap& bitmap, uint8_t collision, uint8_t transparentArg, uint8_t smoothArg,
                        uint8_t preloadArg, int32_t xorig, int32_t yorig, bool keepSource);
    void SetAlphaFromSprite(const CSprite* source);

    // ---- Masks and boxes.
    // The mask for a frame (not present when the sprite has none); its bytes
    // stay valid until the masks change.
    SpriteMask GetMask(int32_t imageIndex) const;
    static bool MaskPointTest(const CSprite* sprite, int32_t x, int32_t y, const SpriteMask* mask);
    void ComputeBoundingBox();
    void ComputeCullRadius();
    void BuildPreciseMasks();
    void SetCollisionMask(bool separate, int32_t bboxModeArg, const float box[4], int32_t shape, uint32_t threshold);
    void BuildFrameMask(const OwnedMask* accumulated, OwnedMask& target, const CBitmap32* bitmap, int32_t shape,
                        uint32_t threshold) const;
    void LoadRunLengthMasks(const uint8_t* const* streams, const uint32_t* sizes, int32_t count);
    void SetBBoxMode(uint32_t mode);
    void SetManualBBox(const float box[4]);
    float* GetScaledBBox(float out[4], float xscale, float yscale) const;
    float* GetFrameBounds(float out[4], int32_t imageIndex) const;

    // ---- Precise collision tests (callers have already found that the
    // boxes overlap). box is the instance's box in room space; f the frame.
    static bool PreciseCollisionCompat(const CSprite* s1, int32_t f1, const float* box1, float x1, float y1, float xs1,
                                       float ys1, float a1, const CSprite* s2, int32_t f2, const float* box2, float x2,
                                       float y2, float xs2, float ys2, float a2);
    static bool PreciseCollision(const CSprite* s1, int32_t f1, const float* box1, float x1, float y1, float xs1,
                                 float ys1, float a1, const CSprite* s2, int32_t f2, const float* box2, float x2,
                                 float y2, float xs2, float ys2, float a2);
    static bool PointCollisionCompat(const CSprite* s, int32_t f, const float* box, int32_t x, int32_t y, float xs,
                                     float ys, float a, int32_t px, int32_t py);
    static bool PointCollision(const CSprite* s, int32_t f, const float* box, int32_t x, int32_t y, float xs, float ys,
                               float a, float px, float py);
    static bool RectCollisionCompat(const CSprite* s, int32_t f, const float* box, int32_t x, int32_t y, float xs,
                                    float ys, float a, const float rect[4]);
    static bool RectCollision(const CSprite* s, int32_t f, const float* box, float x, float y, float xs, float ys,
                              float a, const float rect[4]);
    static bool LineCollisionCompat(const CSprite* s, int32_t f, const float* box, int32_t x, int32_t y, float xs,
                                    float ys, float a, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    static bool LineCollision(const CSprite* s, int32_t f, const float* box, float x, float y, float xs, float ys,
                              float a, float x1, float y1, float x2, float y2);
    static bool EllipseCollision(const CSprite* s, int32_t f, const float* box, int32_t x, int32_t y, float xs,
                                 float ys, float a, const float ellipse[4]);
    static bool TileCollision(const CSprite* s, int32_t f, const float* box, float x, float y, float xs, float ys,
                              float a, const TileQuad& q, const TileQuad& t, const SpriteMask* tileMask,
                              const CSprite* tileSprite);
    static bool TileMaskEllipseCollision(const CSprite* tileSprite, const SpriteMask* tileMask, const TileQuad& q,
                                         const TileQuad& t, float left, float top, float right, float bottom);
    static bool TileMaskLineCollision(const CSprite* tileSprite, const SpriteMask* tileMask, const TileQuad& q,
                                      const TileQuad& t, float x1, float y1, float x2, float y2);
    static bool TileMaskRectCollision(const CSprite* tileSprite, const SpriteMask* tileMask, const TileQuad& q,
                                      const TileQuad& t, float left, float top, float right, float bottom);

    // ---- Drawing.
    void Draw(float imageIndex, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha);
    void DrawInstance(CInstance* instance);
    void DrawPlain(float imageIndex, float x, float y);
    // The default draw of an instance drawn plain, sharing what it reads
    // with the other plain draws of `run`.
    void DrawInstancePlain(CInstance* instance, struct PlainDrawRun& run);
    void DrawGeneral(float imageIndex, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     float alpha);
    void DrawPart(float imageIndex, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    void DrawPos(float imageIndex, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    void DrawStretched(float imageIndex, float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawTiled(float imageIndex, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                   float regionX, float regionY, float regionWidth, float regionHeight, uint32_t colour, float alpha);

    // Sample(S, M, sx, sy): inside the sprite's box and set in the mask.
    static bool Sample(const CSprite* sprite, const SpriteMask* mask, int32_t sx, int32_t sy);

private:
    // Splits a strip of width x height pixels into frames; false (the sprite
    // cleared) when there is no image or more frames than columns.
    bool LoadStrip(const uint32_t* pixels, int32_t width, int32_t height, bool removeBackground, bool smoothEdges,
                   int32_t frames, bool plain);
    // Gives a sprite that shares a data-file sprite's entries its own copies
    // (textures read back from the pages) before frames are appended.
    void OwnSharedEntries();
    // The frame a draw shows for an image index (floor, then wrapped).
    int32_t FrameOf(float imageIndex) const;
    // Draws one bitmap frame as the dispatch of Draw does, printing the
    // message when the primitive cannot draw.
    void DrawBitmapFrame(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                         float alpha, const char* entryMessage, const char* textureMessage);
    void DrawPlainFrame(int32_t frame, float x, float y, const char* entryMessage, const char* textureMessage);
    bool RefuseNineSlice() const;
    // Reads the view test, the depth and the white quad's colours into `run`.
    static void ReadPlainState(struct PlainDrawRun& run);
    // Draws a vector sprite (kinds 1 and 3) as the dispatch of Draw does.
    void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                         float regionX, float regionY, float regionWidth, float regionHeight, uint32_t colour,
                         float alpha);
    void DrawVector(int32_t frame, float xorig, float yorig, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
    // A frame's owned mask from the sprite's current box.
    OwnedMask NewMask() const;
};

// The page entries of a strip of 32-bit pixels split into frames: each
// frame's opaque rectangle (a 1 x 1 region at the frame's corner when it has
// no opaque pixel), and the overall opaque bounds (left, right, top, bottom)
// relative to a frame, 0 when nothing is opaque. False for no pixels or more
// frames than columns.
bool SpriteStrip_Scan(const uint32_t* pixels, int32_t width, int32_t height, int32_t frames, TPE* out,
                      float bounds[4]);
// The bytes of a "data:" text (base64 after its first comma) in a new
// memory-manager block; null without a comma or without any bytes.
uint8_t* DataText_Decode(const char* text, int32_t* size);

// A shape against one tile's rectangle, for tilesets without a precise mask.
bool Tile_EllipseCollision(const TileQuad& q, float left, float top, float right, float bottom);
bool Tile_LineCollision(const TileQuad& q, float x1, float y1, float x2, float y2);

// The convex outline of the sprite's first frame as x, y pairs in hull
// order, cut to `maximum` points when that is above 0; empty for a missing
// sprite, a frame that cannot be read or one without opaque pixels.
std::vector<float> Sprite_ComputeConvexHull(int32_t spriteIndex, int32_t maximum);

// Sprite culling against the view: off while the switch holds 1.
extern uint8_t g_SpriteCullOff;
// The instance whose sprite is being drawn (skeleton drawing reads it).
extern CInstance* g_DrawingInstance;
bool Sprite_InView(float x, float y, float radius);

// Called after a sprite's collision mask, origin or box changed; every
// instance of the current room showing it recomputes its box (defined with
// the bounding-box code).
void InvalidateInstanceMasksForSprite(int32_t spriteIndex);

#include "Files/Sprite/Sprite_Main.h"

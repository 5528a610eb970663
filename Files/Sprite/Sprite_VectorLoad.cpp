// Reading vector sprites: SWF data (sprite records of kind 1 and ".vqs"
// files) and SVG data (kind 3). The payload comes from outside, so every
// count is checked against the bytes left before anything is allocated and
// every index against the table it names; a bad payload fails the load and
// leaves the sprite without vector data.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <zlib.h>

#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/MemoryManager.h"

namespace {

// Bitmaps and masks larger than this are refused: no real asset comes near,
// and a damaged size word must not ask for gigabytes.
constexpr int64_t kMaxBitmapPixels = int64_t(8192) * 8192;
constexpr int64_t kMaxMaskBytes = int64_t(64) << 20;

// A size from a float word: truncated, 0 when not a number.
int32_t TruncSize(float v) { return v == v ? int32_t(std::clamp(v, -1e9f, 1e9f)) : 0; }

class Reader {
public:
    Reader(const uint8_t* data, uint32_t size, std::string* error) : m_data(data), m_size(size), m_error(error) {}

    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_error != nullptr && m_error->empty()) {
            char text[256];
            va_list args;
            va_start(args, format);
            std::vsnprintf(text, sizeof text, format, args);
            va_end(args);
            char where[64];
            std::snprintf(where, sizeof where, " at byte %u", m_at);
            *m_error = std::string(text) + where;
        }
        return false;
    }
    uint32_t Left() const { return m_size - m_at; }
    bool Word(uint32_t& out, const char* what)
    {
        if (Left() < 4) return Fail("vector data ends inside %s", what);
        out = ReadLE32(m_data + m_at);
        m_at += 4;
        return true;
    }
    bool Int(int32_t& out, const char* what)
    {
        uint32_t w = 0;
        if (!Word(w, what)) return false;
        out = int32_t(w);
        return true;
    }
    bool Float(float& out, const char* what)
    {
        uint32_t w = 0;
        if (!Word(w, what)) return false;
        std::memcpy(&out, &w, 4);
        return true;
    }
    // A count of elements of `words` words each that must fit in what is left.
    bool Count(uint32_t& out, uint32_t words, const char* what)
    {
        if (!Word(out, what)) return false;
        if (uint64_t(out) * words * 4u > Left()) return Fail("%s %u reaches past the data", what, out);
        return true;
    }
    // `length` bytes, padded to a multiple of 4.
    bool Bytes(uint32_t length, const uint8_t*& out, const char* what)
    {
        const uint64_t padded = (uint64_t(length) + 3u) & ~uint64_t(3);
        if (padded > Left()) return Fail("%s of %u bytes reaches past the data", what, length);
        out = m_data + m_at;
        m_at += uint32_t(padded);
        return true;
    }
    bool Floats(std::vector<float>& out, uint32_t count, const char* what)
    {
        out.resize(size_t(count));
        for (float& f : out)
            if (!Float(f, what)) return false;
        return true;
    }
    // Index words, each below `limit`.
    bool Indices(std::vector<uint16_t>& out, uint32_t count, uint32_t limit, const char* what)
    {
        out.resize(size_t(count));
        for (uint16_t& v : out) {
            uint32_t w = 0;
            if (!Word(w, what)) return false;
            if (w >= limit || w >= kVectorMaxPoints) return Fail("%s index %u is outside its table", what, w);
            v = uint16_t(w);
        }
        return true;
    }
    // Nine matrix words, a c tx b d ty and three unread, into a 4 x 4 matrix.
    bool Matrix(float m[16], const char* what)
    {
        float w[9];
        for (float& f : w)
            if (!Float(f, what)) return false;
        std::fill(m, m + 16, 0.0f);
        m[0] = w[0], m[4] = w[1], m[12] = w[2];
        m[1] = w[3], m[5] = w[4], m[13] = w[5];
        m[10] = m[15] = 1.0f;
        return true;
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_at = 0;
    std::string* m_error;
};

struct ShapeContext {
    bool svg;
    int32_t format;
    size_t entryCount;
    const std::vector<SWFItem>* itemsSoFar;  // SWF: the items read before the shape
};

void BuildRamp(VectorFillStyle& fill)
{
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    if (fill.gradientKind == 0) {
        w = 256, h = 1;
        for (int32_t i = 0; i < 256; ++i) pixels.push_back(SWFGradient_ColourAt(fill, i));
    } else if (fill.gradientKind == 1) {
        w = h = 64;
        for (int32_t r = -31; r <= 32; ++r)
            for (int32_t c = -31; c <= 32; ++c)
                pixels.push_back(SWFGradient_ColourAt(
                    fill, int32_t(std::sqrt(float(r * r + c * c)) / 31.0f * 255.0f)));
    } else {
        return;
    }
    fill.rampTexture = Texture_CreateFromPixels(w, h, pixels.data(), uint32_t(pixels.size() * 4), 6);
    if (fill.rampTexture >= 0) fill.rampGPU = Texture_GetGPUTexture(fill.rampTexture);
}

bool ReadFill(Reader& in, VectorFillStyle& fill, const ShapeContext& ctx)
{
    if (!in.Int(fill.type, "fill style type")) return false;
    if (fill.type == VECTOR_FILL_SOLID) return in.Word(fill.colour, "solid colour");
    if (fill.type == VECTOR_FILL_GRADIENT) {
        if (!in.Int(fill.gradientKind, "gradient kind")) return false;
        fill.entryIndex = -1;
        if (ctx.svg || ctx.format >= 8) {
            if (!in.Int(fill.entryIndex, "gradient entry")) return false;
            if (fill.entryIndex < -1 || (fill.entryIndex >= 0 && size_t(fill.entryIndex) >= ctx.entryCount))
                return in.Fail("gradient entry %d is outside the sprite's %zu entries", fill.entryIndex,
                               ctx.entryCount);
        }
        uint32_t stops = 0;
        if (!in.Matrix(fill.matrix, "gradient matrix") || !in.Count(stops, 2, "gradient stop count")) return false;
        fill.stops.resize(stops);
        for (VectorGradientStop& s : fill.stops) {
            uint32_t position = 0;
            if (!in.Word(position, "gradient stop") || !in.Word(s.colour, "gradient stop")) return false;
            s.position = uint8_t(std::min<uint32_t>(position, 255));
        }
        if (!ctx.svg) BuildRamp(fill);
        return true;
    }
    if (fill.type == VECTOR_FILL_BITMAP) {
        if (!in.Int(fill.bitmapKind, "bitmap kind") || !in.Int(fill.bitmapId, "bitmap id") ||
            !in.Matrix(fill.matrix, "bitmap matrix"))
            return false;
        if (ctx.itemsSoFar != nullptr)
            for (size_t i = 0; i < ctx.itemsSoFar->size(); ++i)
                if ((*ctx.itemsSoFar)[i].id == fill.bitmapId) {
                    fill.itemIndex = int32_t(i);
                    break;
                }
    }
    return true;
}

bool ReadSubShape(Reader& in, VectorSubShape& s, const VectorStyleGroup& group, const ShapeContext& ctx)
{
    uint32_t unused = 0, colours = 0, edges = 0, triangles = 0, lineTriangles = 0;
    uint32_t fillAAEdges = 0, lineAAEdges = 0;
    if (!in.Word(unused, "subshape") || !in.Int(s.fillStyle, "fill style index") ||
        !in.Int(s.lineColour, "line colour index") || !in.Count(s.vertexCount, 2, "vertex count") ||
        !in.Count(colours, 1, "colour count") || !in.Count(edges, 2, "edge count") ||
        !in.Count(triangles, 3, "triangle count") || !in.Count(s.lineVertexCount, 2, "line vertex count") ||
        !in.Count(lineTriangles, 3, "line triangle count"))
        return false;
    if (ctx.svg || ctx.format >= 5)
        if (!in.Count(fillAAEdges, 2, "fill edge count") || !in.Count(s.fillAAPointCount, 2, "fill point count"))
            return false;
    if (ctx.svg || ctx.format >= 6)
        if (!in.Count(lineAAEdges, 2, "line edge count") || !in.Count(s.lineAAPointCount, 2, "line point count"))
            return false;
    if (s.fillStyle >= 0 && size_t(s.fillStyle) >= group.fills.size())
        return in.Fail("fill style %d is outside the group's %zu", s.fillStyle, group.fills.size());
    if (s.lineColour >= 0 && size_t(s.lineColour) >= group.lineColours.size())
        return in.Fail("line colour %d is outside the group's %zu", s.lineColour, group.lineColours.size());
    // Gradient colours are one per vertex; fewer would leave vertices without one.
    if (colours != 0 && colours < std::min(s.vertexCount, kVectorMaxPoints))
        return in.Fail("%u colours for %u vertices", colours, s.vertexCount);
    if (!in.Floats(s.vertices, s.vertexCount * 2, "vertices")) return false;
    s.colours.resize(colours);
    for (uint32_t& c : s.colours)
        if (!in.Word(c, "colours")) return false;
    // Fringe edges join inner and fringe points alike.
    const uint32_t fillEdgeLimit = s.fillAAPointCount > 0 ? std::min(s.vertexCount, s.fillAAPointCount) : s.vertexCount;
    const uint32_t lineEdgeLimit =
        s.lineAAPointCount > 0 ? std::min(s.lineVertexCount, s.lineAAPointCount) : s.lineVertexCount;
    return in.Indices(s.edges, edges * 2, s.vertexCount, "edge") &&
           in.Indices(s.triangles, triangles * 3, s.vertexCount, "triangle") &&
           in.Floats(s.lineVertices, s.lineVertexCount * 2, "line vertices") &&
           in.Indices(s.lineTriangles, lineTriangles * 3, s.lineVertexCount, "line triangle") &&
           in.Indices(s.fillAAEdges, fillAAEdges * 2, fillEdgeLimit, "fill edge") &&
           in.Floats(s.fillAAPoints, s.fillAAPointCount * 2, "fill points") &&
           in.Indices(s.lineAAEdges, lineAAEdges * 2, lineEdgeLimit, "line edge") &&
           in.Floats(s.lineAAPoints, s.lineAAPointCount * 2, "line points");
}

bool ReadStyleGroups(Reader& in, VectorShape& shape, const ShapeContext& ctx)
{
    uint32_t count = 0;
    if (!in.Count(count, 3, "style group count")) return false;
    shape.groups.resize(count);
    for (VectorStyleGroup& g : shape.groups) {
        uint32_t fills = 0, lines = 0, subshapes = 0;
        if (!in.Count(fills, 1, "fill style count") || !in.Count(lines, 1, "line colour count") ||
            !in.Count(subshapes, 9, "subshape count"))
            return false;
        g.fills.resize(fills);
        for (VectorFillStyle& f : g.fills)
            if (!ReadFill(in, f, ctx)) return false;
        g.lineColours.resize(lines);
        for (uint32_t& c : g.lineColours)
            if (!in.Word(c, "line colours")) return false;
        g.subshapes.resize(subshapes);
        for (VectorSubShape& s : g.subshapes)
            if (!ReadSubShape(in, s, g, ctx)) return false;
    }
    return true;
}

bool ReadBounds(Reader& in, float out[4], float scale, const char* what)
{
    for (int32_t i = 0; i < 4; ++i) {
        if (!in.Float(out[i], what)) return false;
        out[i] *= scale;
    }
    return true;
}

// The masks block: count, width, height read by the caller; the streams here.
bool ReadMasks(Reader& in, uint32_t count, std::vector<const uint8_t*>& streams, std::vector<uint32_t>& sizes)
{
    streams.resize(count);
    sizes.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!in.Word(sizes[i], "mask length") || !in.Bytes(sizes[i], streams[i], "mask")) return false;
    return true;
}

// The sprite's run-length masks over its box, when they would be of a sane size.
bool KeepMasks(CSprite* sprite, Reader& in, const std::vector<const uint8_t*>& streams,
               const std::vector<uint32_t>& sizes)
{
    if (streams.empty()) return true;
    const float w = sprite->bboxRight - sprite->bboxLeft + 1.0f, h = sprite->bboxBottom - sprite->bboxTop + 1.0f;
    if (!(w >= 0.0f && h >= 0.0f && w < 65536.0f && h < 65536.0f) ||
        int64_t(streams.size()) * ((int64_t(w) + 7) / 8) * int64_t(h) > kMaxMaskBytes)
        return in.Fail("masks of %g x %g pixels are too large", double(w), double(h));
    sprite->LoadRunLengthMasks(streams.data(), sizes.data(), int32_t(streams.size()));
    return true;
}

bool ReadSWFItem(Reader& in, CSprite* sprite, VectorData& data, SWFItem& item, const uint8_t* tables,
                 uint32_t tablesLength)
{
    if (!in.Int(item.type, "item type") || !in.Int(item.id, "item id")) return false;
    if (item.type == SWF_ITEM_SHAPE) {
        const ShapeContext ctx{false, data.formatVersion, sprite->pageEntries.size(), &data.items};
        return ReadBounds(in, item.shape.bounds, 1.0f, "shape bounds") && ReadStyleGroups(in, item.shape, ctx);
    }
    if (item.type != SWF_ITEM_BITMAP) return true;
    int32_t format = 0;
    if (!in.Int(format, "bitmap format") || !in.Int(item.width, "bitmap width") ||
        !in.Int(item.height, "bitmap height"))
        return false;
    if (data.formatVersion >= 8) {
        if (!in.Int(item.entryIndex, "bitmap entry")) return false;
        if (item.entryIndex < -1 || (item.entryIndex >= 0 && size_t(item.entryIndex) >= sprite->pageEntries.size()))
            return in.Fail("bitmap entry %d is outside the sprite's %zu entries", item.entryIndex,
                           sprite->pageEntries.size());
        return true;
    }
    uint32_t lengths[3] = {};
    for (uint32_t& l : lengths)
        if (!in.Word(l, "bitmap lengths")) return false;
    const uint64_t total = uint64_t(lengths[0]) + lengths[1] + lengths[2];
    if (total > in.Left()) return in.Fail("bitmap of %llu bytes reaches past the data", (unsigned long long)total);
    const uint8_t* bytes = nullptr;
    if (!in.Bytes(uint32_t(total), bytes, "bitmap")) return false;
    const uint8_t* parts[3] = {bytes, bytes + lengths[0], bytes + lengths[0] + lengths[1]};
    sprite->DecodeSWFBitmap(item, format, item.width, item.height, lengths, parts, tables, tablesLength);
    return true;
}

// The sprite takes the data read: outside a sprite record the box is the
// data's bounds (left, right, top, bottom) and the origin the given one; the
// masks, when any, are decoded over the box.
bool AdoptVectorData(CSprite* sprite, Reader& in, std::unique_ptr<VectorData> data, int32_t kind, const float* bounds,
                     bool fromRecord, int32_t xorig, int32_t yorig, const std::vector<const uint8_t*>& streams,
                     const std::vector<uint32_t>& sizes)
{
    if (!fromRecord) {
        sprite->bboxLeft = bounds[0], sprite->bboxRight = bounds[1];
        sprite->bboxTop = bounds[2], sprite->bboxBottom = bounds[3];
        sprite->xorigin = xorig, sprite->yorigin = yorig;
        sprite->masksPerFrame = streams.empty() ? 0 : 1;
    }
    sprite->kind = kind;
    sprite->vector = data.release();
    if (!KeepMasks(sprite, in, streams, sizes)) {
        sprite->FreeVectorData();
        return false;
    }
    sprite->ComputeVectorCullRadius();
    return true;
}

}  // namespace

VectorData::~VectorData()
{
    auto shapeTextures = [](VectorShape& shape) {
        for (VectorStyleGroup& g : shape.groups)
            for (VectorFillStyle& f : g.fills)
                if (f.rampTexture >= 0) Texture_Unload(f.rampTexture);
    };
    for (SWFItem& item : items) {
        shapeTextures(item.shape);
        if (item.texture >= 0) Texture_Unload(item.texture);
    }
    shapeTextures(shape);
}

uint32_t SWFGradient_ColourAt(const VectorFillStyle& style, int32_t position)
{
    const std::vector<VectorGradientStop>& stops = style.stops;
    if (stops.empty()) return 0;
    const int32_t p = std::clamp(position, 0, 255);
    if (p < stops.front().position) return stops.front().colour;
    size_t k = 0;
    while (k < stops.size() && stops[k].position < p) ++k;
    if (k == stops.size()) return stops.back().colour;
    if (k == 0) return stops[0].colour;
    const int32_t c = stops[k].position, d = stops[k - 1].position;
    const uint32_t C = stops[k].colour, D = stops[k - 1].colour;
    const int32_t e = c == d ? 0 : ((p - d) * 256) / (c - d);
    uint32_t out = 0;
    for (int32_t b = 0; b < 4; ++b) {
        const int32_t cb = int32_t((C >> (8 * b)) & 0xFF), db = int32_t((D >> (8 * b)) & 0xFF);
        const int32_t v = (e * cb) / 256 + ((256 - e) * db) / 256;
        out |= uint32_t(std::clamp(v, 0, 255)) << (8 * b);
    }
    return out;
}

void CSprite::DecodeSWFBitmap(SWFItem& item, int32_t format, int32_t w, int32_t h, const uint32_t lengths[3],
                              const uint8_t* const parts[3], const uint8_t* tables, uint32_t tablesLength)
{
    if (format < 0 || format > 9) return;
    std::vector<uint32_t> pixels;
    int32_t pw = 0, ph = 0;
    auto fromDecoder = [&](uint8_t* decoded, void (*release)(void*)) {
        if (decoded != nullptr && pw > 0 && ph > 0 && int64_t(pw) * ph <= kMaxBitmapPixels) {
            pixels.resize(size_t(pw) * size_t(ph));
            std::memcpy(pixels.data(), decoded, pixels.size() * 4);
        }
        if (decoded != nullptr && release != nullptr) release(decoded);
    };
    if (format <= 2) {
        if (format == 0 && tables != nullptr && tablesLength > 0) {
            std::vector<uint8_t> joined(tables, tables + tablesLength);
            joined.insert(joined.end(), parts[0], parts[0] + lengths[0]);
            fromDecoder(ReadJPEG(joined.data(), uint32_t(joined.size()), &pw, &ph), &FreeJPEGPixels);
        } else {
            fromDecoder(ReadJPEG(parts[0], lengths[0], &pw, &ph), &FreeJPEGPixels);
        }
        if (format == 2 && !pixels.empty()) {
            std::vector<uint8_t> alpha(pixels.size(), 0xFF);
            uLongf n = uLongf(alpha.size());
            if (uncompress(alpha.data(), &n, parts[1], uLong(lengths[1])) == Z_OK || n > 0)
                for (size_t i = 0; i < pixels.size(); ++i)
                    pixels[i] = (pixels[i] & 0x00FFFFFFu) | (uint32_t(alpha[i]) << 24);
        }
    } else if (format == 3) {
        fromDecoder(DecodePNG(parts[0], lengths[0], &pw, &ph, false), nullptr);
        FreePNGDecoder();
    } else if (format == 4) {
        fromDecoder(ReadGIF(parts[0], lengths[0], &pw, &ph, 0, true), &FreeGIFPixels);
    } else {
        if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxBitmapPixels) return;
        pw = w, ph = h;
        pixels.resize(size_t(w) * size_t(h));
        if (format == 5 || format == 8) {
            const uint64_t stride = (uint64_t(w) + 3u) & ~uint64_t(3);
            if (stride * uint64_t(h) > lengths[0]) return;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const uint32_t index = parts[0][uint64_t(y) * stride + uint64_t(x)];
                    // An index past the palette gives a clear pixel.
                    if (uint64_t(index) * 4u + 4u > lengths[2]) continue;
                    const uint8_t* e = parts[2] + index * 4u;
                    pixels[size_t(y) * size_t(w) + size_t(x)] =
                        uint32_t(e[2]) | uint32_t(e[1]) << 8 | uint32_t(e[0]) << 16 | uint32_t(e[3]) << 24;
                }
        } else {
            if (uint64_t(w) * uint64_t(h) * 4u > lengths[0]) return;
            for (size_t i = 0; i < pixels.size(); ++i) {
                const uint8_t* s = parts[0] + i * 4u;
                pixels[i] = uint32_t(s[2]) | uint32_t(s[1]) << 8 | uint32_t(s[0]) << 16 | uint32_t(s[3]) << 24;
            }
        }
    }
    if (pixels.empty()) return;
    item.texture = Texture_CreateFromPixels(pw, ph, pixels.data(), uint32_t(pixels.size() * 4), 6);
    if (item.texture < 0) return;
    item.gpu = Texture_GetGPUTexture(item.texture);
    item.width = pw;
    item.height = ph;
}

void CSprite::FreeVectorData()
{
    delete vector;
    vector = nullptr;
}

bool CSprite::LoadSWFData(const uint8_t* bytes, uint32_t size, int32_t xorig, int32_t yorig, bool fromRecord,
                          std::string* error)
{
    FreeVectorData();
    if (bytes == nullptr) return false;
    Reader in(bytes, size, error);
    auto data = std::make_unique<VectorData>();
    uint32_t header = 0;
    if (!in.Word(header, "header")) return false;
    uint32_t tablesLength = header;
    data->formatVersion = 4;
    if ((header & 0x80000000u) != 0) {
        tablesLength = header & 0x7FFFFFFFu;
        if (!in.Int(data->formatVersion, "format version")) return false;
    }
    const uint8_t* tables = nullptr;
    uint32_t itemCount = 0;
    if (!in.Bytes(tablesLength, tables, "JPEG tables") || !in.Count(itemCount, 2, "item count")) return false;
    data->items.reserve(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i) {
        SWFItem item;
        // A failed item still goes into the table so that its textures are freed.
        const bool ok = ReadSWFItem(in, this, *data, item, tables, tablesLength);
        data->items.push_back(std::move(item));
        if (!ok) return false;
    }
    uint32_t unused = 0, frames = 0, maskCount = 0;
    int32_t w = 0, h = 0;
    SWFTimeline& t = data->timeline;
    if (!in.Word(unused, "timeline") || !in.Count(frames, 5, "frame count") ||
        !ReadBounds(in, t.bounds, 0.05f, "timeline bounds") || !in.Count(maskCount, 1, "mask count") ||
        !in.Int(w, "mask width") || !in.Int(h, "mask height"))
        return false;
    t.frameCount = int32_t(std::min<uint32_t>(frames, INT32_MAX));
    t.frames.resize(frames);
    for (SWFFrame& f : t.frames) {
        uint32_t objects = 0;
        if (!in.Count(objects, 25, "object count") || !ReadBounds(in, f.bounds, 0.05f, "frame bounds")) return false;
        f.objects.resize(objects);
        for (SWFFrameObject& o : f.objects) {
            int32_t words[12];
            for (int32_t& v : words)
                if (!in.Int(v, "frame object")) return false;
            o.id = words[0], o.itemIndex = words[1], o.depth = words[2], o.clipDepth = words[3];
            if (o.id != 0 && (o.itemIndex < 0 || size_t(o.itemIndex) >= data->items.size()))
                return in.Fail("object item %d is outside the %zu items", o.itemIndex, data->items.size());
            const int32_t mult[4] = {words[6], words[5], words[4], words[7]};
            const int32_t add[4] = {words[10], words[9], words[8], words[11]};
            const int32_t fringe[4] = {0, words[9], words[8], words[11]};
            std::copy(mult, mult + 4, o.mult);
            std::copy(add, add + 4, o.add);
            std::copy(fringe, fringe + 4, o.fringeAdd);
            if (!ReadBounds(in, o.bounds, 0.05f, "object bounds") || !in.Matrix(o.matrix, "object matrix"))
                return false;
        }
    }
    std::vector<const uint8_t*> streams;
    std::vector<uint32_t> sizes;
    if (!ReadMasks(in, maskCount, streams, sizes)) return false;

    frameCount = t.frameCount;
    if (maskCount > 0) {
        width = w, height = h;
    } else {
        width = TruncSize(t.bounds[1]);
        height = TruncSize(t.bounds[3]);
    }
    return AdoptVectorData(this, in, std::move(data), SPRITE_KIND_SWF, t.bounds, fromRecord, xorig, yorig, streams,
                           sizes);
}

bool CSprite::LoadSVGData(const uint8_t* bytes, uint32_t size, int32_t xorig, int32_t yorig, bool fromRecord,
                          std::string* error)
{
    FreeVectorData();
    if (bytes == nullptr) return false;
    Reader in(bytes, size, error);
    auto data = std::make_unique<VectorData>();
    uint32_t unused = 0, maskCount = 0;
    int32_t w = 0, h = 0;
    const ShapeContext ctx{true, 0, pageEntries.size(), nullptr};
    if (!in.Word(unused, "header") || !ReadBounds(in, data->shape.bounds, 1.0f, "bounds") ||
        !ReadStyleGroups(in, data->shape, ctx) || !in.Count(maskCount, 1, "mask count") ||
        !in.Int(w, "mask width") || !in.Int(h, "mask height"))
        return false;
    std::vector<const uint8_t*> streams;
    std::vector<uint32_t> sizes;
    if (!ReadMasks(in, maskCount, streams, sizes)) return false;
    const float* b = data->shape.bounds;
    frameCount = 1;
    if (maskCount > 0) {
        width = w, height = h;
    } else {
        width = TruncSize(b[1] - b[0]);
        height = TruncSize(b[3] - b[2]);
    }
    return AdoptVectorData(this, in, std::move(data), SPRITE_KIND_SVG, b, fromRecord, xorig, yorig, streams, sizes);
}

void CSprite::ComputeVectorCullRadius()
{
    const float ox = float(xorigin), oy = float(yorigin);
    float radius = 0.0f;
    for (float x : {bboxLeft, bboxRight})
        for (float y : {bboxTop, bboxBottom}) {
            const float d = std::sqrt((x - ox) * (x - ox) + (y - oy) * (y - oy));
            if (d > radius) radius = d;
        }
    cullRadius = radius < 2e9f ? int32_t(std::ceil(radius)) : INT32_MAX;
}

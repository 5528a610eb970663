#include "tools/datafile/VectorPayloadWriter.h"

#include <cstring>

namespace {

class Out {
public:
    std::vector<uint8_t> bytes;
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Padded(const std::vector<uint8_t>& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        while (bytes.size() % 4 != 0) bytes.push_back(0);
    }
    void Matrix(const float m[6])
    {
        for (int i = 0; i < 6; ++i) F32(m[i]);
        F32(0), F32(0), F32(1);
    }
    void Words(const std::vector<uint32_t>& w)
    {
        for (uint32_t v : w) U32(v);
    }
    void Floats(const std::vector<float>& f)
    {
        for (float v : f) F32(v);
    }
};

void Shape(Out& o, const VectorShapeDescription& shape, bool svg, int32_t format)
{
    o.U32(uint32_t(shape.groups.size()));
    for (const VectorStyleGroupDescription& g : shape.groups) {
        o.U32(uint32_t(g.fills.size()));
        o.U32(uint32_t(g.lineColours.size()));
        o.U32(uint32_t(g.subshapes.size()));
        for (const VectorFillDescription& f : g.fills) {
            o.I32(f.type);
            if (f.type == 1) {
                o.U32(f.colour);
            } else if (f.type == 2) {
                o.I32(f.gradientKind);
                if (svg || format >= 8) o.I32(f.entryIndex);
                o.Matrix(f.matrix);
                o.U32(uint32_t(f.stops.size()));
                for (const auto& [position, colour] : f.stops) o.U32(position), o.U32(colour);
            } else if (f.type == 3) {
                o.I32(f.bitmapKind);
                o.I32(f.bitmapId);
                o.Matrix(f.matrix);
            }
        }
        o.Words(g.lineColours);
        for (const VectorSubShapeDescription& s : g.subshapes) {
            o.U32(0);
            o.I32(s.fillStyle);
            o.I32(s.lineColour);
            o.U32(s.vertexCountOverride >= 0 ? uint32_t(s.vertexCountOverride) : uint32_t(s.vertices.size() / 2));
            o.U32(uint32_t(s.colours.size()));
            o.U32(uint32_t(s.edges.size() / 2));
            o.U32(uint32_t(s.triangles.size() / 3));
            o.U32(uint32_t(s.lineVertices.size() / 2));
            o.U32(uint32_t(s.lineTriangles.size() / 3));
            if (svg || format >= 5) o.U32(uint32_t(s.fillAAEdges.size() / 2)), o.U32(uint32_t(s.fillAAPoints.size() / 2));
            if (svg || format >= 6) o.U32(uint32_t(s.lineAAEdges.size() / 2)), o.U32(uint32_t(s.lineAAPoints.size() / 2));
            o.Floats(s.vertices);
            o.Words(s.colours);
            o.Words(s.edges);
            o.Words(s.triangles);
            o.Floats(s.lineVertices);
            o.Words(s.lineTriangles);
            if (svg || format >= 5) o.Words(s.fillAAEdges), o.Floats(s.fillAAPoints);
            if (svg || format >= 6) o.Words(s.lineAAEdges), o.Floats(s.lineAAPoints);
        }
    }
}

void Masks(Out& o, const std::vector<std::vector<uint8_t>>& masks)
{
    for (const std::vector<uint8_t>& m : masks) {
        o.U32(uint32_t(m.size()));
        o.Padded(m);
    }
}

}  // namespace

std::vector<uint8_t> VectorPayload_BuildSWF(const SWFDescription& swf)
{
    Out o;
    const int32_t format = swf.formatVersion;
    if (format == 4) {
        o.U32(uint32_t(swf.jpegTables.size()));
    } else {
        o.U32(uint32_t(swf.jpegTables.size()) | 0x80000000u);
        o.I32(format);
    }
    o.Padded(swf.jpegTables);
    o.U32(uint32_t(swf.items.size()));
    for (const SWFItemDescription& item : swf.items) {
        o.I32(item.type);
        o.I32(item.id);
        if (item.type == 1) {
            for (float b : item.shape.bounds) o.F32(b);
            Shape(o, item.shape, false, format);
        } else if (item.type == 2) {
            o.I32(item.format), o.I32(item.width), o.I32(item.height);
            if (format >= 8) {
                o.I32(item.entryIndex);
            } else {
                o.U32(uint32_t(item.image.size())), o.U32(uint32_t(item.alpha.size()));
                o.U32(uint32_t(item.palette.size()));
                std::vector<uint8_t> all = item.image;
                all.insert(all.end(), item.alpha.begin(), item.alpha.end());
                all.insert(all.end(), item.palette.begin(), item.palette.end());
                o.Padded(all);
            }
        }
    }
    o.U32(0);
    o.U32(uint32_t(swf.frames.size()));
    for (float b : swf.bounds) o.F32(b);
    o.U32(uint32_t(swf.masks.size()));
    o.I32(swf.width), o.I32(swf.height);
    for (const SWFFrameDescription& frame : swf.frames) {
        o.U32(uint32_t(frame.objects.size()));
        for (float b : frame.bounds) o.F32(b);
        for (const SWFObjectDescription& obj : frame.objects) {
            o.I32(obj.id), o.I32(obj.item), o.I32(obj.depth), o.I32(obj.clipDepth);
            for (int32_t v : obj.multBGRA) o.I32(v);
            for (int32_t v : obj.addBGRA) o.I32(v);
            for (float b : obj.bounds) o.F32(b);
            o.Matrix(obj.matrix);
        }
    }
    Masks(o, swf.masks);
    return o.bytes;
}

std::vector<uint8_t> VectorPayload_BuildSVG(const SVGDescription& svg)
{
    Out o;
    o.U32(0);
    for (float b : svg.shape.bounds) o.F32(b);
    Shape(o, svg.shape, true, 0);
    o.U32(uint32_t(svg.masks.size()));
    o.I32(svg.width), o.I32(svg.height);
    Masks(o, svg.masks);
    return o.bytes;
}

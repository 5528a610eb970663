#include "tools/datafile/SpriteChunkWriter.h"

namespace {

void EntryOffset(DataFileWriter::Chunk& c, int32_t entry)
{
    if (entry >= 0) c.OffsetOf("TPAG:e" + std::to_string(entry));
    else c.U32(0);
}

void WriteEntries(DataFileWriter::Chunk& c, const std::vector<int32_t>& entries)
{
    c.U32(uint32_t(entries.size()));
    for (int32_t e : entries) EntryOffset(c, e);
}

}  // namespace

void SpriteChunk::AddTo(DataFileWriter& writer) const
{
    DataFileWriter::Chunk c;
    c.U32(uint32_t(sprites.size()));
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i]) c.OffsetOf("s" + std::to_string(i));
        else c.U32(0);
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (!sprites[i]) continue;
        const SpriteDescription& s = *sprites[i];
        const std::string label = "s" + std::to_string(i);
        c.Label(label);
        c.Text(s.name).I32(s.width).I32(s.height);
        c.I32(s.bboxLeft).I32(s.bboxRight).I32(s.bboxBottom).I32(s.bboxTop);
        c.U32(s.transparent).U32(s.smooth).U32(s.preload).I32(s.bboxMode).I32(s.collisionKind);
        c.I32(s.xorigin).I32(s.yorigin);
        int32_t kind = 0;
        if (s.version < 0) {
            if (s.countAfterMarker) c.I32(0).U32(uint32_t(s.frames.size()));
            else c.U32(uint32_t(s.frames.size()));
            for (int32_t e : s.frames) EntryOffset(c, e);
        } else {
            kind = s.kind;
            c.I32(-1).I32(s.version).I32(s.kind).F32(s.playbackSpeed).I32(s.playbackSpeedType);
            if (s.version >= 2) {
                if (s.sequence) c.OffsetOf(label + "q");
                else c.U32(0);
            }
            if (s.version >= 3) {
                if (s.nineSlice) c.OffsetOf(label + "n");
                else c.U32(0);
            }
            if (kind == 0) WriteEntries(c, s.frames);
        }
        if (kind == 0) {
            c.U32(uint32_t(s.masks.size()));
            for (const std::vector<uint8_t>& m : s.masks) c.Bytes(m.data(), m.size());
        } else if (kind == 1 || kind == 3) {
            c.I32(s.vectorFormat);
            if (s.vectorFormat >= (kind == 1 ? 8 : 1)) WriteEntries(c, s.pages);
            c.Bytes(s.payload.data(), s.payload.size());
        } else if (kind == 2) {
            WriteEntries(c, s.pages);
            c.I32(s.skeletonVersion).U32(0).U32(uint32_t(s.json.size())).U32(uint32_t(s.atlas.size()));
            if (s.skeletonVersion <= 1) c.U32(0).U32(0).U32(0);
            else c.I32(s.skeletonPageRecords);
            c.Bytes(s.json.data(), s.json.size()).Bytes(s.atlas.data(), s.atlas.size());
            for (int32_t k = 0; k < s.skeletonPageRecords; ++k) c.U32(0).U32(0).U32(0);
        }
        while (c.Position() % 4 != 0) c.U8(0);
        if (s.sequence) {
            c.Label(label + "q").U32(0);
            WriteSequenceRecord(c, *s.sequence, label + "qs");
            while (c.Position() % 4 != 0) c.U8(0);
        }
        if (s.nineSlice) {
            const SpriteNineSliceDescription& n = *s.nineSlice;
            c.Label(label + "n").I32(n.left).I32(n.top).I32(n.right).I32(n.bottom).U32(n.enabled);
            for (int32_t m : n.tileModes) c.I32(m);
        }
    }
    writer.AddChunk("SPRT", c);
}

std::vector<uint8_t> PackMask(int32_t w, int32_t h, const std::function<bool(int32_t x, int32_t y)>& solid)
{
    const int32_t rowBytes = (w + 7) >> 3;
    std::vector<uint8_t> bytes(size_t(rowBytes) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (solid(x, y)) bytes[size_t(y) * size_t(rowBytes) + size_t(x >> 3)] |= uint8_t(0x80u >> (x & 7));
    return bytes;
}

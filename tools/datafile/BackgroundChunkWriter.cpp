#include "tools/datafile/BackgroundChunkWriter.h"

void BackgroundChunk::AddTo(DataFileWriter& writer) const
{
    DataFileWriter::Chunk c;
    c.U32(uint32_t(backgrounds.size()));
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (backgrounds[i]) c.OffsetOf("b" + std::to_string(i));
        else c.U32(0);
    }
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (!backgrounds[i]) continue;
        const BackgroundDescription& b = *backgrounds[i];
        c.Label("b" + std::to_string(i));
        c.Text(b.name).U32(b.transparent).U32(b.smooth).U32(b.preload);
        if (b.entry >= 0) c.OffsetOf("TPAG:e" + std::to_string(b.entry));
        else c.U32(0);
        c.I32(b.version);
        if (b.version < 2) continue;
        c.I32(b.tileWidth).I32(b.tileHeight).I32(b.horizontalSeparator).I32(b.verticalSeparator);
        c.I32(b.columns).I32(b.framesPerTile).I32(b.tileCount).I32(-1).U64(uint64_t(b.frameLength));
        for (uint32_t f : b.frames) c.U32(f);
    }
    writer.AddChunk("BGND", c);
}

#include "tools/datafile/ParticleChunkWriter.h"

namespace {

void WriteTemplate(DataFileWriter::Chunk& c, const EmitterTemplateDescription& t)
{
    c.Text(t.name).I32(t.enabled).I32(t.mode).F32(t.number).I32(t.relative);
    c.F32(t.delayMin).F32(t.delayMax).I32(t.delayUnit);
    c.F32(t.intervalMin).F32(t.intervalMax).I32(t.intervalUnit);
    c.I32(t.distribution).I32(t.regionShape).F32(t.x).F32(t.y).F32(t.width).F32(t.height).U32(0);
    c.I32(t.sprite).I32(t.shape).F32(t.frame).I32(t.animate).I32(t.stretch).I32(t.randomFrame);
    for (uint32_t colour : t.colours) c.U32(colour);
    c.I32(t.additive).F32(t.lifeMin).F32(t.lifeMax).F32(t.xscale).F32(t.yscale);
    c.F32(t.sizeXMin).F32(t.sizeXMax).F32(t.sizeYMin).F32(t.sizeYMax);
    c.F32(t.sizeXIncr).F32(t.sizeYIncr).F32(t.sizeXWiggle).F32(t.sizeYWiggle);
    c.F32(t.speedMin).F32(t.speedMax).F32(t.speedIncr).F32(t.speedWiggle);
    c.F32(t.gravityAmount).F32(t.gravityDirection);
    c.F32(t.dirMin).F32(t.dirMax).F32(t.dirIncr).F32(t.dirWiggle);
    c.F32(t.angMin).F32(t.angMax).F32(t.angIncr).F32(t.angWiggle).I32(t.angRelative);
    c.I32(t.deathType).I32(t.deathNumber).I32(t.stepType).I32(t.stepNumber);
}

template <typename T, typename Write>
void AddChunk(DataFileWriter& writer, const char* tag, const char* prefix, const std::vector<std::optional<T>>& items,
              Write write)
{
    DataFileWriter::Chunk c;
    c.U32(1).U32(uint32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]) c.OffsetOf(prefix + std::to_string(i));
        else c.U32(0);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        c.Label(prefix + std::to_string(i));
        write(c, *items[i]);
    }
    writer.AddChunk(tag, c);
}

}  // namespace

void ParticleChunks::AddTo(DataFileWriter& writer) const
{
    AddChunk(writer, "PSEM", "t", templates, &WriteTemplate);
    AddChunk(writer, "PSYS", "s", systems, [](DataFileWriter::Chunk& c, const ParticleSystemDescription& s) {
        c.TextOrNull(s.name).I32(s.xorigin).I32(s.yorigin).I32(s.drawOrder).I32(s.globalSpace);
        c.I32(int32_t(s.templates.size()));
        for (int32_t t : s.templates) c.I32(t);
    });
}

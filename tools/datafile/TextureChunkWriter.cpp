#include "tools/datafile/TextureChunkWriter.h"

#include <cstring>

namespace {

void PadTo4(DataFileWriter::Chunk& c)
{
    while (c.Position() % 4 != 0) c.U8(0);
}

}  // namespace

void TextureChunks::AddTo(DataFileWriter& writer) const
{
    if (!embedded.empty()) {
        DataFileWriter::Chunk embi;
        embi.U32(embeddedVersion).U32(uint32_t(embedded.size()));
        for (const EmbeddedImageDescription& e : embedded) {
            embi.Text(e.name);
            if (e.entry >= 0) embi.OffsetOf("TPAG:e" + std::to_string(e.entry));
            else embi.U32(0);
        }
        writer.AddChunk("EMBI", embi);
    }
    DataFileWriter::Chunk tpag;
    tpag.U32(uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) tpag.OffsetOf("e" + std::to_string(i));
    for (size_t i = 0; i < entries.size(); ++i) {
        const TextureEntryDescription& e = entries[i];
        PadTo4(tpag);
        tpag.Label("e" + std::to_string(i));
        const int16_t fields[11] = {e.x, e.y, e.width, e.height, e.xOffset, e.yOffset, e.croppedWidth,
                                    e.croppedHeight, e.frameWidth, e.frameHeight, e.page};
        for (int16_t f : fields) tpag.U16(uint16_t(f));
    }
    PadTo4(tpag);
    writer.AddChunk("TPAG", tpag);

    if (!groups.empty()) {
        DataFileWriter::Chunk tgin;
        tgin.U32(groupVersion).U32(uint32_t(groups.size()));
        for (size_t i = 0; i < groups.size(); ++i) tgin.OffsetOf("g" + std::to_string(i));
        for (size_t i = 0; i < groups.size(); ++i) {
            const TextureGroupDescription& g = groups[i];
            const std::string at = "g" + std::to_string(i);
            tgin.Label(at);
            tgin.Text(g.name).TextOrNull(g.directory).TextOrNull(g.extension).U32(g.kind);
            for (const char* list : {"p", "s", "t", "f"}) tgin.OffsetOf(at + list);
            const std::vector<uint32_t>* lists[4] = {&g.pages, &g.sprites, &g.tilesets, &g.fonts};
            const char* names[4] = {"p", "s", "t", "f"};
            for (int k = 0; k < 4; ++k) {
                tgin.Label(at + names[k]);
                tgin.U32(uint32_t(lists[k]->size()));
                for (uint32_t v : *lists[k]) tgin.U32(v);
            }
        }
        writer.AddChunk("TGIN", tgin);
    }

    DataFileWriter::Chunk txtr;
    txtr.U32(uint32_t(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i) txtr.OffsetOf("p" + std::to_string(i));
    for (size_t i = 0; i < pages.size(); ++i) {
        const TexturePageDescription& p = pages[i];
        txtr.Label("p" + std::to_string(i));
        txtr.U32(p.flags).U32(p.mips).U32(uint32_t(p.image.size())).U32(p.width).U32(p.height).U32(p.groupFile);
        if (p.image.empty()) txtr.U32(0);
        else txtr.OffsetOf("d" + std::to_string(i));
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].image.empty()) continue;
        PadTo4(txtr);
        txtr.Label("d" + std::to_string(i));
        txtr.Bytes(pages[i].image.data(), pages[i].image.size());
    }
    PadTo4(txtr);
    writer.AddChunk("TXTR", txtr);
}

std::vector<uint8_t> RawImage(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> out(16 + pixels.size() * 4);
    std::memcpy(out.data(), "RAW ", 4);
    const int32_t header[3] = {width, height, 0};
    std::memcpy(out.data() + 4, header, sizeof header);
    if (!pixels.empty()) std::memcpy(out.data() + 16, pixels.data(), pixels.size() * 4);
    return out;
}

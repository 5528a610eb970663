#include "tools/datafile/LayerRecordWriter.h"

namespace LayerRecordWriter {

std::vector<uint8_t> EncodeCells(const std::vector<uint32_t>& cells)
{
    std::vector<uint8_t> out;
    auto word = [&](uint32_t w) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
    };
    size_t i = 0;
    while (i < cells.size()) {
        size_t run = 1;
        while (i + run < cells.size() && cells[i + run] == cells[i] && run < 128) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            word(cells[i]);
            i += run;
            continue;
        }
        // Literal words up to the next repeat of two or more.
        size_t start = i;
        size_t n = 0;
        while (i < cells.size() && n < 127) {
            if (i + 1 < cells.size() && cells[i + 1] == cells[i]) break;
            ++i;
            ++n;
        }
        out.push_back(uint8_t(n));
        for (size_t k = start; k < start + n; ++k) word(cells[k]);
    }
    return out;
}

namespace {

using Chunk = DataFileWriter::Chunk;

void ItemList(Chunk& c, size_t count, const std::string& label)
{
    // Only a list with items gets a body; an empty list is offset 0.
    if (count == 0) c.U32(0);
    else c.OffsetOf(label);
}

void WriteLayer(Chunk& c, const Layer& l, const std::string& p)
{
    c.TextOrNull(l.name).I32(l.id).I32(l.kind).I32(l.depth);
    c.F32(l.xoffset).F32(l.yoffset).F32(l.hspeed).F32(l.vspeed);
    c.I32(l.visible).I32(l.effectEnabled).TextOrNull(l.effectName).I32(int32_t(l.params.size()));
    for (const EffectParam& param : l.params) c.I32(param.type).Text(param.name).TextOrNull(param.value);
    switch (l.kind) {
    case 1: {
        const Background& b = l.background;
        c.I32(b.visible).I32(b.auxFlag).I32(b.sprite_index).I32(b.htiled).I32(b.vtiled).I32(b.stretch);
        c.U32(b.colour).F32(b.image_index).F32(b.image_speed).I32(b.speed_type);
        break;
    }
    case 2:
        c.I32(int32_t(l.instances.size()));
        for (int32_t id : l.instances) c.I32(id);
        break;
    case 3: {
        ItemList(c, l.tiles.size(), p + "tiles");
        ItemList(c, l.sprites.size(), p + "sprites");
        ItemList(c, l.sequences.size(), p + "sequences");
        ItemList(c, l.particles.size(), p + "particles");
        ItemList(c, l.texts.size(), p + "texts");
        auto list = [&](size_t n, const std::string& what) {
            if (n == 0) return;
            c.Label(p + what).I32(int32_t(n));
            for (size_t i = 0; i < n; ++i) c.OffsetOf(p + what + std::to_string(i));
        };
        list(l.tiles.size(), "tiles");
        for (size_t i = 0; i < l.tiles.size(); ++i) {
            const LegacyTile& t = l.tiles[i];
            c.Label(p + "tiles" + std::to_string(i));
            c.I32(t.x).I32(t.y).I32(t.sprite_index).I32(t.left).I32(t.top).I32(t.width).I32(t.height);
            c.I32(t.depth).I32(t.tileId).F32(t.xscale).F32(t.yscale).U32(t.colour);
        }
        auto spriteLike = [&](const std::vector<SpriteItem>& items, const std::string& what) {
            list(items.size(), what);
            for (size_t i = 0; i < items.size(); ++i) {
                const SpriteItem& s = items[i];
                c.Label(p + what + std::to_string(i));
                c.TextOrNull(s.name).I32(s.index).I32(s.x).I32(s.y).F32(s.xscale).F32(s.yscale).U32(s.colour);
                c.F32(s.speed).I32(s.speedType).F32(s.frame).F32(s.rotation);
            }
        };
        spriteLike(l.sprites, "sprites");
        spriteLike(l.sequences, "sequences");
        list(l.particles.size(), "particles");
        for (size_t i = 0; i < l.particles.size(); ++i) {
            const ParticleItem& s = l.particles[i];
            c.Label(p + "particles" + std::to_string(i));
            c.TextOrNull(s.name).I32(s.index).I32(s.x).I32(s.y).F32(s.xscale).F32(s.yscale).U32(s.colour);
            c.F32(s.rotation);
        }
        list(l.texts.size(), "texts");
        for (size_t i = 0; i < l.texts.size(); ++i) {
            const TextItem& t = l.texts[i];
            c.Label(p + "texts" + std::to_string(i));
            c.TextOrNull(t.name).I32(t.x).I32(t.y).I32(t.font).F32(t.xscale).F32(t.yscale).F32(t.rotation);
            c.U32(t.colour).F32(t.xorigin).F32(t.yorigin).TextOrNull(t.text).U32(t.alignment);
            c.F32(t.charSpacing).F32(t.lineSpacing).F32(t.frameWidth).F32(t.frameHeight).I32(t.wrap);
        }
        break;
    }
    case 4: {
        const Tilemap& t = l.tilemap;
        c.I32(t.tileset).I32(t.width).I32(t.height);
        std::vector<uint8_t> block = t.rawBlock.has_value() ? *t.rawBlock : EncodeCells(t.cells);
        if (!block.empty()) c.Bytes(block.data(), block.size());
        // Keep the next record aligned.
        while (c.Position() % 4 != 0) c.U8(0);
        break;
    }
    default: break;
    }
}

}  // namespace

void WriteList(Chunk& chunk, const std::vector<std::optional<Layer>>& layers, const std::string& prefix)
{
    chunk.I32(int32_t(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].has_value()) chunk.OffsetOf(prefix + "layer" + std::to_string(i));
        else chunk.U32(0);
    }
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!layers[i].has_value()) continue;
        chunk.Label(prefix + "layer" + std::to_string(i));
        WriteLayer(chunk, *layers[i], prefix + std::to_string(i) + ".");
    }
}

void WriteList(Chunk& chunk, const std::vector<Layer>& layers, const std::string& prefix)
{
    std::vector<std::optional<Layer>> all(layers.begin(), layers.end());
    WriteList(chunk, all, prefix);
}

}  // namespace LayerRecordWriter

// The layer records of a room asset, and copies of a room's layers.
#include <cstdio>
#include <cstring>

#include "Files/Code/Conversion.h"
#include "Files/Code/String.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameData.h"
#include "Platform/MemoryManager.h"

void Layers_InsertOrdered(RoomLayerList& layers, CLayer* layer);

namespace {

// Bounds-checked reads of absolute offsets of the file being loaded.
class RecordReader {
public:
    explicit RecordReader(ChunkReader& chunk) : m_chunk(chunk) {}

    bool Range(uint64_t offset, uint64_t count, const char* what)
    {
        if (!m_ok) return false;
        if (!m_chunk.InFile(offset, count)) m_ok = m_chunk.Fail("%s at %llu lies outside the file", what,
                                                                 static_cast<unsigned long long>(offset));
        return m_ok;
    }
    uint32_t U32(uint64_t offset, const char* what)
    {
        if (!Range(offset, 4, what)) return 0;
        return ReadLE32(m_chunk.Image() + offset);
    }
    int32_t I32(uint64_t offset, const char* what) { return int32_t(U32(offset, what)); }
    float F32(uint64_t offset, const char* what)
    {
        uint32_t bits = U32(offset, what);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A text inside the file, referenced; null for offset 0.
    const char* Text(uint32_t offset, const char* what)
    {
        if (!m_ok || offset == 0) return nullptr;
        const char* text = nullptr;
        if (!m_chunk.Text(offset, text, what)) m_ok = false;
        return text;
    }
    const uint8_t* At(uint64_t offset) const { return m_chunk.Image() + offset; }
    bool Ok() const { return m_ok; }
    ChunkReader& Chunk() { return m_chunk; }

private:
    ChunkReader& m_chunk;
    bool m_ok = true;
};

float AlphaOf(uint32_t colour) { return float(colour >> 24) / 255.0f; }

// One parameter of the layer record as read.
struct RawParam {
    int32_t type;
    uint32_t nameOffset;
    const char* name;
    const char* value;
};

// A hexadecimal colour text "#AABBGGRR": the digits after the hash as one number.
uint32_t ParseHexColour(const char* text)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%s", text + 1);
    uint64_t v = 0;
    for (const char* p = buffer + 2; *p != 0; ++p) {
        char c = *p;
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
        else break;
        v = (v << 4) | digit;
    }
    return uint32_t(v);
}

void AppendValues(LayerEffectParam& entry, int32_t add, const void* items)
{
    size_t itemSize = entry.kind == LAYER_EFFECT_TEXTS ? sizeof(char*) : sizeof(float);
    int32_t newCount = entry.count + add;
    void* grown = MemoryManager_Allocate(itemSize * size_t(newCount), __FILE__, __LINE__, true);
    if (entry.values != nullptr) std::memcpy(grown, entry.values, itemSize * size_t(entry.count));
    std::memcpy(static_cast<uint8_t*>(grown) + itemSize * size_t(entry.count), items, itemSize * size_t(add));
    MemoryManager_Free(entry.values);
    entry.values = grown;
    entry.count = newCount;
}

bool EndsImageFile(const char* text) { return std::strstr(text, ".png") != nullptr || std::strstr(text, ".jpg") != nullptr; }

// The effect description from a layer record's parameters. Only parameters
// with a value that is not an image file count; an entry gathers the values
// of consecutive parameters of one name (and one type).
LayerEffectInfo* BuildEffectInfo(const char* effectName, const RawParam* params, int32_t count)
{
    auto* info = new LayerEffectInfo();
    info->name = String_Duplicate(effectName);
    info->singleLayerOnly = 1;
    auto counts = [](const RawParam& p) { return p.value != nullptr && p.type >= 0 && p.type <= 2 && !EndsImageFile(p.value); };
    // Entries: one per change of name (or of type) among the counted parameters.
    int32_t entries = 0;
    const RawParam* previous = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (!counts(params[i])) continue;
        if (previous == nullptr || previous->nameOffset != params[i].nameOffset || previous->type != params[i].type)
            ++entries;
        previous = &params[i];
    }
    info->paramCount = entries;
    if (entries == 0) return info;
    info->effectParams = new LayerEffectParam[size_t(entries)];
    int32_t current = -1;
    previous = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const RawParam& p = params[i];
        if (!counts(p)) continue;
        if (previous == nullptr || previous->nameOffset != p.nameOffset || previous->type != p.type) {
            LayerEffectParam& entry = info->effectParams[++current];
            entry.name = String_Duplicate(p.name != nullptr ? p.name : "");
            entry.kind = p.type == 2 ? LAYER_EFFECT_TEXTS : LAYER_EFFECT_FLOATS;
        }
        previous = &p;
        LayerEffectParam& entry = info->effectParams[current];
        if (p.type == 0) {
            double number = 0.0;
            if (!String_ParseNumber(p.value, &number)) number = 0.0;
            float value = float(number);
            AppendValues(entry, 1, &value);
        } else if (p.type == 1) {
            float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (p.value[0] == '#') {
                uint32_t v = ParseHexColour(p.value);
                rgba[0] = float(v & 0xFF) / 255.0f;
                rgba[1] = float((v >> 8) & 0xFF) / 255.0f;
                rgba[2] = float((v >> 16) & 0xFF) / 255.0f;
                rgba[3] = float((v >> 24) & 0xFF) / 255.0f;
            }
            AppendValues(entry, 4, rgba);
        } else {
            char* text = String_Duplicate(p.value);
            AppendValues(entry, 1, &text);
        }
    }
    return info;
}

// Takes an element from its pool, gives it a new id and links it into the
// layer and the room's maps. Elements other than instances follow in record
// order (a link by the element order rule would put each new one right after
// the instances, reversing them).
template <typename T>
T* NewLoadedElement(CRoom* room, CLayer* layer)
{
    T* element = LayerElementPool_NewOf<T>();
    element->id = LayerElement_NewId();
    CRoom_LinkLayerElement(room, layer, element, true);
    return element;
}

// Reads an item list of an asset layer: a count and that many offsets.
// Calls read(offset) for each; false when the list lies outside the file.
template <typename Read>
bool ForEachItem(RecordReader& in, uint32_t listOffset, const char* what, Read read)
{
    if (listOffset == 0) return in.Ok();
    int32_t n = in.I32(listOffset, what);
    if (n <= 0) return in.Ok();
    if (!in.Range(uint64_t(listOffset) + 4, uint64_t(n) * 4, what)) return false;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t item = in.U32(uint64_t(listOffset) + 4 + uint64_t(i) * 4, what);
        if (item == 0) continue;
        if (!read(item)) return false;
    }
    return in.Ok();
}

bool ReadAssetLayer(RecordReader& in, CRoom* room, CLayer* layer, uint64_t part)
{
    if (!in.Range(part, 20, "asset layer")) return false;
    uint32_t lists[5];
    for (int32_t i = 0; i < 5; ++i) lists[i] = in.U32(part + uint64_t(i) * 4, "asset layer");

    bool ok = ForEachItem(in, lists[0], "legacy tile list", [&](uint32_t at) {
        if (!in.Range(at, 48, "legacy tile")) return false;
        auto* tile = NewLoadedElement<CLayerTileElement>(room, layer);
        tile->visible = 1;
        tile->x = float(in.I32(at + 0x00, "legacy tile"));
        tile->y = float(in.I32(at + 0x04, "legacy tile"));
        tile->sprite_index = in.I32(at + 0x08, "legacy tile");
        tile->xo = in.I32(at + 0x0C, "legacy tile");
        tile->yo = in.I32(at + 0x10, "legacy tile");
        tile->width = in.I32(at + 0x14, "legacy tile");
        tile->height = in.I32(at + 0x18, "legacy tile");
        tile->image_xscale = in.F32(at + 0x24, "legacy tile");
        tile->image_yscale = in.F32(at + 0x28, "legacy tile");
        uint32_t colour = in.U32(at + 0x2C, "legacy tile");
        tile->image_blend = colour & 0xFFFFFF;
        tile->image_alpha = AlphaOf(colour);
        tile->image_angle = 0.0f;
        return in.Ok();
    });
    ok = ok && ForEachItem(in, lists[1], "sprite list", [&](uint32_t at) {
        if (!in.Range(at, 44, "sprite item")) return false;
        const char* name = in.Text(in.U32(at, "sprite item"), "sprite item name");
        auto* sprite = NewLoadedElement<CLayerSpriteElement>(room, layer);
        sprite->name = name;
        sprite->sprite_index = in.I32(at + 0x04, "sprite item");
        sprite->x = float(in.I32(at + 0x08, "sprite item"));
        sprite->y = float(in.I32(at + 0x0C, "sprite item"));
        sprite->image_xscale = in.F32(at + 0x10, "sprite item");
        sprite->image_yscale = in.F32(at + 0x14, "sprite item");
        uint32_t colour = in.U32(at + 0x18, "sprite item");
        sprite->image_blend = colour & 0xFFFFFF;
        sprite->image_alpha = AlphaOf(colour);
        sprite->image_speed = in.F32(at + 0x1C, "sprite item");
        sprite->speed_type = in.I32(at + 0x20, "sprite item");
        float frame = in.F32(at + 0x24, "sprite item");
        sprite->image_index = frame;
        sprite->frame_head_position = frame;
        sprite->image_angle = in.F32(at + 0x28, "sprite item");
        return in.Ok();
    });
    ok = ok && ForEachItem(in, lists[2], "sequence list", [&](uint32_t at) {
        if (!in.Range(at, 44, "sequence item")) return false;
        const char* name = in.Text(in.U32(at, "sequence item"), "sequence item name");
        auto* sequence = NewLoadedElement<CLayerSequenceElement>(room, layer);
        sequence->name = name;
        sequence->seq_id = in.I32(at + 0x04, "sequence item");
        sequence->x = float(in.I32(at + 0x08, "sequence item"));
        sequence->y = float(in.I32(at + 0x0C, "sequence item"));
        sequence->image_xscale = in.F32(at + 0x10, "sequence item");
        sequence->image_yscale = in.F32(at + 0x14, "sequence item");
        uint32_t colour = in.U32(at + 0x18, "sequence item");
        sequence->image_blend = colour & 0xFFFFFF;
        sequence->image_alpha = AlphaOf(colour);
        sequence->image_speed = in.F32(at + 0x1C, "sequence item");
        sequence->speedType = in.I32(at + 0x20, "sequence item");
        sequence->head_position = in.F32(at + 0x24, "sequence item");
        sequence->image_angle = in.F32(at + 0x28, "sequence item");
        return in.Ok();
    });
    ok = ok && ForEachItem(in, lists[3], "particle system list", [&](uint32_t at) {
        if (!in.Range(at, 32, "particle system item")) return false;
        const char* name = in.Text(in.U32(at, "particle system item"), "particle system item name");
        auto* particles = NewLoadedElement<CLayerParticleSystemElement>(room, layer);
        particles->name = name;
        particles->particleSystem = in.I32(at + 0x04, "particle system item");
        particles->systemInstance = -1;
        particles->x = float(in.I32(at + 0x08, "particle system item"));
        particles->y = float(in.I32(at + 0x0C, "particle system item"));
        particles->xscale = in.F32(at + 0x10, "particle system item");
        particles->yscale = in.F32(at + 0x14, "particle system item");
        uint32_t colour = in.U32(at + 0x18, "particle system item");
        particles->blend = colour & 0xFFFFFF;
        particles->alpha = AlphaOf(colour);
        particles->angle = in.F32(at + 0x1C, "particle system item");
        return in.Ok();
    });
    ok = ok && ForEachItem(in, lists[4], "text item list", [&](uint32_t at) {
        if (!in.Range(at, 68, "text item")) return false;
        const char* name = in.Text(in.U32(at, "text item"), "text item name");
        const char* text = in.Text(in.U32(at + 0x28, "text item"), "text item text");
        auto* item = NewLoadedElement<CLayerTextElement>(room, layer);
        item->name = name;
        item->x = float(in.I32(at + 0x04, "text item"));
        item->y = float(in.I32(at + 0x08, "text item"));
        item->font_index = in.I32(at + 0x0C, "text item");
        item->xscale = in.F32(at + 0x10, "text item");
        item->yscale = in.F32(at + 0x14, "text item");
        item->angle = in.F32(at + 0x18, "text item");
        uint32_t colour = in.U32(at + 0x1C, "text item");
        item->blend = colour & 0xFFFFFF;
        item->alpha = AlphaOf(colour);
        item->xorigin = in.F32(at + 0x20, "text item");
        item->yorigin = in.F32(at + 0x24, "text item");
        item->text = text;
        item->alignment = in.U32(at + 0x2C, "text item");
        item->char_spacing = in.F32(at + 0x30, "text item");
        item->line_spacing = in.F32(at + 0x34, "text item");
        item->frame_width = in.F32(at + 0x38, "text item");
        item->frame_height = in.F32(at + 0x3C, "text item");
        item->wrap = in.I32(at + 0x40, "text item") != 0 ? 1 : 0;
        return in.Ok();
    });
    return ok;
}

// One layer record into a new layer of the room; false when it lies outside
// the file.
bool ReadLayer(RecordReader& in, CRoom* room, uint32_t at)
{
    if (!in.Range(at, 0x30, "layer record")) return false;
    const char* name = in.Text(in.U32(at + 0x00, "layer record"), "layer name");
    int32_t kind = in.I32(at + 0x08, "layer record");
    uint32_t effectNameOffset = in.U32(at + 0x28, "layer record");
    int32_t paramCount = in.I32(at + 0x2C, "layer record");
    if (paramCount < 0) paramCount = 0;
    if (!in.Range(uint64_t(at) + 0x30, uint64_t(paramCount) * 12, "layer effect parameters")) return false;
    const char* effectName = in.Text(effectNameOffset, "layer effect name");
    if (!in.Ok()) return false;

    CLayer* layer = LayerPool_NewLayer();
    layer->name = name;
    layer->id = in.I32(at + 0x04, "layer record");
    layer->depth = in.I32(at + 0x0C, "layer record");
    layer->xoffset = in.F32(at + 0x10, "layer record");
    layer->yoffset = in.F32(at + 0x14, "layer record");
    layer->hspeed = in.F32(at + 0x18, "layer record");
    layer->vspeed = in.F32(at + 0x1C, "layer record");
    layer->visible = in.I32(at + 0x20, "layer record") != 0 ? 1 : 0;
    uint8_t effectOn = in.I32(at + 0x24, "layer record") != 0 ? 1 : 0;
    layer->effectEnabled = effectOn;
    layer->effectToBeEnabled = effectOn;
    // The layer joins the room first, so that a record that turns out to be
    // damaged leaves nothing behind that the room does not release.
    Layers_InsertOrdered(room->layers, layer);
    room->layerIds.Insert(layer->id, layer);
    if (layer->id > Layer_LoadedIdFloor()) Layer_SetLoadedIdFloor(layer->id);

    if (effectName != nullptr) {
        RawParam* params = paramCount > 0 ? new RawParam[size_t(paramCount)] : nullptr;
        for (int32_t i = 0; i < paramCount && in.Ok(); ++i) {
            uint64_t p = uint64_t(at) + 0x30 + uint64_t(i) * 12;
            params[i].type = in.I32(p, "layer effect parameter");
            params[i].nameOffset = in.U32(p + 4, "layer effect parameter");
            params[i].name = in.Text(params[i].nameOffset, "layer effect parameter name");
            params[i].value = in.Text(in.U32(p + 8, "layer effect parameter"), "layer effect parameter value");
        }
        if (in.Ok()) layer->effectInfo = BuildEffectInfo(effectName, params, paramCount);
        delete[] params;
        if (!in.Ok()) return false;
    }

    uint64_t part = uint64_t(at) + 0x30 + uint64_t(paramCount) * 12;
    switch (kind) {
    case 1: {
        if (!in.Range(part, 0x28, "background layer")) return false;
        auto* background = NewLoadedElement<CLayerBackgroundElement>(room, layer);
        background->name = layer->name;
        auto* settings = new LayerBackgroundSettings();
        background->settings = settings;
        settings->visible = in.I32(part + 0x00, "background layer") != 0 ? 1 : 0;
        settings->auxFlag = in.I32(part + 0x04, "background layer") != 0 ? 1 : 0;
        settings->sprite_index = in.I32(part + 0x08, "background layer");
        settings->htiled = in.I32(part + 0x0C, "background layer") != 0 ? 1 : 0;
        settings->vtiled = in.I32(part + 0x10, "background layer") != 0 ? 1 : 0;
        settings->stretch = in.I32(part + 0x14, "background layer") != 0 ? 1 : 0;
        uint32_t colour = in.U32(part + 0x18, "background layer");
        settings->blendColour = colour & 0xFFFFFF;
        settings->blendAlpha = AlphaOf(colour);
        settings->image_index = in.F32(part + 0x1C, "background layer");
        settings->image_speed = in.F32(part + 0x20, "background layer");
        settings->speed_type = in.I32(part + 0x24, "background layer");
        break;
    }
    case 2: {
        int32_t n = in.I32(part, "instance layer");
        if (n > 0 && !in.Range(part + 4, uint64_t(n) * 4, "instance layer")) return false;
        for (int32_t i = 0; i < n; ++i) {
            int32_t instanceId = in.I32(part + 4 + uint64_t(i) * 4, "instance layer");
            auto* element = LayerElementPool_NewOf<CLayerInstanceElement>();
            element->id = LayerElement_NewId();
            element->inst_id = instanceId;
            CRoom_LinkLayerElement(room, layer, element, false);
        }
        break;
    }
    case 3:
        if (!ReadAssetLayer(in, room, layer, part)) return false;
        break;
    case 4: {
        if (!in.Range(part, 12, "tilemap layer")) return false;
        int32_t tileset = in.I32(part + 0x00, "tilemap layer");
        if (tileset < 0) break;
        auto* tilemap = NewLoadedElement<CLayerTilemapElement>(room, layer);
        tilemap->name = layer->name;
        tilemap->tileset_index = tileset;
        tilemap->width = in.I32(part + 0x04, "tilemap layer");
        tilemap->height = in.I32(part + 0x08, "tilemap layer");
        // The cells stay compressed inside the game data until a copy
        // expands them; the expansion is bounded by the file's end.
        tilemap->tiles = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(in.At(part + 0x0C)));
        break;
    }
    case 6:
        if (layer->effectInfo != nullptr) layer->effectInfo->singleLayerOnly = 0;
        break;
    default: break;
    }
    return in.Ok();
}

}  // namespace

bool CRoom_LoadLayers(CRoom* room, ChunkReader& chunk, uint32_t listOffset)
{
    if (room == nullptr || listOffset == 0) return true;
    if (!LayerPools_Ready()) LayerPools_Init();
    RecordReader in(chunk);
    int32_t n = in.I32(listOffset, "layer list");
    if (!in.Ok()) return false;
    if (n <= 0) return true;
    if (!in.Range(uint64_t(listOffset) + 4, uint64_t(n) * 4, "layer list")) return false;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t at = in.U32(uint64_t(listOffset) + 4 + uint64_t(i) * 4, "layer list");
        if (at == 0) continue;  // no record: nothing to make
        if (!ReadLayer(in, room, at)) return false;
    }
    return true;
}

// ---- Copies.

namespace {

template <typename T>
T* CopyElementHead(const CLayerElement* from)
{
    T* copy = LayerElementPool_NewOf<T>();
    copy->id = from->id;
    copy->name = from->name;
    return copy;
}

CLayerElement* CopyElement(const CLayerElement* from)
{
    switch (from->type) {
    case LAYER_ELEMENT_BACKGROUND: {
        auto* source = static_cast<const CLayerBackgroundElement*>(from);
        if (source->settings == nullptr) return nullptr;
        auto* copy = CopyElementHead<CLayerBackgroundElement>(from);
        copy->settings = new LayerBackgroundSettings(*source->settings);
        return copy;
    }
    case LAYER_ELEMENT_INSTANCE: {
        auto* copy = CopyElementHead<CLayerInstanceElement>(from);
        copy->inst_id = static_cast<const CLayerInstanceElement*>(from)->inst_id;
        return copy;
    }
    case LAYER_ELEMENT_TILE_BLOCK: {
        auto* source = static_cast<const CLayerTileBlockElement*>(from);
        if (source->tileTable == nullptr && source->tileChunks.head == nullptr) return nullptr;
        auto* copy = CopyElementHead<CLayerTileBlockElement>(from);
        copy->tileTable = LayerTileTable_Duplicate(source->tileTable);
        copy->tileCount = source->tileCount;
        for (const LayerTileChunk* chunk = source->tileChunks.head; chunk != nullptr; chunk = chunk->next) {
            LayerTileChunk* chunkCopy = LayerTileChunkPool_New();
            std::memcpy(chunkCopy->tiles, chunk->tiles, sizeof chunk->tiles);
            chunkCopy->used = chunk->used;
            copy->tileChunks.Append(chunkCopy);
        }
        if (copy->tileChunks.head != nullptr) copy->instantiated = 1;
        return copy;
    }
    case LAYER_ELEMENT_SPRITE: {
        auto* source = static_cast<const CLayerSpriteElement*>(from);
        auto* copy = CopyElementHead<CLayerSpriteElement>(from);
        copy->sprite_index = source->sprite_index;
        copy->frame_head_position = source->image_index;
        copy->image_index = source->image_index;
        copy->image_speed = source->image_speed;
        copy->speed_type = source->speed_type;
        copy->image_xscale = source->image_xscale;
        copy->image_yscale = source->image_yscale;
        copy->image_angle = source->image_angle;
        copy->image_blend = source->image_blend;
        copy->image_alpha = source->image_alpha;
        copy->x = source->x;
        copy->y = source->y;
        return copy;
    }
    case LAYER_ELEMENT_TILEMAP: {
        auto* source = static_cast<const CLayerTilemapElement*>(from);
        auto* copy = CopyElementHead<CLayerTilemapElement>(from);
        if (source->ownsName != 0) {
            copy->name = String_Duplicate(source->name);
            copy->ownsName = 1;
        }
        copy->tileset_index = source->tileset_index;
        copy->x = source->x;
        copy->y = source->y;
        copy->width = source->width;
        copy->height = source->height;
        copy->frame = source->frame;
        int64_t cells = int64_t(source->width) * int64_t(source->height);
        if (source->width > 0 && source->height > 0 && cells <= INT32_MAX) {
            copy->tiles = static_cast<uint32_t*>(
                MemoryManager_Allocate(uint64_t(cells) * sizeof(uint32_t), __FILE__, __LINE__, true));
            if (source->tiles != nullptr) {
                if (IsStaticString(source->tiles))
                    Tilemap_DecodeStaticCells(reinterpret_cast<const uint8_t*>(source->tiles), copy->tiles,
                                              int32_t(cells));
                else
                    std::memcpy(copy->tiles, source->tiles, size_t(cells) * sizeof(uint32_t));
            }
        }
        return copy;
    }
    case LAYER_ELEMENT_PARTICLE_SYSTEM: {
        auto* copy = CopyElementHead<CLayerParticleSystemElement>(from);
        auto* source = static_cast<const CLayerParticleSystemElement*>(from);
        CLayerElement head = *copy;
        *copy = *source;
        static_cast<CLayerElement&>(*copy) = head;
        return copy;
    }
    case LAYER_ELEMENT_TILE: {
        auto* copy = CopyElementHead<CLayerTileElement>(from);
        auto* source = static_cast<const CLayerTileElement*>(from);
        CLayerElement head = *copy;
        *copy = *source;
        static_cast<CLayerElement&>(*copy) = head;
        return copy;
    }
    case LAYER_ELEMENT_SEQUENCE: {
        auto* copy = CopyElementHead<CLayerSequenceElement>(from);
        auto* source = static_cast<const CLayerSequenceElement*>(from);
        CLayerElement head = *copy;
        *copy = *source;
        static_cast<CLayerElement&>(*copy) = head;
        copy->changedParams = 0;
        return copy;
    }
    case LAYER_ELEMENT_TEXT: {
        auto* copy = CopyElementHead<CLayerTextElement>(from);
        auto* source = static_cast<const CLayerTextElement*>(from);
        CLayerElement head = *copy;
        *copy = *source;
        static_cast<CLayerElement&>(*copy) = head;
        if (source->text != nullptr && !IsStaticString(source->text)) copy->text = String_Duplicate(source->text);
        return copy;
    }
    default: return nullptr;
    }
}

}  // namespace

void CRoom_CopyLayers(CRoom* destination, const CRoom* source)
{
    if (destination == nullptr || source == nullptr) return;
    CRoom_ReleaseLayers(destination);
    destination->layerIds.Init();
    destination->elementIds.Init();
    destination->instanceElements.Init();
    destination->ClearEffectLayerIds();
    for (const CLayer* from = source->layers.head; from != nullptr; from = from->next) {
        CLayer* layer = LayerPool_NewLayer();
        layer->id = from->id;
        layer->depth = from->depth;
        layer->layerType = from->layerType;
        layer->xoffset = from->xoffset;
        layer->yoffset = from->yoffset;
        layer->hspeed = from->hspeed;
        layer->vspeed = from->vspeed;
        layer->visible = from->visible;
        CLayer::SetScriptBegin(layer, &from->beginScript);
        CLayer::SetScriptEnd(layer, &from->endScript);
        layer->effectEnabled = from->effectEnabled;
        layer->effectToBeEnabled = from->effectToBeEnabled;
        CLayer::SetEffect(layer, &from->effect);
        layer->shaderID = from->shaderID;
        if (RValue_Kind(&layer->effect) == VALUE_OBJECT && layer->effect.obj != nullptr &&
            layer->effect.obj->m_kind == OBJECT_KIND_EFFECT_INSTANCE)
            destination->AddUniqueLayerId(layer->id);
        layer->effectInfo = LayerEffectInfo_Duplicate(from->effectInfo);
        Layer_EnsureScriptInstance(layer);
        if (from->name != nullptr) layer->name = IsStaticString(from->name) ? from->name : String_Duplicate(from->name);
        for (const CLayerElement* element = from->elements.head; element != nullptr; element = element->next) {
            CLayerElement* copy = CopyElement(element);
            // In the source's order: linking each by the element order rule
            // would reverse the instances and the other elements at every copy.
            if (copy != nullptr) CRoom_LinkLayerElement(destination, layer, copy, true);
        }
        List_Append(destination->layers, layer);
        destination->layerIds.Insert(layer->id, layer);
    }
}

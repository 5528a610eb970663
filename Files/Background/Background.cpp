#include <cstring>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Runner/ChunkReader.h"

namespace {

std::vector<CBackground*> g_assets;
std::vector<char*> g_names;

constexpr uint32_t kRecordSize = 64;
constexpr uint64_t kEntrySize = sizeof(TPE);

char* CopyName(const char* text)
{
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

int32_t ReadI32(const uint8_t* p) { return int32_t(ReadLE32(p)); }

}  // namespace

CBackground::~CBackground() { Reset(); }

void CBackground::Reset()
{
    delete bitmap;
    bitmap = nullptr;
    width = height = 0;
    transparent = smooth = preload = 0;
    if (ownsPageEntry && pageEntry != nullptr) {
        TPE_RemoveLive(pageEntry);
        delete pageEntry;
    }
    pageEntry = nullptr;
    ownsPageEntry = 0;
    if (texture >= 0) Texture_Unload(texture);
    texture = -1;
    tile_width = tile_height = 0;
    tile_horizontal_separator = tile_vertical_separator = 0;
    tile_columns = 0;
    reserved = -1;
    sprite = -1;
}

bool CBackground::LoadFromRecord(ChunkReader& chunk, uint32_t record)
{
    Reset();
    if (!chunk.FileRange(record, 24, "background record")) return false;
    const uint8_t* r = chunk.Image() + record;
    const uint32_t entryOffset = ReadLE32(r + 16);
    if (entryOffset != 0) {
        if (!chunk.FileRange(entryOffset, kEntrySize, "background page entry")) return false;
        pageEntry = reinterpret_cast<TPE*>(chunk.Image() + entryOffset);
        TPE e;
        std::memcpy(&e, pageEntry, sizeof e);
        width = e.frameWidth;
        height = e.frameHeight;
    }
    transparent = ReadLE32(r + 4) != 0;
    smooth = ReadLE32(r + 8) != 0;
    preload = ReadLE32(r + 12) != 0;
    frame_count = tile_count = 0;
    frame_length = 0;
    frames = nullptr;
    if (ReadI32(r + 20) < 2) return true;
    if (!chunk.FileRange(record, kRecordSize, "background tile layout")) return false;
    tile_width = ReadI32(r + 24);
    tile_height = ReadI32(r + 28);
    tile_horizontal_separator = ReadI32(r + 32);
    tile_vertical_separator = ReadI32(r + 36);
    tile_columns = ReadI32(r + 40);
    frame_count = ReadI32(r + 44);
    tile_count = ReadI32(r + 48);
    reserved = ReadI32(r + 52);
    frame_length = int64_t(uint64_t(ReadLE32(r + 56)) | (uint64_t(ReadLE32(r + 60)) << 32));
    // The frame table must lie inside the file whole; a negative count is
    // read as an empty table.
    const uint64_t tiles = tile_count > 0 ? uint64_t(tile_count) : 0;
    const uint64_t perTile = frame_count > 0 ? uint64_t(frame_count) : 0;
    if (!chunk.FileRange(uint64_t(record) + kRecordSize, tiles * perTile * 4u, "background frame table")) return false;
    frames = reinterpret_cast<const uint32_t*>(r + kRecordSize);
    return true;
}

uint32_t CBackground::FrameCell(uint32_t tile, int32_t frame) const
{
    if (frames == nullptr || frame_count < 1 || tile_count < 1 || tile >= uint32_t(tile_count)) return 0;
    if (frame < 0 || frame >= frame_count) return 0;
    const uint64_t at = uint64_t(tile) * uint64_t(frame_count) + uint64_t(frame);
    uint32_t cell = 0;
    std::memcpy(&cell, reinterpret_cast<const uint8_t*>(frames) + at * 4u, 4);
    return cell;
}

void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                           float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const
{
    const float radians = angle * 3.1415927f / 180.0f;
    if (pageEntry != nullptr)
        TPE_DrawGeneral(pageEntry, left, top, w, h, x, y, xScale, yScale, radians, c1, c2, c3, c4, alpha);
    else
        Texture_DrawGeneral(texture, left, top, w, h, x, y, xScale, yScale, radians, c1, c2, c3, c4, alpha);
}

bool Background_LoadChunk(ChunkReader& chunk)
{
    uint32_t count = 0;
    if (!chunk.U32(0, count, "background count")) return false;
    if (!chunk.CountFits(4, count, 4, "background offsets")) return false;
    Background_ClearTable();
    g_assets.assign(count, nullptr);
    g_names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        chunk.U32(4 + i * 4, offset, "background offset");
        if (offset == 0) continue;
        uint32_t nameOffset = 0;
        const char* text = nullptr;
        auto* asset = new CBackground();
        if (!chunk.FileU32(offset, nameOffset, "background record") || !chunk.Text(nameOffset, text, "background name") ||
            !asset->LoadFromRecord(chunk, offset)) {
            delete asset;
            Background_ClearTable();
            return false;
        }
        g_assets[i] = asset;
        g_names[i] = CopyName(text != nullptr ? text : "");
    }
    return true;
}

CBackground* Background_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_assets.size()) return nullptr;
    return g_assets[size_t(index)];
}

bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }

const char* Background_GetName(int32_t index)
{
    if (Background_Get(index) == nullptr) return "<undefined>";
    const char* name = g_names[size_t(index)];
    return name != nullptr ? name : "<undefined>";
}

int32_t Background_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_assets.size(); ++i)
        if (g_assets[i] != nullptr && g_names[i] != nullptr && std::strcmp(g_names[i], name) == 0) return int32_t(i);
    return -1;
}

void Background_CollectIds(std::vector<int32_t>& ids)
{
    for (size_t i = 0; i < g_assets.size(); ++i)
        if (g_assets[i] != nullptr) ids.push_back(int32_t(i));
}

int32_t Background_Count() { return int32_t(g_assets.size()); }

int32_t Background_Add(CBackground* asset, const char* name)
{
    g_assets.push_back(asset);
    g_names.push_back(CopyName(name != nullptr ? name : ""));
    return int32_t(g_assets.size() - 1);
}

void Tileset_InitTextures()
{
    for (CBackground* asset : g_assets) {
        if (asset == nullptr) continue;
        if (asset->texture >= 0) Texture_Unload(asset->texture);
        asset->texture = asset->bitmap != nullptr ? Texture_CreateFromBitmap(asset->bitmap) : -1;
        if (asset->preload && asset->texture >= 0) Texture_Prefetch(asset->texture);
        if (asset->pageEntry != nullptr && !asset->ownsPageEntry) continue;
        if (asset->ownsPageEntry && asset->pageEntry != nullptr) {
            TPE_RemoveLive(asset->pageEntry);
            delete asset->pageEntry;
        }
        asset->pageEntry = nullptr;
        asset->ownsPageEntry = 0;
        if (asset->bitmap == nullptr) continue;
        const auto w = int16_t(asset->bitmap->GetWidth()), h = int16_t(asset->bitmap->GetHeight());
        asset->pageEntry = new TPE{0, 0, w, h, 0, 0, w, h, w, h, int16_t(asset->texture)};
        asset->ownsPageEntry = 1;
        TPE_AddLive(asset->pageEntry);
    }
}

intptr_t Tileset_GetTPE(const CBackground* asset)
{
    if (asset == nullptr) return -1;
    if (asset->pageEntry != nullptr) return reinterpret_cast<intptr_t>(asset->pageEntry);
    return asset->texture;
}

TPE* Tileset_GetEntry(int32_t index)
{
    const CBackground* asset = Background_Get(index);
    return asset != nullptr ? asset->pageEntry : nullptr;
}

void Background_ClearTable()
{
    for (CBackground* asset : g_assets) delete asset;
    for (char* name : g_names) delete[] name;
    g_assets.clear();
    g_assets.shrink_to_fit();
    g_names.clear();
    g_names.shrink_to_fit();
}

void Background_FreeAll()
{
    // Names first, then every texture, then the assets themselves.
    const size_t count = g_assets.size();
    for (char* name : g_names) delete[] name;
    g_names.clear();
    g_names.shrink_to_fit();
    for (size_t i = 0; i < count; ++i)
        if (g_assets[i] != nullptr && g_assets[i]->texture >= 0) {
            Texture_Unload(g_assets[i]->texture);
            g_assets[i]->texture = -1;
        }
    for (size_t i = 0; i < count; ++i) delete g_assets[i];
    g_assets.clear();
    g_assets.shrink_to_fit();
}

// Texture groups: the "TGIN" chunk, the page remap after "TXTR", group load
// state and status, external page file names and the overlay's group panel.
#include "Files/Graphics/TextureGroup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Files/Debug/DebugOverlay.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Runner/ChunkReader.h"

namespace {

std::vector<TextureGroup> g_groups;

constexpr const char* kInternalPrefix = "__VQ__";

bool ReadList(ChunkReader& c, uint32_t at, std::vector<int32_t>& out, const char* what)
{
    out.clear();
    if (at == 0) return true;
    uint32_t n = 0;
    if (!c.FileU32(at, n, what) || !c.FileRange(uint64_t(at) + 4u, uint64_t(n) * 4u, what)) return false;
    out.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = 0;
        c.FileU32(uint64_t(at) + 4u + uint64_t(i) * 4u, v, what);
        out[i] = int32_t(v);
    }
    return true;
}

}  // namespace

bool TextureGroup::Internal() const
{
    return name != nullptr && std::strncmp(name, kInternalPrefix, std::strlen(kInternalPrefix)) == 0;
}

bool TextureGroup_LoadChunk(ChunkReader& c)
{
    g_groups.clear();
    uint32_t version = 0, count = 0;
    if (!c.U32(0, version, "texture group version")) return false;
    if (version > 1) return true;
    if (!c.U32(4, count, "texture group count") || !c.CountFits(8, count, 4, "texture group offsets")) return false;
    std::vector<TextureGroup> groups(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        uint32_t f[8] = {};
        if (!c.U32(8 + i * 4, at, "texture group offset") || !c.FileRange(at, 32, "texture group entry"))
            return false;
        for (uint32_t k = 0; k < 8; ++k) c.FileU32(uint64_t(at) + k * 4u, f[k], "texture group entry");
        TextureGroup& g = groups[i];
        if (!c.Text(f[0], g.name, "texture group name") || !c.Text(f[1], g.directory, "texture group directory") ||
            !c.Text(f[2], g.extension, "texture group extension"))
            return false;
        g.kind = int32_t(f[3]);
        if (!ReadList(c, f[4], g.textures, "texture group pages") ||
            !ReadList(c, f[5], g.sprites, "texture group sprites") ||
            !ReadList(c, f[6], g.tilesets, "texture group tilesets") ||
            !ReadList(c, f[7], g.fonts, "texture group fonts"))
            return false;
        g.loaded = g.kind == TEXTUREGROUP_DYNAMIC ? 0 : 1;
    }
    g_groups = std::move(groups);
    return true;
}

void TextureGroup_MapPages()
{
    int32_t remapCount = 0;
    const int32_t* remap = Texture_PageRemap(&remapCount);
    for (size_t gi = 0; gi < g_groups.size(); ++gi) {
        TextureGroup& g = g_groups[gi];
        for (int32_t& id : g.textures) {
            if (id >= 0 && id < remapCount) id = remap[id];
            if (id < 0 || id >= Texture_Count()) continue;
            TexturePage* page = Texture_Get(id);
            if (page == nullptr) continue;
            page->group = int32_t(gi);
            page->internalGroup = g.Internal() ? 1 : 0;
        }
    }
}

void TextureGroup_Reset() { g_groups.clear(); }

int32_t TextureGroup_Count() { return int32_t(g_groups.size()); }

TextureGroup* TextureGroup_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_groups.size()) return nullptr;
    return &g_groups[size_t(index)];
}

TextureGroup* TextureGroup_Find(const char* name, int32_t* outIndex)
{
    if (name == nullptr) return nullptr;
    for (size_t i = 0; i < g_groups.size(); ++i) {
        if (g_groups[i].name != nullptr && strcasecmp(g_groups[i].name, name) == 0) {
            if (outIndex != nullptr) *outIndex = int32_t(i);
            return &g_groups[i];
        }
    }
    return nullptr;
}

TextureGroup* TextureGroup_FindForTexture(int32_t textureId)
{
    for (TextureGroup& g : g_groups)
        if (std::find(g.textures.begin(), g.textures.end(), textureId) != g.textures.end()) return &g;
    return nullptr;
}

void TextureGroup_UpdateLoadState(int32_t index)
{
    TextureGroup* g = TextureGroup_Get(index);
    if (g == nullptr) return;
    g->loaded = g->fetched = 1;
    g->failed = 0;
    for (int32_t id : g->textures) {
        const TexturePage* page = Texture_Get(id);
        if (page == nullptr) {
            g->loaded = g->fetched = 0;
            return;
        }
        if (page->loadFailed != 0) g->failed = 1;
        if (!page->Ready()) {
            g->loaded = g->fetched = 0;
            return;
        }
        if ((page->texture->flags & TEX_COUNTED) == 0) g->fetched = 0;
    }
}

int32_t TextureGroup_GetStatus(int32_t index)
{
    const TextureGroup* g = TextureGroup_Get(index);
    if (g == nullptr || !TextureLoadManager::Get().initialised) return -1;
    if (g->fetched) return 3;
    if (TextureLoadManager::Get().FindGroupRequest(index, false) >= 0) return g->loaded ? 2 : 1;
    return g->loaded ? 2 : 0;
}

std::string TextureGroup_PageFileName(int32_t textureId)
{
    const TexturePage* page = Texture_Get(textureId);
    if (page == nullptr) return {};
    char name[260];
    int written = 0;
    const TextureGroup* g = TextureGroup_Get(page->group);
    if (g != nullptr && g->name != nullptr) {
        const char* ext = g->extension != nullptr ? g->extension : "";
        if (g->directory != nullptr && g->directory[0] != '\0')
            written = std::snprintf(name, sizeof name, "%s/%s_%d%s", g->directory, g->name, page->groupFile, ext);
        else
            written = std::snprintf(name, sizeof name, "%s_%d%s", g->name, page->groupFile, ext);
    } else {
        written = std::snprintf(name, sizeof name, "texture_%d.vqtex", page->dataFilePage);
    }
    // A name cut to fit would read some other file.
    if (written < 0 || size_t(written) >= sizeof name) return {};
    return name;
}

std::vector<TextureGroupInfoText> TextureGroup_InfoTexts()
{
    std::vector<TextureGroupInfoText> out;
    const float h = DebugOverlay_LineHeight();
    float column = 200.0f;
    for (const TextureGroup& g : g_groups)
        if (!g.Internal() && g.name != nullptr) column = std::max(column, DebugOverlay_TextWidth(g.name, -1) + 20.0f);
    column += 10.0f;
    out.push_back({10.0f, 100.0f, "Texture Group Info"});
    float y = 100.0f + 2.0f * h;
    out.push_back({10.0f, y, "Name:"});
    out.push_back({column, y, "Status:"});
    const bool manager = TextureLoadManager::Get().initialised;
    for (size_t i = 0; i < g_groups.size(); ++i) {
        const TextureGroup& g = g_groups[i];
        if (g.Internal()) continue;
        y += h;
        const char* status = "Unknown";
        if (manager) {
            if (g.fetched) status = "Fetched";
            else if (TextureLoadManager::Get().FindGroupRequest(int32_t(i), false) >= 0)
                status = g.loaded ? "Loaded" : "Loading";
            else status = g.loaded ? "Loaded" : "Unloaded";
        }
        out.push_back({10.0f, y, g.name != nullptr ? g.name : ""});
        out.push_back({column, y, status});
    }
    return out;
}

void TextureGroup_DrawInfo()
{
    for (const TextureGroupInfoText& t : TextureGroup_InfoTexts())
        DebugOverlay_DrawText(t.x, t.y, 0xFF000000u, -1, t.text.c_str());
}

// The font table, the "FONT" chunk, sprite fonts, fonts from files, the
// built-in default font and the current font.
#include "Files/Font/Font_Main.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_DefaultFont.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Utf8.h"

namespace {

std::vector<CFontBX*> g_fonts;
std::vector<std::string*> g_names;
CFontBX* g_default = nullptr;
CFontBX* g_active = nullptr;
bool g_addAntialias = true;
int32_t g_texturePageSize = 1024;

void FreeSlot(size_t i)
{
    delete g_fonts[i];
    delete g_names[i];
    g_fonts[i] = nullptr;
    g_names[i] = nullptr;
}

// ---- one "FONT" entry, every offset and count checked against the file.

bool ReadGlyphs(ChunkReader& chunk, CFontBX* font, uint32_t at, uint32_t count)
{
    if (!chunk.FileRange(at, uint64_t(count) * 4u, "font glyph list")) return false;
    font->glyphs.assign(count, nullptr);
    font->glyphCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        chunk.FileU32(at + uint64_t(i) * 4u, offset, "font glyph offset");
        if (offset == 0) continue;
        if ((offset & 1u) != 0) return chunk.Fail("font glyph at %u is misaligned", offset);
        if (!chunk.FileRange(offset, sizeof(Glyph), "font glyph")) return false;
        auto* g = reinterpret_cast<Glyph*>(chunk.Image() + offset);
        if (g->kerningCount < 0) return chunk.Fail("font glyph at %u has a negative kerning count", offset);
        if (!chunk.FileRange(uint64_t(offset) + sizeof(Glyph), uint64_t(g->kerningCount) * 4u, "font kerning pairs"))
            return false;
        font->glyphs[i] = g;
    }
    // Bisection needs the table in order; an unordered entry is damaged.
    uint32_t previous = 0;
    bool any = false;
    for (const Glyph* g : font->glyphs) {
        if (g == nullptr) continue;
        if (any && g->ch < previous) return chunk.Fail("font glyphs are not in character order");
        previous = g->ch;
        any = true;
    }
    font->glyphs.erase(std::remove(font->glyphs.begin(), font->glyphs.end(), nullptr), font->glyphs.end());
    return true;
}

bool LoadEntry(ChunkReader& chunk, CFontBX* font, uint32_t at, const char*& name)
{
    const bool versioned = g_GameHeader.version >= 17;
    const uint32_t fixed = versioned ? 60u : 44u;
    if (!chunk.FileRange(at, fixed, "font entry")) return false;
    font->Reset();
    uint32_t nameAt = 0, faceAt = 0, boldWord = 0, italicWord = 0, firstWord = 0, lastWord = 0, tpeAt = 0,
             count = 0;
    chunk.FileU32(at, nameAt, "font name");
    chunk.FileU32(at + 4, faceAt, "font face name");
    const uint8_t* base = chunk.Image() + at;
    auto f32 = [base](uint32_t o) {
        float v;
        std::memcpy(&v, base + o, 4);
        return v;
    };
    auto i32 = [base](uint32_t o) {
        int32_t v;
        std::memcpy(&v, base + o, 4);
        return v;
    };
    const char* face = nullptr;
    if (!chunk.Text(nameAt, name, "font name") || !chunk.Text(faceAt, face, "font face name")) return false;
    chunk.FileU32(at + 12, boldWord, "font bold");
    chunk.FileU32(at + 16, italicWord, "font italic");
    chunk.FileU32(at + 20, firstWord, "font first character");
    chunk.FileU32(at + 24, lastWord, "font last character");
    chunk.FileU32(at + 28, tpeAt, "font page entry");
    if (tpeAt != 0) {
        if ((tpeAt & 1u) != 0) return chunk.Fail("font page entry at %u is misaligned", tpeAt);
        if (!chunk.FileRange(tpeAt, sizeof(TPE), "font page entry")) return false;
        font->pageEntry = reinterpret_cast<TPE*>(chunk.Image() + tpeAt);
    }
    font->size = versioned ? std::fabs(f32(8)) : float(i32(8));
    font->bold = boldWord != 0;
    font->italic = italicWord != 0;
    font->SetFirstWord(firstWord);
    font->last = int32_t(lastWord);
    font->scaleX = f32(32);
    font->scaleY = f32(36);
    if (versioned) {
        font->ascenderOffset = i32(40);
        font->ascender = i32(44);
        font->sdfSpread = i32(48);
        font->sdfEnabled = font->sdfSpread > 0;
        font->lineHeight = i32(52);
    }
    chunk.FileU32(at + fixed - 4, count, "font glyph count");
    if (!ReadGlyphs(chunk, font, at + fixed, count)) return false;
    font->faceName = face != nullptr ? face : "";
    if (font->lineHeight == 0)
        for (const Glyph* g : font->glyphs) font->lineHeight = std::max<int32_t>(font->lineHeight, g->h);
    return true;
}

// ---- sprite fonts

CFontBX* MakeSpriteFont(int32_t spriteIndex, const char* map, int32_t proportional, int32_t separation)
{
    auto* font = new CFontBX();
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr || sprite->pageEntries.empty()) {
        font->valid = 0;
        return font;
    }
    font->faceName = sprite->name != nullptr ? sprite->name : "";
    font->sprite = spriteIndex;
    std::vector<uint16_t> chars;
    bool hasSpace = false;
    for (const char* p = map != nullptr ? map : ""; *p != '\0';) {
        const uint32_t c = UTF8_NextChar(&p);
        chars.push_back(uint16_t(c));
        if (uint16_t(c) == 32) hasSpace = true;
    }
    int32_t n = std::min<int32_t>(sprite->frameCount, int32_t(chars.size()));
    if (n < 0) n = 0;
    chars.resize(size_t(n));
    if (!hasSpace) {
        chars.push_back(32);
        ++n;
    }
    Font_AllocGlyphBlock(font, n);
    int32_t widest = -999;
    for (int32_t j = 0; j < n; ++j) {
        float left = 0.0f, right = float(sprite->width);
        if (j < sprite->frameCount && proportional == 1) {
            if (sprite->kind == SPRITE_KIND_SWF || sprite->kind == SPRITE_KIND_SVG) {
                float b[4];
                sprite->GetFrameBounds(b, j);
                left = b[0];
                right = b[2];
            } else if (size_t(j) < sprite->pageEntries.size() && sprite->pageEntries[size_t(j)] != nullptr) {
                const TPE* e = sprite->pageEntries[size_t(j)];
                left = e->xOffset;
                right = left + float(e->croppedWidth);
            }
        }
        Glyph* g = font->glyphs[size_t(j)];
        g->ch = chars[size_t(j)];
        g->w = int16_t(j);
        g->h = int16_t(sprite->height);
        g->shift = int16_t(Font_ToInt(right - left + float(separation)));
        g->offset = int16_t(Font_ToInt(-left));
        if (g->ch != 32) widest = std::max<int32_t>(widest, g->shift);
    }
    font->lineHeight = sprite->height;
    if (!hasSpace) font->glyphs[size_t(n - 1)]->shift = int16_t(widest);
    std::stable_sort(font->glyphs.begin(), font->glyphs.end(),
                     [](const Glyph* a, const Glyph* b) { return a->ch < b->ch; });
    font->first = font->glyphs.front()->ch;
    font->last = int32_t(font->first) + font->glyphCount;
    return font;
}

std::string FirstCharacterMap(int32_t spriteIndex, int32_t first)
{
    const CSprite* sprite = Sprite_Get(spriteIndex);
    const int32_t frames = sprite != nullptr ? std::max(0, sprite->frameCount) : 0;
    std::string map(size_t(frames) * 4 + 4, '\0');
    char* w = map.data();
    for (int32_t i = 0; i < frames; ++i) UTF8_AppendChar(&w, uint32_t(first + i));
    map.resize(size_t(w - map.data()));
    return map;
}

int32_t Append(CFontBX* font)
{
    const size_t index = g_fonts.size();
    if (font->valid == 0) {
        delete font;
        return -1;
    }
    g_fonts.push_back(font);
    g_names.push_back(new std::string("__newfont" + std::to_string(index)));
    return int32_t(index);
}

bool Replace(int32_t index, CFontBX* font)
{
    if (font->valid == 0) {
        delete font;
        return false;
    }
    delete g_fonts[size_t(index)];
    g_fonts[size_t(index)] = font;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the table

void Font_Init()
{
    Font_FreeTypeInit();
    Font_Free();
}

void Font_Free()
{
    for (size_t i = 0; i < g_fonts.size(); ++i) FreeSlot(i);
    g_fonts.clear();
    g_fonts.shrink_to_fit();
    g_names.clear();
    g_names.shrink_to_fit();
    g_active = nullptr;
}

bool Font_LoadChunk(ChunkReader& chunk)
{
    uint32_t count = 0;
    if (!chunk.U32(0, count, "font count")) return false;
    if (!chunk.CountFits(4, count, 4, "font offsets")) return false;
    Font_Free();
    g_fonts.assign(count, nullptr);
    g_names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        chunk.U32(4 + i * 4, offset, "font offset");
        if (offset == 0) continue;
        auto* font = new CFontBX();
        const char* name = nullptr;
        if (!LoadEntry(chunk, font, offset, name)) {
            delete font;
            Font_Free();
            return false;
        }
        g_fonts[i] = font;
        g_names[i] = new std::string(name != nullptr ? name : "");
    }
    return true;
}

void Font_Shutdown()
{
    Font_Free();
    Font_FreeDefault();
    Font_ReleaseSDFShaders();
    g_DrawState.font = -1;
}

CFontBX* Font_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_fonts.size()) return nullptr;
    return g_fonts[size_t(index)];
}

bool Font_Exists(int32_t index) { return Font_Get(index) != nullptr; }
int32_t Font_Count() { return int32_t(g_fonts.size()); }

int32_t Font_CountExisting()
{
    return int32_t(std::count_if(g_fonts.begin(), g_fonts.end(), [](CFontBX* f) { return f != nullptr; }));
}

void Font_GetIds(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < g_fonts.size(); ++i)
        if (g_fonts[i] != nullptr) out.push_back(int32_t(i));
}

const char* Font_GetName(int32_t index)
{
    if (!Font_Exists(index) || g_names[size_t(index)] == nullptr) return "<undefined>";
    return g_names[size_t(index)]->c_str();
}

int32_t Font_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_fonts.size(); ++i)
        if (g_fonts[i] != nullptr && g_names[i] != nullptr && *g_names[i] == name) return int32_t(i);
    return -1;
}

int32_t Font_AddFromFile(const char* name, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    auto* font = new CFontBX();
    font->faceName = name != nullptr ? name : "";
    font->size = size;
    font->bold = bold;
    font->italic = italic;
    font->first = uint32_t(std::max(first, 0));
    font->last = std::min(last, 255);
    font->antialias = g_addAntialias ? 3 : 0;
    font->InitFreeType();
    return Append(font);
}

int32_t Font_AddFromSprite(int32_t sprite, int32_t first, int32_t proportional, int32_t separation)
{
    return Append(MakeSpriteFont(sprite, FirstCharacterMap(sprite, first).c_str(), proportional, separation));
}

int32_t Font_AddFromSpriteMap(int32_t sprite, const char* map, int32_t proportional, int32_t separation)
{
    return Append(MakeSpriteFont(sprite, map, proportional, separation));
}

bool Font_ReplaceWithSprite(int32_t index, int32_t sprite, int32_t first, int32_t proportional, int32_t separation)
{
    if (index < 0 || size_t(index) >= g_fonts.size()) return false;
    return Replace(index, MakeSpriteFont(sprite, FirstCharacterMap(sprite, first).c_str(), proportional, separation));
}

bool Font_ReplaceWithSpriteMap(int32_t index, int32_t sprite, const char* map, int32_t proportional,
                               int32_t separation)
{
    if (index < 0 || size_t(index) >= g_fonts.size()) return false;
    return Replace(index, MakeSpriteFont(sprite, map, proportional, separation));
}

bool Font_Delete(int32_t index)
{
    if (!Font_Exists(index)) return false;
    if (g_active == g_fonts[size_t(index)]) g_active = nullptr;
    FreeSlot(size_t(index));
    return true;
}

// ---------------------------------------------------------------- current and active font

void Font_SetCurrent(int32_t index)
{
    if (Font_Exists(index)) {
        g_DrawState.font = index;
        return;
    }
    g_DrawState.font = -1;
    Font_GetDefault();
}

int32_t Font_GetCurrent() { return g_DrawState.font; }

void Font_ResolveCurrent()
{
    CFontBX* font = Font_Get(g_DrawState.font);
    g_active = font != nullptr ? font : Font_GetDefault();
}

CFontBX* Font_Active()
{
    if (g_active == nullptr) Font_ResolveCurrent();
    return g_active;
}

CFontBX* Font_GetDefault()
{
    if (g_default == nullptr) g_default = DefaultFont_Create();
    return g_default;
}

void Font_FreeDefault()
{
    if (g_active == g_default) g_active = nullptr;
    delete g_default;
    g_default = nullptr;
}

void Font_SetAddAntialias(bool on) { g_addAntialias = on; }
bool Font_GetAddAntialias() { return g_addAntialias; }
int32_t Font_GetTexturePageSize() { return g_texturePageSize; }
void Font_SetTexturePageSize(int32_t size) { g_texturePageSize = size; }

// The font record's life cycle and glyph lookup, run-time fonts on FreeType
// with their glyph cache, the effect settings, and Debian's font folders.
#include "Files/Font/Font_Class.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/Method.h"
#include "Files/Code/Value.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

FT_Library g_library = nullptr;
int32_t g_freeTypeSpread = 8;

inline int32_t Ceil26(FT_Pos v) { return int32_t((v + 63) >> 6); }

int32_t CurrentFrame() { return int32_t(g_Batch.frame); }

}  // namespace

// ---------------------------------------------------------------- life cycle

CFontBX::CFontBX() : sdfSpread(g_freeTypeSpread) { cache.spread = sdfSpread; }

CFontBX::~CFontBX()
{
    Reset();
    cache.Reset();
}

void CFontBX::Reset()
{
    faceName.clear();
    fileData.clear();
    fileData.shrink_to_fit();
    if (cache.face != nullptr) {
        FT_Done_Face(static_cast<FT_Face>(cache.face));
        cache.face = nullptr;
    }
    for (Glyph* g : glyphs)
        if (g != nullptr && freeType) g->x = g->y = -1;
    cache.slots.clear();
    cache.newest = cache.oldest = nullptr;
    cache.cellCount = 0;
    glyphs.clear();
    ownedGlyphs.clear();
    cacheSlots.clear();
    freeType = false;
    if (ownedEntry != nullptr) TPE_RemoveLive(ownedEntry.get());
    if (texture != -1) Texture_Unload(texture);
    if (ownedEntry != nullptr) Texture_Unload(TPE_TextureId(ownedEntry.get()));
    ownedEntry.reset();
    pageEntry = nullptr;
    texture = -1;
    cache.texture = nullptr;
    cache.textureId = -1;
    lineHeight = 0;
    fileSize = 0;
    size = 12.0f;
    ascenderOffset = ascender = 0;
    sdfSpread = g_freeTypeSpread;
    effects = FontEffects{};
    antialias = 0;
    first = 32;
    last = 128;
    sprite = -1;
    glyphCount = 0;
    scaleX = scaleY = 1.0f;
    bold = italic = 0;
    sdfEnabled = 0;
}

void CFontBX::SetFirstWord(uint32_t word)
{
    if ((word >> 24) != 0) antialias = int32_t(word >> 24) - 1;
    first = word & 0xFFFFu;
}

void Font_AllocGlyphBlock(CFontBX* font, int32_t count)
{
    auto block = std::make_unique<uint8_t[]>(size_t(count) * sizeof(Glyph));
    std::memset(block.get(), 0, size_t(count) * sizeof(Glyph));
    font->glyphs.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) font->glyphs[size_t(i)] = reinterpret_cast<Glyph*>(block.get() + i * 18);
    font->glyphCount = count;
    font->ownedGlyphs.push_back(std::move(block));
}

// ---------------------------------------------------------------- queries and lookup

int32_t CFontBX::FindIndex(uint32_t ch) const
{
    if (ch > 0xFFFFu) return -1;
    int32_t lo = 0, hi = int32_t(glyphs.size()) - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const Glyph* g = glyphs[size_t(mid)];
        const uint32_t c = g != nullptr ? g->ch : 0u;
        if (c == ch && g != nullptr) return mid;
        if (c < ch) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

const Glyph* CFontBX::GetGlyph(uint32_t ch) const
{
    const int32_t i = FindIndex(ch);
    if (i >= 0) return glyphs[size_t(i)];
    return ch != 0x25AFu ? GetGlyph(0x25AFu) : nullptr;
}

Glyph* CFontBX::GetGlyph(uint32_t ch, bool makeResident)
{
    const int32_t i = FindIndex(ch);
    if (i < 0) return ch != 0x25AFu ? GetGlyph(0x25AFu, makeResident) : nullptr;
    Glyph* g = glyphs[size_t(i)];
    if (makeResident && freeType && g->w > 0 && g->h > 0 && size_t(i) < cacheSlots.size()) {
        if (g->x == -1 && g->y == -1) cacheSlots[size_t(i)] = cache.AddGlyph(g, CurrentFrame(), antialias != 0);
        if (cacheSlots[size_t(i)] != nullptr) cacheSlots[size_t(i)]->lastUsedFrame = CurrentFrame();
    }
    return g;
}

const int16_t* CFontBX::FindKerning(const Glyph* glyph, int32_t previous)
{
    int32_t lo = 0, hi = glyph->kerningCount - 1;
    const int16_t* pairs = glyph->Pairs();
    const int16_t key = int16_t(previous);
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        int16_t other;
        std::memcpy(&other, pairs + mid * 2, 2);
        if (other == key) return pairs + mid * 2;
        if (other < key) lo = mid + 1;
        else hi = mid - 1;
    }
    return nullptr;
}

int32_t CFontBX::GetCharShift(uint32_t ch) const
{
    const Glyph* g = GetGlyph(ch);
    return g != nullptr ? g->shift : 0;
}

intptr_t CFontBX::GetTexture() const
{
    return pageEntry != nullptr ? reinterpret_cast<intptr_t>(pageEntry) : intptr_t(texture);
}

// ---------------------------------------------------------------- FreeType

void Font_FreeTypeInit()
{
    if (g_library != nullptr) return;
    const FT_Error error = FT_Init_FreeType(&g_library);
    if (error != 0) {
        g_DebugConsole.Output("Error while initialising FreeType %d\n", int32_t(error));
        g_library = nullptr;
        return;
    }
    FT_UInt spread = 8;
    const FT_Error got = FT_Property_Get(g_library, "bsdf", "spread", &spread);
    if (got != 0) g_DebugConsole.Output("Couldn't get SDF spread value from FreeType %d\n", int32_t(got));
    else g_freeTypeSpread = int32_t(spread);
}

void Font_FreeTypeShutdown()
{
    if (g_library != nullptr) FT_Done_FreeType(g_library);
    g_library = nullptr;
}

int32_t Font_FreeTypeSpread() { return g_freeTypeSpread; }

void CFontBX::InitFreeType()
{
    Font_FreeTypeInit();
    const char* name = faceName.c_str();
    int32_t bytes = 0;
    char* data = nullptr;
    if (SaveFileExists(name)) data = LoadSaveFile(name, &bytes);
    else if (BundleFileExists(name)) data = LoadBundleFile(name, &bytes);
    else if (SystemFont_Exists(name)) data = reinterpret_cast<char*>(SystemFont_Load(name, &bytes));
    if (data == nullptr || g_library == nullptr) {
        if (data != nullptr) MemoryManager_Free(data);
        g_DebugConsole.Output("FreeType :: unable to find font file %s\n", name);
        valid = 0;
        return;
    }
    fileData.assign(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + bytes);
    MemoryManager_Free(data);
    fileSize = bytes;
    FT_Face face = nullptr;
    FT_Error error = FT_New_Memory_Face(g_library, fileData.data(), FT_Long(fileData.size()), 0, &face);
    if (error != 0) {
        g_DebugConsole.Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", uint32_t(error),
                              int32_t(error), name);
        valid = 0;
        return;
    }
    cache.face = face;
    error = FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64.0f), 96, 96);
    if (error != 0) {
        g_DebugConsole.Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", uint32_t(error),
                              int32_t(error));
        valid = 0;
        return;
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error != 0) {
        g_DebugConsole.Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                              uint32_t(error), int32_t(error));
        valid = 0;
        return;
    }
    // The codes of the map below 65536.
    std::vector<FT_ULong> codes;
    FT_UInt index = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0 && code < 65536u;
         code = FT_Get_Next_Char(face, code, &index))
        codes.push_back(code);
    const FT_Size_Metrics& metrics = face->size->metrics;
    // The made-up space first: never drawn, it only advances.
    auto makeGlyph = [this](size_t pairs) {
        auto block = std::make_unique<uint8_t[]>(sizeof(Glyph) + pairs * 4);
        std::memset(block.get(), 0, sizeof(Glyph) + pairs * 4);
        Glyph* g = reinterpret_cast<Glyph*>(block.get());
        ownedGlyphs.push_back(std::move(block));
        glyphs.push_back(g);
        return g;
    };
    Glyph* space = makeGlyph(0);
    space->ch = 32;
    if (FT_Load_Char(face, 32, FT_LOAD_DEFAULT) == 0) space->shift = int16_t(Ceil26(face->glyph->advance.x));
    const bool kerning = FT_HAS_KERNING(face);
    std::vector<int16_t> scratch;
    scratch.reserve(256);
    for (FT_ULong g : codes) {
        if (FT_Load_Char(face, g, FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics m = face->glyph->metrics;
        const FT_Vector advance = face->glyph->advance;
        scratch.clear();
        if (kerning && g >= first && int64_t(g) <= last) {
            const FT_UInt left = FT_Get_Char_Index(face, g);
            for (FT_ULong v : codes) {
                if (v < first || int64_t(v) > last) continue;
                FT_Vector k;
                if (FT_Get_Kerning(face, left, FT_Get_Char_Index(face, v), FT_KERNING_DEFAULT, &k) == 0 && k.x != 0) {
                    scratch.push_back(int16_t(v));
                    scratch.push_back(int16_t(Ceil26(k.x)));
                }
            }
        }
        Glyph* r = makeGlyph(scratch.size() / 2);
        r->ch = uint16_t(g);
        r->x = r->y = -1;
        r->w = int16_t(Ceil26(m.width));
        r->h = int16_t(Ceil26(metrics.ascender + m.height - m.horiBearingY));
        r->shift = int16_t(Ceil26(advance.x));
        r->offset = int16_t(Ceil26(m.horiBearingX));
        r->kerningCount = int16_t(scratch.size() / 2);
        if (!scratch.empty()) std::memcpy(reinterpret_cast<uint8_t*>(r) + sizeof(Glyph), scratch.data(), scratch.size() * 2);
    }
    // The pairs are stored sorted by the other character as a signed value.
    for (Glyph* r : glyphs) {
        if (r->kerningCount < 2) continue;
        auto* pairs = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(r) + sizeof(Glyph));
        struct Pair {
            int16_t other, amount;
        };
        std::vector<Pair> list(size_t(r->kerningCount));
        std::memcpy(list.data(), pairs, list.size() * 4);
        std::stable_sort(list.begin(), list.end(), [](Pair a, Pair b) { return a.other < b.other; });
        std::memcpy(pairs, list.data(), list.size() * 4);
    }
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph* a, const Glyph* b) { return a->ch < b->ch; });
    glyphCount = int32_t(glyphs.size());
    lineHeight = Ceil26(metrics.height);
    // The cache page: halved while it would hold more than four cells a code.
    const int32_t u = FontGlyphCache_PageSize(Font_GetTexturePageSize(), Ceil26(metrics.max_advance) + 4,
                                              lineHeight + 4, int32_t(codes.size()) + 1);
    cache.spread = sdfSpread;
    cache.sdf = sdfEnabled;
    cache.textureId = Texture_CreateEmpty(u, u, false, 6);
    TexturePage* page = Texture_GetForDraw(cache.textureId);
    if (page == nullptr || page->texture == nullptr || page->texture->pixels == nullptr) {
        RuntimeError("Couldn't initialise glyph cache due to missing texture");
        valid = 0;
        return;
    }
    cache.texture = page->texture;
    cache.textureWidth = page->texture->width;
    cache.textureHeight = page->texture->height;
    cache.cellWidth = cache.cellHeight = -1;
    auto* pixels = reinterpret_cast<uint32_t*>(cache.texture->pixels);
    std::fill(pixels, pixels + size_t(cache.textureWidth) * size_t(cache.textureHeight), 0x00FFFFFFu);
    cacheSlots.assign(glyphs.size(), nullptr);
    texture = cache.textureId;
    freeType = true;
    valid = 1;
}

// ---------------------------------------------------------------- the glyph cache

int32_t FontGlyphCache_PageSize(int32_t start, int32_t cellWidth, int32_t cellHeight, int32_t codes)
{
    int64_t u = start;
    const int64_t cell = std::max<int64_t>(1, int64_t(cellWidth) * cellHeight);
    while (u > 1 && u * u / cell > 4 * int64_t(codes)) u /= 2;
    return int32_t(u);
}

void FontGlyphCache::Layout()
{
    Graphics::Flush();
    for (auto& slot : slots)
        if (slot->glyph != nullptr) slot->glyph->x = slot->glyph->y = -1;
    slots.clear();
    newest = oldest = nullptr;
    cellCount = 0;
    if (cellWidth <= 0 || cellHeight <= 0) return;
    const int32_t across = textureWidth / (cellWidth + 2 * marginX);
    const int32_t down = textureHeight / (cellHeight + 2 * marginY);
    cellCount = std::max(1, across * down);
    int32_t x = marginX, y = marginY;
    FontCacheSlot* previous = nullptr;
    for (int32_t i = 0; i < cellCount; ++i) {
        auto slot = std::make_unique<FontCacheSlot>();
        slot->x = uint32_t(x);
        slot->y = uint32_t(y);
        slot->previous = previous;
        if (previous != nullptr) previous->next = slot.get();
        previous = slot.get();
        slots.push_back(std::move(slot));
        x += cellWidth + 2 * marginX;
        if (textureWidth - marginX - cellWidth < x) {
            x = marginX;
            y += cellHeight + 2 * marginY;
        }
    }
    newest = slots.front().get();
    oldest = slots.back().get();
}

FontCacheSlot* FontGlyphCache::AddGlyph(Glyph* glyph, int32_t frame, bool antialias)
{
    auto face = static_cast<FT_Face>(this->face);
    bool rendered = false;
    if (face != nullptr && FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->ch), FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0)
        rendered = sdf == 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) == 0;
    const FT_GlyphSlot g = rendered ? face->glyph : nullptr;
    if (g != nullptr) {
        const int32_t top = std::max(0, Ceil26(face->size->metrics.ascender - g->metrics.horiBearingY));
        const int32_t needW = int32_t(g->bitmap.width), needH = top + int32_t(g->bitmap.rows);
        if (needW > cellWidth || needH > cellHeight) {
            cellWidth = std::max(cellWidth, needW);
            cellHeight = std::max(cellHeight, needH);
            Layout();
        }
    }
    FontCacheSlot* slot = oldest;
    if (slot == nullptr) return nullptr;
    // The oldest becomes the newest.
    if (slot != newest) {
        oldest = slot->previous;
        oldest->next = nullptr;
        slot->previous = nullptr;
        slot->next = newest;
        newest->previous = slot;
        newest = slot;
    }
    if (slot->glyph != nullptr) {
        if (slot->lastUsedFrame == frame) Graphics::Flush();
        slot->glyph->x = slot->glyph->y = -1;
    }
    slot->glyph = glyph;
    glyph->x = int16_t(slot->x);
    glyph->y = int16_t(slot->y);
    const int32_t ax = int32_t(slot->x) - marginX, ay = int32_t(slot->y) - marginY;
    const int32_t aw = cellWidth + 2 * marginX, ah = cellHeight + 2 * marginY;
    if (ax < 0 || ay < 0 || ax + aw > textureWidth || ay + ah > textureHeight) {
        g_DebugConsole.Output(
            "ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are %d,%d to %d,%d\n",
            textureWidth, textureHeight, ax, ay, ax + aw, ay + ah);
        glyph->x = glyph->y = -1;
        slot->glyph = nullptr;
        return slot;
    }
    auto* pixels = reinterpret_cast<uint32_t*>(texture->pixels);
    for (int32_t row = ay; row < ay + ah; ++row)
        std::fill(pixels + size_t(row) * size_t(textureWidth) + size_t(ax),
                  pixels + size_t(row) * size_t(textureWidth) + size_t(ax + aw), 0x00FFFFFFu);
    if (g != nullptr) {
        const FT_Bitmap& b = g->bitmap;
        glyph->w = int16_t(b.width);
        glyph->shift = int16_t(Ceil26(g->advance.x));
        glyph->offset = int16_t(Ceil26(g->metrics.horiBearingX));
        int32_t t = Ceil26(face->size->metrics.ascender - g->metrics.horiBearingY);
        if (t < 0) {
            glyph->yoffset = int16_t(t);
            t = 0;
        }
        glyph->h = int16_t(t + int32_t(b.rows));
        const int32_t rows = std::min(int32_t(b.rows), cellHeight - t);
        const int32_t cols = std::min(int32_t(b.width), cellWidth);
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* src = b.buffer + ptrdiff_t(r) * b.pitch;
            uint32_t* dst = pixels + size_t(int32_t(slot->y) + t + r) * size_t(textureWidth) + slot->x;
            for (int32_t c = 0; c < cols; ++c) {
                uint32_t coverage = 0;
                switch (b.pixel_mode) {
                case FT_PIXEL_MODE_MONO: coverage = (src[c >> 3] & (0x80u >> (c & 7))) != 0 ? 255u : 0u; break;
                case FT_PIXEL_MODE_GRAY:
                case FT_PIXEL_MODE_LCD:
                case FT_PIXEL_MODE_LCD_V: coverage = src[c]; break;
                case FT_PIXEL_MODE_GRAY2: coverage = ((src[c >> 2] >> (6 - 2 * (c & 3))) & 3u) * 63u; break;
                case FT_PIXEL_MODE_GRAY4: coverage = ((src[c >> 1] >> (4 - 4 * (c & 1))) & 15u) * 7u; break;
                default: continue;
                }
                dst[c] = (coverage << 24) | 0x00FFFFFFu;
            }
        }
    }
    Graphics::UpdateTextureRegion(texture, ax, ay, aw, ah);
    return slot;
}

void FontGlyphCache::Reset()
{
    slots.clear();
    newest = oldest = nullptr;
    cellCount = 0;
    textureId = -1;
}

void CFontBX::SetSDFEnabled(bool on)
{
    if (!freeType) return;
    sdfEnabled = on ? 1 : 0;
    if (cache.sdf != sdfEnabled) {
        cache.sdf = sdfEnabled;
        for (FontCacheSlot*& s : cacheSlots) s = nullptr;
        cache.Layout();
    }
}

void CFontBX::SetSDFSpread(int32_t spread)
{
    if (!freeType) return;
    sdfSpread = spread;
    if (cache.spread != spread) {
        cache.spread = spread;
        if (cache.sdf != 0) {
            for (FontCacheSlot*& s : cacheSlots) s = nullptr;
            cache.Layout();
        }
    }
}

// ---------------------------------------------------------------- effect settings

namespace {

float Clamp(float v, float max)
{
    if (!(v < max)) return max;
    if (!(v > 0.0f)) return 0.0f;
    return v;
}

RValue* Find(VQObjectBase* s, const char* british, const char* american = nullptr)
{
    RValue* v = s->FindProperty(british);
    if (v == nullptr && american != nullptr) v = s->FindProperty(american);
    return v;
}

double Real(RValue* v) { return RValue_ToReal(v); }

}  // namespace

void CFontBX::SetEffects(VQObjectBase* s)
{
    if (s == nullptr) return;
    FontEffects& e = effects;
    if (RValue* v = Find(s, "thickness")) {
        const float t = float(Real(v));
        e.thickness = !(t < 32.0f) ? 32.0f : (!(t > -32.0f) ? -32.0f : t);
    }
    if (RValue* v = Find(s, "coreColour", "coreColor")) e.coreColour = uint32_t(int64_t(Real(v)));
    if (RValue* v = Find(s, "coreAlpha")) e.coreAlpha = Clamp(float(Real(v)), 1.0f);
    if (RValue* v = Find(s, "glowEnable")) e.glowEnable = Real(v) > 0.5 ? 1 : 0;
    if (RValue* v = Find(s, "glowStart")) e.glowStart = Clamp(float(Real(v)), 64.0f);
    if (RValue* v = Find(s, "glowEnd")) e.glowEnd = Clamp(float(Real(v)), 64.0f);
    if (RValue* v = Find(s, "glowColour", "glowColor")) e.glowColour = uint32_t(int64_t(Real(v)));
    if (RValue* v = Find(s, "glowAlpha")) e.glowAlpha = Clamp(float(Real(v)), 1.0f);
    if (RValue* v = Find(s, "outlineEnable")) e.outlineEnable = Real(v) > 0.5 ? 1 : 0;
    if (RValue* v = Find(s, "outlineDistance")) e.outlineDistance = Clamp(float(Real(v)), 64.0f);
    if (RValue* v = Find(s, "outlineColour", "outlineColor")) e.outlineColour = uint32_t(int64_t(Real(v)));
    if (RValue* v = Find(s, "outlineAlpha")) e.outlineAlpha = Clamp(float(Real(v)), 1.0f);
    if (RValue* v = Find(s, "dropShadowEnable")) e.dropShadowEnable = Real(v) > 0.5 ? 1 : 0;
    if (RValue* v = Find(s, "dropShadowSoftness")) e.dropShadowSoftness = Clamp(float(Real(v)), 64.0f);
    if (RValue* v = Find(s, "dropShadowOffsetX")) e.dropShadowOffsetX = float(Real(v));
    if (RValue* v = Find(s, "dropShadowOffsetY")) e.dropShadowOffsetY = float(Real(v));
    if (RValue* v = Find(s, "dropShadowColour", "dropShadowColor")) e.dropShadowColour = uint32_t(int64_t(Real(v)));
    if (RValue* v = Find(s, "dropShadowAlpha")) e.dropShadowAlpha = Clamp(float(Real(v)), 1.0f);
}

void CFontBX::GetEffects(RValue* out) const
{
    Struct_Create(out);
    VQObjectBase* s = out->obj;
    const FontEffects& e = effects;
    s->SetPropertyReal("thickness", e.thickness, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("coreColour", e.coreColour, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("coreAlpha", e.coreAlpha, JS_PROPERTY_DEFAULT);
    s->SetPropertyBool("glowEnable", e.glowEnable != 0, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("glowStart", e.glowStart, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("glowEnd", e.glowEnd, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("glowColour", e.glowColour, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("glowAlpha", e.glowAlpha, JS_PROPERTY_DEFAULT);
    s->SetPropertyBool("outlineEnable", e.outlineEnable != 0, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("outlineDistance", e.outlineDistance, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("outlineColour", e.outlineColour, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("outlineAlpha", e.outlineAlpha, JS_PROPERTY_DEFAULT);
    s->SetPropertyBool("dropShadowEnable", e.dropShadowEnable != 0, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("dropShadowSoftness", e.dropShadowSoftness, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("dropShadowOffsetX", e.dropShadowOffsetX, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("dropShadowOffsetY", e.dropShadowOffsetY, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("dropShadowColour", e.dropShadowColour, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("dropShadowAlpha", e.dropShadowAlpha, JS_PROPERTY_DEFAULT);
}

// ---------------------------------------------------------------- SDF passes

namespace {
int32_t g_activeSDFKind = -1;
}

int32_t Font_ActiveSDFKind() { return g_activeSDFKind; }

bool Font_NeedsShadowPass(const CFontBX* font, const FontEffects* settings)
{
    if (font == nullptr) return false;
    const FontEffects& e = settings != nullptr ? *settings : font->effects;
    return Shader_GetCurrent() == nullptr && font->sdfEnabled != 0 && e.enabled != 0 && e.dropShadowEnable != 0;
}

SDFUniforms Font_ComputeSDFUniforms(int32_t kind, const FontEffects& e, int32_t spread, int32_t tw, int32_t th)
{
    SDFUniforms u;
    u.kind = kind;
    const float s = float(spread);
    auto f = [s](float v) { return std::clamp(1.0f - (v / (2.0f * s) + 0.5f), 0.001f, 0.9999f); };
    auto colour = [](float out[4], uint32_t c, float alpha) {
        out[0] = float(c & 0xFF) / 255.0f;
        out[1] = float((c >> 8) & 0xFF) / 255.0f;
        out[2] = float((c >> 16) & 0xFF) / 255.0f;
        out[3] = alpha;
    };
    if (kind == 0 || kind == 1) {
        u.distUV[0] = float(tw) * 0.4f / s;
        u.distUV[1] = float(th) * 0.4f / s;
    }
    if (kind == 1) {
        u.drawGlow = e.glowEnable != 0 ? 1.0f : 0.0f;
        u.glowMinMax[0] = f(e.thickness + e.glowEnd);
        u.glowMinMax[1] = f(e.thickness + e.glowStart);
        colour(u.glowCol, e.glowColour, e.glowAlpha);
        u.drawOutline = e.outlineEnable != 0 ? 1.0f : 0.0f;
        u.outlineThresh = f(e.thickness + e.outlineDistance);
        colour(u.outlineCol, e.outlineColour, e.outlineAlpha);
        u.coreThresh = f(e.thickness);
        colour(u.coreCol, e.coreColour, e.coreAlpha);
    } else if (kind == 2) {
        const float o = e.dropShadowSoftness * 0.5f;
        u.blurMinMax[0] = f(e.thickness + o);
        u.blurMinMax[1] = 1.0f - ((e.thickness - o) / (2.0f * s) + 0.5f);
        colour(u.blurCol, e.dropShadowColour, e.dropShadowAlpha);
    }
    return u;
}

void Font_BeginSDF(CFontBX* font, bool shadowPass, const FontEffects* settings)
{
    const int32_t id = font->pageEntry != nullptr ? TPE_TextureId(font->pageEntry) : font->texture;
    const TexturePage* page = Texture_GetForDraw(id);
    if (page == nullptr || page->textureWidth == 0 || page->textureHeight == 0) return;
    if (font->freeType && font->sdfSpread != g_freeTypeSpread && g_library != nullptr) {
        FT_UInt spread = FT_UInt(font->sdfSpread);
        if (FT_Property_Set(g_library, "bsdf", "spread", &spread) != 0)
            g_DebugConsole.Output("Could not set spread value of %d for SDF rendering of font %s\n", font->sdfSpread,
                                  font->faceName.empty() ? "unknown" : font->faceName.c_str());
        else g_freeTypeSpread = font->sdfSpread;
    }
    const FontEffects& e = settings != nullptr ? *settings : font->effects;
    if (Shader_GetCurrent() != nullptr || g_activeSDFKind != -1) return;
    const int32_t kind = e.enabled == 0 ? 0 : ((shadowPass && e.dropShadowEnable != 0) ? 2 : 1);
    if (!Font_SDFShaderBegin(kind, Font_ComputeSDFUniforms(kind, e, font->sdfSpread, page->textureWidth,
                                                            page->textureHeight)))
        return;
    g_activeSDFKind = kind;
}

void Font_EndSDF()
{
    if (g_activeSDFKind == -1) return;
    Font_SDFShaderEnd(g_activeSDFKind);
    g_activeSDFKind = -1;
}

// ---------------------------------------------------------------- Debian's font folders

namespace {

// The file in a folder tree whose name equals `name` ignoring case.
bool FindIn(const std::string& folder, const char* name, int32_t depth, std::string& out)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    std::vector<std::string> subfolders;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = folder + "/" + entry->d_name;
        if (strcasecmp(entry->d_name, name) == 0 && FileExistsUTF8(path.c_str())) {
            out = path;
            found = true;
            break;
        }
        if (entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            subfolders.push_back(path);
    }
    closedir(dir);
    if (found || depth >= 8) return found;
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& sub : subfolders)
        if (FindIn(sub, name, depth + 1, out)) return true;
    return false;
}

std::vector<std::string> FontFolders()
{
    std::vector<std::string> folders;
    folders.push_back("/usr/share/fonts");
    folders.push_back("/usr/local/share/fonts");
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        folders.push_back(std::string(data) + "/fonts");
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folders.push_back(std::string(home) + "/.local/share/fonts");
    return folders;
}

// A bare file name only: a name with a folder part, or one too long for a
// path, is not a system font.
bool FindSystemFont(const char* name, std::string& out)
{
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || std::strlen(name) + 4 > 255)
        return false;
    const std::vector<std::string> folders = FontFolders();
    for (const std::string& f : folders)
        if (FindIn(f, name, 0, out)) return true;
    const std::string ttf = std::string(name) + ".ttf";
    for (const std::string& f : folders)
        if (FindIn(f, ttf.c_str(), 0, out)) return true;
    return false;
}

}  // namespace

bool SystemFont_Exists(const char* name)
{
    std::string path;
    return FindSystemFont(name, path);
}

uint8_t* SystemFont_Load(const char* name, int32_t* size)
{
    std::string path;
    if (!FindSystemFont(name, path)) return nullptr;
    return reinterpret_cast<uint8_t*>(ReadWholeFile(path.c_str(), size));
}

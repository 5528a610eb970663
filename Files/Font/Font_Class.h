#pragma once
// The font record: the glyph table with kerning, the page entry or glyph-cache
// texture the glyphs are drawn from, the SDF state and effect settings, and
// the five ways one line of text becomes glyph quads.
//
// Fonts come from the data file's "FONT" chunk (glyph records inside the loaded
// file), from sprites (one frame per character), from font files rasterised
// at run time with FreeType into a glyph cache, and the built-in default font.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <cmath>

struct TPE;
struct GPUTexture;
struct RValue;
class VQObjectBase;

// A float truncated toward zero into an int, saturating at the int range
// (NaN gives 0): font scales and sizes come from outside data.
inline int32_t Font_ToInt(float v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return int32_t(-2147483647 - 1);
    return int32_t(v);
}

// One character. The same 18-byte layout in memory and in the data file,
// followed by `kerningCount` pairs {s16 other character, s16 amount} sorted by
// the other character.
#pragma pack(push, 1)
struct Glyph {
    uint16_t ch;
    int16_t x, y;  // image on the page entry or in the cache; -1, -1: not cached
    int16_t w, h;  // for sprite fonts w is the frame number
    int16_t shift;
    int16_t offset;
    int16_t yoffset;
    int16_t kerningCount;
    const int16_t* Pairs() const { return reinterpret_cast<const int16_t*>(this + 1); }
};
#pragma pack(pop)
static_assert(sizeof(Glyph) == 18);

struct FontEffects {
    uint8_t enabled = 0;
    float thickness = 0.0f;
    uint32_t coreColour = 0xFFFFFFFFu;
    float coreAlpha = 1.0f;
    uint8_t glowEnable = 0;
    float glowStart = 0.0f;
    float glowEnd = 32.0f;
    uint32_t glowColour = 0xFFFFFFFFu;
    float glowAlpha = 1.0f;
    uint8_t outlineEnable = 0;
    float outlineDistance = 1.0f;
    uint32_t outlineColour = 0xFFFFFFFFu;
    float outlineAlpha = 1.0f;
    uint8_t dropShadowEnable = 0;
    float dropShadowSoftness = 0.0f;
    float dropShadowOffsetX = 0.0f;
    float dropShadowOffsetY = 0.0f;
    uint32_t dropShadowColour = 0xFF000000u;
    float dropShadowAlpha = 1.0f;
};

struct FontCacheSlot {
    FontCacheSlot* next = nullptr;      // toward the oldest
    FontCacheSlot* previous = nullptr;  // toward the newest
    Glyph* glyph = nullptr;
    uint32_t x = 0, y = 0;
    int32_t lastUsedFrame = -1;
};

class CFontBX;

// The square texture a run-time font's glyph images are rendered into; its
// cells are reused in the order they were filled.
struct FontGlyphCache {
    FontCacheSlot* newest = nullptr;
    FontCacheSlot* oldest = nullptr;
    GPUTexture* texture = nullptr;
    void* face = nullptr;  // FT_Face
    int32_t textureId = -1;
    int32_t cellCount = 0;
    int32_t cellWidth = -1;
    int32_t cellHeight = -1;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t marginX = 2;
    int32_t marginY = 2;
    uint8_t sdf = 0;
    int32_t spread = 8;
    std::vector<std::unique_ptr<FontCacheSlot>> slots;

    void Layout();
    FontCacheSlot* AddGlyph(Glyph* glyph, int32_t frame, bool antialias);
    void Reset();
};

// The side of a run-time font's cache page: halved from the starting size
// while it would hold more than four cells per character code.
int32_t FontGlyphCache_PageSize(int32_t start, int32_t cellWidth, int32_t cellHeight, int32_t codes);

class CFontBX {
public:
    CFontBX();
    virtual ~CFontBX();
    CFontBX(const CFontBX&) = delete;
    CFontBX& operator=(const CFontBX&) = delete;

    std::string faceName;
    TPE* pageEntry = nullptr;
    std::vector<Glyph*> glyphs;  // sorted by char
    std::vector<uint8_t> fileData;
    FontGlyphCache cache;
    std::vector<FontCacheSlot*> cacheSlots;  // run-time fonts only
    bool freeType = false;
    int32_t fileSize = 0;
    float size = 12.0f;
    int32_t ascenderOffset = 0;
    int32_t ascender = 0;
    int32_t sdfSpread = 8;
    FontEffects effects;
    int32_t antialias = 0;
    uint32_t first = 32;
    int32_t last = 128;
    int32_t sprite = -1;
    int32_t lineHeight = 0;
    int32_t texture = -1;
    int32_t glyphCount = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint8_t bold = 0, italic = 0;
    uint8_t valid = 1;
    uint8_t sdfEnabled = 0;
    // The owned page entry of the built-in font, and the owned glyph records.
    std::unique_ptr<TPE> ownedEntry;
    std::vector<std::unique_ptr<uint8_t[]>> ownedGlyphs;

    // Frees everything the font owns and restores the defaults.
    void Reset();
    // Decodes the first-character word: first, and antialias from its top byte.
    void SetFirstWord(uint32_t word);

    // ---- Queries.
    bool GetBold() const { return bold != 0; }
    bool GetItalic() const { return italic != 0; }
    int32_t GetFirst() const { return int32_t(first & 0xFFFFu); }
    int32_t GetLast() const { return last; }
    const char* GetName() const { return faceName.c_str(); }
    double GetSize() const { return size; }
    int32_t GetLineHeight(const char* = "M") const { return Font_ToInt(float(lineHeight) * scaleY); }
    int32_t GetCharShift(uint32_t ch) const;
    intptr_t GetTexture() const;
    bool IsFreeType() const { return freeType; }
    bool GetSDFEnabled() const { return sdfEnabled != 0; }
    int32_t GetSDFSpread() const { return sdfSpread; }

    // ---- Glyphs.
    Glyph* GetGlyph(uint32_t ch, bool makeResident);
    const Glyph* GetGlyph(uint32_t ch) const;
    static const int16_t* FindKerning(const Glyph* glyph, int32_t previous);

    // ---- Run-time fonts.
    void InitFreeType();
    void SetSDFEnabled(bool on);
    void SetSDFSpread(int32_t spread);
    void SetEffects(VQObjectBase* settings);
    void GetEffects(RValue* out) const;

    // ---- Measuring and drawing one line (32-bit characters ended by 0).
    int32_t GetTextWidth(const uint32_t* text, float extra) const;
    float GetTextWidthRange(const uint32_t* text, int32_t count, float extra) const;
    void Draw(float x, float y, const uint32_t* text, uint32_t colour, float alpha);
    void DrawColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                    float alpha);
    void DrawSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float charSpacing,
                    float spaceExtra, const FontEffects* settings, bool baseline);
    void DrawTransformed(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
    void DrawTransformedColour(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                               uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

private:
    int32_t FindIndex(uint32_t ch) const;
    // Sprite glyphs, and page or cache glyphs with kerning, character
    // spacing and the space extra (the top unscaled for spaced lines).
    void DrawSpriteRun(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float charSpacing);
    void DrawGlyphRun(float x, float y, const uint32_t* text, uint32_t colour, float alpha, bool scaledTop,
                      float charSpacing, float spaceExtra);
    // The texture record glyphs are drawn from, or null.
    struct TexturePage* DrawPage() const;
};

// Glyph records owned by a font: one block holding `count` 18-byte records
// (zero-filled) whose pointers go into the glyph table.
void Font_AllocGlyphBlock(CFontBX* font, int32_t count);

// ---- FreeType, the SDF passes.
void Font_FreeTypeInit();
void Font_FreeTypeShutdown();
int32_t Font_FreeTypeSpread();
bool Font_NeedsShadowPass(const CFontBX* font, const FontEffects* settings);
void Font_BeginSDF(CFontBX* font, bool shadowPass, const FontEffects* settings);
void Font_EndSDF();
// The SDF shader kinds: -1 none active, 0 plain, 1 effect, 2 blur.
int32_t Font_ActiveSDFKind();

// The uniform values one SDF pass hands its shader.
struct SDFUniforms {
    int32_t kind = -1;
    float distUV[2] = {0, 0};
    float drawGlow = 0, glowMinMax[2] = {0, 0}, glowCol[4] = {0, 0, 0, 0};
    float drawOutline = 0, outlineThresh = 0, outlineCol[4] = {0, 0, 0, 0};
    float coreThresh = 0, coreCol[4] = {0, 0, 0, 0};
    float blurMinMax[2] = {0, 0}, blurCol[4] = {0, 0, 0, 0};
};
SDFUniforms Font_ComputeSDFUniforms(int32_t kind, const FontEffects& settings, int32_t spread, int32_t textureWidth,
                                    int32_t textureHeight);

// The three SDF programs ("__vq_sdf_shader", "__vq_sdf_effect_shader",
// "__vq_sdf_blur_shader", among the renderer's built-in programs): a pass
// starts when the program of its kind exists; it takes the uniforms and draws
// the textured batches until the pass ends. False when there is no program.
bool Font_SDFShaderBegin(int32_t kind, const SDFUniforms& uniforms);
void Font_SDFShaderEnd(int32_t kind);
// The uniforms as the programs' constant block holds them (112 bytes).
void Font_PackSDFUniforms(const SDFUniforms& uniforms, float out[28]);
void Font_ReleaseSDFShaders();

// Font files outside the save and bundle areas: Debian's font folders, by
// file name ignoring case, the name as given first and then with ".ttf".
bool SystemFont_Exists(const char* name);
uint8_t* SystemFont_Load(const char* name, int32_t* size);

// Fonts on the recording backing: the "FONT" chunk in both layouts and its
// damaged entries, sprite fonts, the table's indices, the built-in font,
// line splitting and the draw_text family's placement, run-time FreeType
// fonts with their glyph cache, SDF switches and effect settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Method.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/String.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sprite/SpriteTestSupport.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/ConsoleCapture.h"
#include "tools/datafile/FontChunkWriter.h"

namespace {

using drawtest::Drawn;

// Reads the chunks of a written file in the loader's order: TPAG, TXTR, FONT
// (only FONT without the textures).
bool LoadFontFile(std::vector<uint8_t>& image, bool textures = true)
{
    GameData_ClearLoadError();
    bool ok = true;
    for (const uint32_t wanted : {ChunkTag("TPAG"), ChunkTag("TXTR"), ChunkTag("FONT")}) {
        if (!textures && wanted != ChunkTag("FONT")) continue;
        for (uint32_t at = 8; at + 8 <= image.size();) {
            const uint32_t tag = ReadLE32(image.data() + at), length = ReadLE32(image.data() + at + 4);
            if (tag == wanted) {
                ChunkReader reader(tag, image.data(), uint32_t(image.size()), at + 8, length);
                if (tag == ChunkTag("TPAG")) ok = ok && TexturePages_NoteEntries(reader);
                else if (tag == ChunkTag("TXTR")) ok = ok && Texture_LoadChunk(reader);
                else ok = ok && Font_LoadChunk(reader);
            }
            at += 8 + length;
        }
    }
    return ok;
}

FontGlyphDescription G(uint16_t ch, int16_t x, int16_t w, int16_t h, int16_t shift,
                       std::vector<std::pair<int16_t, int16_t>> kerning = {})
{
    FontGlyphDescription g;
    g.ch = ch;
    g.x = x;
    g.y = 1;
    g.w = w;
    g.h = h;
    g.shift = shift;
    g.kerning = std::move(kerning);
    return g;
}

// A font on a 64 x 16 white page: A, V (kerned -3 after A) and a space.
FontDescription KernedFont()
{
    FontDescription f;
    f.name = "fntKern";
    f.face = "Kern Face";
    f.page = 0;
    f.glyphs = {G(32, 0, 0, 0, 4), G('A', 2, 6, 10, 8), G('V', 12, 6, 10, 8, {{'A', -3}})};
    return f;
}

class FontTest : public drawtest::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (Function_Count() == 0) Graphics_RegisterBuiltins();
        Font_Init();
        g_GameHeader.version = 17;
    }
    void TearDown() override
    {
        Font_Shutdown();
        Sprite_FreeAll();
        Texture_ResetDataFile();
        GameData_ClearLoadError();
        g_GameHeader.version = 0;
        DrawFixture::TearDown();
    }

    bool Load(const FontChunk& fonts)
    {
        DataFileWriter writer;
        TextureChunks textures;
        TextureEntryDescription e;
        e.width = e.croppedWidth = e.frameWidth = 64;
        e.height = e.croppedHeight = e.frameHeight = 16;
        textures.entries.push_back(e);
        TexturePageDescription page;
        page.image = RawImage(64, 16, std::vector<uint32_t>(64 * 16, 0xFFFFFFFFu));
        textures.pages.push_back(page);
        textures.AddTo(writer);
        fonts.AddTo(writer);
        m_image = writer.Build();
        m_layout = writer.Layout();
        m_writer = std::move(writer);
        return LoadFontFile(m_image);
    }

    // The left x of each glyph quad drawn since the last call.
    std::vector<float> QuadLefts()
    {
        std::vector<float> lefts;
        for (const Drawn& d : Take())
            for (size_t i = 0; i + 5 < d.v24.size(); i += 6) lefts.push_back(d.v24[i].x);
        return lefts;
    }
    std::vector<rendertest::V24> Vertices()
    {
        std::vector<rendertest::V24> out;
        for (const Drawn& d : Take()) out.insert(out.end(), d.v24.begin(), d.v24.end());
        return out;
    }

    DataFileWriter m_writer;
    std::vector<uint8_t> m_image;
    std::vector<DataFileWriter::Placed> m_layout;
};

TEST_F(FontTest, ChunkEntriesInBothLayouts)
{
    for (const bool versioned : {true, false}) {
        SCOPED_TRACE(versioned);
        g_GameHeader.version = versioned ? 17 : 16;
        FontChunk chunk;
        chunk.versioned = versioned;
        FontDescription a = KernedFont();
        a.size = versioned ? -14.0f : 14.0f;
        a.firstWord = 32u | (3u << 24);
        FontDescription b = KernedFont();
        b.name = "fntTall";
        b.lineHeight = 4;
        b.firstWord = 40;
        chunk.fonts = {a, std::nullopt, b};
        ASSERT_TRUE(Load(chunk)) << GameData_LoadError();
        EXPECT_EQ(Font_Count(), 3);
        EXPECT_FALSE(Font_Exists(1));
        EXPECT_STREQ(Font_GetName(1), "<undefined>");
        EXPECT_STREQ(Font_GetName(2), "fntTall");
        EXPECT_EQ(Font_Find("fntKern"), 0);
        CFontBX* fa = Font_Get(0);
        ASSERT_NE(fa, nullptr);
        EXPECT_EQ(fa->GetSize(), 14.0);  // a negative size reads as positive (format 17 on)
        EXPECT_EQ(fa->antialias, 2);
        EXPECT_EQ(Font_Get(2)->antialias, 0);
        EXPECT_EQ(Font_Get(2)->GetFirst(), 40);
        EXPECT_STREQ(fa->GetName(), "Kern Face");
        EXPECT_EQ(fa->lineHeight, 10);  // the tallest glyph
        // A stored line height stays, though glyphs are taller (format 17 on).
        EXPECT_EQ(Font_Get(2)->lineHeight, versioned ? 4 : 10);
        ASSERT_NE(fa->GetGlyph('V', false), nullptr);
        EXPECT_NE(CFontBX::FindKerning(fa->GetGlyph('V', false), 'A'), nullptr);
        EXPECT_EQ(CFontBX::FindKerning(fa->GetGlyph('V', false), 'B'), nullptr);
        Font_Free();
        Texture_ResetDataFile();
    }
}

TEST_F(FontTest, DamagedEntriesFailNamingTheChunk)
{
    FontChunk chunk;
    chunk.fonts = {KernedFont()};
    ASSERT_TRUE(Load(chunk));
    const uint32_t entry = m_writer.LabelOffset("FONT:f0");
    const uint32_t glyphV = m_writer.LabelOffset("FONT:f0g2");
    ASSERT_NE(entry, 0u);
    const std::vector<uint8_t> good = m_image;
    struct Damage {
        const char* what;
        uint32_t at;
        uint32_t value;
        bool word;
    };
    const uint32_t past = uint32_t(good.size()) + 8;
    const Damage cases[] = {
        {"name offset", entry, past, true},
        {"face offset", entry + 4, past, true},
        {"page entry", entry + 28, past, true},
        {"glyph count", entry + 56, 1000000, true},
        {"glyph offset", entry + 60, past, true},
        {"misaligned glyph", entry + 64, m_writer.LabelOffset("FONT:f0g1") + 1, true},
        {"kerning count", glyphV + 16, 30000, false},
        {"negative kerning count", glyphV + 16, 0xFFFF, false},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        m_image = good;
        if (d.word) std::memcpy(m_image.data() + d.at, &d.value, 4);
        else {
            const uint16_t v = uint16_t(d.value);
            std::memcpy(m_image.data() + d.at, &v, 2);
        }
        Font_Free();
        EXPECT_FALSE(LoadFontFile(m_image, false));
        EXPECT_NE(GameData_LoadError().find("FONT"), std::string::npos) << GameData_LoadError();
        EXPECT_EQ(Font_Count(), 0);
    }
}

TEST_F(FontTest, SpriteFontsAndTableIndices)
{
    // Ten frames, 6 x 8; the first frame's opaque part narrower.
    std::vector<std::function<bool(int32_t, int32_t)>> frames(10, [](int32_t, int32_t) { return true; });
    const int32_t sprite = spritetest::MakeBitmapSprite(6, 8, 0, 0, frames);
    Sprite_Get(sprite)->CreatePageEntriesFromBitmaps();
    const int32_t a = Font_AddFromSprite(sprite, 48, 0, 2);
    ASSERT_EQ(a, 0);
    CFontBX* f = Font_Get(a);
    EXPECT_EQ(f->glyphCount, 11);
    EXPECT_EQ(f->GetFirst(), 32);
    EXPECT_EQ(f->GetLast(), 32 + 11);
    EXPECT_EQ(f->GetGlyph('5', false)->w, 5);      // frame number
    EXPECT_EQ(f->GetCharShift('0'), 6 + 2);        // width + separation when not proportional
    EXPECT_EQ(f->GetCharShift(' '), 8);            // the widest digit's
    EXPECT_STREQ(Font_GetName(a), "__newfont0");
    // More characters than frames: only as many as frames.
    const int32_t b = Font_AddFromSpriteMap(sprite, "abcdefghijklmnop", 1, 0);
    EXPECT_EQ(Font_Get(b)->glyphCount, 11);
    EXPECT_EQ(Font_Get(b)->GetGlyph('k', false), nullptr);
    // A failed add leaves no slot; a deleted index is never reused.
    EXPECT_EQ(Font_AddFromSprite(9999, 48, 0, 0), -1);
    EXPECT_EQ(Font_Count(), 2);
    EXPECT_TRUE(Font_Delete(a));
    EXPECT_FALSE(Font_Delete(a));
    EXPECT_EQ(Font_AddFromSprite(sprite, 65, 0, 0), 2);
    EXPECT_STREQ(Font_GetName(2), "__newfont2");
    EXPECT_FALSE(Font_ReplaceWithSprite(7, sprite, 48, 0, 0));
    EXPECT_TRUE(Font_ReplaceWithSpriteMap(0, sprite, "xy", 0, 0));
    EXPECT_TRUE(Font_Exists(0));
    std::vector<int32_t> ids;
    Font_GetIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(FontTest, NonFontSelectsTheBuiltInFont)
{
    Font_SetCurrent(42);
    EXPECT_EQ(Font_GetCurrent(), -1);
    Font_ResolveCurrent();
    CFontBX* d = Font_Active();
    ASSERT_EQ(d, Font_GetDefault());
    EXPECT_EQ(d->glyphCount, 96);
    EXPECT_EQ(d->GetLineHeight(), 21);
    EXPECT_STREQ(d->GetName(), "Roboto Mono");
    EXPECT_EQ(d->antialias, 2);
    const Glyph* bang = d->GetGlyph('!', false);
    EXPECT_EQ(bang->x, 117);
    EXPECT_EQ(bang->offset, 3);
    for (const Glyph* g : d->glyphs) EXPECT_EQ(g->shift, 9);
}

TEST_F(FontTest, LinesSplitAtBreaksAndWrap)
{
    Font_ResolveCurrent();
    struct Case {
        const char* text;
        int32_t w;
        std::vector<std::u32string> lines;
    };
    const Case cases[] = {
        {"a\r\nb", -1, {U"a", U"b"}},
        {"a\n\rb", -1, {U"a", U"b"}},
        {"a\nb", -1, {U"a", U"b"}},
        {"a\n\nb", -1, {U"a", U"", U"b"}},
        {"ab\n", -1, {U"ab"}},
        {"", -1, {}},
        {"#x", -1, {U"#x"}},
        // Nine pixels a character: "aa bb" in 40 wraps at the space.
        {"aa bb", 40, {U"aa", U"bb"}},
        // A word wider than the width stays whole.
        {"abcdefgh ij", 50, {U"abcdefgh", U"ij"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list;
        Text_SplitLines(c.text, c.w, list);
        std::vector<std::u32string> got;
        for (TextLine* l = list.head; l != nullptr; l = l->next)
            got.emplace_back(reinterpret_cast<const char32_t*>(l->text));
        EXPECT_EQ(got, c.lines);
    }
    ConsoleCapture console;
    TStringList list;
    Text_SplitLines("ab", 5, list);
    EXPECT_EQ(list.count, 0);
    EXPECT_NE(console.text().find("string \"ab\" with width 5 - unable to fit\ncallstack - \n"), std::string::npos);
}

TEST_F(FontTest, MeasuringWithTheBuiltInFont)
{
    EXPECT_EQ(Text_GetStringHeight("", -1, -1), 0);
    EXPECT_EQ(Text_GetStringHeight("a", -1, -1), 21);
    EXPECT_EQ(Text_GetStringHeight("a\nb", 30, -1), 51);
    EXPECT_EQ(Text_GetStringWidth("ab\nabcd", -1, -1), 36);
    EXPECT_EQ(drawtest::CallReal("string_width", {1234}), 36.0);  // numbers as text
}

TEST_F(FontTest, VerticalAndHorizontalAlignment)
{
    // Three lines of the built-in font (21 high): the first quad's top.
    auto firstTop = [this](const char* name, std::vector<double> args) {
        LocalValue r;
        std::vector<RValue> values(args.size());
        for (size_t i = 0; i < args.size(); ++i) RValue_InitReal(&values[i], args[i]);
        RValue_AssignString(&values[2], "A\nA\nA");
        drawtest::CallBuiltin(r.v, name, values.data(), int32_t(values.size()));
        for (RValue& v : values) RValue_ReleaseIfRef(&v);
        const auto v = Vertices();
        return v.empty() ? 0.0f : v[0].y;
    };
    const float topA = Font_GetDefault()->GetGlyph('A', false)->yoffset - 1.0f + 100.0f;
    Text_SetVAlign(1);
    EXPECT_FLOAT_EQ(firstTop("draw_text", {0, 100, 0}), topA - 31);
    EXPECT_FLOAT_EQ(firstTop("draw_text_colour", {0, 100, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1}), topA - 31);
    EXPECT_FLOAT_EQ(firstTop("draw_text_ext", {0, 100, 0, 30, -1}), topA - 40);
    EXPECT_FLOAT_EQ(
        firstTop("draw_text_ext_colour", {0, 100, 0, 30, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1}), topA - 45);
    Text_SetVAlign(0);
    // Centre alignment moves a 9-pixel line left by 4 (integer division).
    Text_SetHAlign(1);
    Text_Draw(100, 0, "A", -1, -1);
    const float left = Vertices()[0].x;
    Text_SetHAlign(0);
    Text_Draw(100, 0, "A", -1, -1);
    EXPECT_FLOAT_EQ(Vertices()[0].x, left + 4);
}

TEST_F(FontTest, KerningAppliesOnlyAfterItsCharacter)
{
    FontChunk chunk;
    chunk.fonts = {KernedFont()};
    ASSERT_TRUE(Load(chunk)) << GameData_LoadError();
    Font_SetCurrent(0);
    Text_Draw(10, 10, "AV", -1, -1);
    const std::vector<float> av = QuadLefts();
    Text_Draw(10, 10, "VA", -1, -1);
    const std::vector<float> va = QuadLefts();
    ASSERT_EQ(av.size(), 2u);
    ASSERT_EQ(va.size(), 2u);
    EXPECT_FLOAT_EQ(av[1] - av[0], 8 - 3);
    EXPECT_FLOAT_EQ(va[1] - va[0], 8);
    // Measuring ignores kerning.
    EXPECT_EQ(Text_GetStringWidth("AV", -1, -1), 16);
}

TEST_F(FontTest, TinyAnglesTakeTheUnrotatedPath)
{
    Text_DrawTransformed(10, 10, "A", -1, -1, 1, 1, 0.0005f);
    auto v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].y, v[1].y);
    Text_DrawTransformed(10, 10, "A", -1, -1, 1, 1, 0.01f);
    v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NE(v[0].y, v[1].y);
}

// ---------------------------------------------------------------- FreeType fonts

TEST_F(FontTest, CachePageHalvesWhileCellsOutnumberCodes)
{
    EXPECT_EQ(FontGlyphCache_PageSize(1024, 20, 24, 101), 256);
    EXPECT_EQ(FontGlyphCache_PageSize(1024, 20, 24, 100000), 1024);
}

TEST_F(FontTest, FilesFromTheFontFoldersAndTheirArguments)
{
    const int32_t a = Font_AddFromFile("dejavusans", 12.0f, false, false, -5, 1000);
    ASSERT_GE(a, 0) << "DejaVu Sans not found in the font folders";
    CFontBX* f = Font_Get(a);
    EXPECT_TRUE(f->IsFreeType());
    EXPECT_EQ(f->GetFirst(), 0);
    EXPECT_EQ(f->GetLast(), 255);
    EXPECT_EQ(f->antialias, 3);
    EXPECT_GT(f->lineHeight, 10);
    // A character the face lacks falls back to U+25AF.
    const Glyph* missing = f->GetGlyph(0xE0FFu, false);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->ch, 0x25AF);
    ConsoleCapture console;
    EXPECT_EQ(Font_AddFromFile("no-such-font.ttf", 12.0f, false, false, 32, 127), -1);
    EXPECT_NE(console.text().find("FreeType :: unable to find font file no-such-font.ttf"), std::string::npos);
    EXPECT_EQ(Font_AddFromFile("../../etc/passwd", 12.0f, false, false, 32, 127), -1);
    EXPECT_EQ(Font_Count(), 1);
}

TEST_F(FontTest, CacheLaysOutOnGrowthAndReusesOldestCells)
{
    Font_SetTexturePageSize(64);
    const int32_t a = Font_AddFromFile("DejaVuSans.ttf", 16.0f, false, false, 32, 127);
    Font_SetTexturePageSize(1024);
    ASSERT_GE(a, 0);
    CFontBX* f = Font_Get(a);
    ASSERT_EQ(f->cache.textureWidth, 64);
    Glyph* dot = f->GetGlyph('.', true);
    EXPECT_EQ(f->cache.cellWidth, dot->w);  // the first glyph sets the cell
    EXPECT_NE(dot->x, -1);
    f->GetGlyph('W', true);  // larger: the cache is laid out again
    EXPECT_GT(f->cache.cellWidth, dot->w);
    EXPECT_EQ(dot->x, -1);
    const int32_t cells = f->cache.cellCount;
    ASSERT_GT(cells, 0);
    // More distinct glyphs in one frame than cells: each reuse flushes first.
    Font_SetCurrent(a);
    Take();
    Text_Draw(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1, -1);
    const std::vector<Drawn> draws = Take();
    EXPECT_GT(draws.size(), size_t(1));
    size_t quads = 0;
    for (const Drawn& d : draws) quads += d.v24.size() / 6;
    EXPECT_EQ(quads, 52u);
    // The last glyph drawn still holds its cell.
    EXPECT_NE(f->GetGlyph('z', false)->x, -1);
}

TEST_F(FontTest, SdfSwitchesSpreadsAndEffects)
{
    FontChunk chunk;
    chunk.fonts = {KernedFont()};
    ASSERT_TRUE(Load(chunk));
    const int32_t a = Font_AddFromFile("DejaVuSans.ttf", 12.0f, false, false, 32, 127);
    ASSERT_EQ(a, 1);
    auto call = [](const char* name, std::vector<double> args) { return drawtest::CallReal(name, args); };
    ScriptError_ResetForTests();
    call("font_enable_sdf", {0, 1});
    EXPECT_NE(std::string(RuntimeError_LastMessage()).find("font_enable_sdf() - SDF rendering mode can only be"),
              std::string::npos);
    CFontBX* f = Font_Get(a);
    f->GetGlyph('A', true);
    call("font_enable_sdf", {double(a), 0});  // unchanged: the cache keeps its glyphs
    EXPECT_NE(f->GetGlyph('A', false)->x, -1);
    call("font_enable_sdf", {double(a), 1});
    EXPECT_EQ(f->GetGlyph('A', false)->x, -1);
    EXPECT_EQ(call("font_get_sdf_enabled", {double(a)}), 1.0);
    ConsoleCapture console;
    for (double bad : {1.0, 33.0, -1.0}) call("font_sdf_spread", {double(a), bad});
    EXPECT_NE(console.text().find("specified spread value 33 out of range (must be between 2 and 32)"),
              std::string::npos);
    EXPECT_NE(console.text().find("specified spread value -1 out of range"), std::string::npos);
    call("font_sdf_spread", {double(a), 12});
    EXPECT_EQ(call("font_get_sdf_spread", {double(a)}), 12.0);

    LocalValue settings;
    Struct_Create(&settings.v);
    settings.v.obj->SetPropertyReal("outlineDistance", 100, JS_PROPERTY_DEFAULT);
    settings.v.obj->SetPropertyReal("coreAlpha", -3, JS_PROPERTY_DEFAULT);
    settings.v.obj->SetPropertyReal("thickness", -40, JS_PROPERTY_DEFAULT);
    settings.v.obj->SetPropertyReal("glowColor", 0x123456, JS_PROPERTY_DEFAULT);
    RValue args[4];
    RValue_InitReal(&args[0], a);
    RValue_InitReal(&args[1], 1);
    args[2] = settings.v;
    LocalValue r;
    drawtest::CallBuiltin(r.v, "font_enable_effects", args, 3);
    EXPECT_EQ(f->effects.outlineDistance, 64.0f);
    EXPECT_EQ(f->effects.coreAlpha, 0.0f);
    EXPECT_EQ(f->effects.thickness, -32.0f);
    EXPECT_EQ(f->effects.glowColour, 0x123456u);
    EXPECT_EQ(f->effects.enabled, 1);
    // The shadow pass needs an SDF font, effects on and the drop shadow on.
    EXPECT_FALSE(Font_NeedsShadowPass(f, nullptr));
    f->effects.dropShadowEnable = 1;
    EXPECT_TRUE(Font_NeedsShadowPass(f, nullptr));
    EXPECT_FALSE(Font_NeedsShadowPass(Font_Get(0), nullptr));
}

TEST_F(FontTest, SdfShadowAndMainPassesDrawThroughTheTextPrograms)
{
    FontDescription d = KernedFont();
    d.spread = 4;
    FontChunk chunk;
    chunk.fonts = {d};
    ASSERT_TRUE(Load(chunk)) << GameData_LoadError();
    CFontBX* font = Font_Get(0);
    ASSERT_TRUE(font->GetSDFEnabled());
    FontEffects& e = font->effects;
    e.enabled = 1;
    e.outlineEnable = 1;
    e.outlineDistance = 2;
    e.outlineColour = 0x00FF00;
    e.dropShadowEnable = 1;
    e.dropShadowSoftness = 3;
    e.dropShadowOffsetX = 5;
    e.dropShadowOffsetY = 6;
    Font_SetCurrent(0);
    Take();
    Text_Draw(10, 10, "AV", -1, -1);
    Graphics::Flush();
    const auto& draws = Recording()->draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].pixelShader, draws[1].pixelShader);
    float blur[28], main[28];
    Font_PackSDFUniforms(Font_ComputeSDFUniforms(2, e, 4, 64, 16), blur);
    Font_PackSDFUniforms(Font_ComputeSDFUniforms(1, e, 4, 64, 16), main);
    ASSERT_EQ(draws[0].psConstants[1].size(), sizeof blur);
    ASSERT_EQ(draws[1].psConstants[1].size(), sizeof main);
    EXPECT_EQ(std::memcmp(draws[0].psConstants[1].data(), blur, sizeof blur), 0);
    EXPECT_EQ(std::memcmp(draws[1].psConstants[1].data(), main, sizeof main), 0);
    // The shadow pass is the main pass moved by the shadow offset.
    float x0, y0, x1, y1;
    std::memcpy(&x0, draws[0].vertices.data() + 12, 4);
    std::memcpy(&y0, draws[0].vertices.data() + 16, 4);
    std::memcpy(&x1, draws[1].vertices.data() + 12, 4);
    std::memcpy(&y1, draws[1].vertices.data() + 16, 4);
    EXPECT_FLOAT_EQ(x0 - x1, 5);
    EXPECT_FLOAT_EQ(y0 - y1, 6);
    EXPECT_EQ(Font_ActiveSDFKind(), -1);
    EXPECT_EQ(Graphics::GetTexturedPixelOverride(), nullptr);
    // Without effects: one pass through the plain program.
    const uint32_t shadowProgram = draws[0].pixelShader, effectProgram = draws[1].pixelShader;
    Recording()->Clear();
    e.enabled = 0;
    Text_Draw(10, 10, "A", -1, -1);
    Graphics::Flush();
    ASSERT_EQ(Recording()->draws.size(), 1u);
    EXPECT_NE(Recording()->draws[0].pixelShader, shadowProgram);
    EXPECT_NE(Recording()->draws[0].pixelShader, effectProgram);
    Recording()->Clear();
}

TEST_F(FontTest, SdfUniformValues)
{
    FontEffects e;
    e.thickness = 2;
    e.glowEnable = 1;
    e.glowStart = 1;
    e.glowEnd = 6;
    e.glowColour = 0x0000FF;
    e.outlineEnable = 1;
    e.outlineDistance = 3;
    e.dropShadowSoftness = 4;
    e.dropShadowColour = 0xFF0000;
    e.dropShadowAlpha = 0.5f;
    const SDFUniforms main = Font_ComputeSDFUniforms(1, e, 8, 256, 128);
    EXPECT_FLOAT_EQ(main.distUV[0], 256 * 0.4f / 8);
    EXPECT_FLOAT_EQ(main.distUV[1], 128 * 0.4f / 8);
    EXPECT_FLOAT_EQ(main.glowMinMax[0], 0.001f);  // 1 - (8 / 16 + 0.5) = 0, clamped
    EXPECT_FLOAT_EQ(main.glowMinMax[1], 1 - (3 / 16.0f + 0.5f));
    EXPECT_FLOAT_EQ(main.glowCol[0], 1.0f);
    EXPECT_FLOAT_EQ(main.outlineThresh, 1 - (5 / 16.0f + 0.5f));
    EXPECT_FLOAT_EQ(main.coreThresh, 1 - (2 / 16.0f + 0.5f));
    const SDFUniforms blur = Font_ComputeSDFUniforms(2, e, 8, 256, 128);
    EXPECT_FLOAT_EQ(blur.blurMinMax[0], 1 - (4 / 16.0f + 0.5f));
    EXPECT_FLOAT_EQ(blur.blurMinMax[1], 1 - (0 / 16.0f + 0.5f));
    EXPECT_FLOAT_EQ(blur.blurCol[2], 1.0f);
    EXPECT_FLOAT_EQ(blur.blurCol[3], 0.5f);
    // Clamped into 0.001 .. 0.9999.
    e.thickness = -32;
    EXPECT_FLOAT_EQ(Font_ComputeSDFUniforms(1, e, 8, 1, 1).coreThresh, 0.9999f);
}

}  // namespace

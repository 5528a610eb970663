// The game's shaders, localisation tables, font files and ending sequence as
// the description makes them and the runner reads them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/RendererTestSupport.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/SequenceKeys.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Support/FileAreas.h"
#include "tests/Files/Graphics/GameWindowGLSupport.h"
#include "tests/tools/gamedata/GameDescriptionTestSupport.h"
#include "tools/gamedata/GameDescription.h"

namespace {

using namespace gamedata;
using gamedatatest::ReadGame;

const IncludedFileDesc* Included(const Description& d, const std::string& path)
{
    for (const IncludedFileDesc& f : d.includedFiles)
        if (f.path == path) return &f;
    return nullptr;
}

// ---- Shaders, drawn on OpenGL and read back.

class GameShaderGLTest : public rendertest::RendererGLFixture {
protected:
    void TearDown() override
    {
        if (texture) Graphics::FreeTexture(texture);
        Shader_Clear();
        rendertest::RendererGLFixture::TearDown();
    }
    // Loads the game's shader chunk as the runner reads it from the data file.
    bool LoadShaders()
    {
        DataFileWriter w;
        MakeShaderChunk(ReadGame()).AddTo(w);
        image = w.Build();
        for (const DataFileWriter::Placed& p : w.Layout())
            if (p.tag == "SHDR") {
                ChunkReader reader(ChunkTag("SHDR"), image.data(), uint32_t(image.size()), p.payloadAt, p.length);
                return Shader_LoadChunk(reader);
            }
        return false;
    }
    // A 64 x 64 quad of one orange texel, drawn through `shader` (-1: none)
    // with "strength" set when given; the centre pixel read back.
    uint32_t DrawSprite(int32_t shader, float strength = -1)
    {
        EXPECT_TRUE(Graphics::BeginFrame());
        Graphics::SetViewport(0, 0, 64, 64);
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        ShaderSet(shader);
        if (strength >= 0) {
            RValue args[2];
            RValue_InitReal(&args[0], Shader_GetUniformIndex(Shader_Get(shader), "strength"));
            RValue_InitReal(&args[1], strength);
            ShaderSetUniformF(2, args);
        }
        auto* q = static_cast<rendertest::V24*>(Graphics::AllocVerts(4, texture, 24, 6));
        const uint32_t white = 0xFFFFFFFFu;
        q[0] = {0, 0, white, 0, 0, 0};
        q[1] = {1, 0, white, 64, 0, 0};
        q[2] = {0, 1, white, 0, 64, 0};
        q[3] = {1, 0, white, 64, 0, 0};
        q[4] = {1, 1, white, 64, 64, 0};
        q[5] = {0, 1, white, 0, 64, 0};
        ShaderReset();
        Graphics::EndScene();
        const std::vector<uint32_t> frame = Read(Graphics::GetFrameTarget()->resources->texture);
        return frame.size() == 64u * 64u ? frame[32 * 64 + 32] : 0;
    }

    std::vector<uint8_t> image;
    GPUTexture* texture = nullptr;
};

TEST_F(GameShaderGLTest, GreyscaleGreysAndBrightnessBrightensASprite)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(LoadShaders());
    for (const char* name : {"AsteroidBrightnessShader", "greyscale", "shd_premA"}) {
        const CShader* s = Shader_Get(Shader_FindByName(name));
        ASSERT_NE(s, nullptr) << name;
        EXPECT_FALSE(s->errorText.has_value()) << name << ": " << s->errorText.value_or("");
        EXPECT_GE(s->nativeIndex, 0) << name;
    }
    const uint32_t orange = 0xFF3264C8u;  // r 200, g 100, b 50
    const std::vector<uint32_t> texels(4, orange);
    texture = Graphics::CreateTextureFromPixels(texels.data(), 16, 2, 2, nullptr, 6);
    ASSERT_NE(texture, nullptr);
    auto channels = [](uint32_t p) {
        return std::vector<int32_t>{int32_t(p & 0xFF), int32_t((p >> 8) & 0xFF), int32_t((p >> 16) & 0xFF)};
    };
    auto near = [](const std::vector<int32_t>& got, const std::vector<int32_t>& want) {
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(got[i] - want[i]) > 2) return false;
        return true;
    };
    EXPECT_TRUE(near(channels(DrawSprite(-1)), {200, 100, 50}));
    // Luma 0.299 r + 0.587 g + 0.114 b.
    const std::vector<int32_t> grey = channels(DrawSprite(Shader_FindByName("greyscale")));
    EXPECT_TRUE(near(grey, {124, 124, 124})) << grey[0] << " " << grey[1] << " " << grey[2];
    // Strength 2 lifts by half, clamped to white; 0 leaves the sprite as it is.
    const int32_t bright = Shader_FindByName("AsteroidBrightnessShader");
    const std::vector<int32_t> lifted = channels(DrawSprite(bright, 2));
    EXPECT_TRUE(near(lifted, {255, 150, 75})) << lifted[0] << " " << lifted[1] << " " << lifted[2];
    EXPECT_TRUE(near(channels(DrawSprite(bright, 0)), {200, 100, 50}));
}

// ---- Localisation tables.

struct Table {
    bool bom = false;
    std::vector<std::string> keys;             // column 0 of every line, in order
    std::map<std::string, std::string> text;   // key -> column 1
};

Table ReadTable(const std::string& bytes)
{
    Table t;
    std::string body = bytes;
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) {
        t.bom = true;
        body.erase(0, 3);
    }
    std::istringstream in(body);
    for (std::string line; std::getline(in, line);) {
        const size_t comma = line.find(',');
        const std::string key = line.substr(0, comma);
        t.keys.push_back(key);
        t.text[key] = comma == std::string::npos ? "" : line.substr(comma + 1);
    }
    return t;
}

// Keys the game's own code writes (the construct-key labels, the changelog
// text, the empty text) or keeps per instance: a table row would overwrite
// them or mean nothing.
const std::set<std::string> kWrittenByCode = {"Empty", "ChangelogContent", "GUIConstruct1Key1", "GUIConstruct1Key2",
                                              "GUIConstruct1Key3", "GUIConstruct1Key4", "GUIConstruct1Key5",
                                              "Time", "FireKey", "GamepadFire"};

TEST(GameLocalisationTest, EveryKeyTheGameReadsHasARowInEveryTable)
{
    const Description d = ReadGame();
    const IncludedFileDesc* english = Included(d, "localization.csv");
    ASSERT_NE(english, nullptr);
    const Table table = ReadTable(english->content);
    EXPECT_TRUE(table.bom);
    ASSERT_GT(table.keys.size(), 1000u);
    EXPECT_EQ(table.keys[0], "key");  // the header line, which the game skips
    const std::set<std::string> keys(table.keys.begin() + 1, table.keys.end());
    EXPECT_EQ(keys.size(), table.keys.size() - 1) << "a key is given twice";
    const std::regex valid("[A-Za-z0-9_]+");
    for (const std::string& k : keys) {
        EXPECT_TRUE(std::regex_match(k, valid)) << k;
        EXPECT_FALSE(table.text.at(k).empty()) << k;
    }

    // Every str* name of the game's code.
    const std::regex name("\\bstr([A-Z][A-Za-z0-9_]*)");
    size_t scanned = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PKX_GAME_SOURCE_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator m(source.begin(), source.end(), name), end; m != end; ++m) {
            const std::string key = (*m)[1];
            ++scanned;
            if (!kWrittenByCode.count(key)) EXPECT_TRUE(keys.count(key)) << "str" << key << " in " << entry.path();
        }
    }
    EXPECT_GT(scanned, 0u);
    for (const std::string& k : kWrittenByCode) EXPECT_FALSE(keys.count(k)) << k;

    // A sample of each family of keys the game reads: screens, the upgrade
    // catalogue's titles, descriptions and unlock texts (with their odd
    // stems), daily modifiers, numbered series.
    for (const char* k : {"SettingsCustomSkinsCustom", "SettingsAsteroidBrightnessDesc", "ChangelogTitle",
                          "ModTitleEfficiency", "ModTitleShieldEffectRadius", "ModFullShieldRadius", "MoShortRive",
                          "ModUnlockAutoMines", "GearTitleWeaponBladeDrone", "GearFullWeaponBlade",
                          "GearShortShieldHelix", "DailyGraceDesc", "EndGameTip20", "LearnTip17"})
        EXPECT_TRUE(keys.count(k)) << k;

    // The language tables: no header, read from their first line, the same keys.
    const char* languages[] = {"french.csv", "spanish.csv", "russian.csv", "chineseTraditional.csv",
                               "chineseSimplified.csv", "japanese.csv", "brazilianPortuguese.csv",
                               "polish.csv", "korean.csv", "german.csv"};
    for (const char* file : languages) {
        const IncludedFileDesc* f = Included(d, file);
        ASSERT_NE(f, nullptr) << file;
        const Table t = ReadTable(f->content);
        EXPECT_TRUE(t.bom) << file;
        EXPECT_EQ(std::set<std::string>(t.keys.begin(), t.keys.end()), keys) << file;
    }
}

// The other included files in the columns their readers take.
TEST(GameLocalisationTest, BuildAndSkinFiles)
{
    const Description d = ReadGame();
    std::set<std::string> objects;
    for (const ObjectDesc& o : d.objects) objects.insert(o.name);
    const Table prefab = ReadTable(Included(d, "prefabPlayerBuilds.csv")->content);
    ASSERT_GE(prefab.keys.size(), 3u);
    for (const auto& [name, cells] : prefab.text) {
        std::istringstream in(cells);
        int32_t count = 0;
        for (std::string cell; std::getline(in, cell, ','); ++count) EXPECT_TRUE(objects.count(cell)) << name << ": " << cell;
        EXPECT_GE(count, 3) << name;
    }
    EXPECT_EQ(Included(d, "userPlayerBuilds.csv")->content, "\xEF\xBB\xBF");  // no builds on a first start
    // The skins file: its header, and no skin until the player adds one.
    std::istringstream skins(Included(d, "custom_skins/custom_skins.csv")->content);
    std::string header;
    std::getline(skins, header);
    EXPECT_EQ(header, "name,ship image,force armour image,drone image,trail direction,trail distance");
    for (std::string line; std::getline(skins, line);) EXPECT_EQ(line.rfind('#', 0), 0u) << line;
    EXPECT_FALSE(Included(d, "changelog.txt")->content.empty());
}

// ---- Fonts.

TEST(GameFontsTest, EveryFontFileTheGameLoadsOpensAndCoversItsLanguage)
{
    struct Case {
        const char* file;
        char32_t sample;  // a character of the languages that use the font
    };
    const Case cases[] = {
        {"Gidole-Regular.otf", U'ç'},           {"Ailerons-Typeface.otf", U'Ä'},
        {"RobotoCondensed-Regular.ttf", U'Ж'},  {"Taipei Sans TC Beta Regular.ttf", U'體'},
        {"NotoSansSC-Medium.ttf", U'简'},        {"03SmartFontUI.ttf", U'語'},
        {"NotoSansKR-Medium.otf", U'한'},
    };
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const std::filesystem::path folder = std::filesystem::path(PKX_RUNNER_PATH).parent_path();
    for (const Case& c : cases) {
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(library, (folder / c.file).c_str(), 0, &face), 0) << c.file;
        EXPECT_NE(FT_Get_Char_Index(face, 'A'), 0u) << c.file;
        EXPECT_NE(FT_Get_Char_Index(face, FT_ULong(c.sample)), 0u) << c.file;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

// The boss font is a title font drawn through the renderer's SDF programs:
// glyphs of the game's title font files draw that way.
class GameSdfFontGLTest : public rendertest::GameWindowGLFixture {
protected:
    void SetUp() override
    {
        GameWindowGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        oldBundle = GetBundleFolder() ? GetBundleFolder() : "";
        FileAreas_SetBundleFolder(std::filesystem::path(PKX_RUNNER_PATH).parent_path().c_str());
        Font_Init();
        Font_InitSDFShaders();
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        DrawSetColour(0xFFFFFF);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            Font_Shutdown();
            FileAreas_SetBundleFolder(oldBundle.c_str());
        }
        GameWindowGLFixture::TearDown();
    }
    std::string oldBundle;
};

TEST_F(GameSdfFontGLTest, TitleFontsDrawThroughTheSdfPrograms)
{
    for (const char* program : {"__vq_sdf_shader", "__vq_sdf_effect_shader", "__vq_sdf_blur_shader"})
        ASSERT_NE(Graphics::FindBuiltinPixelShader(program), nullptr) << program;
    for (const char* file : {"Ailerons-Typeface.otf", "NotoSansKR-Medium.otf"}) {
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        const int32_t font = Font_AddFromFile(file, 32.0f, false, false, 32, 255);
        ASSERT_GE(font, 0) << file;
        Font_Get(font)->SetSDFEnabled(true);
        ASSERT_TRUE(Font_Get(font)->GetSDFEnabled()) << file;
        Font_SetCurrent(font);
        Font_ResolveCurrent();
        Text_Draw(4, 4, "H", -1, -1);
        const std::vector<uint32_t> f = Frame();
        ASSERT_EQ(f.size(), 64u * 64u);
        int32_t lit = 0, litFarAway = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const bool on = (f[size_t(y) * 64 + size_t(x)] & 0xFF) > 128;
                lit += on;
                litFarAway += on && x > 48;
            }
        EXPECT_GT(lit, 40) << file;  // the letter's two stems and bar
        EXPECT_EQ(litFarAway, 0) << file;
        Font_Delete(font);
    }
}

// ---- The ending sequence and its glow curve.

using GameEndingTest = gamedatatest::GameDataLoadTest;

TEST_F(GameEndingTest, TheEndingsMomentsReadBackInTheirOrder)
{
    const Description d = ReadGame();
    ASSERT_TRUE(ScanAndLoad(MakeDataFile(d, {}).Build())) << log;
    CSequence* ending = SequenceManager::GetSequence(Sequence_FindByName("EndingSequence"));
    ASSERT_NE(ending, nullptr);
    struct Moment {
        float frame;
        std::string function;
    };
    std::vector<Moment> moments;
    CKeyFrameStore<CMomentEventKey>* store = ending->momentKeyframes;
    for (int32_t k = 0; k < store->GetKeyframeCount(); ++k) {
        auto* key = static_cast<CMomentEventKey*>(store->At(k)->FirstKey());
        ASSERT_NE(key, nullptr);
        moments.push_back({store->At(k)->frame, key->event ? key->event : ""});
    }
    // The flight's stages in order, then the approach, the explosion's sound
    // and the collision with the star, inside the sequence.
    const std::vector<std::string> order = {"EndingMoment_Start", "EndingMoment_Thrust_1", "EndingMoment_Thrust_2",
                                            "EndingMoment_Thrust_3", "EndingMoment_Subtle_Thrust",
                                            "EndingMoment_End_Speedlines", "EndingSequence_Moment_5",
                                            "EndingMoment_Approach_SFX", "EndingMoment_Explode_SFX",
                                            "EndingMoment_Star_Collision"};
    ASSERT_EQ(moments.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(moments[i].function, order[i]);
        if (i > 0) EXPECT_GT(moments[i].frame, moments[i - 1].frame) << order[i];
    }
    EXPECT_LT(moments.back().frame, ending->length);

    // The central glow, read at 0 to 1.8 through the final stage: it grows
    // from nothing to full and holds there, so it does not come back.
    CAnimCurve* glow = AnimCurveManager::GetCurve(AnimCurve_FindByName("EndingGlowCurve"));
    ASSERT_NE(glow, nullptr);
    ASSERT_FALSE(glow->channels.empty());
    CAnimCurveChannel* channel = glow->channels[0];
    EXPECT_NEAR(channel->Evaluate(0.0f), 0.0f, 1e-5f);
    EXPECT_LT(channel->Evaluate(0.5f), 0.5f);
    EXPECT_NEAR(channel->Evaluate(1.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(channel->Evaluate(1.8f), 1.0f, 1e-5f);
}

}  // namespace

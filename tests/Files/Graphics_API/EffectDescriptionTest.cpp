// Effect descriptions: the FEDS chunk, JSON descriptions with their
// parameter blocks, descriptions made up from names, and the name table.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "Files/Code/ScriptError.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Shader/EffectDescriptions.h"
#include "support/ConsoleCapture.h"
#include "tools/datafile/ShaderChunkWriter.h"

namespace {

class EffectDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EffectsManager_Descriptions().Clear();
        ScriptError_ResetForTests();
    }
    void TearDown() override
    {
        EffectsManager_Descriptions().Clear();
        ScriptError_ResetForTests();
    }
    bool Load(const EffectDescriptionsChunk& chunk, std::vector<uint8_t>* damage = nullptr)
    {
        DataFileWriter w;
        chunk.AddTo(w);
        m_image = w.Build();
        for (const DataFileWriter::Placed& p : w.Layout())
            if (p.tag == "FEDS") {
                if (damage) WriteLE32(m_image.data() + p.payloadAt + 8, uint32_t(m_image.size()) - 2);
                ChunkReader reader(ChunkTag("FEDS"), m_image.data(), uint32_t(m_image.size()), p.payloadAt, p.length);
                return EffectsManager_LoadFEDS(reader);
            }
        return false;
    }
    static EffectDescription Parse(const char* json)
    {
        EffectDescription d;
        EffectDescription_ParseJSON(d, json);
        return d;
    }
    std::vector<uint8_t> m_image;
    ConsoleCapture m_console;
};

TEST_F(EffectDescriptionTest, RecordsAreStoredUnderTheirNameAndLaterOnesReplace)
{
    EffectDescriptionsChunk chunk;
    chunk.records.push_back({"fx_wave", R"({"name":"wave","type":"effect","scriptname":"scr_wave"})"});
    chunk.records.push_back({"fx_glow", R"({"name":"glow","type":"filter"})"});
    chunk.records.push_back({"fx_glow", R"({"name":"glow2","type":"filter"})"});
    ASSERT_TRUE(Load(chunk));
    const EffectDescription* wave = EffectsManager_Descriptions().Find("fx_wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->kind, EFFECT_KIND_EFFECT);
    EXPECT_EQ(wave->target, "scr_wave");
    EXPECT_EQ(wave->name, "wave");
    EXPECT_EQ(EffectsManager_GetDescription("fx_glow")->target, "glow2_shader");
    EXPECT_EQ(EffectsManager_Descriptions().Count(), 2);

    std::vector<uint8_t> damage;
    EXPECT_FALSE(Load(chunk, &damage));
}

TEST_F(EffectDescriptionTest, NamesWithoutDescriptionsAreMadeUp)
{
    const EffectDescription* filter = EffectsManager_GetDescription("_filter_blur");
    EXPECT_EQ(filter->kind, EFFECT_KIND_FILTER);
    EXPECT_EQ(filter->target, "_filter_blur_shader");
    EXPECT_TRUE(filter->params.empty());
    const EffectDescription* effect = EffectsManager_GetDescription("_effect_rain");
    EXPECT_EQ(effect->kind, EFFECT_KIND_EFFECT);
    EXPECT_EQ(effect->target, "_effect_rain");
    EXPECT_EQ(EffectsManager_GetDescription("_filter_blur"), filter);  // asked again: the same one
}

TEST_F(EffectDescriptionTest, ParametersGetTheirBlocksAndOptions)
{
    const EffectDescription d = Parse(R"({"name":"f","type":"filter","parameters":[
        {"name":"colour","type":"float","elements":4,"defaults":[1,0.5]},
        {"name":"one","type":"float","elements":1,"default":2,"min":0,"max":[8]},
        {"name":"loose","type":"float","default":2},
        {"name":"tex","type":"sampler","elements":1,"default":"sprNoise","options":"filter|repeat"},
        {"name":"grid","type":"int","elements":2,"arraysize":3,"defaults":[1,2,3,4,5,6,7]},
        {"name":"flag","type":"bool","elements":1,"default":true,"options":"repeat"},
        7,
        {"name":"huge","type":"float","elements":5000},
        {"name":"negative","type":"float","elements":-2},
        {"name":"odd","type":"vec9"}
    ]})");
    ASSERT_EQ(d.ParamCount(), 7);
    EXPECT_EQ(d.params[0].defaults->floats, (std::vector<float>{1, 0.5f, 0, 0}));
    EXPECT_EQ(d.params[1].defaults->floats, (std::vector<float>{2}));
    EXPECT_EQ(d.params[1].minValues->floats, (std::vector<float>{0}));
    EXPECT_EQ(d.params[1].maxValues->floats, (std::vector<float>{8}));
    EXPECT_FALSE(d.params[2].defaults.has_value());  // no "elements": no single value
    EXPECT_EQ(d.params[3].defaults->names, (std::vector<std::string>{"sprNoise"}));
    EXPECT_TRUE(d.params[3].repeat);
    EXPECT_TRUE(d.params[3].filter);
    EXPECT_EQ(d.params[4].defaults->ints, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(d.params[5].defaults->bools, (std::vector<uint8_t>{1}));
    EXPECT_FALSE(d.params[5].repeat);  // options only for samplers
    EXPECT_EQ(d.params[6].type, EFFECT_PARAM_NONE);
    const std::string console = m_console.text();
    size_t lines = 0;
    for (size_t at = console.find("Malformed parameter in filter/effect f"); at != std::string::npos;
         at = console.find("Malformed parameter in filter/effect f", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u);

    EffectDescription broken;
    EffectDescription_ParseJSON(broken, "{not json");
    EXPECT_EQ(RuntimeError_LastMessage(), std::string("JSON parse error"));
    EXPECT_FALSE(broken.name.has_value());
}

TEST_F(EffectDescriptionTest, TheTableAgreesWithAStandardMapOnRandomInserts)
{
    EffectDescriptionMap map;
    std::unordered_map<std::string, int32_t> reference;
    std::mt19937 random(7);
    for (int32_t i = 0; i < 3000; ++i) {
        const std::string key = "k" + std::to_string(random() % 1500);
        auto d = std::make_unique<EffectDescription>();
        d->kind = i;
        map.Insert(key, std::move(d));
        reference[key] = i;
    }
    EXPECT_EQ(map.Count(), int32_t(reference.size()));
    for (const auto& [key, kind] : reference) {
        const EffectDescription* d = map.Find(key);
        ASSERT_NE(d, nullptr) << key;
        EXPECT_EQ(d->kind, kind);
    }
    EXPECT_EQ(map.Find("absent"), nullptr);
    EXPECT_LE(map.Count(), int32_t(map.Capacity() * 0.6) + 1);
}

}  // namespace

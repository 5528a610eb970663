// The particle chunks as the writer lays them out: templates with their types,
// assets, instances and bursts of them, the information structs, and damaged
// chunks.
#include <cstring>

#include "Files/Code/Array.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Runner/ChunkReader.h"
#include "tests/Files/Particle/ParticleTestSupport.h"
#include "tools/datafile/ParticleChunkWriter.h"

namespace {

class ParticleAssetTest : public ParticleTest {
protected:
    void TearDown() override
    {
        ParticleAssets_Free();
        GameData_ClearLoadError();
        ParticleTest::TearDown();
    }

    // Four templates: 0 a burst with no delay, 1 empty, 2 a burst ten frames
    // late, 3 a stream. Asset 0 lists 3, 2, 0; asset 1 is empty.
    static ParticleChunks Fixture()
    {
        ParticleChunks chunks;
        EmitterTemplateDescription now;
        now.name = "now";
        now.mode = 1;
        now.number = 4.0f;
        now.x = 100.0f;
        now.y = 50.0f;
        now.width = 40.0f;
        now.height = 20.0f;
        now.colours[0] = 0x80FF0000u;  // bytes 0, 0, 255, 128
        now.lifeMin = 30.9f;
        now.lifeMax = 40.0f;
        EmitterTemplateDescription later = now;
        later.name = "later";
        later.delayMin = later.delayMax = 10.0f;
        EmitterTemplateDescription stream = now;
        stream.name = "stream";
        stream.mode = 0;
        stream.number = 2.0f;
        chunks.templates = {now, std::nullopt, later, stream};
        ParticleSystemDescription asset;
        asset.name = "psFire";
        asset.xorigin = 12;
        asset.templates = {3, 2, 0};
        chunks.systems = {asset, std::nullopt};
        return chunks;
    }

    // Writes the chunks into a file, then hands each to its reader.
    bool Load(const ParticleChunks& chunks, void (*damage)(std::vector<uint8_t>&, const DataFileWriter&) = nullptr)
    {
        DataFileWriter w;
        w.header.reset();
        chunks.AddTo(w);
        m_image = w.Build();
        if (damage != nullptr) damage(m_image, w);
        const DataFileWriter::Placed* psem = w.Find("PSEM");
        const DataFileWriter::Placed* psys = w.Find("PSYS");
        ChunkReader templates(ChunkTag("PSEM"), m_image.data(), uint32_t(m_image.size()), psem->payloadAt,
                              psem->length);
        ChunkReader assets(ChunkTag("PSYS"), m_image.data(), uint32_t(m_image.size()), psys->payloadAt, psys->length);
        return ParticleEmitterTemplates_Load(templates) && ParticleSystemAssets_Load(assets);
    }

    std::vector<uint8_t> m_image;
};

TEST_F(ParticleAssetTest, TemplatesMakeTypesAndAssetsListThem)
{
    ASSERT_TRUE(Load(Fixture()));
    ASSERT_EQ(ParticleEmitterTemplate_Count(), 4);
    EXPECT_EQ(ParticleEmitterTemplate_Get(1), nullptr);
    const ParticleEmitterTemplate* now = ParticleEmitterTemplate_Get(0);
    EXPECT_STREQ(now->name, "now");
    EXPECT_FLOAT_EQ(now->xmin, 80.0f);
    EXPECT_FLOAT_EQ(now->xmax, 120.0f);
    EXPECT_FLOAT_EQ(now->ymin, 40.0f);
    EXPECT_FLOAT_EQ(now->ymax, 60.0f);
    const ParticleType* type = ParticleType_Get(now->type);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(now->type, 0);  // the asset types take the lowest indices
    EXPECT_EQ(type->colourMode, 2);
    EXPECT_EQ(type->colours[0], 0x80FF0000u);
    EXPECT_FLOAT_EQ(type->alpha1, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(type->alpha2, 1.0f);
    EXPECT_EQ(type->life_min, 30);
    EXPECT_EQ(ParticleSystemAsset_Count(), 2);
    EXPECT_FALSE(ParticleSystemAsset_Exists(1));
    EXPECT_EQ(ParticleSystemAsset_Get(0)->templates, (std::vector<int32_t>{3, 2, 0}));
}

TEST_F(ParticleAssetTest, InstancesHoldTheTemplatesInReverseAndBurstOnTime)
{
    ASSERT_TRUE(Load(Fixture()));
    const int32_t system = Index("part_system_create", {PArg::Ref(kRefAsset, 0)});
    const ParticleSystem* s = ParticleSystem_Get(system);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->emitters.size(), 3u);
    EXPECT_STREQ(s->emitters[0]->name, "now");
    EXPECT_STREQ(s->emitters[1]->name, "later");
    EXPECT_STREQ(s->emitters[2]->name, "stream");
    EXPECT_EQ(s->assetId, 0);
    EXPECT_FALSE(s->destroyAtRoomEnd);
    EXPECT_EQ(s->emitters[0]->count, 4);  // burst at once
    EXPECT_EQ(s->emitters[1]->count, 0);
    for (int step = 1; step <= 10; ++step) {
        ParticleSystem_Update(system);
        EXPECT_EQ(s->emitters[1]->count, step < 10 ? 0 : 4) << step;
    }
    for (int step = 0; step < 20; ++step) ParticleSystem_Update(system);
    EXPECT_EQ(s->emitters[1]->count, 4);  // once only
    EXPECT_EQ(s->emitters[0]->count, 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_GE(P(system, 0, i)->x, 80.0f);
        EXPECT_LT(P(system, 0, i)->x, 120.0f);
    }

    Call("part_system_create", {PArg::Ref(kRefAsset, 1)});
    EXPECT_EQ(LastError(), "part_system_create particle system resource 1 does not exist");
}

TEST_F(ParticleAssetTest, BurstsFillEnabledEmittersAndAddTheMissing)
{
    ASSERT_TRUE(Load(Fixture()));
    const int32_t system = NewSystem();
    ParticleEmitter_Create(system);
    Call("part_particles_burst", {PArg::Ref(kRefSystem, system), 1000, 0, PArg::Ref(kRefAsset, 0)});
    const ParticleSystem* s = ParticleSystem_Get(system);
    ASSERT_EQ(s->emitters.size(), 3u);
    // Slot 0 takes the last template ("now", 4), slot 2 the stream (2), moved by x 1000.
    EXPECT_EQ(s->emitters[0]->count, 4);
    EXPECT_EQ(s->emitters[2]->count, 2);
    EXPECT_GE(P(system, 2, 0)->x, 1080.0f);
    EXPECT_EQ(s->emitters[1]->delayRemaining, 0.0);  // the emitters' own settings stay
    m_console.clear();
    Call("part_particles_burst", {PArg::Ref(kRefSystem, system), 0, 0, PArg::Ref(kRefAsset, 1)});
    EXPECT_NE(m_console.text().find("part_particles_burst :: particle system asset does not exist!"),
              std::string::npos);
}

TEST_F(ParticleAssetTest, InformationStructs)
{
    ASSERT_TRUE(Load(Fixture()));
    RValue info = Call("particle_get_info", {PArg::Ref(kRefAsset, 0)});
    ASSERT_EQ(RValue_Kind(&info), uint32_t(VALUE_OBJECT));
    VQObjectBase* o = info.obj;
    RValue* name = o->FindProperty("name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(RValue_StringText(name), "psFire");
    EXPECT_EQ(o->FindProperty("xorigin")->real, 12.0);
    RValue* emitters = o->FindProperty("emitters");
    ASSERT_EQ(RValue_Kind(emitters), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(ArrayRef_Length(emitters->arr), 3);
    const char* order[] = {"now", "later", "stream"};
    for (int32_t i = 0; i < 3; ++i) {
        VQObjectBase* e = ArrayRef_ItemAt(emitters->arr, i)->obj;
        EXPECT_STREQ(RValue_StringText(e->FindProperty("name")), order[i]);
        EXPECT_EQ(uint32_t(e->FindProperty("ind")->bits), uint32_t(i));
        EXPECT_EQ(e->FindProperty("xmin")->real, 80.0);
        VQObjectBase* type = e->FindProperty("parttype")->obj;
        ASSERT_NE(type, nullptr);
        EXPECT_NEAR(type->FindProperty("alpha1")->real, 128.0 / 255.0, 1e-6);
        EXPECT_EQ(RValue_Kind(type->FindProperty("additive")), uint32_t(VALUE_BOOL));
    }
    RValue_ReleaseIfRef(&info);

    const int32_t empty = NewSystem();
    RValue none = Call("part_system_get_info", {PArg::Ref(kRefSystem, empty)});
    ASSERT_EQ(RValue_Kind(&none), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(RValue_Kind(none.obj->FindProperty("emitters")), uint32_t(VALUE_REAL));
    EXPECT_STREQ(RValue_StringText(none.obj->FindProperty("name")), "");
    RValue_ReleaseIfRef(&none);
    for (const auto& [index, exists] : {std::pair{0, true}, std::pair{1, false}, std::pair{-1, false}, std::pair{9, false}}) {
        RValue r = Call("particle_exists", {PArg::Ref(kRefAsset, index)});
        EXPECT_EQ(RValue_Kind(&r), uint32_t(VALUE_BOOL));
        EXPECT_EQ(r.real != 0.0, exists) << index;
    }
    EXPECT_EQ(LastError(), "");
}

// Damaged chunks fail the load with the chunk named, and build nothing.
TEST_F(ParticleAssetTest, DamagedChunksFailCleanly)
{
    using Damage = void (*)(std::vector<uint8_t>&, const DataFileWriter&);
    auto put = [](std::vector<uint8_t>& image, uint32_t at, uint32_t value) { std::memcpy(&image[at], &value, 4); };
    static decltype(put) s_put = put;
    struct Case {
        const char* what;
        Damage damage;
    };
    const Case cases[] = {
        {"template count past the chunk",
         [](std::vector<uint8_t>& image, const DataFileWriter& w) { s_put(image, w.Find("PSEM")->payloadAt + 4, 0x40000000u); }},
        {"template offset past the file",
         [](std::vector<uint8_t>& image, const DataFileWriter& w) { s_put(image, w.Find("PSEM")->payloadAt + 8, 0xFFFFFF00u); }},
        {"template record cut by the file's end",
         [](std::vector<uint8_t>& image, const DataFileWriter& w) {
             s_put(image, w.Find("PSEM")->payloadAt + 8, uint32_t(image.size()) - 100);
         }},
        {"template name outside the file",
         [](std::vector<uint8_t>& image, const DataFileWriter& w) { s_put(image, w.LabelOffset("PSEM:t0"), 0xFFFFFFF0u); }},
        {"asset offset past the file",
         [](std::vector<uint8_t>& image, const DataFileWriter& w) { s_put(image, w.Find("PSYS")->payloadAt + 8, 0x7FFFFFF0u); }},
        {"asset emitter count past the file",
         [](std::vector<uint8_t>& image, const DataFileWriter& w) { s_put(image, w.LabelOffset("PSYS:s0") + 20, 0x3FFFFFFFu); }},
        {"negative asset emitter count",
         [](std::vector<uint8_t>& image, const DataFileWriter& w) { s_put(image, w.LabelOffset("PSYS:s0") + 20, 0x80000000u); }},
        {"template index past the table",
         [](std::vector<uint8_t>& image, const DataFileWriter& w) { s_put(image, w.LabelOffset("PSYS:s0") + 24, 4); }},
        {"negative template index",
         [](std::vector<uint8_t>& image, const DataFileWriter& w) { s_put(image, w.LabelOffset("PSYS:s0") + 28, 0xFFFFFFFFu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameData_ClearLoadError();
        ParticleAssets_Free();
        Particles_Reset();
        EXPECT_FALSE(Load(Fixture(), c.damage));
        const std::string error = GameData_LoadError();
        EXPECT_TRUE(error.find("PSEM") != std::string::npos || error.find("PSYS") != std::string::npos) << error;
        EXPECT_EQ(ParticleSystemAsset_Count(), 0);
    }
}

}  // namespace

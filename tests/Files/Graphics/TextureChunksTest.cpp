// The page chunks through the loader: pages made from "RAW " images and
// external pages, entries rewritten to texture ids, embedded images and the
// fallback, the texture_* built-ins, and damaged chunks that fail cleanly.
#include <cmath>

#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Run/GameDataTestSupport.h"
#include "Files/Run/MainThread.h"
#include "support/ImageFixtures.h"
#include "tools/datafile/TextureChunkWriter.h"

namespace {

using drawtest::Drawn;
using rendertest::V24;

class TextureChunksTest : public GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        MainThread_Register();
        rendertest::ResetRendererGlobals();
        g_WindowInfo.width = g_WindowInfo.height = 64;
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0));
        SetDrawDepth(0.0f);
        Graphics_RegisterBuiltins();
        Tileset_RegisterTextureBuiltins();
    }
    void TearDown() override
    {
        Graphics::Shutdown();
        rendertest::ResetRendererGlobals();
        GameDataTest::TearDown();
    }

    // Three pages: a 4 x 2 raw image, an external 32 x 16 page and a 6 x 3
    // PNG; entries on each, one with a page index past the list, and the
    // fallback image.
    static TextureChunks Description()
    {
        TextureChunks t;
        std::vector<uint32_t> pixels(8, 0xFF00FF00u);
        TexturePageDescription raw;
        raw.image = RawImage(4, 2, pixels);
        raw.mips = 2;
        TexturePageDescription external;
        external.width = 32;
        external.height = 16;
        external.groupFile = 3;
        TexturePageDescription png;
        png.image = imagefx::EncodeRGBA(6, 3, imagefx::Bytes(6 * 3 * 4, 0x80));
        t.pages = {raw, external, png};
        t.entries = {
            {0, 0, 4, 2, 0, 0, 4, 2, 4, 2, 0},      // the whole raw page
            {8, 4, 16, 8, 1, 1, 16, 8, 20, 10, 1},  // on the external page
            {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 7},      // no such page
            {1, 1, 4, 2, 0, 0, 4, 2, 4, 2, 2},      // on the PNG page
        };
        t.embedded = {{"pt_shape_disk", 2}, {"__fallbacktexture__", 0}};
        return t;
    }

    bool LoadWith(const TextureChunks& t)
    {
        DataFileWriter writer;
        t.AddTo(writer);
        m_bytes = writer.Build();
        m_writer = std::move(writer);
        return ScanAndLoad(m_bytes);
    }

    TPE* Entry(int32_t i)
    {
        return reinterpret_cast<TPE*>(GameData_Image() + m_writer.LabelOffset("TPAG:e" + std::to_string(i)));
    }

    std::vector<Drawn> Take()
    {
        Graphics::Flush();
        std::vector<Drawn> out;
        for (const d3d11::DrawRecord& d : d3d11::GetRecording(g_Display.device)->draws) {
            Drawn drawn{d.topology, d.vertexStride, {}, {}};
            drawn.v24.resize(d.vertexStride == 24 ? d.vertices.size() / 24 : 0);
            if (!drawn.v24.empty()) std::memcpy(drawn.v24.data(), d.vertices.data(), d.vertices.size());
            out.push_back(std::move(drawn));
        }
        d3d11::GetRecording(g_Display.device)->Clear();
        return out;
    }

    static RValue Pointer(const void* p)
    {
        RValue v;
        RValue_InitUndefined(&v);
        v.ptr = const_cast<void*>(p);
        v.kind = VALUE_PTR;
        return v;
    }
    static RValue Number(double d)
    {
        RValue v;
        RValue_InitReal(&v, d);
        return v;
    }
    double Real(const char* name, RValue arg)
    {
        LocalValue r;
        drawtest::CallBuiltin(r.v, name, &arg, 1);
        return RValue_Kind(&r.v) == VALUE_REAL ? r.v.real : std::nan("");
    }
    std::vector<double> UVs(const char* name, RValue arg)
    {
        LocalValue r;
        drawtest::CallBuiltin(r.v, name, &arg, 1);
        std::vector<double> out;
        if (RValue_Kind(&r.v) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < ArrayRef_Length(r.v.arr); ++i) out.push_back(ArrayRef_ItemAt(r.v.arr, i)->real);
        return out;
    }

    std::vector<uint8_t> m_bytes;
    DataFileWriter m_writer;
    d3d11test::BackingScope m_backing{d3d11test::RecordingConfig()};
};

TEST_F(TextureChunksTest, PagesEntriesAndTheFallbackLoadFromTheFile)
{
    ASSERT_TRUE(LoadWith(Description())) << log << GameData_LoadError();
    EXPECT_NE(log.find("what!!!!\n"), std::string::npos) << log;
    int32_t count = 0;
    const int32_t* remap = Texture_PageRemap(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(Entry(0)->texturePage, remap[0]);
    EXPECT_EQ(Entry(1)->texturePage, remap[1]);
    EXPECT_EQ(Entry(2)->texturePage, 7);  // left as it was

    const TexturePage* raw = Texture_Get(remap[0]);
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->Ready());
    EXPECT_EQ(raw->width, 4);
    EXPECT_EQ(raw->dataFilePage, 0);
    EXPECT_EQ(raw->mipLevels, 2);
    EXPECT_TRUE(raw->texture->flags & TEX_MARKED_MIPS);
    const TexturePage* external = Texture_Get(remap[1]);
    ASSERT_NE(external, nullptr);
    EXPECT_FALSE(external->Ready());
    EXPECT_EQ(external->width, 32);
    EXPECT_EQ(external->textureHeight, 16);
    EXPECT_EQ(external->groupFile, 3);
    EXPECT_FLOAT_EQ(external->invWidth, 1.0f / 32);
    // The PNG page goes through the image decoders: sized from its header,
    // resident, its source the file's own bytes.
    EXPECT_EQ(Entry(3)->texturePage, remap[2]);
    const TexturePage* png = Texture_Get(remap[2]);
    ASSERT_NE(png, nullptr);
    EXPECT_TRUE(png->Ready());
    EXPECT_EQ(png->width, 6);
    EXPECT_EQ(png->textureHeight, 3);
    EXPECT_FLOAT_EQ(png->invWidth, 1.0f / 6);
    EXPECT_EQ(png->texture->sourceData, GameData_Image() + m_writer.LabelOffset("TXTR:d2"));
    DecodedSource decoded;
    ASSERT_TRUE(Texture_DecodeSource(png->texture, &decoded));
    EXPECT_EQ(decoded.width, 6);
    EXPECT_EQ(decoded.pixels[3], 0x80);
    Texture_ReleaseDecoded(&decoded);

    ASSERT_NE(Texture_Fallback(), nullptr);
    EXPECT_EQ(Texture_Fallback()->entry, Entry(0));
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_disk", false)->entry, Entry(2));
    EXPECT_EQ(EmbeddedImage_Find("disk", true)->entry, Entry(2));
    EXPECT_EQ(EmbeddedImage_Find("disk", false), nullptr);

    // The external page draws with the fallback's texture at its own coordinates.
    Take();
    ASSERT_TRUE(TPE_Draw(Entry(1), 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v24.size(), 6u);
    EXPECT_FLOAT_EQ(d[0].v24[0].u, 8.0f / 32);
    EXPECT_FLOAT_EQ(d[0].v24[2].v, 12.0f / 16);
    EXPECT_TRUE(Texture_Get(remap[1])->borrowed);
    EXPECT_EQ(Texture_Get(remap[1])->texture, raw->texture);
    // A texture id that is not resident takes no substitute.
    EXPECT_FALSE(Texture_Draw(remap[1], 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    // The bad entry has no texture at all.
    EXPECT_FALSE(TPE_Draw(Entry(2), 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
}

TEST_F(TextureChunksTest, TextureQueriesFollowOnlyLiveEntries)
{
    ASSERT_TRUE(LoadWith(Description()));
    int32_t count = 0;
    const int32_t* remap = Texture_PageRemap(&count);
    EXPECT_EQ(Real("texture_get_width", Number(-1)), 1.0);
    EXPECT_EQ(Real("texture_get_width", Number(remap[0])), 1.0);  // a data-file page
    EXPECT_EQ(Real("texture_get_width", Number(remap[1])), 1.0);  // external: 32 x 1/32
    EXPECT_EQ(Real("texture_get_height", Number(3)), 1.0);
    EXPECT_EQ(Real("texture_get_width", Pointer(Entry(1))), 1.0);

    const std::vector<double> uvs = UVs("texture_get_uvs", Pointer(Entry(1)));
    const std::vector<double> expected = {8.0 / 32, 4.0 / 16, 24.0 / 32, 12.0 / 16, 1, 1, 16.0 / 20, 8.0 / 10};
    EXPECT_EQ(uvs, expected);
    const std::vector<double> none = {0, 0, 1, 1, 0, 0, 1, 1};
    EXPECT_EQ(UVs("texture_get_uvs", Number(remap[0])), none);
    // Addresses that are no live entry are never followed.
    const uint8_t* inside = reinterpret_cast<const uint8_t*>(Entry(1)) + 1;
    const int32_t stack = 0;
    for (const void* bogus : {static_cast<const void*>(inside), static_cast<const void*>(&stack),
                              reinterpret_cast<const void*>(uintptr_t(0x10)),
                              reinterpret_cast<const void*>(~uintptr_t(0) - 7)}) {
        EXPECT_EQ(UVs("texture_get_uvs", Pointer(bogus)), none);
        EXPECT_EQ(Real("texture_get_width", Pointer(bogus)), 1.0);
        RuntimeError_ClearLast();
        EXPECT_THROW(Primitive_Begin(4, intptr_t(bogus)), VQPKXException);
        EXPECT_STREQ(RuntimeError_LastMessage(), "Illegal texture supplied.");
    }
    // A live entry maps primitive texture coordinates onto its rectangle.
    ASSERT_TRUE(Primitive_Begin(4, intptr_t(Entry(0))));
    Primitive_AddVertexTexture(0, 0, 1, 1);
    EXPECT_EQ(Primitive_Count(), 1);

    for (const double scale : {0.0, -4.0, 3.0}) {
        RuntimeError_ClearLast();
        Real("texture_global_scale", Number(scale));
        EXPECT_NE(std::string(RuntimeError_LastMessage()).find("power of 2"), std::string::npos);
    }
    Real("texture_global_scale", Number(4));
    EXPECT_EQ(Texture_GetGlobalScale(), 4);
    RuntimeError_ClearLast();
    Real("tileset_get_uvs", Number(0));
    EXPECT_STREQ(RuntimeError_LastMessage(), "Trying to get texture from non-existing tileset.");
}

TEST_F(TextureChunksTest, DamagedChunksFailTheLoadNamingTheChunk)
{
    struct Damage {
        const char* name;
        const char* chunk;
        std::function<void(std::vector<uint8_t>&, const DataFileWriter&)> apply;
    };
    auto word = [](std::vector<uint8_t>& b, uint32_t at, uint32_t v) { WriteLE32(b.data() + at, v); };
    const Damage damages[] = {
        {"page count past the chunk", "TXTR",
         [&](auto& b, const auto& w) { word(b, w.Find("TXTR")->payloadAt, 1000); }},
        {"page record outside the file", "TXTR",
         [&](auto& b, const auto& w) { word(b, w.Find("TXTR")->payloadAt + 4, uint32_t(b.size() - 4)); }},
        {"image data past the file", "TXTR",
         [&](auto& b, const auto& w) { word(b, w.LabelOffset("TXTR:p0") + 8, 0x7FFFFFFF); }},
        {"image offset past the file", "TXTR",
         [&](auto& b, const auto& w) { word(b, w.LabelOffset("TXTR:p0") + 24, uint32_t(b.size() + 100)); }},
        {"entry count past the chunk", "TPAG",
         [&](auto& b, const auto& w) { word(b, w.Find("TPAG")->payloadAt, 0xFFFFFFFF); }},
        {"entry outside the file", "TPAG",
         [&](auto& b, const auto& w) { word(b, w.Find("TPAG")->payloadAt + 4, uint32_t(b.size() - 10)); }},
        {"entry not aligned", "TPAG",
         [&](auto& b, const auto& w) { word(b, w.Find("TPAG")->payloadAt + 4, w.LabelOffset("TPAG:e0") + 1); }},
        {"image count past the chunk", "EMBI",
         [&](auto& b, const auto& w) { word(b, w.Find("EMBI")->payloadAt + 4, 0x20000000); }},
        {"name outside the file", "EMBI",
         [&](auto& b, const auto& w) { word(b, w.Find("EMBI")->payloadAt + 8, uint32_t(b.size() + 1)); }},
        {"embedded entry outside the file", "EMBI",
         [&](auto& b, const auto& w) { word(b, w.Find("EMBI")->payloadAt + 12, uint32_t(b.size() - 2)); }},
    };
    for (const Damage& damage : damages) {
        DataFileWriter writer;
        Description().AddTo(writer);
        std::vector<uint8_t> bytes = writer.Build();
        damage.apply(bytes, writer);
        log.clear();
        EXPECT_FALSE(ScanAndLoad(bytes)) << damage.name;
        EXPECT_NE(GameData_LoadError().find(std::string("chunk ") + damage.chunk), std::string::npos)
            << damage.name << ": " << GameData_LoadError();
        GameData_Free();
    }
    // Another EMBI version leaves no embedded images and no fallback.
    TextureChunks t = Description();
    t.embeddedVersion = 2;
    ASSERT_TRUE(LoadWith(t));
    EXPECT_EQ(EmbeddedImage_Count(), 0);
    EXPECT_EQ(Texture_Fallback(), nullptr);
    EXPECT_FALSE(TPE_Draw(Entry(1), 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
}

}  // namespace

// Shader assets: the SHDR chunk, the native form, uniform packing, the
// pending/current shader with its standard constants, and drawing with a GLSL
// program on OpenGL under the offscreen driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/EventContext.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Graphics/VertexTestSupport.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/GreyShaderGlsl.h"
#include "Files/Graphics_API/RendererTestSupport.h"
#include "Files/Runner/ChunkReader.h"
#include "tools/datafile/ShaderChunkWriter.h"

namespace {

using rendertest::V24;
using vertextest::Arg;

// A data file holding only the shader chunk; the image lives as long as the
// shaders that point into it.
struct ShaderFile {
    std::vector<uint8_t> image;
    bool ok = false;
    std::string error;
    explicit ShaderFile(const ShaderChunk& chunk)
    {
        DataFileWriter w;
        chunk.AddTo(w);
        image = w.Build();
        for (const DataFileWriter::Placed& p : w.Layout())
            if (p.tag == "SHDR") ok = Load(p.payloadAt, p.length);
    }
    bool Load(uint32_t at, uint32_t length)
    {
        ChunkReader reader(ChunkTag("SHDR"), image.data(), uint32_t(image.size()), at, length);
        const bool loaded = Shader_LoadChunk(reader);
        return loaded;
    }
};

// The containers of the entry's programs, made from their reflections.
ShaderDescription Compiled(ShaderDescription s)
{
    if (s.vertex) s.vertexBytecode = d3d11::BuildShaderBytecode(*s.vertex);
    if (s.pixel) s.pixelBytecode = d3d11::BuildShaderBytecode(*s.pixel);
    return s;
}

ShaderDescription Textured(const std::string& name, const std::string& pixelUniform = "u_tint")
{
    ShaderDescription s;
    s.name = name;
    s.vertex = MakeTexturedVertexReflection();
    s.pixel = MakeTexturedPixelReflection(pixelUniform);
    return Compiled(s);
}

using greyglsl::kGreyPixel;
using greyglsl::kGreyVertex;

class ShaderTest : public vertextest::VertexFixture {
protected:
    void SetUp() override
    {
        VertexFixture::SetUp();
        Shader_RegisterBuiltins();
    }
    void TearDown() override
    {
        Shader_Clear();
        VertexFixture::TearDown();
    }
    // The bytes of uniform `index` in the current shader's shadow block.
    std::vector<float> Floats(int32_t index, size_t n)
    {
        NativeShader* native = Shader_CurrentNative();
        std::vector<float> out(n);
        if (native) std::memcpy(out.data(), native->uniforms[size_t(index)].address, n * 4);
        return out;
    }
};

TEST_F(ShaderTest, TheTableReadsEntriesNamesKindsAndErrors)
{
    ShaderChunk chunk;
    chunk.shaders.push_back(Textured("shA"));
    chunk.shaders.push_back(std::nullopt);
    chunk.shaders.push_back(Textured("shA"));  // same name: the lower id wins
    ShaderDescription vsError;
    vsError.name = "vsBroken";
    vsError.vertexError = "line 3: unknown identifier";
    chunk.shaders.push_back(vsError);
    ShaderDescription psError;
    psError.name = "psBroken";
    psError.pixelError = "line 7: bad sampler";
    chunk.shaders.push_back(psError);
    ShaderDescription none;
    none.name = "none";
    none.extended = true;
    none.kind = 3;
    chunk.shaders.push_back(none);
    ShaderDescription extended = Textured("ext");
    extended.extended = true;
    extended.version = 1;
    extended.extraValues = {1, 2, 3, 4};
    chunk.shaders.push_back(extended);
    ShaderFile file(chunk);
    ASSERT_TRUE(file.ok);

    ASSERT_EQ(Shader_Count(), 7);
    EXPECT_FALSE(Shader_Exists(1));
    EXPECT_STREQ(Shader_GetName(1), "<undefined>");
    EXPECT_STREQ(Shader_GetName(99), "<undefined>");
    EXPECT_EQ(Shader_FindByName("shA"), 0);
    EXPECT_EQ(Shader_FindByName("SHA"), -1);
    std::vector<int32_t> ids;
    Shader_CollectIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3, 4, 5, 6}));

    struct Case {
        int32_t id;
        const char* error;  // null: usable
        uint8_t stage;
        int32_t kind;
    };
    const Case cases[] = {
        {0, nullptr, 0, 1},
        {3, "line 3: unknown identifier", 0, 1},
        {4, "line 7: bad sampler", 1, 1},
        {5, "Invalid shader", 0, 3},
        {6, nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const CShader* s = Shader_Get(c.id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, c.kind);
        if (c.error) {
            ASSERT_TRUE(s->errorText.has_value());
            EXPECT_EQ(*s->errorText, c.error);
            EXPECT_EQ(s->errorStage, c.stage);
            EXPECT_EQ(s->nativeIndex, -1);
        } else {
            EXPECT_FALSE(s->errorText.has_value());
            EXPECT_GE(s->nativeIndex, 0);
        }
    }
    EXPECT_EQ(Shader_Get(6)->extraValues[3], 4u);
    EXPECT_EQ(Shader_Get(0)->attributeCount, 3);
    EXPECT_STREQ(Shader_Get(0)->attributes[1], "in_Colour");
    EXPECT_NE(m_console.text().find("Invalid shader (is it marked as incompatible type for this target?) \"none\""),
              std::string::npos);

    // Making a broken shader current raises its report; it stays current.
    const EventContext event = g_CurrentEvent;
    g_CurrentEvent.eventType = 3;
    Call("shader_set", {Arg::Ref(0x1000008, 4)});
    EXPECT_EQ(Error(), "line 7: bad sampler");
    EXPECT_TRUE(g_ShaderCompileContext.fragment);
    EXPECT_STREQ(g_ShaderCompileContext.shaderName, "psBroken");
    EXPECT_EQ(g_CurrentEvent.eventType, EVENT_CONTEXT_NONE);
    g_CurrentEvent = event;
    EXPECT_EQ(Shader_GetCurrent(), Shader_Get(4));
    Call("shader_is_compiled", {4});
    EXPECT_EQ(Real(), 0);
    Call("shader_is_compiled", {0});
    EXPECT_EQ(Real(), 1);
    Call("shader_set", {7});
    EXPECT_EQ(Error(), "Illegal shader handle");
}

TEST_F(ShaderTest, DamagedChunksFailNamingTheChunk)
{
    ShaderChunk chunk;
    ShaderDescription s = Textured("one");
    s.vertexGlsl = "void main() {}";
    chunk.shaders.push_back(s);
    DataFileWriter w;
    chunk.AddTo(w);
    std::vector<uint8_t> good = w.Build();
    uint32_t at = 0, length = 0;
    for (const DataFileWriter::Placed& p : w.Layout())
        if (p.tag == "SHDR") at = p.payloadAt, length = p.length;
    ASSERT_GT(length, 0u);
    const uint32_t entry = ReadLE32(good.data() + at + 4);
    const uint32_t vblob = ReadLE32(good.data() + entry + 32);
    struct Damage {
        const char* what;
        uint32_t offset;
        uint32_t value;
    };
    const Damage damages[] = {
        {"count", at, 1000},
        {"entry offset", at + 4, 0x7FFFFFF0u},
        {"name", entry, uint32_t(good.size()) + 8},
        {"GLSL text", entry + 16, 0xFFFFFFF0u},
        {"attribute count", entry + 40, 0x40000000u},
        {"vertex blob", entry + 32, uint32_t(good.size()) - 8},
        {"uniform count", vblob + 8, 0x10000000u},
        {"bytecode size", vblob + 24, 0x7FFFFFFFu},
        {"uniform table", vblob + 32, 0xFFFFFF00u},
        {"constant buffer size", vblob + ReadLE32(good.data() + vblob + 28) + 16, 0x7FFFFFF0u},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad = good;
        WriteLE32(bad.data() + d.offset, d.value);
        ChunkReader reader(ChunkTag("SHDR"), bad.data(), uint32_t(bad.size()), at, length);
        EXPECT_FALSE(Shader_LoadChunk(reader));
        Shader_Clear();
    }
}

TEST_F(ShaderTest, LookUpsAndUniformPacking)
{
    using namespace d3d11;
    ShaderDescription s = Textured("packing");
    ShaderConstantBuffer cb;
    cb.name = "Arrays";
    cb.size = 256;
    cb.bindPoint = 1;
    auto add = [&cb](const char* name, uint32_t offset, uint32_t size, VariableClass cls, uint16_t rows,
                     uint16_t columns, uint16_t elements) {
        ShaderVariable v;
        v.name = name;
        v.offset = offset;
        v.size = size;
        v.varClass = cls;
        v.rows = rows;
        v.columns = columns;
        v.elements = elements;
        cb.variables.push_back(v);
    };
    add("_floats", 0, 148, VariableClass::Scalar, 1, 1, 10);
    add("pairs", 160, 56, VariableClass::Vector, 1, 2, 4);
    add("m3", 0, 44, VariableClass::MatrixRows, 3, 3, 0);       // overlaps: only the view of the test
    add("past", 250, 16, VariableClass::Vector, 1, 4, 0);       // reaches past the buffer: dropped
    s.vertex->constantBuffers.push_back(cb);
    s.pixel->bindings.push_back({"sampler__noise", InputType::Sampler, 3, 1, 0});
    ShaderChunk chunk;
    chunk.shaders.push_back(Compiled(s));
    ShaderFile file(chunk);
    ASSERT_TRUE(file.ok);
    CShader* shader = Shader_Get(0);
    ASSERT_NE(shader, nullptr);

    const std::string longName(5000, 'x');
    EXPECT_EQ(Shader_GetUniformIndex(shader, "floats"), Shader_GetUniformIndex(shader, "_floats"));
    EXPECT_EQ(Shader_GetUniformIndex(shader, "past"), -1);
    EXPECT_EQ(Shader_GetUniformIndex(shader, longName.c_str()), -1);
    EXPECT_EQ(Shader_GetSamplerIndex(shader, "noise"), 3);  // the register, not the position
    EXPECT_EQ(Shader_GetSamplerIndex(shader, "bx_BaseTexture"), 0);
    EXPECT_EQ(shader->baseTextureSampler, 0);

    ShaderSet(0);
    NativeShader* native = Shader_CurrentNative();
    ASSERT_NE(native, nullptr);
    const int32_t floats = Shader_GetUniformIndex(shader, "floats");
    float ten[11];
    for (int32_t i = 0; i < 11; ++i) ten[i] = float(i + 1);
    ASSERT_TRUE(NativeShader_SetUniformData(native, floats, ten, 40));
    const std::vector<float> placed = Floats(floats, 37);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(placed[size_t(4 * i)], float(i + 1)) << i;
    EXPECT_FALSE(NativeShader_SetUniformData(native, floats, ten, 44));
    EXPECT_NE(m_console.text().find("Trying to set too much data for shader uniform _floats..."), std::string::npos);
    EXPECT_FALSE(NativeShader_SetUniformData(native, floats, ten, 2));
    EXPECT_NE(m_console.text().find("Trying to set too little data for shader uniform _floats..."), std::string::npos);
    Call("shader_set_uniform_f_array", {floats, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
    EXPECT_EQ(Error(), "shader_set_uniform_f_array: Array too large for shader");

    const int32_t pairs = Shader_GetUniformIndex(shader, "pairs");
    Call("shader_set_uniform_f", {pairs, 7, 8});
    EXPECT_EQ(Floats(pairs, 2), (std::vector<float>{7, 8}));
    Call("shader_set_uniform_f", {pairs, 1, 2, 3, 4, 5, 6});  // only four taken
    EXPECT_EQ(Floats(pairs, 6), (std::vector<float>{1, 2, 0, 0, 3, 4}));

    // A kind-1 shader's square matrices are transposed into rows of four.
    const int32_t m3 = Shader_GetUniformIndex(shader, "m3");
    const float in[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(NativeShader_SetUniformData(native, m3, in, 36));
    EXPECT_EQ(Floats(m3, 11), (std::vector<float>{1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9}));

    Call("shader_current");
    EXPECT_EQ(RValue_Kind(&m_result.v), uint32_t(VALUE_REF));
    EXPECT_EQ(RefIndex(), 0);
    Call("shader_set_uniform_matrix_array", {1, {1, 2, 3}});
    EXPECT_EQ(Error(), "Illegal array count");
    Call("shader_set_uniform_f_array", {1, 2});
    EXPECT_EQ(Error(), "Illegal argument type");
    Call("shader_reset");
    EXPECT_EQ(Shader_GetCurrent(), nullptr);
    EXPECT_EQ(Graphics::GetBaseTextureStage(), 0);
    Call("shader_current");
    EXPECT_EQ(Real(), -1);
}

TEST_F(ShaderTest, ApplyWritesTheStandardConstantsIntoTheRecordedBuffers)
{
    using namespace d3d11;
    ShaderDescription s = Textured("standard");
    ShaderConstantBuffer fog;
    fog.name = "Fog";
    fog.size = 48;
    fog.bindPoint = 1;
    ShaderVariable v;
    v.name = "bx_FogColour", v.offset = 0, v.size = 16, v.varClass = VariableClass::Vector, v.columns = 4;
    fog.variables.push_back(v);
    v.name = "bx_RcpFogRange", v.offset = 16, v.size = 4, v.columns = 1;
    fog.variables.push_back(v);
    v.name = "bx_AlphaRefValue", v.offset = 20, v.size = 4;
    fog.variables.push_back(v);
    s.pixel->constantBuffers.push_back(fog);
    s.pixel->bindings.push_back({"Fog", InputType::CBuffer, 1, 1, 0});
    ShaderChunk chunk;
    chunk.shaders.push_back(Compiled(s));
    ShaderFile file(chunk);
    ASSERT_TRUE(file.ok);

    Call("gpu_set_fog", {1, 0x0000FF, 10, 10});  // equal start and end: range 1
    Call("gpu_set_alphatestref", {51});
    ShaderSet(0);
    V24* tri = static_cast<V24*>(Graphics::AllocVerts(4, Graphics::GetWhiteTexture(), 24, 3));
    tri[0] = V24{0, 0, 0xFFFFFFFFu, 0, 0, 0};
    tri[1] = V24{1, 0, 0xFFFFFFFFu, 8, 0, 0};
    tri[2] = V24{0, 1, 0xFFFFFFFFu, 0, 8, 0};
    Graphics::Flush();
    Call("gpu_set_fog", {0, 0, 0, 0});
    Call("gpu_set_alphatestref", {0});
    ASSERT_FALSE(Recording()->draws.empty());
    const DrawRecord& d = Recording()->draws.back();
    ASSERT_GE(d.psConstants[1].size(), 24u);
    float got[6];
    std::memcpy(got, d.psConstants[1].data(), 24);
    EXPECT_FLOAT_EQ(got[0], 1.0f);  // red byte of 0xFF0000FF
    EXPECT_FLOAT_EQ(got[2], 0.0f);
    EXPECT_FLOAT_EQ(got[3], 1.0f);
    EXPECT_FLOAT_EQ(got[4], 1.0f);
    EXPECT_FLOAT_EQ(got[5], 0.2f);
    // The matrices: the world-view-projection of the frame, transposed for kind 1.
    ASSERT_GE(d.vsConstants[0].size(), 320u);
    float wvp[16], mine[16];
    std::memcpy(wvp, d.vsConstants[0].data() + 256, 64);
    Graphics::GetMatrix(4, mine);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(wvp[r * 4 + c], mine[c * 4 + r]);
    EXPECT_EQ(d.vertexShader, Shader_CurrentNative()->vs->GetId());
}

// ---- Drawing with GLSL on OpenGL.

class ShaderGLTest : public rendertest::RendererGLFixture {
protected:
    void TearDown() override
    {
        Shader_Clear();
        ScriptError_ResetForTests();
        rendertest::RendererGLFixture::TearDown();
    }
    // A red quad over the whole 64 x 64 frame through shader `id` (-1: none).
    std::vector<uint32_t> DrawRed(int32_t id, float tintGreen = -1)
    {
        EXPECT_TRUE(Graphics::BeginFrame());
        Graphics::SetViewport(0, 0, 64, 64);
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        ShaderSet(id);
        if (tintGreen >= 0) {
            RValue args[5];
            RValue_InitReal(&args[0], Shader_GetUniformIndex(Shader_Get(id), "u_tint"));
            RValue_InitReal(&args[1], 0);
            RValue_InitReal(&args[2], tintGreen);
            RValue_InitReal(&args[3], 0);
            RValue_InitReal(&args[4], 0);
            ShaderSetUniformF(5, args);
        }
        V24* q = static_cast<V24*>(Graphics::AllocVerts(4, Graphics::GetWhiteTexture(), 24, 6));
        const uint32_t red = 0xFF0000FFu;
        q[0] = V24{0, 0, red, 0, 0, 0};
        q[1] = V24{1, 0, red, 64, 0, 0};
        q[2] = V24{0, 1, red, 0, 64, 0};
        q[3] = V24{1, 0, red, 64, 0, 0};
        q[4] = V24{1, 1, red, 64, 64, 0};
        q[5] = V24{0, 1, red, 0, 64, 0};
        ShaderReset();
        Graphics::EndScene();
        return Read(Graphics::GetFrameTarget()->resources->texture);
    }
};

TEST_F(ShaderGLTest, AGlslProgramDrawsTheQuadGreyAndItsUniformChangesTheResult)
{
    ASSERT_TRUE(Start());
    ShaderChunk chunk;
    ShaderDescription grey = Textured("grey");
    grey.vertexGlsl = kGreyVertex;
    grey.pixelGlsl = kGreyPixel;
    chunk.shaders.push_back(grey);
    chunk.shaders.push_back(Textured("plain"));  // the same programs without GLSL
    ShaderDescription broken = Textured("broken");
    broken.vertexGlsl = kGreyVertex;
    broken.pixelGlsl = "void main() { this is not GLSL }";
    chunk.shaders.push_back(broken);
    ShaderFile file(chunk);
    ASSERT_TRUE(file.ok);
    ASSERT_FALSE(Shader_Get(0)->errorText.has_value());

    const std::vector<uint32_t> greyFrame = DrawRed(0);
    ASSERT_EQ(greyFrame.size(), 64u * 64u);
    const uint32_t p = greyFrame[32 * 64 + 32];
    const int32_t r = int32_t(p & 0xFF), g = int32_t((p >> 8) & 0xFF), b = int32_t((p >> 16) & 0xFF);
    EXPECT_NEAR(r, 76, 2);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    EXPECT_EQ(greyFrame[0], p);  // the whole frame is covered

    const uint32_t tinted = DrawRed(0, 0.5f)[32 * 64 + 32];
    EXPECT_NEAR(int32_t((tinted >> 8) & 0xFF), 76 + 128, 3);
    EXPECT_NEAR(int32_t(tinted & 0xFF), 76, 2);

    EXPECT_EQ(DrawRed(1)[32 * 64 + 32], 0xFF0000FFu);  // the standard behaviour

    const CShader* bad = Shader_Get(2);
    ASSERT_TRUE(bad->errorText.has_value());
    EXPECT_EQ(*bad->errorText, "Pixel shader not compatible with this device");
    EXPECT_EQ(bad->errorStage, 1);
}

TEST_F(ShaderGLTest, AUniformSetBeforeADeviceLossIsUploadedAfterIt)
{
    ASSERT_TRUE(Start());
    ShaderChunk chunk;
    ShaderDescription grey = Textured("grey");
    grey.vertexGlsl = kGreyVertex;
    grey.pixelGlsl = kGreyPixel;
    chunk.shaders.push_back(grey);
    ShaderFile file(chunk);
    ASSERT_TRUE(file.ok);
    ASSERT_TRUE(Graphics::BeginFrame());
    ShaderSet(0);
    const float tint[4] = {0, 0, 0.5f, 0};
    ASSERT_TRUE(Shader_SetUniformF(Shader_GetUniformIndex(Shader_Get(0), "u_tint"), 4, tint));
    ShaderReset();
    Graphics::EndScene();

    NativeShader_ReleaseAll();
    NativeShader_RecreateAll();
    ASSERT_NE(NativeShader_Get(0)->vs, nullptr);
    const uint32_t p = DrawRed(0)[32 * 64 + 32];
    EXPECT_NEAR(int32_t((p >> 16) & 0xFF), 76 + 128, 3);
}

}  // namespace

// The gpu_* built-ins: translations, argument checks and messages on the
// recording renderer, the whole state through ds_maps, and what blending and
// fog look like on OpenGL under the offscreen driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Files/Function/Function_Gpu.h"
#include "Files/Graphics/VertexTestSupport.h"
#include "Files/Graphics_API/RendererTestSupport.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"

namespace {

using vertextest::Arg;

class GpuBuiltinsTest : public vertextest::VertexFixture {
protected:
    void TearDown() override
    {
        while (RenderStateManager::StackCount() > 0) RenderStateManager::RestoreStates(false);
        RenderStateManager::Init();
        VertexFixture::TearDown();
    }
    int32_t RS(int32_t i) { return RenderStateManager::GetRenderState(i); }
    int32_t SS(int32_t stage, int32_t s) { return RenderStateManager::GetSamplerState(stage, s); }
};

TEST_F(GpuBuiltinsTest, SettersTranslateAndGettersReadBack)
{
    struct Case {
        const char* set;
        std::vector<double> args;
        const char* get;
        double expected;
    };
    const Case cases[] = {
        {"gpu_set_blendmode", {4}, "gpu_get_blendmode", -1},  // minimum reads as no mode
        {"gpu_set_blendmode", {5}, "gpu_get_blendmode", 1},   // subtract reads as additive
        {"gpu_set_blendmode", {3}, "gpu_get_blendmode", 3},
        {"gpu_set_blendmode", {0}, "gpu_get_blendmode", 0},
        {"gpu_set_blendequation", {7}, "gpu_get_blendequation", 1},
        {"gpu_set_blendequation", {2}, "gpu_get_blendequation", 2},
        {"gpu_set_blendequation", {5}, "gpu_get_blendequation", 5},
        {"gpu_set_zfunc", {0}, "gpu_get_zfunc", 0},  // stored without a range check
        {"gpu_set_cullmode", {2}, "gpu_get_cullmode", 2},
        {"gpu_set_alphatestref", {200}, "gpu_get_alphatestref", 200},
        {"gpu_set_stencil_ref", {-1}, "gpu_get_stencil_ref", 4294967295.0},  // unsigned
        {"gpu_set_sprite_cull", {0}, "gpu_get_sprite_cull", 0},
        {"gpu_set_sprite_cull", {1}, "gpu_get_sprite_cull", 1},
        {"gpu_set_texrepeat", {1}, "gpu_get_texrepeat", 1},
        {"gpu_set_texfilter", {1}, "gpu_get_tex_filter", 1},
        {"gpu_set_depth", {12.5}, "gpu_get_depth", 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " -> " + c.get);
        std::vector<Arg> args;
        std::vector<RValue> values;
        for (double v : c.args) {
            RValue r;
            RValue_InitReal(&r, v);
            values.push_back(r);
        }
        RuntimeError_ClearLast();
        RValue out{};
        drawtest::CallBuiltin(out, c.set, values.data(), int32_t(values.size()));
        EXPECT_EQ(out.real, -1.0);
        EXPECT_EQ(Error(), "");
        Call(c.get);
        EXPECT_EQ(Real(), c.expected);
    }
    // Mode 4: minimum of one / one; separate alpha off.
    Call("gpu_set_blendmode", {4});
    EXPECT_EQ(RS(6), 2);
    EXPECT_EQ(RS(7), 2);
    EXPECT_EQ(RS(36), 3);
    EXPECT_EQ(RS(37), 3);
    EXPECT_EQ(RS(33), 0);
    Call("gpu_set_blendequation_sepalpha", {3, 4});
    EXPECT_EQ(RS(36), 1);
    EXPECT_EQ(RS(37), 3);
    EXPECT_EQ(RS(33), 1);
    Call("gpu_get_blendequation_sepalpha");
    EXPECT_EQ(Reals(), (std::vector<double>{3, 4}));

    // Fog: off only clears the switch.
    Call("gpu_set_fog", {1, 0x123456, 5, 50});
    Call("gpu_set_fog", {{0, 0, 1, 2}});
    Call("gpu_get_fog");
    EXPECT_EQ(Reals(), (std::vector<double>{0, double(0xFF123456u), 5, 50}));

    Call("gpu_set_colourwriteenable", {1, 0, 1, 0});
    EXPECT_EQ(RS(24), 5);
    Call("gpu_get_colorwriteenable");
    EXPECT_EQ(Reals(), (std::vector<double>{1, 0, 1, 0}));

    Call("gpu_set_blendmode_ext", {{7, 8, 9}});  // an array of at least two
    EXPECT_EQ(RS(6), 7);
    EXPECT_EQ(RS(35), 8);
    Call("gpu_set_blendmode_ext_sepalpha", {1, 2, 3, 4});
    Call("gpu_get_blendmode_ext_sepalpha");
    EXPECT_EQ(Reals(), (std::vector<double>{1, 2, 3, 4}));

    Call("gpu_set_tex_mip_bias_ext", {3, 1.5});
    Call("gpu_get_tex_mip_bias_ext", {3});
    EXPECT_EQ(Real(), 1.5);
    Call("gpu_get_tex_mip_bias");
    EXPECT_EQ(Real(), 0);
    Call("gpu_set_tex_max_aniso", {4});
    EXPECT_EQ(SS(7, 8), 4);
}

TEST_F(GpuBuiltinsTest, MisuseRaisesItsMessageAndChangesNothing)
{
    struct Case {
        const char* name;
        std::vector<Arg> args;
        const char* message;  // "" for none
        double result;
    };
    const Case cases[] = {
        {"gpu_get_blendenable", {1}, "gpu_get_blendenable() - shouldn't take any arguments", 0},
        {"gpu_get_colourwriteenable", {1}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments", 0},
        {"gpu_set_stencil_func", {0}, "Invalid argument cmp_func - should be one of the cmpfunc_* constants", -1},
        {"gpu_set_stencil_pass", {9}, "Invalid argument stencil_op - should be one of the stencilop_* constants", -1},
        {"gpu_set_blendmode", {}, "gpu_set_blendmode() - should be passed a single parameter", -1},
        {"gpu_set_blendmode_ext_sepalpha", {{1, 2, 3}},
         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", -1},
        {"gpu_set_fog", {1, 2}, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
         -1},
        {"gpu_get_texfilter_ext", {8}, "", 0},
        {"gpu_get_tex_max_mip_ext", {-1}, "", -1},
        {"gpu_get_tex_mip_enable_ext", {}, "gpu_get_texmipenable_ext() - should take stage index", -1},
        {"gpu_set_texrepeat_ext", {1}, "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
         -1},
        {"gpu_set_state", {999}, "gpu_set_state() - ds_map index is invalid", -1},
        {"matrix_set", {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before[3] = {RS(29), RS(28), RS(6)};
        std::vector<RValue> values;
        for (const Arg& a : c.args) values.push_back(a.v);
        RValue_ReleaseIfRef(&m_result.v);
        m_result.v.kind = VALUE_UNDEFINED;
        RuntimeError_ClearLast();
        drawtest::CallBuiltin(m_result.v, c.name, values.data(), int32_t(values.size()));
        if (std::string(c.name) != "matrix_set") {
            EXPECT_EQ(Error(), c.message);
            EXPECT_EQ(Real(), c.result);
        }
        EXPECT_EQ(RS(29), before[0]);
        EXPECT_EQ(RS(28), before[1]);
        EXPECT_EQ(RS(6), before[2]);
    }
    // Anisotropy out of range: a console line, no change on any stage.
    const int32_t aniso = SS(0, 8);
    Call("gpu_set_tex_max_aniso", {0});
    EXPECT_EQ(Error(), "");
    EXPECT_NE(m_console.text().find("gpu_set_tex_max_aniso() - value must be between 1 and 16"), std::string::npos);
    for (int32_t stage = 0; stage < 8; ++stage) EXPECT_EQ(SS(stage, 8), aniso);
}

TEST_F(GpuBuiltinsTest, AStateMapRoundTripsAndSamplerKeysNameTheirStage)
{
    Call("gpu_set_fog", {1, 0xFF, 2.5, 9});
    Call("gpu_set_tex_mip_bias_ext", {2, -0.5});
    Call("gpu_get_state");
    const int32_t map = int32_t(Real());
    CDS_Map* m = DS_GetMap(map);
    ASSERT_NE(m, nullptr);
    int32_t entries = 0;
    m->ForEach([&entries](MapEntry*) { ++entries; });
    EXPECT_EQ(entries, 26 + 80);

    int32_t rs[38], ss[8][10];
    for (int32_t i = 0; i < 38; ++i) rs[i] = RS(i);
    for (int32_t s = 0; s < 8; ++s)
        for (int32_t k = 0; k < 10; ++k) ss[s][k] = SS(s, k);
    Call("gpu_set_state", {map});
    EXPECT_EQ(Error(), "");
    for (int32_t i = 0; i < 38; ++i) EXPECT_EQ(RS(i), rs[i]) << i;
    for (int32_t s = 0; s < 8; ++s)
        for (int32_t k = 0; k < 10; ++k) EXPECT_EQ(SS(s, k), ss[s][k]) << s << "," << k;

    m->Clear();
    m->AddKeyValue("minfilter3", 1, nullptr);
    m->AddKeyValue("mipmip12", 4, nullptr);
    m->AddKeyValue("fogend", 64, nullptr);
    m->AddKeyValue("nothing", 1, nullptr);
    Call("gpu_set_state", {map});
    EXPECT_EQ(SS(3, 1), 1);
    float end = 0;
    const int32_t bits = RS(18);
    std::memcpy(&end, &bits, 4);
    EXPECT_EQ(end, 64.0f);
    for (int32_t s = 0; s < 8; ++s) EXPECT_EQ(SS(s, 5), ss[s][5]);
}

TEST_F(GpuBuiltinsTest, RegistrationFollowsTheTableOrder)
{
    Function_FreeTable();
    RegisterGpuFunctions();
    const char* order[] = {"matrix_get", "matrix_inverse", "draw_texture_flush", "draw_flush", "matrix_stack_push",
                           "matrix_stack_is_empty", "gpu_set_sprite_cull", "gpu_set_tex_mip_enable_ext",
                           "gpu_get_sprite_cull", "gpu_get_fog", "gpu_get_tex_mip_enable_ext", "gpu_push_state",
                           "gpu_get_scissor", "draw_light_define_ambient", "draw_get_lighting"};
    int32_t last = -1;
    for (const char* name : order) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Lookup(name, &index)) << name;
        EXPECT_GT(index, last) << name;
        last = index;
    }
    EXPECT_EQ(Function_Count(), 127);
}

// ---- Pixels.

class GpuBuiltinsGLTest : public rendertest::RendererGLFixture {
protected:
    void SetUp() override
    {
        RendererGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(Start());
        int32_t id = -1;
        if (!Function_Lookup("gpu_set_blendmode", &id)) RegisterGpuFunctions();
    }
    void TearDown() override
    {
        RenderStateManager::Init();
        Function_FreeTable();
        RendererGLFixture::TearDown();
    }
    void Quad(uint32_t colour)
    {
        rendertest::V16* v = Colour(4, 6);
        v[0] = {0, 0, 0, colour};
        v[1] = {64, 0, 0, colour};
        v[2] = {0, 64, 0, colour};
        v[3] = {64, 0, 0, colour};
        v[4] = {64, 64, 0, colour};
        v[5] = {0, 64, 0, colour};
    }
    void Builtin(const char* name, const std::vector<double>& args)
    {
        std::vector<RValue> values(args.size());
        for (size_t i = 0; i < args.size(); ++i) RValue_InitReal(&values[i], args[i]);
        RValue out{};
        drawtest::CallBuiltin(out, name, values.data(), int32_t(values.size()));
    }
    uint32_t Centre()
    {
        Graphics::EndScene();
        return Read(Graphics::GetFrameTarget()->resources->texture)[32 * 64 + 32];
    }
};

TEST_F(GpuBuiltinsGLTest, AdditiveBlendingAndFogAsDrawn)
{
    ASSERT_TRUE(Graphics::BeginFrame());
    Graphics::SetViewport(0, 0, 64, 64);
    Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
    Quad(0xFFFF0000u);  // blue
    Builtin("gpu_set_blendmode", {1});
    Quad(0xFF0000FFu);  // red, added
    Builtin("gpu_set_blendmode", {0});
    EXPECT_EQ(Centre(), 0xFFFF00FFu);

    ASSERT_TRUE(Graphics::BeginFrame());
    Graphics::SetViewport(0, 0, 64, 64);
    Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
    Builtin("gpu_set_fog", {1, 0x00FF00, 0, 0});  // green; equal start and end
    Quad(0xFF0000FFu);
    Builtin("gpu_set_fog", {0, 0, 0, 0});
    EXPECT_EQ(Centre(), 0xFF00FF00u);
}

}  // namespace

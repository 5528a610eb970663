// The draw state, the colour arithmetic and the graphics registrar.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Code/Function.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Code/Value.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Run/MainThread.h"

namespace {

class DrawStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainThread_Register();
        g_DrawState = DrawStateRecord{};
        Function_FreeTable();
        Graphics_RegisterBuiltins();
    }
    void TearDown() override
    {
        // Selecting no font makes the built-in font, and its page texture.
        Font_Shutdown();
        Texture_ClearTable();
        g_DrawState = DrawStateRecord{};
        Function_FreeTable();
    }
    static double Call(const char* name, const std::vector<double>& args) { return drawtest::CallReal(name, args); }
};

TEST_F(DrawStateTest, AlphaAndColourSettersKeepTheWordAndTheByteTogether)
{
    Call("draw_set_alpha", {0.5});
    EXPECT_EQ(Call("draw_get_alpha", {}), double(127.0f / 255.0f));
    Call("draw_set_alpha", {-3});
    EXPECT_EQ(g_DrawState.alpha, 0);
    Call("draw_set_alpha", {7});
    EXPECT_EQ(g_DrawState.alpha, 255);
    Call("draw_set_colour", {double(0x12345678)});
    EXPECT_EQ(g_DrawState.colour, 0xFF345678u);
    EXPECT_EQ(Call("draw_get_colour", {}), double(0x345678));
    EXPECT_EQ(AlphaToByte(std::nanf("")), 0);
    EXPECT_EQ(DrawSetAlpha(0.5f), 0x7F345678u);
}

TEST_F(DrawStateTest, ColourArithmeticMatchesItsTable)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"make_colour_rgb", {256, 0, 0}, 256},
        {"make_colour_rgb", {255, 255, 255}, 16777215},
        {"make_colour_hsv", {255, 255, 255}, 255},
        {"make_colour_hsv", {85, 255, 255}, 65280},
        {"make_colour_hsv", {40, 0, 128}, 0x808080},
        {"colour_get_hue", {65280}, 85},
        {"colour_get_hue", {16711680}, 170},
        {"colour_get_value", {0}, 0},
        {"colour_get_saturation", {0}, 0},
        {"colour_get_saturation", {0x808080}, 0},
        {"merge_colour", {0, 16777215, 0.5}, 8421504},
        {"colour_get_red", {0x123456}, 0x56},
        {"colour_get_blue", {0x123456}, 0x12},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, c.args), c.expected) << c.name << " " << c.args[0];
    EXPECT_EQ(Colour_Multiply(0xFFFFFF, 0x123456), 0x123456u);
    EXPECT_EQ(Colour_Multiply(0x808080, 0x808080), 0x404040u);
    EXPECT_EQ(Colour_Multiply(0x123456, 0), 0u);
    EXPECT_EQ(ColourBytes_ToColour(ColourBytes_Make(1, 2, 3)), 0x030201u);
}

TEST_F(DrawStateTest, PrecisionAlignmentAndSwitchesAreClampedOrReplaced)
{
    const std::pair<double, double> precisions[] = {{30, 28}, {3, 4}, {100, 64}, {24, 24}};
    for (const auto& [given, kept] : precisions) {
        Call("draw_set_circle_precision", {given});
        EXPECT_EQ(Call("draw_get_circle_precision", {}), kept);
    }
    EXPECT_EQ(g_DrawState.circleCos[64], std::cos(float(2 * 64) * 3.1415927f / 64.0f));
    Call("draw_set_halign", {7});
    EXPECT_EQ(Call("draw_get_halign", {}), 0);
    Call("draw_set_valign", {2});
    EXPECT_EQ(Call("draw_get_valign", {}), 2);
    Call("draw_set_swf_aa_level", {3});
    EXPECT_EQ(Call("draw_get_swf_aa_level", {}), 1);
    EXPECT_EQ(Call("draw_enable_skeleton_blendmodes", {1}), -1);
    EXPECT_EQ(Call("draw_get_enable_skeleton_blendmodes", {}), 1);
    Call("draw_set_font", {3});
    EXPECT_EQ(Font_GetCurrent(), -1);  // no font 3
}

TEST_F(DrawStateTest, QuadColoursCacheWhiteAndCarryCornerIds)
{
    const uint32_t* white = GetQuadColours(0xFFFFFF, 0.5f);
    EXPECT_EQ(white[0], 0x7FFFFFFFu);
    // Within 0.0001 of the cached alpha: the cached block as it was.
    const uint32_t* again = GetQuadColours(0xFFFFFF, 0.50005f);
    EXPECT_EQ(again, white);
    EXPECT_EQ(again[3], 0x7FFFFFFFu);
    g_DrawState.cornerIdEnabled = true;
    const uint32_t* red = GetQuadColours(255, 1.0f);
    const uint32_t low[4] = {254, 255, 254, 255}, blue[4] = {0, 0, 1, 1};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(red[i] & 0xFF, low[i]) << i;
        EXPECT_EQ((red[i] >> 16) & 0xFF, blue[i]) << i;
        EXPECT_EQ(red[i] >> 24, 0xFFu);
    }
}

TEST_F(DrawStateTest, OptionColourAndGameEndRestoreTheDefault)
{
    EXPECT_EQ(g_DrawState.colour, 0xFF000000u);
    DrawState_PrepareGame();
    EXPECT_EQ(g_DrawState.colour, 0xFFFFFFFFu);
    DrawState_SetOptionColour(0x80112233u);
    DrawSetAlpha(0.25f);
    Text_SetHAlign(2);
    Text_ResetState();
    EXPECT_EQ(g_DrawState.colour, 0x80112233u);
    EXPECT_EQ(g_DrawState.alpha, 255);
    EXPECT_EQ(Text_GetHAlign(), 0);
}

TEST_F(DrawStateTest, ColourTwinsShareTheirFunctionUnderTheirOwnIndex)
{
    int32_t colour = -1, color = -1;
    ASSERT_TRUE(Function_Lookup("draw_set_colour", &colour));
    ASSERT_TRUE(Function_Lookup("draw_set_color", &color));
    EXPECT_NE(colour, color);
    const char* name = nullptr;
    BuiltinFunction a = nullptr, b = nullptr;
    int32_t countA = 0, countB = 0;
    Function_GetByIndex(colour, &name, &a, &countA);
    Function_GetByIndex(color, &name, &b, &countB);
    EXPECT_EQ(a, b);
    EXPECT_EQ(countA, countB);
    int32_t id = -1;
    ASSERT_TRUE(Function_Lookup("draw_roundrect_color_ext", &id));
    Function_GetByIndex(id, &name, &a, &countA);
    EXPECT_EQ(countA, 9);
    ASSERT_TRUE(Function_Lookup("draw_vertex_texture_color", &id));

    RValue number;
    RValue_InitReal(&number, 3);
    EXPECT_EQ(RValueArray_Length(&number), 0xFFFFFFFFu);
    LocalValue array;
    const double reals[3] = {1, 2, 3};
    RValueArray_CreateReals(&array.v, 3, reals);
    EXPECT_EQ(RValueArray_Length(&array.v), 3u);
}

}  // namespace

// The matrix built-ins, the matrix stack and the lights, on the recording renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics/VertexTestSupport.h"

namespace {

using vertextest::Arg;

const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class MatrixBuiltinsTest : public vertextest::VertexFixture {};

TEST_F(MatrixBuiltinsTest, ProductsApplyTheLeftMatrixFirstAndTransformVertexReadsOnlyWhatItIsGiven)
{
    const Arg translate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    const Arg scale = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    Call("matrix_multiply", {translate, scale});
    std::vector<double> m = Reals();
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(m[12], 20);  // the translation is scaled too
    EXPECT_EQ(m[13], 40);
    EXPECT_EQ(m[14], 60);
    EXPECT_EQ(m[0], 2);

    const Arg general = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Call("matrix_transform_vertex", {general, 1, 1, 1});
    EXPECT_EQ(Reals(), (std::vector<double>{1 + 5 + 9 + 13, 2 + 6 + 10 + 14, 3 + 7 + 11 + 15}));
    Call("matrix_transform_vertex", {general, 1, 1, 1, 2});
    EXPECT_EQ(Reals(), (std::vector<double>{1 + 5 + 9 + 26, 2 + 6 + 10 + 28, 3 + 7 + 11 + 30, 4 + 8 + 12 + 32}));

    // A short matrix or too few arguments: an error, no result.
    const Arg shortMatrix = {1, 2, 3};
    Call("matrix_transform_vertex", {shortMatrix, 1, 1, 1});
    EXPECT_EQ(Error(), "matrix_transform_vertex: Illegal matrix expected array with 16 elements");
    EXPECT_EQ(RValue_Kind(&m_result.v), VALUE_UNDEFINED);
    Call("matrix_transform_vertex", {general, 1});
    EXPECT_EQ(Error(), "matrix_transform_vertex: Illegal argument count expected 4 or 5 got 2");
    Call("matrix_transform_vertex", {5, 1, 1, 1});
    EXPECT_EQ(Error(), "Illegal argument type");

    Call("matrix_multiply", {translate});
    EXPECT_EQ(Error(), "Illegal argument count expected 2 got 1");
    Call("matrix_multiply", {translate, 3});
    EXPECT_EQ(Error(), "Illegal argument type expected array");
    Call("matrix_multiply", {translate, shortMatrix});
    EXPECT_EQ(Error(), "Illegal matrix expected array with 16 elements");
}

TEST_F(MatrixBuiltinsTest, BuildersInverseAndProjections)
{
    Call("matrix_build", {5, 6, 7, 0, 0, 0, 1, 1, 1});
    EXPECT_EQ(Reals(), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}));
    Call("matrix_build", {0, 0, 0, 0, 0, 90, 2, 1, 1});
    std::vector<double> r = Reals();
    ASSERT_EQ(r.size(), 16u);
    EXPECT_NEAR(r[1], -1, 1e-6);  // (Sz Cy) sy with z = -90 degrees
    EXPECT_NEAR(r[4], 2, 1e-6);   // -Sz Cx sx
    Call("matrix_build", {1, 2, 3});
    EXPECT_EQ(Error(), "Illegal argument count or type");

    // Width 0: the orthographic builder gives the identity, the perspective one refuses.
    Call("matrix_build_projection_ortho", {0, 100, 1, 10});
    EXPECT_EQ(Reals(), kIdentity);
    EXPECT_EQ(Error(), "");
    Call("matrix_build_projection_perspective", {0, 100, 1, 10});
    EXPECT_EQ(Error(), "matrix_build_projection_perspective() - can't have width or height of zero");
    EXPECT_EQ(RValue_Kind(&m_result.v), VALUE_UNDEFINED);
    Call("matrix_build_projection_perspective_fov", {90, 0, 1, 10});
    EXPECT_EQ(Error(), "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    Call("matrix_build_projection_perspective_fov", {90, 2, 1, 11});
    r = Reals();
    EXPECT_NEAR(r[0], 0.5, 1e-6);
    EXPECT_NEAR(r[5], 1, 1e-6);
    EXPECT_NEAR(r[10], 1.1, 1e-6);
    EXPECT_EQ(r[11], 1);
    EXPECT_NEAR(r[14], -1.1, 1e-6);

    const Arg invertible = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1};
    Call("matrix_inverse", {invertible});
    r = Reals();
    EXPECT_EQ(r[0], 0.5);
    EXPECT_EQ(r[12], -0.5);
    const Arg singular = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    Call("matrix_inverse", {singular});
    EXPECT_EQ(RValue_Kind(&m_result.v), VALUE_UNDEFINED);
    EXPECT_EQ(Error(), "");

    const Matrix44 z = Matrix_BuildRotationZ(90);
    EXPECT_NEAR(z.m[1], -1, 1e-6);
    EXPECT_NEAR(z.m[4], 1, 1e-6);
    EXPECT_EQ(z.m[10], 1);
}

TEST_F(MatrixBuiltinsTest, RendererSlotsAreReadAndWrittenThroughGetAndSet)
{
    const Arg world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    Call("matrix_set", {2, world});
    EXPECT_EQ(Error(), "");
    Call("matrix_get", {2});
    EXPECT_EQ(Reals()[12], 7);
    Matrix44 current, worldView;
    Graphics::GetMatrix(MATRIX_VIEW, current.m);
    Graphics::GetMatrix(MATRIX_WORLD_VIEW, worldView.m);
    Matrix44 worldSet;
    Graphics::GetMatrix(MATRIX_WORLD, worldSet.m);
    const Matrix44 expected = Matrix_Multiply(worldSet, current);  // the products follow
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(worldView.m[i], expected.m[i]) << i;

    Call("matrix_get", {3});
    EXPECT_EQ(Error(), "Illegal matrix type");
    Call("matrix_set", {-1, world});
    EXPECT_EQ(Error(), "Illegal matrix type");
    Call("matrix_set", {0, 5});
    EXPECT_EQ(Error(), "Illegal argument type, expecting matrix");
    const Arg shortMatrix = {1, 2};
    Call("matrix_set", {1, shortMatrix});
    EXPECT_EQ(Error(), "Illegal matrix");

    // A new view moves the culling rectangle with it.
    const Matrix44 view = Matrix_BuildLookAt({300, 200, -16000}, {300, 200, 0}, {0, 1, 0});
    const Matrix44 projection = Matrix_BuildOrtho(100, -50, 1, 32000);
    Graphics::SetMatrix(MATRIX_PROJECTION, projection.m);
    Arg viewArg = {0};
    {
        std::vector<double> v(view.m, view.m + 16);
        RValueArray_CreateReals(&viewArg.v, 16, v.data());
    }
    Call("matrix_set", {0, viewArg});
    const CullRect& cull = Graphics::GetCullRect();
    EXPECT_NEAR((cull.left + cull.right) / 2, 300, 0.01);
    EXPECT_NEAR((cull.top + cull.bottom) / 2, 200, 0.01);
}

TEST_F(MatrixBuiltinsTest, StackHoldsFiftyPushesAndPopsBackToTheIdentity)
{
    Call("matrix_stack_is_empty");
    EXPECT_EQ(Real(), 1);
    for (int32_t i = 0; i < 50; ++i) {
        Call("matrix_stack_push");
        ASSERT_EQ(Error(), "") << i;
    }
    Call("matrix_stack_push");
    EXPECT_EQ(Error(), "matrix_stack_push() - stack is full");
    Call("matrix_stack_clear");
    Call("matrix_stack_is_empty");
    EXPECT_EQ(Real(), 1);

    // A pushed matrix applies first, then the entries below it.
    const Arg translate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    const Arg scale = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1};
    Call("matrix_stack_set", {scale});
    Call("matrix_stack_push", {translate});
    Call("matrix_stack_top");
    EXPECT_EQ(Reals()[12], 30);
    Call("matrix_stack_is_empty");
    EXPECT_EQ(Real(), 0);

    // A bad argument still grows the stack, leaving the new top as it was.
    Call("matrix_stack_push", {4});
    EXPECT_EQ(Error(), "matrix_stack_push() - argument must be matrix");
    const Arg empty = {};
    Call("matrix_stack_push", {empty});
    EXPECT_EQ(Error(), "matrix_stack_push() - matrix not valid");
    Call("matrix_stack_set", {4});
    EXPECT_EQ(Error(), "matrix_stack_set() - expects matrix");

    for (int32_t i = 0; i < 5; ++i) Call("matrix_stack_pop");
    Call("matrix_stack_top");
    EXPECT_EQ(Reals(), kIdentity);  // popping at depth 0 resets entry 0
    Call("matrix_stack_is_empty");
    EXPECT_EQ(Real(), 1);
}

TEST_F(MatrixBuiltinsTest, LightsAreKeptForTheGettersAndWrittenToTheRenderersLightBlock)
{
    Call("draw_light_get_ambient");
    EXPECT_EQ(Real(), 4278190080.0);
    Call("draw_light_get", {3});
    std::vector<double> never = Reals();
    ASSERT_EQ(never.size(), 7u);
    EXPECT_EQ(never, (std::vector<double>{0, 0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(std::signbit(never[2]));  // the stored zeros come back negated

    StateManager::DirtyFlags() = 0;
    Call("draw_light_define_direction", {0, 0, 0, -2, 255});
    Call("draw_light_enable", {0, 1});
    Call("draw_light_get", {0});
    EXPECT_EQ(Reals(), (std::vector<double>{1, 0, 0, 0, -1, 1, 4278190335.0}));
    const LightEntry& light = g_LightTable.lights[0];
    EXPECT_EQ(light.vector[2], -1.0f);  // the block holds the direction itself
    EXPECT_EQ(light.colour[0], 1.0f);
    EXPECT_EQ(light.enabled, 1);
    EXPECT_NE(StateManager::DirtyFlags() & SM_DIRTY_LIGHTS, 0u);

    Call("draw_light_define_point", {7, 1, 2, 3, 50, 0x00FF00});
    Call("draw_light_get", {7});
    EXPECT_EQ(Reals(), (std::vector<double>{0, 1, 1, 2, 3, 50, double(0xFF00FF00u)}));
    EXPECT_EQ(g_LightTable.lights[7].kind, 1);
    EXPECT_EQ(g_LightTable.lights[7].range, 50.0f);

    Call("draw_light_define_ambient", {0x404040});
    Call("draw_light_get_ambient");
    EXPECT_EQ(Real(), double(0x404040));
    EXPECT_NEAR(g_LightTable.ambient[0], 64.0 / 255.0, 1e-6);

    Call("draw_set_lighting", {1});
    Call("draw_get_lighting");
    EXPECT_EQ(Real(), 1);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_LIGHTINGENABLE), 1);

    Call("draw_light_define_direction", {8, 1, 0, 0, 255});
    EXPECT_EQ(Error(), "Light index out of range - must be between 0 and 7 (inclusive)");
    Call("draw_light_get", {-1});
    EXPECT_EQ(Error(), "draw_light_get() - light index out of range");
    Call("draw_light_get", {1, 2});
    EXPECT_EQ(Error(), "draw_light_get() - wrong number of arguments - should take light index");
}

}  // namespace

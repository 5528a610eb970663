// The matrix built-ins (script matrices are arrays of 16 numbers, row-major,
// points as row vectors: A x B applies A first), the matrix stack, and the
// eight lights with the ambient colour as scripts define and read them.
#include <cmath>
#include <cstring>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Matrix.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kByteToUnit = 0.003921569f;
constexpr int32_t kStackTop = 50;

struct MatrixStack {
    Matrix44 entries[kStackTop + 1];
    int32_t depth = 0;
};
MatrixStack g_stack;

struct LightDescription {
    float direction[4] = {};
    float positionRange[4] = {};
    float colour[4] = {};
    int32_t kind = 0;
    float enabled = 0;
};
struct LightState {
    LightDescription lights[8];
    bool lighting = false;
    int32_t ambient = int32_t(0xFF000000u);
};
LightState g_lights;

#define MTX(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

void ReturnMatrix(RValue& result, const Matrix44& m)
{
    double reals[16];
    for (int32_t i = 0; i < 16; ++i) reals[i] = m.m[i];
    RValueArray_CreateReals(&result, 16, reals);
}

// The first 16 elements of an array value as floats (the caller checked the length).
Matrix44 MatrixOf(const RValue* value)
{
    Matrix44 m;
    for (int32_t i = 0; i < 16; ++i) m.m[i] = float(RValue_ToReal(ArrayRef_ItemAt(value->arr, i)));
    return m;
}

bool IsArray(const RValue* value) { return RValue_Kind(value) == VALUE_ARRAY && value->arr != nullptr; }
int32_t LengthOf(const RValue* value) { return IsArray(value) ? ArrayRef_Length(value->arr) : -1; }

MTX(F_MatrixBuildIdentity)
{
    (void)argc, (void)a;
    ReturnMatrix(result, Matrix44::Identity());
}

MTX(F_MatrixBuild)
{
    if (argc != 9) {
        RuntimeError("Illegal argument count or type");
        return;
    }
    float v[9];
    for (int32_t i = 0; i < 9; ++i) v[i] = ArgAsFloat(a, i);
    const float ax = -v[3] * kDegToRad, ay = -v[4] * kDegToRad, az = -v[5] * kDegToRad;
    const float sx = std::sin(ax), cx = std::cos(ax), sy = std::sin(ay), cy = std::cos(ay);
    const float sz = std::sin(az), cz = std::cos(az);
    const float kx = v[6], ky = v[7], kz = v[8];
    Matrix44 m{};
    m.m[0] = (cz * cy - sx * sz * sy) * kx;
    m.m[1] = (sz * cy + sx * cz * sy) * ky;
    m.m[2] = -sy * cx * kz;
    m.m[4] = -sz * cx * kx;
    m.m[5] = cz * cx * ky;
    m.m[6] = sx * kz;
    m.m[8] = (sx * sz * cy + cz * sy) * kx;
    m.m[9] = (sz * sy - sx * cz * cy) * ky;
    m.m[10] = cy * cx * kz;
    m.m[12] = v[0], m.m[13] = v[1], m.m[14] = v[2], m.m[15] = 1.0f;
    ReturnMatrix(result, m);
}

MTX(F_MatrixBuildLookat)
{
    (void)argc;
    float v[9];
    for (int32_t i = 0; i < 9; ++i) v[i] = ArgAsFloat(a, i);
    ReturnMatrix(result, Matrix_BuildLookAt(Vec3{v[0], v[1], v[2]}, Vec3{v[3], v[4], v[5]}, Vec3{v[6], v[7], v[8]}));
}

MTX(F_MatrixBuildOrtho)
{
    (void)argc;
    ReturnMatrix(result, Matrix_BuildOrtho(ArgAsFloat(a, 0), ArgAsFloat(a, 1), ArgAsFloat(a, 2), ArgAsFloat(a, 3)));
}

MTX(F_MatrixBuildPerspective)
{
    (void)argc;
    const float w = ArgAsFloat(a, 0), h = ArgAsFloat(a, 1);
    if (w == 0.0f || h == 0.0f) {
        RuntimeError("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    ReturnMatrix(result, Matrix_BuildPerspective(w, h, ArgAsFloat(a, 2), ArgAsFloat(a, 3)));
}

MTX(F_MatrixBuildPerspectiveFov)
{
    (void)argc;
    const float fov = ArgAsFloat(a, 0), aspect = ArgAsFloat(a, 1);
    if (fov == 0.0f || aspect == 0.0f) {
        RuntimeError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    ReturnMatrix(result, Matrix_BuildPerspectiveFov(fov * kDegToRad, aspect, ArgAsFloat(a, 2), ArgAsFloat(a, 3)));
}

MTX(F_MatrixGet)
{
    (void)argc;
    const int32_t slot = ArgAsInt32(a, 0);
    if (slot < 0 || slot > 2) {
        RuntimeError("Illegal matrix type");
        return;
    }
    Matrix44 m;
    Graphics::GetMatrix(slot, m.m);
    ReturnMatrix(result, m);
}

MTX(F_MatrixSet)
{
    (void)result, (void)argc;
    const int32_t slot = ArgAsInt32(a, 0);
    if (slot < 0 || slot > 2) {
        RuntimeError("Illegal matrix type");
        return;
    }
    Matrix_SetFromValue(slot, &a[1]);
}

MTX(F_MatrixMultiply)
{
    if (argc != 2) {
        RuntimeError("Illegal argument count expected 2 got %d", argc);
        return;
    }
    if (!IsArray(&a[0]) || !IsArray(&a[1])) {
        RuntimeError("Illegal argument type expected array");
        return;
    }
    if (LengthOf(&a[0]) != 16 || LengthOf(&a[1]) != 16) {
        RuntimeError("Illegal matrix expected array with 16 elements");
        return;
    }
    ReturnMatrix(result, Matrix_Multiply(MatrixOf(&a[0]), MatrixOf(&a[1])));
}

MTX(F_MatrixInverse)
{
    if (argc != 1) {
        RuntimeError("matrix_inverse: Illegal argument count expected 1 got %d", argc);
        return;
    }
    if (!IsArray(&a[0])) {
        RuntimeError("matrix_inverse: Illegal argument type expected array");
        return;
    }
    if (LengthOf(&a[0]) != 16) {
        RuntimeError("matrix_inverse: Illegal matrix expected array with 16 elements");
        return;
    }
    Matrix44 m = MatrixOf(&a[0]);
    if (m.Invert()) ReturnMatrix(result, m);
}

MTX(F_MatrixTransformVertex)
{
    // Nothing is read past the arguments given or the array's elements.
    if (argc != 4 && argc != 5) {
        RuntimeError("matrix_transform_vertex: Illegal argument count expected 4 or 5 got %d", argc);
        return;
    }
    if (!IsArray(&a[0])) {
        RuntimeError("Illegal argument type");
        return;
    }
    if (LengthOf(&a[0]) != 16) {
        RuntimeError("matrix_transform_vertex: Illegal matrix expected array with 16 elements");
        return;
    }
    const Matrix44 m = MatrixOf(&a[0]);
    const float x = ArgAsFloat(a, 1), y = ArgAsFloat(a, 2), z = ArgAsFloat(a, 3);
    const float w = argc == 5 ? ArgAsFloat(a, 4) : 1.0f;
    double out[4];
    for (int32_t c = 0; c < 4; ++c) out[c] = x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c] + w * m.m[12 + c];
    RValueArray_CreateReals(&result, argc == 5 ? 4 : 3, out);
}

MTX(F_MatrixStackPush)
{
    (void)result;
    if (g_stack.depth >= kStackTop) {
        RuntimeError("matrix_stack_push() - stack is full");
        return;
    }
    ++g_stack.depth;
    Matrix44& top = g_stack.entries[g_stack.depth];
    const Matrix44& below = g_stack.entries[g_stack.depth - 1];
    if (argc < 1) {
        top = below;
        return;
    }
    // The depth has grown before the argument is checked; a bad one leaves
    // the new top as it was.
    if (!IsArray(&a[0])) {
        RuntimeError("matrix_stack_push() - argument must be matrix");
        return;
    }
    if (LengthOf(&a[0]) != 16) {
        RuntimeError("matrix_stack_push() - matrix not valid");
        return;
    }
    top = Matrix_Multiply(MatrixOf(&a[0]), below);
}

MTX(F_MatrixStackPop)
{
    (void)result, (void)argc, (void)a;
    if (--g_stack.depth < 0) {
        g_stack.depth = 0;
        g_stack.entries[0] = Matrix44::Identity();
    }
}

MTX(F_MatrixStackSet)
{
    (void)result;
    if (argc != 1 || !IsArray(&a[0])) {
        RuntimeError("matrix_stack_set() - expects matrix");
        return;
    }
    if (LengthOf(&a[0]) != 16) {
        RuntimeError("matrix_stack_set() - Illegal matrix");
        return;
    }
    g_stack.entries[g_stack.depth] = MatrixOf(&a[0]);
}

MTX(F_MatrixStackTop)
{
    (void)argc, (void)a;
    ReturnMatrix(result, g_stack.entries[g_stack.depth]);
}

MTX(F_MatrixStackClear)
{
    (void)result, (void)argc, (void)a;
    g_stack.depth = 0;
    g_stack.entries[0] = Matrix44::Identity();
}

MTX(F_MatrixStackIsEmpty)
{
    (void)argc, (void)a;
    RValue_SetReal(&result, g_stack.depth == 0 ? 1.0 : 0.0);
}

// ---------------------------------------------------------------- lights

// The light index of argument 0, taken unsigned; false after the report.
bool LightIndex(const RValue* a, uint32_t* index, const char* message)
{
    *index = ArgAsUInt32(a, 0);
    if (*index <= 7) return true;
    RuntimeError("%s", message);
    return false;
}

constexpr const char* kRangeMessage = "Light index out of range - must be between 0 and 7 (inclusive)";

void StoreColour(LightDescription& l, uint32_t word)
{
    for (int32_t i = 0; i < 4; ++i) l.colour[i] = float((word >> (8 * i)) & 0xFF) * kByteToUnit;
}

MTX(F_DrawSetLighting)
{
    (void)result, (void)argc;
    g_lights.lighting = ArgAsBool(a, 0);
    Graphics::SetLightingEnable(g_lights.lighting);
}

MTX(F_DrawGetLighting)
{
    (void)argc, (void)a;
    RValue_SetReal(&result, g_lights.lighting ? 1.0 : 0.0);
}

MTX(F_DrawLightDefineDirection)
{
    (void)result, (void)argc;
    uint32_t index;
    if (!LightIndex(a, &index, kRangeMessage)) return;
    const float dx = ArgAsFloat(a, 1), dy = ArgAsFloat(a, 2), dz = ArgAsFloat(a, 3);
    const uint32_t colour = ArgAsUInt32(a, 4) | 0xFF000000u;
    const float scale = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
    const float ux = dx * scale, uy = dy * scale, uz = dz * scale;
    LightDescription& l = g_lights.lights[index];
    l.direction[0] = -ux, l.direction[1] = -uy, l.direction[2] = -uz, l.direction[3] = 1.0f;
    std::memset(l.positionRange, 0, sizeof l.positionRange);
    l.kind = 0;
    StoreColour(l, colour);
    Graphics::SetDirectionalLight(int32_t(index), ux, uy, uz, colour);
}

MTX(F_DrawLightDefinePoint)
{
    (void)result, (void)argc;
    uint32_t index;
    if (!LightIndex(a, &index, kRangeMessage)) return;
    const float x = ArgAsFloat(a, 1), y = ArgAsFloat(a, 2), z = ArgAsFloat(a, 3), range = ArgAsFloat(a, 4);
    const uint32_t colour = ArgAsUInt32(a, 5) | 0xFF000000u;
    LightDescription& l = g_lights.lights[index];
    l.kind = 1;
    std::memset(l.direction, 0, sizeof l.direction);
    l.positionRange[0] = x, l.positionRange[1] = y, l.positionRange[2] = z, l.positionRange[3] = range;
    StoreColour(l, colour);
    Graphics::SetPointLight(int32_t(index), x, y, z, range, colour);
}

MTX(F_DrawLightEnable)
{
    (void)result, (void)argc;
    uint32_t index;
    if (!LightIndex(a, &index, kRangeMessage)) return;
    const bool on = ArgAsBool(a, 1);
    g_lights.lights[index].enabled = on ? 1.0f : 0.0f;
    Graphics::EnableLight(int32_t(index), on);
}

MTX(F_DrawLightDefineAmbient)
{
    (void)result, (void)argc;
    g_lights.ambient = ArgAsInt32(a, 0);
    Graphics::SetAmbientColour(uint32_t(g_lights.ambient));
}

MTX(F_DrawLightGetAmbient)
{
    (void)argc, (void)a;
    RValue_SetReal(&result, double(uint32_t(g_lights.ambient)));
}

MTX(F_DrawLightGet)
{
    if (argc != 1) {
        RuntimeError("draw_light_get() - wrong number of arguments - should take light index");
        return;
    }
    uint32_t index;
    if (!LightIndex(a, &index, "draw_light_get() - light index out of range")) return;
    const LightDescription& l = g_lights.lights[index];
    double out[7];
    out[0] = l.enabled;
    out[1] = l.kind;
    if (l.kind == 0) {
        out[2] = -l.direction[0], out[3] = -l.direction[1], out[4] = -l.direction[2], out[5] = 1.0;
    } else {
        for (int32_t i = 0; i < 4; ++i) out[2 + i] = l.positionRange[i];
    }
    uint32_t word = 0;
    for (int32_t i = 0; i < 4; ++i) word |= (uint32_t(l.colour[i] * 255.0f) & 0xFFu) << (8 * i);
    out[6] = word;
    RValueArray_CreateReals(&result, 7, out);
}

#undef MTX

}  // namespace

// RegisterGpuFunctions (Function_Gpu.cpp) registers these in its own order.
void Matrix_RegisterTransformBuiltins()
{
    g_stack.depth = 0;
    g_stack.entries[0] = Matrix44::Identity();
    Function_Register("matrix_get", F_MatrixGet, 1);
    Function_Register("matrix_set", F_MatrixSet, 2);
    Function_Register("matrix_build_identity", F_MatrixBuildIdentity, 0);
    Function_Register("matrix_build", F_MatrixBuild, -1);
    Function_Register("matrix_build_lookat", F_MatrixBuildLookat, 9);
    Function_Register("matrix_build_projection_ortho", F_MatrixBuildOrtho, 4);
    Function_Register("matrix_build_projection_perspective", F_MatrixBuildPerspective, 4);
    Function_Register("matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, 4);
    Function_Register("matrix_multiply", F_MatrixMultiply, -1);
    Function_Register("matrix_transform_vertex", F_MatrixTransformVertex, -1);
    Function_Register("matrix_inverse", F_MatrixInverse, -1);
}

void Matrix_RegisterStackBuiltins()
{
    Function_Register("matrix_stack_push", F_MatrixStackPush, -1);
    Function_Register("matrix_stack_pop", F_MatrixStackPop, 0);
    Function_Register("matrix_stack_set", F_MatrixStackSet, -1);
    Function_Register("matrix_stack_clear", F_MatrixStackClear, 0);
    Function_Register("matrix_stack_top", F_MatrixStackTop, 0);
    Function_Register("matrix_stack_is_empty", F_MatrixStackIsEmpty, 0);
}

void Matrix_RegisterLightBuiltins()
{
    Function_Register("draw_light_define_ambient", F_DrawLightDefineAmbient, 1);
    Function_Register("draw_light_define_direction", F_DrawLightDefineDirection, 5);
    Function_Register("draw_light_define_point", F_DrawLightDefinePoint, 6);
    Function_Register("draw_light_enable", F_DrawLightEnable, 2);
    Function_Register("draw_set_lighting", F_DrawSetLighting, 1);
    Function_Register("draw_light_get_ambient", F_DrawLightGetAmbient, 0);
    Function_Register("draw_light_get", F_DrawLightGet, -1);
    Function_Register("draw_get_lighting", F_DrawGetLighting, 0);
}

void Matrix_ResetForTests()
{
    g_stack.depth = 0;
    g_stack.entries[0] = Matrix44::Identity();
    g_lights = LightState{};
}

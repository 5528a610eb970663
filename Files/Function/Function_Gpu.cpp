#include "Files/Function/Function_Gpu.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/Debugger_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Matrix.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"

namespace {

#define GPU(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

struct StateKey {
    const char* key;
    int32_t state;
    bool isFloat;
};

const StateKey kRenderStateKeys[26] = {
    {"blendenable", 12, false},     {"ztestenable", 1, false},       {"zfunc", 9, false},
    {"zwriteenable", 4, false},     {"fogenable", 13, false},        {"fogcolor", 15, false},
    {"fogstart", 17, true},         {"fogend", 18, true},            {"cullmode", 8, false},
    {"srcblend", 6, false},         {"destblend", 7, false},         {"srcblendalpha", 34, false},
    {"destblendalpha", 35, false},  {"sepalphaenable", 33, false},   {"colorwriteenable", 24, false},
    {"alphatestenable", 5, false},  {"alphatestref", 10, false},     {"alphatestfunc", 11, false},
    {"stencilenable", 25, false},   {"stencilfunc", 29, false},      {"stencilref", 30, false},
    {"stencilreadmask", 31, false}, {"stencilwritemask", 32, false}, {"stencilfail", 26, false},
    {"stencilzfail", 27, false},    {"stencilpass", 28, false},
};

const StateKey kSamplerStateKeys[10] = {
    {"magfilter", 0, false}, {"minfilter", 1, false}, {"mipfilter", 4, false}, {"addressu", 2, false},
    {"addressv", 3, false},  {"mipmip", 5, true},     {"maxmip", 6, true},     {"mipbias", 7, true},
    {"maxaniso", 8, false},  {"mipenable", 9, false},
};

int32_t RS(int32_t i) { return RenderStateManager::GetRenderState(i); }
void SetRS(int32_t i, int32_t v) { RenderStateManager::SetRenderState(i, v); }
int32_t FloatBits(float f) { return std::bit_cast<int32_t>(f); }
float BitsFloat(int32_t bits) { return std::bit_cast<float>(bits); }
double StateValue(int32_t bits, bool isFloat) { return isFloat ? double(BitsFloat(bits)) : double(uint32_t(bits)); }

// Script blend-equation numbers and the internal operations.
int32_t EquationToOp(int32_t e)
{
    switch (e) {
    case 2: return 4;
    case 3: return 1;
    case 4: return 3;
    case 5: return 2;
    default: return 0;
    }
}
int32_t OpToEquation(int32_t op)
{
    switch (op) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 4;
    case 4: return 2;
    default: return 1;
    }
}

void ReturnReals(RValue& result, int32_t n, const double* values) { RValueArray_CreateReals(&result, n, values); }

// ---- Getters without arguments, by table row.

enum GetterKind { NONZERO, NUMBER };
struct Getter {
    const char* message;
    int32_t state;
    GetterKind kind;
};
const Getter kGetters[] = {
    {"gpu_get_alphatestenable", 5, NONZERO},   {"gpu_get_alphatestref", 10, NUMBER},
    {"gpu_get_blendenable", 12, NONZERO},      {"gpu_get_blendmode_src", 6, NUMBER},
    {"gpu_get_blendmode_dest", 7, NUMBER},     {"gpu_get_blendmode_srcalpha", 34, NUMBER},
    {"gpu_get_blendmode_destalpha", 35, NUMBER}, {"gpu_get_cullmode", 8, NUMBER},
    {"gpu_get_stencil_enable", 25, NONZERO},   {"gpu_get_stencil_fail", 26, NUMBER},
    {"gpu_get_stencil_depth_fail", 27, NUMBER}, {"gpu_get_stencil_pass", 28, NUMBER},
    {"gpu_get_stencil_func", 29, NUMBER},      {"gpu_get_stencil_ref", 30, NUMBER},
    {"gpu_get_stencil_read_mask", 31, NUMBER}, {"gpu_get_stencil_write_mask", 32, NUMBER},
    {"gpu_get_zfunc", 9, NUMBER},              {"gpu_get_ztestenable", 1, NONZERO},
    {"gpu_get_zwriteenable", 4, NONZERO},
};

bool NoArguments(int32_t argc, const char* name)
{
    if (argc == 0) return true;
    RuntimeError("%s() - shouldn't take any arguments", name);
    return false;
}

template <int32_t Row>
void TableGetter(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    const Getter& g = kGetters[Row];
    RValue_SetReal(&result, 0.0);
    if (!NoArguments(argc, g.message)) return;
    const int32_t v = RS(g.state);
    RValue_SetReal(&result, g.kind == NONZERO ? (v != 0 ? 1.0 : 0.0) : double(uint32_t(v)));
}

GPU(F_GetBlendEquation)
{
    (void)a;
    RValue_SetReal(&result, 0.0);
    if (!NoArguments(argc, "gpu_get_blendequation")) return;
    RValue_SetReal(&result, OpToEquation(RS(36)));
}

GPU(F_GetBlendEquationSepAlpha)
{
    (void)a;
    RValue_SetReal(&result, -1.0);
    if (!NoArguments(argc, "gpu_get_blendequation_sepalpha")) return;
    const double v[2] = {double(OpToEquation(RS(36))), double(OpToEquation(RS(37)))};
    ReturnReals(result, 2, v);
}

int32_t CurrentBlendMode()
{
    const int32_t src = RS(6), dest = RS(7);
    if (RS(34) != src || RS(35) != dest) return -1;
    if (src == 1 && dest == 4) return 3;
    if (src == 5 && dest == 2) return 1;
    if (src == 5 && dest == 4) return 2;
    if (src == 5 && dest == 6) return 0;
    return -1;
}

GPU(F_GetBlendMode)
{
    (void)a;
    RValue_SetReal(&result, 0.0);
    if (!NoArguments(argc, "gpu_get_blendmode")) return;
    RValue_SetReal(&result, CurrentBlendMode());
}

GPU(F_GetBlendModeExt)
{
    (void)a;
    RValue_SetReal(&result, -1.0);
    if (!NoArguments(argc, "gpu_get_blendmode_ext")) return;
    const double v[2] = {double(uint32_t(RS(6))), double(uint32_t(RS(7)))};
    ReturnReals(result, 2, v);
}

GPU(F_GetBlendModeExtSepAlpha)
{
    (void)a;
    RValue_SetReal(&result, -1.0);
    if (!NoArguments(argc, "gpu_get_blendmode_ext_sepalpha")) return;
    const double v[4] = {double(uint32_t(RS(6))), double(uint32_t(RS(7))), double(uint32_t(RS(34))),
                         double(uint32_t(RS(35)))};
    ReturnReals(result, 4, v);
}

GPU(F_GetColourWriteEnable)
{
    (void)a;
    RValue_SetReal(&result, 0.0);
    if (!NoArguments(argc, "gpu_get_colorwriteenable_r")) return;
    const int32_t m = RS(24);
    const double v[4] = {double(m & 1), double((m >> 1) & 1), double((m >> 2) & 1), double((m >> 3) & 1)};
    ReturnReals(result, 4, v);
}

GPU(F_GetDepth)
{
    (void)a;
    RValue_SetReal(&result, 0.0);
    if (!NoArguments(argc, "gpu_get_depth")) return;
    RValue_SetReal(&result, GetDrawDepth());
}

GPU(F_GetSpriteCull)
{
    (void)a;
    RValue_SetReal(&result, 0.0);
    if (!NoArguments(argc, "gpu_get_sprite_cull")) return;
    RValue_SetReal(&result, g_SpriteCullOff == 0 ? 1.0 : 0.0);
}

GPU(F_GetFog)
{
    (void)a, (void)argc;
    const double v[4] = {RS(13) != 0 ? 1.0 : 0.0, double(uint32_t(RS(15))), double(BitsFloat(RS(17))),
                         double(BitsFloat(RS(18)))};
    ReturnReals(result, 4, v);
}

GPU(F_GetScissor)
{
    (void)a, (void)argc;
    int32_t x = 0, y = 0, w = 0, h = 0;
    Graphics::GetScissorRect(&x, &y, &w, &h);
    JS_NewObject(&result);
    VQObjectBase* s = result.obj;
    s->SetPropertyReal("x", x, 0);
    s->SetPropertyReal("y", y, 0);
    s->SetPropertyReal("w", w, 0);
    s->SetPropertyReal("h", h, 0);
}

// ---- Texture-stage getters.

struct StageGetter {
    const char* message;
    int32_t state;
    int32_t mode;  // 0: equal to 1, 1: equal to 0, 2: number, 3: float
    double preset;
    bool ext;
};
const StageGetter kStageGetters[] = {
    {"gpu_get_texfilter() - shouldn't take any arguments", 0, 0, 0, false},
    {"gpu_get_texfilter_ext() - wrong number of arguments - should take stage index", 0, 0, 0, true},
    {"gpu_get_texrepeat() - shouldn't take any arguments", 2, 1, 0, false},
    {"gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index", 2, 1, 0, true},
    {"gpu_get_texmipfilter() - shouldn't take any arguments", 4, 2, -1, false},
    {"gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index", 4, 2, -1, true},
    {"gpu_get_texmipbias() - shouldn't take any parameters", 7, 3, -1, false},
    {"gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index", 7, 3, -1, true},
    {"gpu_get_texminmip() - shouldn't take any parameters", 5, 3, -1, false},
    {"gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index", 5, 3, -1, true},
    {"gpu_get_texmaxmip() - shouldn't take any parameters", 6, 3, -1, false},
    {"gpu_get_texmaxmip_ext() - should take stage index", 6, 3, -1, true},
    {"gpu_get_texmaxaniso() - shouldn't take any parameters", 8, 2, -1, false},
    {"gpu_get_texmaxaniso_ext() - should take stage index", 8, 2, -1, true},
    {"gpu_get_texmipenable() - shouldn't take any parameters", 9, 2, -1, false},
    {"gpu_get_texmipenable_ext() - should take stage index", 9, 2, -1, true},
};

template <int32_t Row>
void StageGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    const StageGetter& g = kStageGetters[Row];
    RValue_SetReal(&result, g.preset);
    if (argc != (g.ext ? 1 : 0)) {
        RuntimeError("%s", g.message);
        return;
    }
    const int32_t stage = g.ext ? ArgAsInt32(a, 0) : 0;
    if (stage < 0 || stage > 7) return;
    const int32_t v = RenderStateManager::GetSamplerState(stage, g.state);
    switch (g.mode) {
    case 0: RValue_SetReal(&result, v == 1 ? 1.0 : 0.0); break;
    case 1: RValue_SetReal(&result, v == 0 ? 1.0 : 0.0); break;
    case 2: RValue_SetReal(&result, double(uint32_t(v))); break;
    default: RValue_SetReal(&result, BitsFloat(v)); break;
    }
}

// ---- Setters.

bool Count(int32_t argc, int32_t wanted, const char* message)
{
    if (argc == wanted) return true;
    RuntimeError("%s", message);
    return false;
}

// n values from n arguments or from one array argument of the wanted length
// (at least that length when `atLeast`); false after the message.
bool Values(int32_t argc, RValue* a, int32_t n, bool atLeast, const char* countMessage, const char* arrayMessage,
            RValue* out[4])
{
    if (argc == 1) {
        ArrayRef* array = RValue_Kind(&a[0]) == VALUE_ARRAY ? ArgAsArray(a, 0, false) : nullptr;
        const int32_t length = ArrayRef_Length(array);
        if (!array || (atLeast ? length < n : length != n)) {
            RuntimeError("%s", arrayMessage);
            return false;
        }
        for (int32_t i = 0; i < n; ++i) out[i] = ArrayRef_ItemAt(array, i);
        return true;
    }
    if (argc != n) {
        RuntimeError("%s", countMessage);
        return false;
    }
    for (int32_t i = 0; i < n; ++i) out[i] = &a[i];
    return true;
}

#define SETTER_START(wanted, message)                \
    RValue_SetReal(&result, -1.0);                   \
    if (!Count(argc, wanted, message)) return;

GPU(F_SetAlphaTestEnable)
{
    SETTER_START(1, "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)")
    SetRS(5, ArgAsBool(a, 0) ? 1 : 0);
}
GPU(F_SetAlphaTestRef)
{
    SETTER_START(1, "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)")
    SetRS(10, ArgAsInt32(a, 0));
}
GPU(F_SetBlendEnable)
{
    SETTER_START(1, "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)")
    SetRS(12, ArgAsInt32(a, 0));
}
GPU(F_SetBlendEquation)
{
    SETTER_START(1, "gpu_set_blendequation() - should be passed a single parameter")
    const int32_t op = EquationToOp(ArgAsInt32(a, 0));
    SetRS(36, op);
    SetRS(37, op);
    SetRS(33, 0);
}
GPU(F_SetBlendEquationSepAlpha)
{
    SETTER_START(2, "gpu_set_blendequation() - should be passed two parameters")
    SetRS(36, EquationToOp(ArgAsInt32(a, 0)));
    SetRS(37, EquationToOp(ArgAsInt32(a, 1)));
    SetRS(33, 1);
}
GPU(F_SetBlendMode)
{
    SETTER_START(1, "gpu_set_blendmode() - should be passed a single parameter")
    int32_t src = 5, dest = 6, op = 0;
    switch (ArgAsInt32(a, 0)) {
    case 1: src = 5, dest = 2; break;
    case 2: src = 5, dest = 4; break;
    case 3: src = 1, dest = 4; break;
    case 4: src = 2, dest = 2, op = 3; break;
    case 5: src = 5, dest = 2, op = 2; break;
    default: break;
    }
    SetRS(6, src);
    SetRS(7, dest);
    SetRS(36, op);
    SetRS(34, src);
    SetRS(35, dest);
    SetRS(37, op);
    SetRS(33, 0);
}
GPU(F_SetBlendModeExt)
{
    RValue_SetReal(&result, -1.0);
    RValue* v[4];
    if (!Values(argc, a, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                "gpu_set_blendmode_ext() - invalid array (must be 2 values)", v))
        return;
    const int32_t src = RValue_ToInt32(v[0]), dest = RValue_ToInt32(v[1]);
    SetRS(6, src);
    SetRS(7, dest);
    SetRS(34, src);
    SetRS(35, dest);
    SetRS(33, 0);
}
GPU(F_SetBlendModeExtSepAlpha)
{
    RValue_SetReal(&result, -1.0);
    RValue* v[4];
    if (!Values(argc, a, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", v))
        return;
    SetRS(6, RValue_ToInt32(v[0]));
    SetRS(7, RValue_ToInt32(v[1]));
    SetRS(34, RValue_ToInt32(v[2]));
    SetRS(35, RValue_ToInt32(v[3]));
    SetRS(33, 1);
}
GPU(F_SetColourWriteEnable)
{
    RValue_SetReal(&result, -1.0);
    RValue* v[4];
    if (!Values(argc, a, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                "gpu_set_colourwriteenable() - invalid array (must be 4 values)", v))
        return;
    int32_t mask = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (RValue_ToInt32(v[i]) != 0) mask |= 1 << i;
    SetRS(24, mask);
}
GPU(F_SetCullMode)
{
    SETTER_START(1, "gpu_set_cullmode() - should be passed a single parameter")
    SetRS(8, ArgAsInt32(a, 0));
}
GPU(F_SetDepth)
{
    SETTER_START(1, "gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)")
    SetDrawDepth(float(ArgAsReal(a, 0)));
}
GPU(F_SetFog)
{
    RValue_SetReal(&result, -1.0);
    RValue* v[4];
    if (!Values(argc, a, 4, false, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                "gpu_set_fog() - invalid array (must be 4 values)", v))
        return;
    const int32_t enable = RValue_ToInt32(v[0]);
    SetRS(13, enable);
    if (enable == 0) return;
    SetRS(15, int32_t((uint32_t(RValue_ToInt32(v[1])) & 0xFFFFFFu) | 0xFF000000u));
    SetRS(17, FloatBits(float(RValue_ToReal(v[2]))));
    SetRS(18, FloatBits(float(RValue_ToReal(v[3]))));
}
GPU(F_SetScissor)
{
    RValue_SetReal(&result, -1.0);
    Graphics::Flush();
    if (argc >= 1 && RValue_Kind(&a[0]) == VALUE_OBJECT && a[0].obj) {
        VQObjectBase* s = a[0].obj;
        RValue* m[4] = {s->FindProperty("x"), s->FindProperty("y"), s->FindProperty("w"), s->FindProperty("h")};
        for (RValue* r : m)
            if (!r) return;
        Graphics::SetScissorRect(RValue_ToInt32(m[0]), RValue_ToInt32(m[1]), RValue_ToInt32(m[2]),
                                 RValue_ToInt32(m[3]));
        return;
    }
    if (argc < 4) return;
    Graphics::SetScissorRect(ArgAsInt32(a, 0), ArgAsInt32(a, 1), ArgAsInt32(a, 2), ArgAsInt32(a, 3));
}
GPU(F_SetSpriteCull)
{
    SETTER_START(1, "gpu_set_sprite_cull() - should be given a single parameter")
    const bool on = ArgAsBool(a, 0);
    g_SpriteCullOff = on ? 0 : 1;
    g_SpriteCullEnabled = on;
}
GPU(F_SetStencilEnable)
{
    SETTER_START(1, "gpu_set_stencil_enable() - should be passed a single parameter")
    SetRS(25, ArgAsBool(a, 0) ? 1 : 0);
}

struct RangedSetter {
    const char* message;
    int32_t state;
    const char* rangeMessage;  // null: no range check
};
const RangedSetter kRanged[] = {
    {"gpu_set_stencil_func() - should be given a single parameter", 29,
     "Invalid argument cmp_func - should be one of the cmpfunc_* constants"},
    {"gpu_set_stencil_ref() - should be given a single parameter", 30, nullptr},
    {"gpu_set_stencil_read_mask() - should be given a single parameter", 31, nullptr},
    {"gpu_set_stencil_write_mask() - should be given a single parameter", 32, nullptr},
    {"gpu_set_stencil_fail() - should be passed a single parameter", 26,
     "Invalid argument stencil_op - should be one of the stencilop_* constants"},
    {"gpu_set_stencil_depth_fail() - should be passed a single parameter", 27,
     "Invalid argument stencil_op - should be one of the stencilop_* constants"},
    {"gpu_set_stencil_pass() - should be passed a single parameter", 28,
     "Invalid argument stencil_op - should be one of the stencilop_* constants"},
    {"gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)", 1, nullptr},
    {"gpu_set_zfunc() - should be passed a single parameter", 9, nullptr},
};

template <int32_t Row>
void RangedSet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    const RangedSetter& s = kRanged[Row];
    SETTER_START(1, s.message)
    const int32_t v = ArgAsInt32(a, 0);
    if (s.rangeMessage && (v < 1 || v > 8)) {
        RuntimeError("%s", s.rangeMessage);
        return;
    }
    SetRS(s.state, v);
}

GPU(F_SetZWriteEnable)
{
    SETTER_START(1, "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)")
    SetRS(4, ArgAsBool(a, 0) ? 1 : 0);
}

// ---- Texture-stage setters.

struct StageSetter {
    const char* single;
    const char* ext;
    int32_t kind;  // 0 filter, 1 repeat, 2 int state, 3 float state, 4 anisotropy
    int32_t state;
};
const StageSetter kStageSetters[] = {
    {"gpu_set_texfilter() - should be passed a single parameter",
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)", 0, 0},
    {"gpu_set_texrepeat() - should be passed a single parameter",
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)", 1, 2},
    {"gpu_set_texmipfilter() - should be passed a single parameter",
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)", 2, 4},
    {"gpu_set_texmipbias() - should be passed a single parameter",
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)", 3, 7},
    {"gpu_set_texminmip() - should be passed a single parameter",
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)", 3, 5},
    {"gpu_set_texmaxmip() - should be passed a single parameter",
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)", 3, 6},
    {"gpu_set_texmaxaniso() - should be passed a single parameter",
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)", 4, 8},
    {"gpu_set_texmipenable() - should be passed a single parameter",
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)", 2, 9},
};

void WriteStage(const StageSetter& s, int32_t stage, RValue* value)
{
    RValue* args = value;
    switch (s.kind) {
    case 0: {
        const int32_t v = ArgAsBool(args, 0) ? 1 : 0;
        RenderStateManager::SetSamplerState(stage, 0, v);
        RenderStateManager::SetSamplerState(stage, 1, v);
        break;
    }
    case 1: {
        const int32_t v = ArgAsBool(args, 0) ? 0 : 1;
        RenderStateManager::SetSamplerState(stage, 2, v);
        RenderStateManager::SetSamplerState(stage, 3, v);
        break;
    }
    case 3: RenderStateManager::SetSamplerState(stage, s.state, FloatBits(ArgAsFloat(args, 0))); break;
    default: RenderStateManager::SetSamplerState(stage, s.state, ArgAsInt32(args, 0)); break;
    }
}

bool AnisotropyOk(const StageSetter& s, RValue* value)
{
    if (s.kind != 4) return true;
    const int32_t v = ArgAsInt32(value, 0);
    if (v >= 1 && v <= 16) return true;
    DebugConsole().Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    return false;
}

template <int32_t Row>
void StageSetAll(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    const StageSetter& s = kStageSetters[Row];
    SETTER_START(1, s.single)
    if (!AnisotropyOk(s, &a[0])) return;
    for (int32_t stage = 0; stage < 8; ++stage) WriteStage(s, stage, &a[0]);
}

template <int32_t Row>
void StageSetOne(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    const StageSetter& s = kStageSetters[Row];
    SETTER_START(2, s.ext)
    if (!AnisotropyOk(s, &a[1])) return;
    const int32_t stage = ArgAsInt32(a, 0);
    if (stage < 0 || stage > 7) return;
    WriteStage(s, stage, &a[1]);
}

// ---- Whole states, stack, flushing.

GPU(F_PushState)
{
    (void)a, (void)argc;
    RValue_SetReal(&result, -1.0);
    RenderStateManager::SaveStates();
}
GPU(F_PopState)
{
    (void)a, (void)argc;
    RValue_SetReal(&result, -1.0);
    RenderStateManager::RestoreStates(false);
}
GPU(F_DrawFlush)
{
    (void)a, (void)argc;
    RValue_SetReal(&result, 0.0);
    Graphics::Flush();
}
GPU(F_DrawTextureFlush)
{
    (void)a, (void)argc;
    RValue_SetReal(&result, 0.0);
    Graphics::Flush();
    Texture_FlushAll(false);
    Debug_LogEvent(4, "Flushed all textures");
}

GPU(F_GetState)
{
    (void)a, (void)argc;
    DsLock lock;
    RValue_SetReal(&result, -1.0);
    const int32_t index = CreateDsMap(0);
    RValue_SetReal(&result, index);
    CDS_Map* map = DS_GetMap(index);
    if (!map) return;
    for (const StateKey& k : kRenderStateKeys) map->AddKeyValue(k.key, StateValue(RS(k.state), k.isFloat), nullptr);
    for (const StateKey& k : kSamplerStateKeys)
        for (int32_t stage = 0; stage < 8; ++stage) {
            const std::string key = k.key + std::to_string(stage);
            map->AddKeyValue(key.c_str(), StateValue(RenderStateManager::GetSamplerState(stage, k.state), k.isFloat),
                             nullptr);
        }
}

GPU(F_SetState)
{
    SETTER_START(1, "gpu_set_state() - wrong number of arguments - should take ds_map")
    DsLock lock;
    CDS_Map* map = DS_GetMap(ArgAsInt32(a, 0));
    if (!map) {
        RuntimeError("gpu_set_state() - ds_map index is invalid");
        return;
    }
    map->ForEach([](MapEntry* e) {
        if (RValue_Kind(&e->key) != VALUE_STRING) return;
        const char* key = ArgAsString(&e->key, 0);
        if (!key) return;
        for (const StateKey& k : kRenderStateKeys)
            if (std::strcmp(key, k.key) == 0) {
                SetRS(k.state, k.isFloat ? FloatBits(ArgAsFloat(&e->value, 0)) : ArgAsInt32(&e->value, 0));
                return;
            }
        for (const StateKey& k : kSamplerStateKeys) {
            const size_t n = std::strlen(k.key);
            if (std::strncmp(key, k.key, n) != 0) continue;
            const int32_t stage = int32_t(std::strtol(key + n, nullptr, 10));
            RenderStateManager::SetSamplerState(
                stage, k.state, k.isFloat ? FloatBits(ArgAsFloat(&e->value, 0)) : ArgAsInt32(&e->value, 0));
            return;
        }
    });
}

}  // namespace

void RegisterGpuFunctions()
{
    Matrix_RegisterTransformBuiltins();
    Function_Register("draw_texture_flush", F_DrawTextureFlush, 0);
    Function_Register("draw_flush", F_DrawFlush, 0);
    g_DrawState.colour = 0xFFFFFFFFu;
    Matrix_RegisterStackBuiltins();

    Function_Register("gpu_set_sprite_cull", F_SetSpriteCull, 1);
    Function_Register("gpu_set_stencil_enable", F_SetStencilEnable, 1);
    Function_Register("gpu_set_stencil_func", RangedSet<0>, 1);
    Function_Register("gpu_set_stencil_ref", RangedSet<1>, 1);
    Function_Register("gpu_set_stencil_read_mask", RangedSet<2>, 1);
    Function_Register("gpu_set_stencil_write_mask", RangedSet<3>, 1);
    Function_Register("gpu_set_stencil_fail", RangedSet<4>, 1);
    Function_Register("gpu_set_stencil_depth_fail", RangedSet<5>, 1);
    Function_Register("gpu_set_stencil_pass", RangedSet<6>, 1);
    Function_Register("gpu_set_blendenable", F_SetBlendEnable, 1);
    Function_Register("gpu_set_depth", F_SetDepth, 1);
    Function_Register("gpu_set_ztestenable", RangedSet<7>, 1);
    Function_Register("gpu_set_zfunc", RangedSet<8>, 1);
    Function_Register("gpu_set_zwriteenable", F_SetZWriteEnable, 1);
    Function_Register("gpu_set_fog", F_SetFog, -1);
    Function_Register("gpu_set_cullmode", F_SetCullMode, 1);
    Function_Register("gpu_set_blendmode", F_SetBlendMode, 1);
    Function_Register("gpu_set_blendmode_ext", F_SetBlendModeExt, -1);
    Function_Register("gpu_set_blendmode_ext_sepalpha", F_SetBlendModeExtSepAlpha, -1);
    Function_Register("gpu_set_blendequation", F_SetBlendEquation, 1);
    Function_Register("gpu_set_blendequation_sepalpha", F_SetBlendEquationSepAlpha, 1);
    Function_Register("gpu_set_colorwriteenable", F_SetColourWriteEnable, -1);
    Function_Register("gpu_set_colourwriteenable", F_SetColourWriteEnable, -1);
    Function_Register("gpu_set_alphatestenable", F_SetAlphaTestEnable, 1);
    Function_Register("gpu_set_alphatestref", F_SetAlphaTestRef, 1);
    Function_Register("gpu_set_texfilter", StageSetAll<0>, 1);
    Function_Register("gpu_set_texfilter_ext", StageSetOne<0>, 2);
    Function_Register("gpu_set_texrepeat", StageSetAll<1>, 1);
    Function_Register("gpu_set_texrepeat_ext", StageSetOne<1>, 2);
    Function_Register("gpu_set_tex_filter", StageSetAll<0>, 1);
    Function_Register("gpu_set_tex_filter_ext", StageSetOne<0>, 2);
    Function_Register("gpu_set_tex_repeat", StageSetAll<1>, 1);
    Function_Register("gpu_set_tex_repeat_ext", StageSetOne<1>, 2);
    Function_Register("gpu_set_tex_mip_filter", StageSetAll<2>, 1);
    Function_Register("gpu_set_tex_mip_filter_ext", StageSetOne<2>, 2);
    Function_Register("gpu_set_tex_mip_bias", StageSetAll<3>, 1);
    Function_Register("gpu_set_tex_mip_bias_ext", StageSetOne<3>, 2);
    Function_Register("gpu_set_tex_min_mip", StageSetAll<4>, 1);
    Function_Register("gpu_set_tex_min_mip_ext", StageSetOne<4>, 2);
    Function_Register("gpu_set_tex_max_mip", StageSetAll<5>, 1);
    Function_Register("gpu_set_tex_max_mip_ext", StageSetOne<5>, 2);
    Function_Register("gpu_set_tex_max_aniso", StageSetAll<6>, 1);
    Function_Register("gpu_set_tex_max_aniso_ext", StageSetOne<6>, 2);
    Function_Register("gpu_set_tex_mip_enable", StageSetAll<7>, 1);
    Function_Register("gpu_set_tex_mip_enable_ext", StageSetOne<7>, 2);

    Function_Register("gpu_get_sprite_cull", F_GetSpriteCull, 0);
    Function_Register("gpu_get_stencil_enable", TableGetter<8>, 0);
    Function_Register("gpu_get_stencil_func", TableGetter<12>, 0);
    Function_Register("gpu_get_stencil_ref", TableGetter<13>, 0);
    Function_Register("gpu_get_stencil_read_mask", TableGetter<14>, 0);
    Function_Register("gpu_get_stencil_write_mask", TableGetter<15>, 0);
    Function_Register("gpu_get_stencil_fail", TableGetter<9>, 0);
    Function_Register("gpu_get_stencil_depth_fail", TableGetter<10>, 0);
    Function_Register("gpu_get_stencil_pass", TableGetter<11>, 0);
    Function_Register("gpu_get_blendenable", TableGetter<2>, 0);
    Function_Register("gpu_get_depth", F_GetDepth, 0);
    Function_Register("gpu_get_ztestenable", TableGetter<17>, 0);
    Function_Register("gpu_get_zfunc", TableGetter<16>, 0);
    Function_Register("gpu_get_zwriteenable", TableGetter<18>, 0);
    Function_Register("gpu_get_fog", F_GetFog, 0);
    Function_Register("gpu_get_cullmode", TableGetter<7>, 0);
    Function_Register("gpu_get_blendmode", F_GetBlendMode, 0);
    Function_Register("gpu_get_blendmode_ext", F_GetBlendModeExt, 0);
    Function_Register("gpu_get_blendmode_ext_sepalpha", F_GetBlendModeExtSepAlpha, 0);
    Function_Register("gpu_get_blendmode_src", TableGetter<3>, 0);
    Function_Register("gpu_get_blendmode_dest", TableGetter<4>, 0);
    Function_Register("gpu_get_blendmode_srcalpha", TableGetter<5>, 0);
    Function_Register("gpu_get_blendmode_destalpha", TableGetter<6>, 0);
    Function_Register("gpu_get_blendequation", F_GetBlendEquation, 0);
    Function_Register("gpu_get_blendequation_sepalpha", F_GetBlendEquationSepAlpha, 0);
    Function_Register("gpu_get_colorwriteenable", F_GetColourWriteEnable, 0);
    Function_Register("gpu_get_colourwriteenable", F_GetColourWriteEnable, 0);
    Function_Register("gpu_get_alphatestenable", TableGetter<0>, 0);
    Function_Register("gpu_get_alphatestref", TableGetter<1>, 0);
    Function_Register("gpu_get_texfilter", StageGet<0>, 0);
    Function_Register("gpu_get_texfilter_ext", StageGet<1>, 1);
    Function_Register("gpu_get_texrepeat", StageGet<2>, 0);
    Function_Register("gpu_get_texrepeat_ext", StageGet<3>, 1);
    Function_Register("gpu_get_tex_filter", StageGet<0>, 0);
    Function_Register("gpu_get_tex_filter_ext", StageGet<1>, 1);
    Function_Register("gpu_get_tex_repeat", StageGet<2>, 0);
    Function_Register("gpu_get_tex_repeat_ext", StageGet<3>, 1);
    Function_Register("gpu_get_tex_mip_filter", StageGet<4>, 0);
    Function_Register("gpu_get_tex_mip_filter_ext", StageGet<5>, 1);
    Function_Register("gpu_get_tex_mip_bias", StageGet<6>, 0);
    Function_Register("gpu_get_tex_mip_bias_ext", StageGet<7>, 1);
    Function_Register("gpu_get_tex_min_mip", StageGet<8>, 0);
    Function_Register("gpu_get_tex_min_mip_ext", StageGet<9>, 1);
    Function_Register("gpu_get_tex_max_mip", StageGet<10>, 0);
    Function_Register("gpu_get_tex_max_mip_ext", StageGet<11>, 1);
    Function_Register("gpu_get_tex_max_aniso", StageGet<12>, 1);
    Function_Register("gpu_get_tex_max_aniso_ext", StageGet<13>, 2);
    Function_Register("gpu_get_tex_mip_enable", StageGet<14>, 0);
    Function_Register("gpu_get_tex_mip_enable_ext", StageGet<15>, 1);

    Function_Register("gpu_push_state", F_PushState, 0);
    Function_Register("gpu_pop_state", F_PopState, 0);
    Function_Register("gpu_get_state", F_GetState, 0);
    Function_Register("gpu_set_state", F_SetState, 1);
    Function_Register("gpu_set_scissor", F_SetScissor, -1);
    Function_Register("gpu_get_scissor", F_GetScissor, 0);
    Matrix_RegisterLightBuiltins();
}

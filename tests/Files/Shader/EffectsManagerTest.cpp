// The effects manager on the recording backing: effects of room layers,
// parameters as members, the once-per-frame step, room events, the surface
// pool, and both layer passes with what they upload and restore.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/ErrorDialog.h"
#include "Files/Function/Function_ResourceCurves.h"
#include "Files/Room/Room_Main.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Sprite/Sprite_Class.h"
#include "tests/Files/Shader/EffectsManagerTestSupport.h"

namespace {

using namespace effectstest;

int32_t g_stepCalls = 0;
void CountStep(RValue&, CInstance*, CInstance*, int32_t, RValue*) { ++g_stepCalls; }

const char* kRipple = R"({"name":"fx_ripple","type":"filter","parameters":[
  {"name":"u_amount","type":"float","elements":1,"default":0.5,"convertValueToTimeModulated":2},
  {"name":"u_tint","type":"float","elements":4,"defaults":[1,0.5]},
  {"name":"u_count","type":"int","elements":1,"default":3},
  {"name":"u_on","type":"bool","elements":1,"default":true},
  {"name":"u_noise","type":"sampler","elements":1,"default":"sprNoSuchSprite","options":"filter|repeat"},
  {"name":"u_unused","type":"float","elements":1,"default":7}
]})";

class EffectsManagerTest : public drawtest::DrawFixture {
protected:
    void SetUp() override
    {
        drawtest::DrawFixture::SetUp();
        if (HasFatalFailure()) return;
        world.Start();
        Surface_ResetForTests();
        CameraManager_Reset();
        g_stepCalls = 0;
        ShaderChunk chunk;
        chunk.shaders.push_back(FilterShader(
            "fx_ripple_shader",
            {{"bx_vTime", 1}, {"bx_pTime", 1}, {"bx_pSurfaceDimensions", 2}, {"bx_pSurfaceTexelSize", 2},
             {"bx_pCamOffset", 2}, {"bx_pPreMultiplyAlpha", 1}, {"u_amount", 1}, {"u_count", 1},
             {"u_noiseDimensions", 2}, {"u_noiseTexelSize", 2}},
            {"u_noise"}));
        chunk.shaders.push_back(FilterShader("_filter_glow_shader"));
        file = std::make_unique<ShaderFile>(chunk);
        ASSERT_TRUE(file->ok);
        ripple = Describe("fx_ripple", kRipple);
    }
    void TearDown() override
    {
        world.Stop();
        Surface_ResetForTests();
        CameraManager_Free();
        drawtest::DrawFixture::TearDown();
    }

    EffectInstance* Ripple()
    {
        EffectInstance* instance = g_EffectsManager.CreateEffect("fx_ripple");
        EXPECT_NE(instance, nullptr);
        return instance;
    }
    static FilterHost* Host(EffectInstance* instance) { return static_cast<FilterHost*>(instance->scriptObject); }
    static void SetMember(VQObjectBase* object, const char* name, double value)
    {
        LocalValue v;
        RValue_InitReal(&v.v, value);
        object->SetPropertyValue(name, &v.v, 0);
    }
    // The floats of a uniform of the filter shader's shadow block.
    static std::vector<float> Uniform(const char* name, size_t n)
    {
        const CShader* shader = Shader_Get(0);
        const int32_t index = Shader_GetUniformIndex(shader, name);
        std::vector<float> out(n, -99.0f);
        const NativeShader* native = NativeShader_Get(shader->nativeIndex);
        if (native != nullptr && index >= 0) std::memcpy(out.data(), native->uniforms[size_t(index)].address, n * 4);
        return out;
    }
    static int32_t PoolInUse()
    {
        int32_t n = 0;
        for (const TempSurface& t : g_EffectsManager.pool) n += t.inUse ? 1 : 0;
        return n;
    }

    EffectsWorld world;
    std::unique_ptr<ShaderFile> file;
    EffectDescription* ripple = nullptr;
};

TEST_F(EffectsManagerTest, RoomLayersGetTheirEffectsFromDataOrFromTheirNames)
{
    CRoom* room = world.NewRoom();
    CLayer* glow = CRoom_CreateLayer(room, 10, "filter_glow", LAYER_TYPE_ROOM);
    CLayer* missing = CRoom_CreateLayer(room, 20, "filter_missing", LAYER_TYPE_ROOM);
    CLayer* plain = CRoom_CreateLayer(room, 30, "background", LAYER_TYPE_ROOM);
    CLayer* data = CRoom_CreateLayer(room, 40, "water", LAYER_TYPE_ROOM);
    const float amount = 0.25f;
    LayerEffectParam param;
    param.name = const_cast<char*>("u_amount");
    param.kind = LAYER_EFFECT_FLOATS;
    param.count = 1;
    param.values = const_cast<float*>(&amount);
    LayerEffectInfo info;
    info.name = const_cast<char*>("fx_ripple");
    info.paramCount = 1;
    info.effectParams = &param;
    info.singleLayerOnly = 1;
    data->effectInfo = &info;
    CLayer* unknown = CRoom_CreateLayer(room, 50, "broken", LAYER_TYPE_ROOM);
    LayerEffectInfo noScript;
    noScript.name = const_cast<char*>("_effect_without_script");
    unknown->effectInfo = &noScript;

    for (CLayer* layer : {glow, missing, plain, data, unknown}) g_EffectsManager.SetupRoomLayerEffect(room, layer);
    data->effectInfo = nullptr;
    unknown->effectInfo = nullptr;

    // "filter_glow" names the shader "_filter_glow_shader", which exists.
    EffectInstance* g = InstanceOf(glow);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->scriptObject->m_kind, OBJECT_KIND_FILTER_HOST);
    EXPECT_STREQ(g->scriptObject->m_className, "FilterHost");
    EXPECT_EQ(g_EffectsManager.CreateEffect("_filter_glow")->description, g->description);
    EXPECT_EQ(InstanceOf(missing), nullptr);
    EXPECT_EQ(InstanceOf(plain), nullptr);
    EXPECT_EQ(InstanceOf(unknown), nullptr);  // an effect whose script does not exist

    EffectInstance* w = InstanceOf(data);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(RValue_ToReal(EffectInstance::GetMember(w, "u_amount")), 0.25);  // the stored value over the default
    EXPECT_EQ(RValue_ToInt32(EffectInstance::GetMember(w, kSingleLayerMember)), 1);
    EXPECT_EQ(RValue_Kind(EffectInstance::GetMember(g, kSingleLayerMember)), uint32_t(VALUE_INT32));
    EXPECT_EQ(RValue_ToInt32(EffectInstance::GetMember(g, kSingleLayerMember)), 0);

    std::vector<int32_t> ids(room->effectLayerIds.items, room->effectLayerIds.items + room->effectLayerIds.count);
    EXPECT_EQ(ids, (std::vector<int32_t>{glow->id, data->id}));
}

TEST_F(EffectsManagerTest, DefaultsBecomeMembersAndOnlyParametersCanBeSet)
{
    EffectInstance* fx = Ripple();
    ASSERT_NE(fx, nullptr);
    VQObjectBase* host = fx->scriptObject;
    RValue* amount = EffectInstance::GetMember(fx, "u_amount");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(RValue_Kind(amount), uint32_t(VALUE_REAL));
    EXPECT_EQ(amount->real, 0.5);
    RValue* tint = EffectInstance::GetMember(fx, "u_tint");
    ASSERT_EQ(RValue_Kind(tint), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(ArrayRef_Length(tint->arr), 4);
    const double expected[4] = {1, 0.5, 0, 0};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(RValue_ToReal(ArrayRef_ItemAt(tint->arr, i)), expected[i]);
    EXPECT_EQ(RValue_Kind(EffectInstance::GetMember(fx, "u_count")), uint32_t(VALUE_INT32));
    EXPECT_EQ(EffectInstance::GetMember(fx, "u_on")->v32, 1);
    EXPECT_EQ(EffectInstance::GetMember(fx, "u_noise")->v32, -1);  // no sprite of that name
    // A parameter the shader lacks still gets its member; it has no constant.
    EXPECT_EQ(RValue_ToReal(EffectInstance::GetMember(fx, "u_unused")), 7.0);
    EXPECT_EQ(static_cast<FilterHost*>(host)->paramHandles[5], -1);

    LocalValue v;
    RValue_InitReal(&v.v, 3);
    EXPECT_FALSE(EffectInstance::SetParameter(fx, "u_nothing", &v.v));
    EXPECT_FALSE(host->HasProperty("u_nothing"));
    EXPECT_EQ(EffectInstance::GetParameter(fx, "u_nothing"), nullptr);
    EXPECT_TRUE(EffectInstance::SetParameter(fx, "u_amount", &v.v));
    EXPECT_EQ(RValue_ToReal(EffectInstance::GetParameter(fx, "u_amount")), 3.0);

    LocalValue names;
    EffectInstance::GetParameterNames(fx, &names.v);
    ASSERT_EQ(RValue_Kind(&names.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayRef_Length(names.v.arr), 6);
    EXPECT_STREQ(RValue_StringText(ArrayRef_ItemAt(names.v.arr, 4)), "u_noise");

    VQObjectBase* all = EffectInstance::GetParameters(fx);
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all->m_className, "EffectParameterObject");
    ASSERT_NE(all->m_prototype, nullptr);
    EXPECT_EQ(all->m_prototype->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_STREQ(all->m_prototype->m_className, "[[EffectParameterObject]]");
    EXPECT_EQ(RValue_ToReal(all->FindProperty("u_amount")), 3.0);

    // A struct of values: its parameters are taken, anything else is not.
    LocalValue made;
    Struct_Create(&made.v);
    VQObjectBase* values = made.v.obj;
    SetMember(values, "u_count", 9);
    SetMember(values, "u_other", 1);
    EXPECT_TRUE(EffectInstance::SetParameters(fx, values));
    EXPECT_EQ(RValue_ToInt32(EffectInstance::GetMember(fx, "u_count")), 9);
    EXPECT_FALSE(host->HasProperty("u_other"));
    EXPECT_FALSE(EffectInstance::SetParameters(fx, nullptr));
}

TEST_F(EffectsManagerTest, SerialsWrapToZeroAfterTheLargestInt32)
{
    EffectInstance::s_nextSerial = INT32_MAX;
    EXPECT_EQ(Ripple()->serial, INT32_MAX);
    EXPECT_EQ(Ripple()->serial, 0);
    EXPECT_EQ(Ripple()->serial, 1);
}

TEST_F(EffectsManagerTest, StepRunsEachEnabledVisibleEffectOncePerFrame)
{
    CRoom* room = world.NewRoom();
    CLayer* a = CRoom_CreateLayer(room, 10, "a", LAYER_TYPE_ROOM);
    CLayer* b = CRoom_CreateLayer(room, 20, "b", LAYER_TYPE_ROOM);
    CLayer* hidden = CRoom_CreateLayer(room, 30, "c", LAYER_TYPE_ROOM);
    EffectInstance* shared = Ripple();
    EffectInstance* other = Ripple();
    for (EffectInstance* fx : {shared, other})
        fx->scriptObject->SetPropertyObject("step", JS_MakeNativeFunction(&CountStep, 0, false), 0);
    LocalValue value;
    RValue_InitObject(&value.v, shared);
    CLayer::SetEffect(a, &value.v);
    CLayer::SetEffect(b, &value.v);
    RValue_SetObject(&value.v, other);
    CLayer::SetEffect(hidden, &value.v);
    hidden->visible = 0;
    for (CLayer* l : {a, b, hidden}) room->AddUniqueLayerId(l->id);

    g_EffectsManager.Step(room);
    EXPECT_EQ(g_stepCalls, 1);
    EXPECT_EQ(shared->lastStepFrame, 0);
    g_EffectsManager.Step(room);
    EXPECT_EQ(g_stepCalls, 2);

    // The pending enabled flag takes effect at the next step.
    a->effectToBeEnabled = 0;
    b->effectToBeEnabled = 0;
    hidden->visible = 1;
    g_EffectsManager.Step(room);
    EXPECT_EQ(g_stepCalls, 3);  // only the other effect
    EXPECT_EQ(a->effectEnabled, 0);
}

TEST_F(EffectsManagerTest, AFilterHostTimesFromItsFirstStep)
{
    FilterHost* host = Host(Ripple());
    EXPECT_EQ(host->startTime, -1);
    CallObjectMethodByName(host, "step", 0, nullptr);
    EXPECT_GE(host->startTime, 0);
    EXPECT_EQ(host->elapsed, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    CallObjectMethodByName(host, "step", 0, nullptr);
    EXPECT_GE(host->elapsed, 3000);
    EXPECT_LT(host->elapsed, 10000000);
}

TEST_F(EffectsManagerTest, RoomEventsCallTheMethodOnEveryEffectLayer)
{
    CRoom* room = world.NewRoom();
    CLayer* layer = CRoom_CreateLayer(room, 10, "a", LAYER_TYPE_ROOM);
    EffectInstance* fx = Ripple();
    LocalValue value;
    RValue_InitObject(&value.v, fx);
    CLayer::SetEffect(layer, &value.v);
    room->AddUniqueLayerId(layer->id);
    FilterHost* host = Host(fx);
    host->tempSurface = g_EffectsManager.AcquireTempSurface(8, 8);
    const int32_t lent = host->tempSurface;
    ASSERT_TRUE(Surface_Exists(lent));
    layer->visible = 0;
    g_EffectsManager.CallRoomEvent("room_end", room, true);  // hidden layers skipped
    EXPECT_EQ(host->tempSurface, lent);
    g_EffectsManager.CallRoomEvent("room_end", room, false);
    EXPECT_EQ(host->tempSurface, -1);
    EXPECT_FALSE(Surface_Exists(lent));
    // The pool lets go of an entry whose surface is gone.
    g_EffectsManager.Step(room);
    EXPECT_TRUE(g_EffectsManager.pool.empty());
}

TEST_F(EffectsManagerTest, PoolSurfacesAreLentByExactSizeAndFreedAfterAnIdleFrame)
{
    const int32_t s = g_EffectsManager.AcquireTempSurface(32, 16);
    ASSERT_GE(s, 0);
    const int32_t busy = g_EffectsManager.AcquireTempSurface(32, 16);  // s is in use
    EXPECT_NE(busy, s);
    EXPECT_EQ(Surface_GetFormat(busy), uint32_t(SURFACE_RGBA8UNORM));
    const int32_t other = g_EffectsManager.AcquireTempSurface(16, 32);
    EXPECT_NE(other, s);
    g_EffectsManager.ReleaseTempSurface(busy);
    g_EffectsManager.ReleaseTempSurface(other);

    // Released in frame n: lent again in frame n + 1.
    g_EffectsManager.ReleaseTempSurface(s);
    g_EffectsManager.Step(nullptr);
    EXPECT_EQ(g_EffectsManager.AcquireTempSurface(32, 16), s);
    g_EffectsManager.ReleaseTempSurface(s);
    g_EffectsManager.Step(nullptr);  // frame n + 1: released 0 frames ago
    g_EffectsManager.Step(nullptr);  // frame n + 2: 1 frame ago, kept
    EXPECT_TRUE(Surface_Exists(s));
    g_EffectsManager.Step(nullptr);  // frame n + 3: nobody took it
    EXPECT_FALSE(Surface_Exists(s));
    EXPECT_FALSE(Surface_Exists(busy));
    EXPECT_TRUE(g_EffectsManager.pool.empty());

    // Releasing a surface that is not in use only warns; an unknown id is ignored.
    const int32_t again = g_EffectsManager.AcquireTempSurface(4, 4);
    g_EffectsManager.ReleaseTempSurface(again);
    m_console.clear();
    g_EffectsManager.ReleaseTempSurface(again);
    EXPECT_NE(m_console.text().find(std::to_string(again)), std::string::npos);
    g_EffectsManager.ReleaseTempSurface(12345);
    EXPECT_EQ(g_EffectsManager.pool.size(), 1u);
}

TEST(EffectTimeModulation, FloatsBecomeASawToothOverTheModulationPeriod)
{
    struct Case {
        double value;
        float modulation;
        double time;
        double expected;
    };
    for (const Case& c : {Case{0.5, 2, 3, 0.75}, Case{0.5, 2, 5, 0.25}, Case{-0.5, 2, 3, -0.75}, Case{0, 2, 3, 0},
                          Case{0.5, 0, 3, 0.5}, Case{2, 2, 0.75, 0.75}})
        EXPECT_DOUBLE_EQ(Effect_TimeModulate(c.value, c.modulation, c.time), c.expected)
            << c.value << " " << c.modulation << " " << c.time;
}

// ---- The effect built-ins on a room made current.

class EffectBuiltinsTest : public EffectsManagerTest {
protected:
    void SetUp() override
    {
        EffectsManagerTest::SetUp();
        if (HasFatalFailure()) return;
        Effect_RegisterBuiltins();
        // Errors are ignored, as by a game set to go on after them.
        ErrorDialog_SetFunction([](const char*, bool) { return false; });
        room = world.NewRoom();
        layer = CRoom_CreateLayer(room, 10, "water", LAYER_TYPE_ROOM);
        RoomTable_SetCurrent(room);
    }
    void TearDown() override
    {
        RoomTable_SetCurrent(nullptr);
        ErrorDialog_SetFunction(nullptr);
        ScriptError_ResetForTests();
        Function_FreeTable();
        EffectsManagerTest::TearDown();
    }
    // name(args) into a fresh result; the message raised, if any, in `error`.
    void Call(LocalValue& result, const char* name, std::vector<RValue> args)
    {
        int32_t id = -1;
        ASSERT_TRUE(Function_Lookup(name, &id)) << name;
        RValue_ReleaseIfRef(&result.v);
        RValue_InitUndefined(&result.v);
        RuntimeError_ClearLast();
        const int32_t argc = int32_t(args.size());
        args.resize(std::max<size_t>(args.size(), 1));
        {
            BuiltinNameScope running(name);
            Function_Entry(id)->function(result.v, nullptr, nullptr, argc, args.data());
        }
        error = RuntimeError_LastMessage();
        RuntimeError_ClearLast();
        for (RValue& v : args) RValue_ReleaseIfRef(&v);
    }
    double Real(const char* name, std::vector<RValue> args)
    {
        LocalValue result;
        Call(result, name, std::move(args));
        return RValue_Kind(&result.v) == VALUE_REAL ? result.v.real : -999;
    }
    static RValue Num(double x)
    {
        RValue v{};
        RValue_InitReal(&v, x);
        return v;
    }
    static RValue Text(const char* text)
    {
        RValue v{};
        RValue_InitString(&v, text);
        return v;
    }
    static RValue Obj(VQObjectBase* o)
    {
        RValue v{};
        RValue_InitObject(&v, o);
        return v;
    }
    EffectInstance* Create()
    {
        LocalValue fx;
        Call(fx, "fx_create", {Text("fx_ripple")});
        return IsEffectInstanceValue(&fx.v) ? static_cast<EffectInstance*>(fx.v.obj) : nullptr;
    }

    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    std::string error;
};

TEST_F(EffectBuiltinsTest, EffectsAreMadeByTypeNameAndKeepOnlyDeclaredParameters)
{
    EXPECT_EQ(Real("fx_create", {Text("fx_nothing_of_that_name")}), -1);
    EXPECT_EQ(error, "");
    EffectInstance* fx = Create();
    ASSERT_NE(fx, nullptr);
    LocalValue r;
    Call(r, "fx_get_name", {Obj(fx)});
    EXPECT_STREQ(RValue_StringText(&r.v), "fx_ripple");
    EXPECT_EQ(Real("fx_get_single_layer", {Obj(fx)}), 0);
    Call(r, "fx_get_parameter_names", {Obj(fx)});
    ASSERT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayRef_Length(r.v.arr), 6);

    // Five arguments store an array of the three values, shared on reading.
    EXPECT_EQ(Real("fx_set_parameter", {Obj(fx), Text("u_tint"), Num(1), Num(2), Num(3)}), -1);
    LocalValue first, second;
    Call(first, "fx_get_parameter", {Obj(fx), Text("u_tint")});
    Call(second, "fx_get_parameter", {Obj(fx), Text("u_tint")});
    ASSERT_EQ(RValue_Kind(&first.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayRef_Length(first.v.arr), 3);
    EXPECT_EQ(RValue_ToReal(ArrayRef_ItemAt(first.v.arr, 2)), 3.0);
    EXPECT_EQ(first.v.arr, second.v.arr);
    Real("fx_set_parameter", {Obj(fx), Text("u_amount"), Num(0.75)});
    EXPECT_EQ(Real("fx_get_parameter", {Obj(fx), Text("u_amount")}), 0.75);

    // Undeclared names change nothing and read as -1; names match exactly.
    Real("fx_set_parameter", {Obj(fx), Text("u_nothing"), Num(5)});
    EXPECT_FALSE(fx->scriptObject->HasProperty("u_nothing"));
    EXPECT_EQ(Real("fx_get_parameter", {Obj(fx), Text("u_nothing")}), -1);
    EXPECT_EQ(Real("fx_get_parameter", {Obj(fx), Text("U_AMOUNT")}), -1);

    // A struct of one declared and one undeclared member stores the declared one.
    LocalValue values;
    Struct_Create(&values.v);
    SetMember(values.v.obj, "u_count", 9);
    SetMember(values.v.obj, "u_other", 1);
    Real("fx_set_parameters", {Obj(fx), Obj(values.v.obj)});
    EXPECT_EQ(RValue_ToInt32(EffectInstance::GetMember(fx, "u_count")), 9);
    EXPECT_FALSE(fx->scriptObject->HasProperty("u_other"));
    Call(r, "fx_get_parameters", {Obj(fx)});
    ASSERT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_OBJECT));
    EXPECT_STREQ(r.v.obj->m_className, "EffectParameterObject");
    EXPECT_EQ(RValue_ToReal(r.v.obj->FindProperty("u_count")), 9.0);

    Real("fx_set_single_layer", {Obj(fx), Num(1)});
    EXPECT_EQ(Real("fx_get_single_layer", {Obj(fx)}), 1);
    EXPECT_EQ(RValue_Kind(EffectInstance::GetMember(fx, kSingleLayerMember)), uint32_t(VALUE_INT32));
}

TEST_F(EffectBuiltinsTest, WrongArgumentsRaiseTheirMessages)
{
    EffectInstance* fx = Create();
    ASSERT_NE(fx, nullptr);
    LocalValue plain;
    Struct_Create(&plain.v);
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
        double result;
    };
    const Case cases[] = {
        {"fx_create", {}, "fx_create() - wrong number of arguments", -1},
        {"fx_get_name", {Num(3)}, "fx_get_name() - parameter should be an FX object", -1},
        {"fx_get_parameter", {Obj(plain.v.obj), Text("u_amount")},
         "fx_get_parameter() - first parameter should be an FX object", -1},
        {"fx_get_single_layer", {Num(1), Num(2)}, "fx_get_single_layer() - wrong number of arguments", 0},
        {"fx_set_parameter", {Obj(fx), Text("u_amount")}, "fx_set_parameter() - wrong number of arguments", -1},
        {"fx_set_parameters", {Obj(fx), Num(4)}, "fx_set_parameters() - second parameter should be a parameter struct",
         -1},
        {"fx_set_single_layer", {Text("fx"), Num(1)}, "fx_set_single_layer() - first parameter should be an FX object",
         -1},
        {"layer_set_fx", {Text("water"), Obj(plain.v.obj)}, "layer_set_fx() - second parameter should be an FX object",
         -1},
        {"layer_fx_is_enabled", {}, "layer_fx_is_enabled() - wrong number of arguments", -1},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (const RValue& v : c.args) {
            RValue copy{};
            RValue_CopyConstruct(&copy, &v);
            args.push_back(copy);
        }
        EXPECT_EQ(Real(c.name, std::move(args)), c.result) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }
    for (const Case& c : cases)
        for (RValue v : c.args) RValue_ReleaseIfRef(&v);
    EXPECT_TRUE(room->effectLayerIds.count == 0);
    EXPECT_EQ(RValue_Kind(&layer->effect), uint32_t(VALUE_UNDEFINED));
}

TEST_F(EffectBuiltinsTest, LayersHoldOneEffectAndTheRoomListsThemOnce)
{
    EffectInstance* fx = Create();
    ASSERT_NE(fx, nullptr);
    CLayer* other = CRoom_CreateLayer(room, 20, "sky", LAYER_TYPE_ROOM);
    Real("layer_set_fx", {Text("WATER"), Obj(fx)});  // names match in any case
    Real("layer_set_fx", {Num(layer->id), Obj(fx)});
    Real("layer_set_fx", {Text("sky"), Obj(fx)});
    ASSERT_EQ(room->effectLayerIds.count, 2);
    EXPECT_EQ(InstanceOf(layer), fx);
    LocalValue got;
    Call(got, "layer_get_fx", {Text("water")});
    EXPECT_EQ(RValue_Kind(&got.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(got.v.obj, fx);

    Real("layer_clear_fx", {Text("water")});
    ASSERT_EQ(room->effectLayerIds.count, 1);
    EXPECT_EQ(room->effectLayerIds.items[0], other->id);
    EXPECT_EQ(Real("layer_get_fx", {Text("water")}), -1);

    Real("layer_enable_fx", {Text("sky"), Num(0)});
    EXPECT_EQ(Real("layer_fx_is_enabled", {Text("sky")}), 0);
    EXPECT_EQ(Real("layer_fx_is_enabled", {Text("water")}), 1);
    // A missing layer is no error: nothing happens, and it reads as enabled.
    EXPECT_EQ(Real("layer_fx_is_enabled", {Text("nowhere")}), 1);
    EXPECT_EQ(Real("layer_set_fx", {Num(987654), Obj(fx)}), -1);
    EXPECT_EQ(error, "");
    EXPECT_EQ(room->effectLayerIds.count, 1);
}

// ---- The passes.

class EffectPassTest : public EffectsManagerTest {
protected:
    void SetUp() override
    {
        EffectsManagerTest::SetUp();
        if (HasFatalFailure()) return;
        target = Surface_Create(32, 16, -1, SURFACE_RGBA8UNORM);
        ASSERT_GE(target, 0);
        ASSERT_TRUE(Surface_PushTarget(0, target, -1));
        g_EventType = 8;
        g_EventNumber = 0;
        Take();
    }
    void TearDown() override
    {
        while (Surface_StackCount() > 0) Surface_PopTarget();
        EffectsManagerTest::TearDown();
    }
    // A sprite of the given size in a new slot.
    static int32_t NewSprite(int32_t w, int32_t h, int32_t kind = SPRITE_KIND_BITMAP)
    {
        const int32_t index = Sprite_AddEmpty();
        std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFFFFFFFFu);
        EXPECT_TRUE(Sprite_Get(index)->LoadFromPixels(pixels.data(), w, h, 1, false, false, false, 0, 0, true));
        Sprite_Get(index)->kind = kind;
        return index;
    }
    int32_t target = -1;
};

TEST_F(EffectPassTest, AFullScreenPassFiltersTheTargetAndRestoresEverything)
{
    FilterHost* host = Host(Ripple());
    host->elapsed = 3000000;  // 3 s since its first step
    const int32_t noise = NewSprite(8, 4);
    SetMember(host, "u_noise", noise);
    float world[16];
    Graphics::GetMatrix(MATRIX_WORLD, world);
    world[12] = 5.0f;
    Graphics::SetMatrix(MATRIX_WORLD, world);
    RenderStateManager::SetRenderState(RS_ZTESTENABLE, 1);
    const int32_t stack = RenderStateManager::StackCount();

    FilterHost_LayerBegin(host);  // full-screen mode: nothing to do
    EXPECT_EQ(host->tempSurface, -1);
    EXPECT_EQ(Surface_GetTarget(), target);
    FilterHost_LayerEnd(host);

    EXPECT_EQ(Uniform("bx_vTime", 1)[0], 3.0f);
    EXPECT_EQ(Uniform("bx_pTime", 1)[0], 3.0f);
    EXPECT_EQ(Uniform("bx_pSurfaceDimensions", 2), (std::vector<float>{32, 16}));
    EXPECT_EQ(Uniform("bx_pSurfaceTexelSize", 2), (std::vector<float>{1 / 32.0f, 1 / 16.0f}));
    EXPECT_EQ(Uniform("bx_pPreMultiplyAlpha", 1)[0], 0.0f);
    EXPECT_FLOAT_EQ(Uniform("u_amount", 1)[0], 0.75f);  // 0.5 modulated by 2 at 3 s
    EXPECT_EQ(Uniform("u_noiseDimensions", 2), (std::vector<float>{8, 4}));
    EXPECT_EQ(Uniform("u_noiseTexelSize", 2), (std::vector<float>{0.125f, 0.25f}));

    // Two draws, each a quad over the whole clip space with its top row at +1.
    const std::vector<drawtest::Drawn> drawn = Take();
    ASSERT_EQ(drawn.size(), 2u);
    for (const drawtest::Drawn& d : drawn) {
        ASSERT_EQ(d.v24.size(), 6u);
        float minX = 9, maxX = -9, minY = 9, maxY = -9;
        for (const rendertest::V24& v : d.v24) {
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
            if (v.y == 1.0f) EXPECT_EQ(v.v, 0.0f);
        }
        EXPECT_EQ(minX, -1.0f);
        EXPECT_EQ(maxX, 1.0f);
        EXPECT_EQ(minY, -1.0f);
        EXPECT_EQ(maxY, 1.0f);
    }

    // Target, states, shader, matrices and the pool as they were.
    EXPECT_EQ(Surface_GetTarget(), target);
    EXPECT_EQ(RenderStateManager::StackCount(), stack);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_ZTESTENABLE), 1);
    EXPECT_EQ(Shader_GetCurrent(), nullptr);
    float after[16];
    Graphics::GetMatrix(MATRIX_WORLD, after);
    EXPECT_EQ(after[12], 5.0f);
    ASSERT_EQ(g_EffectsManager.pool.size(), 1u);
    EXPECT_EQ(PoolInUse(), 0);
}

TEST_F(EffectPassTest, ASingleLayerPassDrawsTheLayerIntoItsOwnSurface)
{
    FilterHost* host = Host(Ripple());
    SetMember(host, kSingleLayerMember, 1);
    SetMember(host, "u_noise", NewSprite(8, 4, SPRITE_KIND_SKELETON));
    RenderStateManager::SetRenderState(RS_SRCBLEND, 5);
    RenderStateManager::SetRenderState(RS_DESTBLEND, 6);
    RenderStateManager::SetRenderState(RS_SEPALPHAENABLE, 0);
    const int32_t stack = RenderStateManager::StackCount();

    FilterHost_LayerBegin(host);
    ASSERT_GE(host->tempSurface, 0);
    EXPECT_EQ(Surface_GetTarget(), host->tempSurface);
    EXPECT_EQ(Surface_GetWidth(host->tempSurface), 32);
    // Normal blending: alpha accumulates on the transparent surface.
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_SEPALPHAENABLE), 1);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_SRCBLENDALPHA), 8);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_DESTBLENDALPHA), 2);
    FilterHost_LayerEnd(host);

    EXPECT_EQ(host->tempSurface, -1);
    EXPECT_EQ(Surface_GetTarget(), target);
    EXPECT_EQ(Uniform("bx_pPreMultiplyAlpha", 1)[0], 1.0f);
    // A skeleton sprite binds nothing and sets no size.
    EXPECT_EQ(Uniform("u_noiseDimensions", 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(Uniform("u_noiseTexelSize", 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_SEPALPHAENABLE), 0);
    EXPECT_EQ(RenderStateManager::StackCount(), stack);
    EXPECT_EQ(PoolInUse(), 0);
    EXPECT_EQ(Take().size(), 1u);

    // Any other blending is left as it is.
    RenderStateManager::SetRenderState(RS_DESTBLEND, 2);
    FilterHost_LayerBegin(host);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_SEPALPHAENABLE), 0);
    FilterHost_LayerEnd(host);
}

TEST_F(EffectPassTest, PassesDoNothingOutsideTheDrawEventOrWithoutATargetSurface)
{
    FilterHost* host = Host(Ripple());
    SetMember(host, kSingleLayerMember, 1);
    g_EventNumber = 64;  // the GUI draw
    FilterHost_LayerBegin(host);
    EXPECT_EQ(host->tempSurface, -1);
    FilterHost_LayerEnd(host);
    EXPECT_TRUE(Take().empty());

    // A full-screen filter drawing straight to the frame target leaves it unfiltered.
    g_EventNumber = 0;
    SetMember(host, kSingleLayerMember, 0);
    Surface_PopTarget();
    FilterHost_LayerEnd(host);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(g_EffectsManager.pool.empty());
}

}  // namespace

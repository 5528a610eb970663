// The part_*, particle_* and effect_* built-ins: argument checks, then the
// particle module's operations.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr uint32_t kTagSystem = 0x4000004;
constexpr uint32_t kTagEmitter = 0x4000008;
constexpr uint32_t kTagType = 0x4000010;
constexpr uint32_t kTagAsset = 0x100000B;

using Args = RValue*;
float F(Args a, int32_t i) { return ArgAsFloat(a, i); }
int32_t I(Args a, int32_t i) { return ArgAsInt32(a, i); }
bool B(Args a, int32_t i) { return ArgAsBool(a, i); }

void Report(int32_t i, uint32_t tag, int32_t index, int32_t count)
{
    RuntimeError("%s argument %d invalid reference to (%s) - requested %d max is %d", Builtin_CurrentName(), i + 1,
                 RefType_Name(tag), index, count);
}

// A table argument checked against its count and its live slots; -1 after the report.
template <typename Exists>
int32_t Checked(Args a, int32_t i, uint32_t tag, int32_t count, Exists exists)
{
    const int32_t index = ArgAsRefIndexBounded(a, i, tag, count, nullptr, true, false);
    if (index < 0 || index >= count || !exists(index)) {
        Report(i, tag, index, count);
        return -1;
    }
    return index;
}

int32_t SystemArg(Args a, int32_t i)
{
    return Checked(a, i, kTagSystem, ParticleSystem_Count(), &ParticleSystem_Exists);
}

int32_t TypeArg(Args a, int32_t i) { return Checked(a, i, kTagType, ParticleType_Count(), &ParticleType_Exists); }

// An emitter slot of the system (destroyed ones pass); -1 after the report.
int32_t EmitterArg(Args a, int32_t i, int32_t system)
{
    const ParticleSystem* s = ParticleSystem_Get(system);
    const int32_t count = s != nullptr ? int32_t(s->emitters.size()) : 0;
    return Checked(a, i, kTagEmitter, count, [](int32_t) { return true; });
}

int32_t Quiet(Args a, int32_t i, uint32_t tag) { return ArgAsRefIndexBounded(a, i, tag, 0, nullptr, true, true); }

// A layer id or name in the room layer functions act on; -1 after the report.
int32_t LayerArg(Args a, int32_t i)
{
    CRoom* room = Layer_GetTargetRoom();
    if (RValue_Kind(&a[i]) == VALUE_STRING) {
        const char* name = ArgAsString(a, i);
        CLayer* layer = room != nullptr ? CRoom_FindLayerByName(room, name) : nullptr;
        if (layer == nullptr) {
            RuntimeError("%s invalid argument %d layer name (%s) does not exist", Builtin_CurrentName(), i + 1, name);
            return -1;
        }
        return layer->id;
    }
    const int32_t id = int32_t(uint32_t(uint64_t(ArgAsRef(a, i, REFTYPE_TAG_LAYER, false))));
    if (room == nullptr || CRoom_FindLayer(room, id) == nullptr) {
        RuntimeError("%s invalid argument %d layer ID (%d) does not exist", Builtin_CurrentName(), i + 1, id);
        return -1;
    }
    return id;
}

int32_t AssetArg(Args a, int32_t i, int32_t* asked)
{
    const int32_t index = ArgAsRefIndexBounded(a, i, kTagAsset, 0, nullptr, true, false);
    *asked = index;
    return ParticleSystemAsset_Exists(index) ? index : -1;
}

#define PART(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
#define UNUSED_ARGS \
    (void)result;   \
    (void)argc

// ---- Types.

PART(TypeCreate)
{
    (void)argc;
    (void)a;
    RValue_SetRef(&result, kTagType, ParticleType_Create());
}

PART(TypeDestroy)
{
    UNUSED_ARGS;
    ParticleType_Destroy(TypeArg(a, 0));
}

PART(TypeExists)
{
    (void)argc;
    RValue_SetReal(&result, ParticleType_Exists(Quiet(a, 0, kTagType)) ? 1.0 : 0.0);
}

PART(TypeClear)
{
    UNUSED_ARGS;
    ParticleType_Clear(TypeArg(a, 0));
}

PART(TypeShape)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Shape(t, I(a, 1));
}

PART(TypeSprite)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    const int32_t sprite = ArgAsRefIndexBounded(a, 1, REFTYPE_TAG_SPRITE, Sprite_SlotCount(), nullptr, true, false);
    if (!Sprite_Exists(sprite)) {
        Report(1, REFTYPE_TAG_SPRITE, sprite, Sprite_SlotCount());
        return;
    }
    ParticleType_Sprite(t, sprite, B(a, 2), B(a, 3), B(a, 4));
}

PART(TypeSubimage)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Subimage(t, I(a, 1));
}

using FourFloats = void (*)(int32_t, float, float, float, float);
template <FourFloats setter>
PART(TypeFour)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    setter(t, F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}

PART(TypeScale)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Scale(t, F(a, 1), F(a, 2));
}

PART(TypeLife)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Life(t, I(a, 1), I(a, 2));
}

PART(TypeStep)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Step(t, I(a, 1), int32_t(uint32_t(uint64_t(ArgAsRef(a, 2, kTagType, true)))));
}

PART(TypeDeath)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Death(t, I(a, 1), int32_t(uint32_t(uint64_t(ArgAsRef(a, 2, kTagType, true)))));
}

PART(TypeOrientation)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Orientation(t, F(a, 1), F(a, 2), F(a, 3), F(a, 4), B(a, 5));
}

PART(TypeGravity)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Gravity(t, F(a, 1), F(a, 2));
}

PART(TypeColourMix)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_ColourMix(t, uint32_t(I(a, 1)), uint32_t(I(a, 2)));
}

PART(TypeColourRGB)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_ColourRGB(t, I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5), I(a, 6));
}

PART(TypeColourHSV)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_ColourHSV(t, I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5), I(a, 6));
}

PART(TypeColour1)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Colour1(t, uint32_t(I(a, 1)));
}

PART(TypeColour2)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Colour2(t, uint32_t(I(a, 1)), uint32_t(I(a, 2)));
}

PART(TypeColour3)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Colour3(t, uint32_t(I(a, 1)), uint32_t(I(a, 2)), uint32_t(I(a, 3)));
}

PART(TypeAlpha1)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Alpha1(t, F(a, 1));
}

PART(TypeAlpha2)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Alpha2(t, F(a, 1), F(a, 2));
}

PART(TypeAlpha3)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Alpha3(t, F(a, 1), F(a, 2), F(a, 3));
}

PART(TypeBlend)
{
    UNUSED_ARGS;
    const int32_t t = TypeArg(a, 0);
    ParticleType_Blend(t, B(a, 1));
}

// ---- Systems.

PART(SystemCreate)
{
    if (argc < 1) {
        RValue_SetRef(&result, kTagSystem, ParticleSystem_Create(-1, true));
        return;
    }
    int32_t asked = -1;
    const int32_t asset = AssetArg(a, 0, &asked);
    if (asset == -1) {
        RuntimeError("%s particle system resource %d does not exist", Builtin_CurrentName(), asked);
        RValue_SetRef(&result, kTagSystem, -1);
        return;
    }
    RValue_SetRef(&result, kTagSystem,
           ParticleSystemAsset::CreateInstance(ParticleSystemAsset_Get(asset), -1, true, nullptr));
}

PART(SystemCreateLayer)
{
    const int32_t layer = LayerArg(a, 0);
    if (layer == -1) {
        RValue_SetRef(&result, kTagSystem, -1);
        return;
    }
    const bool persistent = argc > 1 && B(a, 1);
    if (argc < 3) {
        RValue_SetRef(&result, kTagSystem, ParticleSystem_Create(layer, persistent));
        return;
    }
    int32_t asked = -1;
    const int32_t asset = AssetArg(a, 2, &asked);
    if (asset == -1) {
        RuntimeError("%s particle system resource %d does not exist", Builtin_CurrentName(), asked);
        RValue_SetRef(&result, kTagSystem, -1);
        return;
    }
    RValue_SetRef(&result, kTagSystem,
           ParticleSystemAsset::CreateInstance(ParticleSystemAsset_Get(asset), layer, persistent, nullptr));
}

PART(SystemDestroy)
{
    UNUSED_ARGS;
    ParticleSystem_Destroy(Quiet(a, 0, kTagSystem));
}

PART(SystemExists)
{
    (void)argc;
    RValue_SetReal(&result, ParticleSystem_Exists(Quiet(a, 0, kTagSystem)) ? 1.0 : 0.0);
}

PART(SystemClear)
{
    UNUSED_ARGS;
    ParticleSystem_Reset(SystemArg(a, 0), true);
}

PART(SystemDrawOrder)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    ParticleSystem_SetDrawOrder(s, B(a, 1));
}

PART(SystemDepth)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    ParticleSystem_SetDepth(s, F(a, 1));
}

PART(SystemColour)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    ParticleSystem_SetColour(s, uint32_t(I(a, 1)), F(a, 2));
}

PART(SystemPosition)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    ParticleSystem_SetPosition(s, F(a, 1), F(a, 2));
}

PART(SystemAngle)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    ParticleSystem_SetAngle(s, F(a, 1));
}

PART(SystemAutomaticUpdate)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    ParticleSystem_SetAutomaticUpdate(s, B(a, 1));
}

PART(SystemAutomaticDraw)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    ParticleSystem_SetAutomaticDraw(s, B(a, 1));
}

PART(SystemGetLayer)
{
    (void)argc;
    RValue_SetReal(&result, ParticleSystem_GetLayer(SystemArg(a, 0)));
}

PART(SystemLayer)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    const int32_t layer = LayerArg(a, 1);
    if (s != -1 && layer != -1) ParticleSystem_SetLayer(s, layer);
}

PART(SystemGlobalSpace)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    ParticleSystem_SetGlobalSpace(s, B(a, 1));
}

PART(SystemUpdate)
{
    UNUSED_ARGS;
    ParticleSystem_Update(SystemArg(a, 0));
}

PART(SystemDrawIt)
{
    UNUSED_ARGS;
    ParticleSystem_DrawIt(SystemArg(a, 0));
}

PART(SystemGetInfo)
{
    (void)argc;
    const int32_t s = SystemArg(a, 0);
    if (s != -1) Particle_GetInfo(&result, s, true);
}

PART(ParticleGetInfo)
{
    (void)argc;
    if (RValue_Kind(&a[0]) == VALUE_REF && uint32_t(a[0].bits >> 32) == kTagSystem) {
        const int32_t s = SystemArg(a, 0);
        if (s != -1) Particle_GetInfo(&result, s, true);
        return;
    }
    const int32_t index = ArgAsRefIndexBounded(a, 0, kTagAsset, 0, nullptr, true, false);
    if (!ParticleSystemAsset_Exists(index)) {
        Report(0, kTagAsset, index, ParticleSystemAsset_Count());
        return;
    }
    Particle_GetInfo(&result, index, false);
}

PART(ParticleExists)
{
    (void)argc;
    RValue_SetBool(&result, ParticleSystemAsset_Exists(Quiet(a, 0, kTagAsset)));
}

// ---- Emitters.

PART(EmitterCreate)
{
    (void)argc;
    RValue_SetRef(&result, kTagEmitter, ParticleEmitter_Create(SystemArg(a, 0)));
}

PART(EmitterDestroy)
{
    UNUSED_ARGS;
    ParticleEmitter_Destroy(Quiet(a, 0, kTagSystem), Quiet(a, 1, kTagEmitter));
}

PART(EmitterDestroyAll)
{
    UNUSED_ARGS;
    ParticleEmitter_DestroyAll(SystemArg(a, 0));
}

PART(EmitterExists)
{
    (void)argc;
    RValue_SetReal(&result, ParticleEmitter_Exists(Quiet(a, 0, kTagSystem), Quiet(a, 1, kTagEmitter)) ? 1.0 : 0.0);
}

// The system and emitter of an emitter built-in; false after a report.
bool SystemAndEmitter(Args a, int32_t* system, int32_t* emitter)
{
    *system = SystemArg(a, 0);
    if (*system == -1) return false;
    *emitter = EmitterArg(a, 1, *system);
    return *emitter != -1;
}

PART(EmitterEnable)
{
    UNUSED_ARGS;
    int32_t s, e;
    if (SystemAndEmitter(a, &s, &e)) ParticleEmitter_SetEnabled(s, e, B(a, 2));
}

PART(EmitterClear)
{
    UNUSED_ARGS;
    int32_t s, e;
    if (SystemAndEmitter(a, &s, &e)) ParticleEmitter_Reset(s, e);
}

PART(EmitterRegion)
{
    UNUSED_ARGS;
    int32_t s, e;
    if (SystemAndEmitter(a, &s, &e))
        ParticleEmitter_SetRegion(s, e, F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6), I(a, 7));
}

PART(EmitterBurst)
{
    UNUSED_ARGS;
    int32_t s, e;
    if (!SystemAndEmitter(a, &s, &e)) return;
    const int32_t t = TypeArg(a, 2);
    if (t != -1) ParticleEmitter_Burst(s, e, t, float(I(a, 3)));
}

PART(EmitterStream)
{
    UNUSED_ARGS;
    int32_t s, e;
    if (!SystemAndEmitter(a, &s, &e)) return;
    const int32_t t = TypeArg(a, 2);
    if (t != -1) ParticleEmitter_SetStream(s, e, t, I(a, 3));
}

// A time source unit: 0 seconds or 1 frames; false after the report.
bool UnitArg(Args a, int32_t i, int32_t* unit)
{
    *unit = I(a, i);
    if (*unit == 0 || *unit == 1) return true;
    RuntimeError("%s invalid argument %d expecting a time source unit", Builtin_CurrentName(), i + 1);
    return false;
}

PART(EmitterDelay)
{
    UNUSED_ARGS;
    int32_t s, e, unit;
    if (!SystemAndEmitter(a, &s, &e) || !UnitArg(a, 4, &unit)) return;
    ParticleEmitter_SetDelay(s, e, ArgAsReal(a, 2), ArgAsReal(a, 3), unit);
}

PART(EmitterInterval)
{
    UNUSED_ARGS;
    int32_t s, e, unit;
    if (!SystemAndEmitter(a, &s, &e) || !UnitArg(a, 4, &unit)) return;
    ParticleEmitter_SetInterval(s, e, ArgAsReal(a, 2), ArgAsReal(a, 3), unit);
}

PART(EmitterRelative)
{
    UNUSED_ARGS;
    int32_t s, e;
    if (SystemAndEmitter(a, &s, &e)) ParticleEmitter_SetRelative(s, e, B(a, 2));
}

// ---- Particles.

PART(ParticlesCreate)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    const int32_t t = TypeArg(a, 3);
    if (s == -1 || t == -1) return;
    ParticleSystem_ParticlesCreate(s, F(a, 1), F(a, 2), t, I(a, 4));
}

PART(ParticlesCreateColour)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    const int32_t t = TypeArg(a, 3);
    if (s == -1 || t == -1) return;
    ParticleSystem_ParticlesCreateColour(s, F(a, 1), F(a, 2), t, uint32_t(I(a, 4)), I(a, 5));
}

PART(ParticlesClear)
{
    UNUSED_ARGS;
    ParticleSystem_ClearParticles(SystemArg(a, 0));
}

PART(ParticlesCount)
{
    (void)argc;
    RValue_SetReal(&result, ParticleSystem_ParticleCount(SystemArg(a, 0)));
}

PART(ParticlesBurst)
{
    UNUSED_ARGS;
    const int32_t s = SystemArg(a, 0);
    if (s == -1) return;
    int32_t asked = -1;
    const int32_t asset = AssetArg(a, 3, &asked);
    ParticleSystem_BurstAsset(s, F(a, 1), F(a, 2), asset == -1 ? asked : asset);
}

// ---- Legacy effects.

PART(EffectBelow)
{
    UNUSED_ARGS;
    Effects_Init();
    Effect_Create(Effect_BelowSystem(), I(a, 0), F(a, 1), F(a, 2), I(a, 3), uint32_t(I(a, 4)));
}

PART(EffectAbove)
{
    UNUSED_ARGS;
    Effects_Init();
    Effect_Create(Effect_AboveSystem(), I(a, 0), F(a, 1), F(a, 2), I(a, 3), uint32_t(I(a, 4)));
}

PART(EffectDepth)
{
    UNUSED_ARGS;
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    const int32_t depth = I(a, 0);
    CLayer* layer = CRoom_FindLayerAtDepth(room, depth, true);
    if (layer == nullptr) layer = CRoom_CreateAutomaticLayer(room, depth);
    if (layer == nullptr) return;
    Effect_Create(Effect_LayerSystem(layer->id), I(a, 1), F(a, 2), F(a, 3), I(a, 4), uint32_t(I(a, 5)));
}

PART(EffectLayer)
{
    UNUSED_ARGS;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = nullptr;
    if (room != nullptr) {
        if (RValue_Kind(&a[0]) == VALUE_STRING) layer = CRoom_FindLayerByName(room, ArgAsString(a, 0));
        else layer = CRoom_FindLayer(room, int32_t(uint32_t(uint64_t(ArgAsRef(a, 0, REFTYPE_TAG_LAYER, false)))));
    }
    if (layer == nullptr) {
        RuntimeError("Specified layer does not exist");
        return;
    }
    Effect_Create(Effect_LayerSystem(layer->id), I(a, 1), F(a, 2), F(a, 3), I(a, 4), uint32_t(I(a, 5)));
}

PART(EffectClear)
{
    UNUSED_ARGS;
    (void)a;
    Effect_Clear();
}

}  // namespace

void Particle_RegisterBuiltins()
{
    Function_Register("part_type_create", TypeCreate, 0);
    Function_Register("part_type_destroy", TypeDestroy, 1);
    Function_Register("part_type_exists", TypeExists, 1);
    Function_Register("part_type_clear", TypeClear, 1);
    Function_Register("part_type_shape", TypeShape, 2);
    Function_Register("part_type_sprite", TypeSprite, 5);
    Function_Register("part_type_subimage", TypeSubimage, 2);
    Function_Register("part_type_size", TypeFour<&ParticleType_Size>, 5);
    Function_Register("part_type_size_x", TypeFour<&ParticleType_SizeX>, 5);
    Function_Register("part_type_size_y", TypeFour<&ParticleType_SizeY>, 5);
    Function_Register("part_type_scale", TypeScale, 3);
    Function_Register("part_type_life", TypeLife, 3);
    Function_Register("part_type_step", TypeStep, 3);
    Function_Register("part_type_death", TypeDeath, 3);
    Function_Register("part_type_speed", TypeFour<&ParticleType_Speed>, 5);
    Function_Register("part_type_direction", TypeFour<&ParticleType_Direction>, 5);
    Function_Register("part_type_orientation", TypeOrientation, 6);
    Function_Register("part_type_gravity", TypeGravity, 3);
    // Each colour setter answers to both spellings.
    const struct {
        const char* colour;
        const char* color;
        BuiltinFunction function;
        int32_t argc;
    } colours[] = {{"part_type_colour_mix", "part_type_color_mix", TypeColourMix, 3},
                   {"part_type_colour_rgb", "part_type_color_rgb", TypeColourRGB, 7},
                   {"part_type_colour_hsv", "part_type_color_hsv", TypeColourHSV, 7},
                   {"part_type_colour1", "part_type_color1", TypeColour1, 2},
                   {"part_type_colour2", "part_type_color2", TypeColour2, 3},
                   {"part_type_colour3", "part_type_color3", TypeColour3, 4}};
    for (const auto& c : colours) {
        Function_Register(c.colour, c.function, c.argc);
        Function_Register(c.color, c.function, c.argc);
    }
    Function_Register("part_type_alpha1", TypeAlpha1, 2);
    Function_Register("part_type_alpha2", TypeAlpha2, 3);
    Function_Register("part_type_alpha3", TypeAlpha3, 4);
    Function_Register("part_type_blend", TypeBlend, 2);

    Function_Register("part_system_create", SystemCreate, -1);
    Function_Register("part_system_create_layer", SystemCreateLayer, -1);
    Function_Register("part_system_destroy", SystemDestroy, 1);
    Function_Register("part_system_exists", SystemExists, 1);
    Function_Register("part_system_clear", SystemClear, 1);
    Function_Register("part_system_draw_order", SystemDrawOrder, 2);
    Function_Register("part_system_depth", SystemDepth, 2);
    Function_Register("part_system_colour", SystemColour, 3);
    Function_Register("part_system_color", SystemColour, 3);
    Function_Register("part_system_position", SystemPosition, 3);
    Function_Register("part_system_angle", SystemAngle, 2);
    Function_Register("part_system_automatic_update", SystemAutomaticUpdate, 2);
    Function_Register("part_system_automatic_draw", SystemAutomaticDraw, 2);
    Function_Register("part_system_get_layer", SystemGetLayer, 1);
    Function_Register("part_system_layer", SystemLayer, 2);
    Function_Register("part_system_global_space", SystemGlobalSpace, 2);
    Function_Register("part_system_update", SystemUpdate, 1);
    Function_Register("part_system_drawit", SystemDrawIt, 1);
    Function_Register("part_system_get_info", SystemGetInfo, 1);
    Function_Register("particle_get_info", ParticleGetInfo, 1);
    Function_Register("particle_exists", ParticleExists, 1);

    Function_Register("part_emitter_create", EmitterCreate, 1);
    Function_Register("part_emitter_destroy", EmitterDestroy, 2);
    Function_Register("part_emitter_destroy_all", EmitterDestroyAll, 1);
    Function_Register("part_emitter_enable", EmitterEnable, 3);
    Function_Register("part_emitter_exists", EmitterExists, 2);
    Function_Register("part_emitter_clear", EmitterClear, 2);
    Function_Register("part_emitter_region", EmitterRegion, 8);
    Function_Register("part_emitter_burst", EmitterBurst, 4);
    Function_Register("part_emitter_stream", EmitterStream, 4);
    Function_Register("part_emitter_delay", EmitterDelay, 5);
    Function_Register("part_emitter_interval", EmitterInterval, 5);
    Function_Register("part_emitter_relative", EmitterRelative, 3);

    Function_Register("part_particles_create", ParticlesCreate, 5);
    Function_Register("part_particles_create_colour", ParticlesCreateColour, 6);
    Function_Register("part_particles_create_color", ParticlesCreateColour, 6);
    Function_Register("part_particles_clear", ParticlesClear, 1);
    Function_Register("part_particles_count", ParticlesCount, 1);
    Function_Register("part_particles_burst", ParticlesBurst, 4);

    Function_Register("effect_create_below", EffectBelow, 5);
    Function_Register("effect_create_above", EffectAbove, 5);
    Function_Register("effect_create_depth", EffectDepth, 6);
    Function_Register("effect_create_layer", EffectLayer, 6);
    Function_Register("effect_clear", EffectClear, 0);
}

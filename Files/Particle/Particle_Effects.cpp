// The legacy effects: twelve ready-made kinds in three sizes, drawn through
// two shared systems (below and above everything) or a system per layer,
// with 35 private types whose settings every call rewrites.
#include <cmath>
#include <map>

#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/MainLoop.h"
#include "Files/Support/Random.h"

namespace {

constexpr int32_t kEffectTypeCount = 35;
int32_t g_below = -1;
int32_t g_above = -1;
bool g_typesMade = false;
int32_t g_types[kEffectTypeCount];
std::map<int32_t, int32_t> g_layerSystems;  // layer id -> system

// Offsets of each kind's first type in the table.
enum : int32_t {
    EXPLOSION = 0, RING = 6, ELLIPSE = 9, FIREWORK = 12, SMOKE = 15, RISING_SMOKE = 18, STAR = 21, SPARK = 24,
    FLARE = 27, CLOUD = 30, RAIN = 33, SNOW = 34,
};

int32_t R(double steps, float e) { return int32_t(std::nearbyint(steps / double(e))); }
int32_t Rf(float steps, float e) { return int32_t(std::nearbyintf(steps / e)); }

void MakeSystem(int32_t& slot, float depth)
{
    if (ParticleSystem_Exists(slot)) return;
    slot = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(slot, depth);
}

void Emit(int32_t system, int32_t type, float x, float y, uint32_t colour, int32_t n)
{
    ParticleSystem_ParticlesCreateColour(system, x, y, type, colour, n);
}

void Explosion(int32_t system, float x, float y, int32_t size, uint32_t colour, float e)
{
    struct Row {
        float a0, aIncr, speed, speedIncr;
        int32_t lifeMin, lifeMax;
        float b0, bIncr;
        int32_t bLife;
    };
    static const Row rows[3] = {{0.1f, 0.05f, 2.0f, -0.1f, 10, 15, 0.1f, 0.1f, 15},
                                {0.3f, 0.1f, 4.0f, -0.18f, 12, 17, 0.3f, 0.2f, 17},
                                {0.4f, 0.2f, 7.0f, -0.2f, 15, 20, 0.4f, 0.4f, 20}};
    const Row& r = rows[size];
    const int32_t a = g_types[EXPLOSION + size * 2], b = g_types[EXPLOSION + size * 2 + 1];
    ParticleType_Shape(a, 10);
    ParticleType_Size(a, r.a0, r.a0, r.aIncr * e, 0.0f);
    ParticleType_Orientation(a, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Direction(a, 0.0f, 360.0f, 0.0f, 0.0f);
    ParticleType_Speed(a, r.speed * e, r.speed * e, r.speedIncr * e, 0.0f);
    ParticleType_Alpha2(a, 0.6f, 0.0f);
    ParticleType_Life(a, R(r.lifeMin, e), R(r.lifeMax, e));
    ParticleType_Shape(b, 10);
    ParticleType_Size(b, r.b0, r.b0, r.bIncr * e, 0.0f);
    ParticleType_Orientation(b, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Alpha2(b, 0.8f, 0.0f);
    ParticleType_Life(b, R(r.bLife, e), R(r.bLife, e));
    Emit(system, a, x, y, colour, 20);
    Emit(system, b, x, y, 0, 1);
}

void Ring(int32_t system, int32_t type, float x, float y, int32_t size, uint32_t colour, float e, bool ellipse)
{
    static const float ringIncr[3] = {0.15f, 0.25f, 0.4f};
    static const float ellipseIncr[3] = {0.2f, 0.35f, 0.6f};
    static const int32_t lives[3][2] = {{10, 12}, {13, 15}, {18, 20}};
    ParticleType_Shape(type, 6);
    ParticleType_Alpha2(type, 1.0f, 0.0f);
    ParticleType_Size(type, 0.0f, 0.0f, (ellipse ? ellipseIncr : ringIncr)[size] * e, 0.0f);
    ParticleType_Life(type, R(lives[size][0], e), R(lives[size][1], e));
    if (ellipse) ParticleType_Scale(type, 1.0f, 0.5f);
    Emit(system, type, x, y, colour, 1);
}

void Firework(int32_t system, float x, float y, int32_t size, uint32_t colour, float e)
{
    static const float speeds[3] = {3.0f, 6.0f, 8.0f};
    static const int32_t lives[3][2] = {{15, 25}, {20, 30}, {30, 40}};
    static const float gravity[3] = {0.1f, 0.15f, 0.17f};
    static const int32_t counts[3] = {75, 150, 250};
    const int32_t t = g_types[FIREWORK + 1];
    ParticleType_Shape(t, 8);
    ParticleType_Size(t, 0.1f, 0.2f, 0.0f, 0.0f);
    ParticleType_Speed(t, 0.5f * e, speeds[size] * e, 0.0f, 0.0f);
    ParticleType_Direction(t, 0.0f, 360.0f, 0.0f, 0.0f);
    ParticleType_Alpha2(t, 1.0f, 0.4f);
    ParticleType_Life(t, R(lives[size][0], e), R(lives[size][1], e));
    ParticleType_Gravity(t, gravity[size] * e, 270.0f);
    Emit(system, t, x, y, colour, counts[size]);
}

void Smoke(int32_t system, float x, float y, int32_t size, uint32_t colour, float e, bool rising)
{
    static const float sizes[3][2] = {{0.2f, 0.4f}, {0.4f, 0.7f}, {0.4f, 1.0f}};
    static const int32_t lives[3] = {25, 30, 50};
    static const float speeds[3][2] = {{3.0f, 4.0f}, {5.0f, 6.0f}, {6.0f, 7.0f}};
    static const int32_t counts[3] = {6, 11, 16};
    static const int32_t spread[3] = {5, 15, 30};
    const int32_t t = g_types[(rising ? RISING_SMOKE : SMOKE) + size];
    ParticleType_Shape(t, 10);
    ParticleType_Size(t, sizes[size][0], sizes[size][1], -0.01f * e, 0.0f);
    ParticleType_Alpha2(t, 0.4f, 0.0f);
    ParticleType_Life(t, R(lives[size], e), R(lives[size], e));
    if (rising) {
        ParticleType_Speed(t, speeds[size][0] * e, speeds[size][1] * e, 0.0f, 0.0f);
        ParticleType_Direction(t, 90.0f, 90.0f, 0.0f, 0.0f);
    }
    const int32_t h = spread[size];
    for (int32_t i = 0; i < counts[size]; ++i) {
        const float dy = float(int32_t(RandomIntBelow(2 * h)));
        const float dx = float(int32_t(RandomIntBelow(2 * h)));
        Emit(system, t, x - float(h) + dx, y - float(h) + dy, colour, 1);
    }
}

// Stars, sparks and flares: one shape over three sizes.
void Glint(int32_t system, int32_t type, int32_t shape, float x, float y, int32_t size, uint32_t colour, float e,
           bool star)
{
    static const float sizes[3] = {0.4f, 0.75f, 1.2f};
    static const float incr[3] = {-0.02f, -0.03f, -0.04f};
    static const int32_t lives[3] = {20, 25, 30};
    ParticleType_Shape(type, shape);
    // The small star's range runs down from 0.4 to 0.3.
    ParticleType_Size(type, sizes[size], star && size == 0 ? 0.3f : sizes[size], incr[size] * e, 0.0f);
    ParticleType_Orientation(type, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Life(type, R(lives[size], e), R(lives[size], e));
    Emit(system, type, x, y, colour, 1);
}

void Cloud(int32_t system, float x, float y, int32_t size, uint32_t colour, float e)
{
    static const float sizes[3] = {2.0f, 4.0f, 8.0f};
    const int32_t t = g_types[CLOUD + size];
    ParticleType_Shape(t, 10);
    ParticleType_Size(t, sizes[size], sizes[size], 0.0f, 0.0f);
    ParticleType_Scale(t, 1.0f, 0.5f);
    ParticleType_Alpha3(t, 0.0f, 0.3f, 0.0f);
    ParticleType_Life(t, R(100, e), R(100, e));
    Emit(system, t, x, y, colour, 1);
}

void Weather(int32_t system, int32_t size, uint32_t colour, float e, bool snow)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    const float width = float(room->width), height = float(room->height);
    const int32_t t = g_types[snow ? SNOW : RAIN];
    int32_t count = 0;
    float shift = 0.0f;
    if (!snow) {
        static const int32_t counts[3] = {2, 5, 9};
        ParticleType_Shape(t, 3);
        ParticleType_Size(t, 0.2f, 0.3f, 0.0f, 0.0f);
        ParticleType_Orientation(t, 0.0f, 0.0f, 0.0f, 0.0f, true);
        ParticleType_Speed(t, 7.0f * e, 7.0f * e, 0.0f, 0.0f);
        ParticleType_Direction(t, 260.0f, 260.0f, 0.0f, 0.0f);
        ParticleType_Alpha1(t, 0.4f);
        const int32_t life = Rf(0.2f * height, e);
        ParticleType_Life(t, life, life);
        count = counts[size];
    } else {
        static const int32_t counts[3] = {1, 3, 7};
        ParticleType_Shape(t, 13);
        ParticleType_Size(t, 0.1f, 0.25f, 0.0f, 0.0f);
        ParticleType_Alpha1(t, 0.6f);
        ParticleType_Orientation(t, 0.0f, 360.0f, 0.0f, 0.0f, false);
        ParticleType_Speed(t, 2.5f * e, 3.0f * e, 0.0f, 0.0f);
        ParticleType_Direction(t, 240.0f, 300.0f, 0.0f, 20.0f);
        ParticleType_Life(t, Rf(0.5f * height, e), R(0.5 * double(height), e));
        count = counts[size];
        shift = 60.0f;
    }
    for (int32_t i = 0; i < count; ++i) {
        const float px = float(double(width) * RandomRealBelow(1.0) * 1.2000000476837158) - shift;
        const float py = float(RandomRealBelow(20.0) - 30.0);
        Emit(system, t, px, py, colour, 1);
    }
}

}  // namespace

float Effect_FrameScale()
{
    const double speed = GameSpeed_Get(0);
    return Effect_FrameScaleFor(speed >= 2147483647.0 ? INT32_MAX : int32_t(speed), MainLoop_GetFps());
}

float Effect_FrameScaleFor(int32_t s, int32_t f)
{
    if (s <= 30 || f <= 30) return 1.0f;
    if (float(s) / float(f) < 1.2f) return 30.0f / float(s);
    return 30.0f / float(f);
}

void Effects_Init()
{
    MakeSystem(g_below, 50.0f);
    MakeSystem(g_above, -15000.0f);
    if (g_typesMade) return;
    for (int32_t& t : g_types) t = ParticleType_Create();
    g_typesMade = true;
}

void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    Effect_CreateScaled(system, kind, x, y, size, colour, Effect_FrameScale());
}

void Effect_CreateScaled(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour, float e)
{
    Effects_Init();
    if (kind < 0 || kind > 11) return;
    const int32_t sz = size == 0 ? 0 : size == 2 ? 2 : 1;
    switch (kind) {
    case 0: Explosion(system, x, y, sz, colour, e); break;
    case 1: Ring(system, g_types[RING + sz], x, y, sz, colour, e, false); break;
    case 2: Ring(system, g_types[ELLIPSE + sz], x, y, sz, colour, e, true); break;
    case 3: Firework(system, x, y, sz, colour, e); break;
    case 4: Smoke(system, x, y, sz, colour, e, false); break;
    case 5: Smoke(system, x, y, sz, colour, e, true); break;
    case 6: Glint(system, g_types[STAR + sz], 4, x, y, sz, colour, e, true); break;
    case 7: Glint(system, g_types[SPARK + sz], 9, x, y, sz, colour, e, false); break;
    case 8: Glint(system, g_types[FLARE + sz], 8, x, y, sz, colour, e, false); break;
    case 9: Cloud(system, x, y, sz, colour, e); break;
    case 10: Weather(system, sz, colour, e, false); break;
    case 11: Weather(system, sz, colour, e, true); break;
    default: break;
    }
}

void Effect_Clear()
{
    ParticleSystem_ClearParticles(g_below);
    ParticleSystem_ClearParticles(g_above);
}

int32_t Effect_BelowSystem() { return g_below; }
int32_t Effect_AboveSystem() { return g_above; }
int32_t Effect_Type(int32_t i) { return g_typesMade && i >= 0 && i < kEffectTypeCount ? g_types[i] : -1; }

int32_t Effect_LayerSystem(int32_t layerId)
{
    auto found = g_layerSystems.find(layerId);
    if (found != g_layerSystems.end() && ParticleSystem_Exists(found->second) &&
        ParticleSystem_GetLayer(found->second) == layerId)
        return found->second;
    const int32_t system = ParticleSystem_Create(layerId, false);
    if (system != -1) g_layerSystems[layerId] = system;
    return system;
}

void Effects_Forget()
{
    g_typesMade = false;
    g_below = g_above = -1;
    g_layerSystems.clear();
}

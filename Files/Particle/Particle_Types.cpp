// The particle type table, its setters and the ranged random draw.
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Particle/Particle_Main.h"
#include "Files/Support/Random.h"

namespace {

std::vector<ParticleType*> g_types;

ParticleType* Live(int32_t index)
{
    if (index < 0 || index >= int32_t(g_types.size())) return nullptr;
    return g_types[size_t(index)];
}

float GaussianSample()
{
    for (;;) {
        const float x = float((RandomRealBelow(1.0) - 0.5) * 6.0);
        const double y = std::exp(-double(x) * double(x) / 2.0);
        if (y > RandomRealBelow(1.0)) return x;
    }
}

}  // namespace

float RandomInRange(float min, float max, int32_t distribution)
{
    const float range = max - min;
    if (range <= 0.0f) return min;
    if (distribution == 1) {
        const float g = GaussianSample() + 3.0f;
        return min + g * 0.16666667f * range;
    }
    if (distribution == 2) {
        float g = GaussianSample();
        if (g < 0.0f) g += 6.0f;
        return min + g * 0.16666667f * range;
    }
    return float(double(min) + RandomRealBelow(1.0) * double(range));
}

int32_t ParticleType_Create()
{
    size_t slot = 0;
    while (slot < g_types.size() && g_types[slot] != nullptr) ++slot;
    if (slot == g_types.size()) g_types.push_back(nullptr);
    auto* type = new ParticleType();
    std::memset(static_cast<void*>(type), 0, sizeof(ParticleType));
    g_types[slot] = type;
    ParticleType_Clear(int32_t(slot));
    return int32_t(slot);
}

void ParticleType_Clear(int32_t index)
{
    ParticleType* t = Live(index);
    if (t == nullptr) return;
    t->sprite = -1;
    t->frame = 0;
    t->animate = true;
    t->stretch = false;
    t->random = false;
    t->shape = 0;
    t->size_xmin = t->size_xmax = t->size_ymin = t->size_ymax = 1.0f;
    t->size_xincr = t->size_yincr = t->size_xwiggle = t->size_ywiggle = 0.0f;
    t->xscale = t->yscale = 1.0f;
    t->life_min = t->life_max = 100;
    t->death_type = t->death_number = t->step_type = t->step_number = 0;
    t->speed_min = t->speed_max = t->speed_incr = t->speed_wiggle = 0.0f;
    t->dir_min = t->dir_max = t->dir_incr = t->dir_wiggle = 0.0f;
    t->grav_amount = 0.0f;
    t->grav_dir = 270.0f;
    t->ang_min = t->ang_max = t->ang_incr = t->ang_wiggle = 0.0f;
    t->ang_relative = false;
    t->colourMode = 0;
    t->colours[0] = t->colours[1] = t->colours[2] = 0xFFFFFF;
    t->alpha1 = t->alpha2 = t->alpha3 = 1.0f;
}

void ParticleType_Destroy(int32_t index)
{
    ParticleType* t = Live(index);
    if (t == nullptr) return;
    ParticleType_Clear(index);
    delete t;
    g_types[size_t(index)] = nullptr;
}

void ParticleType_DestroyAll()
{
    for (ParticleType* t : g_types) delete t;
    g_types.clear();
    g_types.shrink_to_fit();
    Effects_Forget();
}

bool ParticleType_Exists(int32_t index) { return Live(index) != nullptr; }
ParticleType* ParticleType_Get(int32_t index) { return Live(index); }
int32_t ParticleType_Count() { return int32_t(g_types.size()); }

int32_t ParticleType_CountUsed(int32_t* highest, int32_t* allocated)
{
    return Particle_CountLiveSlots(g_types, highest, allocated);
}

// ---- Setters: each ignores a bad index or a free slot.

#define WITH_TYPE                        \
    ParticleType* t = Live(index);       \
    if (t == nullptr) return

void ParticleType_Shape(int32_t index, int32_t shape)
{
    WITH_TYPE;
    t->shape = shape;
    t->sprite = -1;
}

void ParticleType_Sprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random)
{
    WITH_TYPE;
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->random = random;
}

void ParticleType_Subimage(int32_t index, int32_t frame)
{
    WITH_TYPE;
    t->frame = frame;
}

void ParticleType_Size(int32_t index, float min, float max, float incr, float wiggle)
{
    WITH_TYPE;
    t->size_xmin = t->size_ymin = min;
    t->size_xmax = t->size_ymax = max;
    t->size_xincr = t->size_yincr = incr;
    t->size_xwiggle = t->size_ywiggle = wiggle;
}

void ParticleType_SizeX(int32_t index, float min, float max, float incr, float wiggle)
{
    WITH_TYPE;
    t->size_xmin = min;
    t->size_xmax = max;
    t->size_xincr = incr;
    t->size_xwiggle = wiggle;
}

void ParticleType_SizeY(int32_t index, float min, float max, float incr, float wiggle)
{
    WITH_TYPE;
    t->size_ymin = min;
    t->size_ymax = max;
    t->size_yincr = incr;
    t->size_ywiggle = wiggle;
}

void ParticleType_Scale(int32_t index, float xscale, float yscale)
{
    WITH_TYPE;
    t->xscale = xscale;
    t->yscale = yscale;
}

void ParticleType_Life(int32_t index, int32_t min, int32_t max)
{
    WITH_TYPE;
    t->life_min = min;
    t->life_max = max;
}

void ParticleType_Step(int32_t index, int32_t number, int32_t type)
{
    WITH_TYPE;
    t->step_number = number;
    t->step_type = type;
}

void ParticleType_Death(int32_t index, int32_t number, int32_t type)
{
    WITH_TYPE;
    t->death_number = number;
    t->death_type = type;
}

void ParticleType_Speed(int32_t index, float min, float max, float incr, float wiggle)
{
    WITH_TYPE;
    t->speed_min = min;
    t->speed_max = max;
    t->speed_incr = incr;
    t->speed_wiggle = wiggle;
}

void ParticleType_Direction(int32_t index, float min, float max, float incr, float wiggle)
{
    WITH_TYPE;
    t->dir_min = min;
    t->dir_max = max;
    t->dir_incr = incr;
    t->dir_wiggle = wiggle;
}

void ParticleType_Orientation(int32_t index, float min, float max, float incr, float wiggle, bool relative)
{
    WITH_TYPE;
    t->ang_min = min;
    t->ang_max = max;
    t->ang_incr = incr;
    t->ang_wiggle = wiggle;
    t->ang_relative = relative;
}

void ParticleType_Gravity(int32_t index, float amount, float direction)
{
    WITH_TYPE;
    t->grav_amount = amount;
    t->grav_dir = direction;
}

void ParticleType_Colour1(int32_t index, uint32_t c1)
{
    WITH_TYPE;
    t->colourMode = 0;
    t->colours[0] = c1;
}

void ParticleType_Colour2(int32_t index, uint32_t c1, uint32_t c2)
{
    WITH_TYPE;
    t->colourMode = 1;
    t->colours[0] = c1;
    t->colours[1] = c2;
}

void ParticleType_Colour3(int32_t index, uint32_t c1, uint32_t c2, uint32_t c3)
{
    WITH_TYPE;
    t->colourMode = 2;
    t->colours[0] = c1;
    t->colours[1] = c2;
    t->colours[2] = c3;
}

void ParticleType_ColourMix(int32_t index, uint32_t c1, uint32_t c2)
{
    WITH_TYPE;
    t->colourMode = 5;
    t->colours[0] = c1;
    t->colours[1] = c2;
}

namespace {
void SetSixWords(ParticleType* t, int32_t mode, const int32_t w[6])
{
    t->colourMode = mode;
    for (int32_t i = 0; i < 6; ++i) t->colours[i] = uint32_t(w[i]);
}
}  // namespace

void ParticleType_ColourRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax)
{
    WITH_TYPE;
    const int32_t w[6] = {rmin, rmax, gmin, gmax, bmin, bmax};
    SetSixWords(t, 3, w);
}

void ParticleType_ColourHSV(int32_t index, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax)
{
    WITH_TYPE;
    const int32_t w[6] = {hmin, hmax, smin, smax, vmin, vmax};
    SetSixWords(t, 4, w);
}

void ParticleType_Alpha1(int32_t index, float a)
{
    WITH_TYPE;
    t->alpha1 = t->alpha2 = t->alpha3 = a;
}

void ParticleType_Alpha2(int32_t index, float a1, float a2)
{
    WITH_TYPE;
    t->alpha1 = a1;
    t->alpha2 = (a1 + a2) / 2.0f;
    t->alpha3 = a2;
}

void ParticleType_Alpha3(int32_t index, float a1, float a2, float a3)
{
    WITH_TYPE;
    t->alpha1 = a1;
    t->alpha2 = a2;
    t->alpha3 = a3;
}

void ParticleType_Blend(int32_t index, bool additive)
{
    WITH_TYPE;
    t->additive = additive;
}

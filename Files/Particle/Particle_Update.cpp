// Particles: creation from a type, the life, motion and look passes, and the
// end-of-step update of every system.
#include <cmath>
#include <cstring>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Run/MainLoop.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Random.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Room for `needed` particle slots; the array grows to need + 100.
void Reserve(ParticleEmitter* e, int32_t needed)
{
    if (needed < e->capacity) return;
    const int32_t capacity = needed + 100;
    auto** grown = new Particle*[size_t(capacity)];
    if (e->capacity > 0) std::memcpy(grown, e->particles, sizeof(Particle*) * size_t(e->capacity));
    for (int32_t i = e->capacity; i < capacity; ++i) grown[i] = nullptr;
    delete[] e->particles;
    e->particles = grown;
    e->capacity = capacity;
}

Particle* SlotRecord(ParticleEmitter* e, int32_t slot)
{
    Particle*& p = e->particles[slot];
    if (p == nullptr) {
        p = new Particle();
        std::memset(static_cast<void*>(p), 0, sizeof(Particle));
    }
    return p;
}

bool Chance(int32_t magnitude) { return int32_t(RandomRealBelow(1.0) * double(magnitude)) == 0; }

int32_t SaturatingCount(int32_t count, int32_t n)
{
    const int64_t sum = int64_t(count) + int64_t(n);
    return sum > INT32_MAX - 200 ? INT32_MAX - 200 : int32_t(sum);
}

float TriangleWave(int32_t n, int32_t period, float quarter)
{
    float p = float(((n % period) + period) % period) / quarter;
    if (p > 2.0f) p = 4.0f - p;
    return p - 1.0f;
}

}  // namespace

void ParticleEmitter_FreeParticles(ParticleEmitter* e)
{
    for (int32_t i = 0; i < e->capacity; ++i) delete e->particles[i];
    delete[] e->particles;
    e->particles = nullptr;
    e->capacity = e->count = 0;
}

void ParticleSystem_CreateParticles(int32_t system, int32_t emitter, float x, float y, int32_t type, int32_t n,
                                    bool colourOverride, uint32_t colour)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (s == nullptr || e == nullptr) return;
    const ParticleType* t = ParticleType_Get(type);
    if (n <= 0 || t == nullptr) {
        if (n > 0) Reserve(e, SaturatingCount(e->count, n));
        return;
    }
    Reserve(e, SaturatingCount(e->count, n));
    for (int32_t i = 0; i < n && e->count < e->capacity; ++i) {
        Particle* p = SlotRecord(e, e->count);
        p->x = x;
        p->y = y;
        p->alive = true;
        p->type = type;
        p->speed = RandomInRange(t->speed_min, t->speed_max, 0);
        p->direction = RandomInRange(t->dir_min, t->dir_max, 0);
        p->angle = RandomInRange(t->ang_min, t->ang_max, 0);
        p->life = int32_t(RandomInRange(float(t->life_min), float(t->life_max), 0));
        p->age = 0;
        p->colourMode = t->colourMode;
        std::memcpy(p->colours, t->colours, sizeof(p->colours));
        Particle_UpdateColour(p);
        p->alpha = t->alpha1;
        const float g = float(RandomRealBelow(1.0));
        p->xsize = t->size_xmin + (t->size_xmax - t->size_xmin) * g;
        p->ysize = t->size_ymin + (t->size_ymax - t->size_ymin) * g;
        p->startSubimage = t->random ? int32_t(RandomIntBelow(10000)) : t->frame;
        p->subimage = float(p->startSubimage);
        if (s->globalSpace) p->direction += float(std::atan2(s->matrix[4], s->matrix[0]) * 57.295776);
        p->seed = int32_t(RandomIntBelow(100000));
        if (colourOverride) {
            p->colourMode = 0;
            p->colours[0] = colour;
            p->colour = colour;
        }
        ++e->count;
    }
}

void Particle_UpdateColour(Particle* p)
{
    const uint32_t* w = p->colours;
    if (p->age <= 0 || p->life <= 0) {
        switch (p->colourMode) {
        case 3: {
            const uint32_t r = uint32_t(int32_t(RandomInRange(float(int32_t(w[0])), float(int32_t(w[1])), 0)));
            const uint32_t g = uint32_t(int32_t(RandomInRange(float(int32_t(w[2])), float(int32_t(w[3])), 0)));
            const uint32_t b = uint32_t(int32_t(RandomInRange(float(int32_t(w[4])), float(int32_t(w[5])), 0)));
            p->colour = (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
            break;
        }
        case 4: {
            float h = float(int32_t(RandomInRange(float(int32_t(w[0])), float(int32_t(w[1])), 0)));
            float sat = float(int32_t(RandomInRange(float(int32_t(w[2])), float(int32_t(w[3])), 0)));
            float v = float(int32_t(RandomInRange(float(int32_t(w[4])), float(int32_t(w[5])), 0)));
            p->colour = HSV_ToColour(HSV_Clamp(h, sat, v));
            break;
        }
        case 5: p->colour = Colour_Merge(w[0], w[1], float(RandomRealBelow(1.0))); break;
        case 0:
        case 1:
        case 2: p->colour = w[0]; break;
        default: break;
        }
        return;
    }
    switch (p->colourMode) {
    case 0: p->colour = w[0]; break;
    case 1: p->colour = Colour_Merge(w[0], w[1], std::min(1.0f, float(p->age) / float(p->life))); break;
    case 2: {
        const float t = std::min(2.0f, 2.0f * float(p->age) / float(p->life));
        p->colour = t < 1.0f ? Colour_Merge(w[0], w[1], t) : Colour_Merge(w[1], w[2], t - 1.0f);
        break;
    }
    default: break;
    }
}

void ParticleSystem_LifePass(int32_t system, int32_t emitter)
{
    ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e == nullptr) return;
    // Only the particles that existed when the pass began: those spawned
    // during it age from the next step, so types that spawn each other (or
    // chains of death spawns of life 0) cannot keep the pass going forever.
    const int32_t existing = e->count;
    bool sameType = false;
    for (int32_t i = 0; i < existing && !sameType; ++i) {
        Particle* p = e->particles[i];
        const ParticleType* t = ParticleType_Get(p->type);
        ++p->age;
        if (p->age >= p->life) {
            p->alive = false;
            if (t != nullptr && t->death_number != 0) {
                const int32_t d = t->death_number;
                const int32_t deathType = t->death_type;
                if (d > 0) ParticleSystem_CreateParticles(system, emitter, p->x, p->y, deathType, d, false, 0);
                else if (d != INT32_MIN && Chance(-d))
                    ParticleSystem_CreateParticles(system, emitter, p->x, p->y, deathType, 1, false, 0);
                p = e->particles[i];  // the array may have grown
            }
        }
        if (p->alive && t != nullptr && t->step_number != 0) {
            int32_t n = t->step_number;
            if (n < 0) {
                if (n == INT32_MIN || !Chance(-n)) continue;
                n = 1;
            }
            if (t->step_type == p->type) {
                sameType = true;
                break;
            }
            ParticleSystem_CreateParticles(system, emitter, p->x, p->y, t->step_type, n, false, 0);
        }
    }
    // Compact the living in order; the records of the dead stay for reuse.
    int32_t kept = 0;
    for (int32_t i = 0; i < e->count; ++i) {
        if (!e->particles[i]->alive) continue;
        if (kept != i) std::swap(e->particles[kept], e->particles[i]);
        ++kept;
    }
    e->count = kept;
    if (sameType) RuntimeError("Error: a particle cannot spawn another of the same type");
}

namespace {
// Each particle of the emitter whose type still exists, with that type.
template <typename Visit>
void ForEachTyped(int32_t system, int32_t emitter, Visit visit)
{
    ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e == nullptr) return;
    for (int32_t i = 0; i < e->count; ++i) {
        Particle* p = e->particles[i];
        if (const ParticleType* t = ParticleType_Get(p->type)) visit(p, t);
    }
}
}  // namespace

void ParticleSystem_MotionPass(int32_t system, int32_t emitter)
{
    ForEachTyped(system, emitter, [](Particle* p, const ParticleType* t) {
        p->speed += t->speed_incr;
        if (p->speed < 0.0f) p->speed = 0.0f;
        p->direction += t->dir_incr;
        p->angle += t->ang_incr;
        if (t->grav_amount != 0.0f) {
            const double d = double(p->direction) * kPi / 180.0;
            const double g = double(t->grav_dir) * kPi / 180.0;
            const double vx = std::cos(d) * p->speed + std::cos(g) * t->grav_amount;
            const double vy = -std::sin(d) * p->speed - std::sin(g) * t->grav_amount;
            double direction = p->direction;
            if (vx != 0.0) {
                const double a = std::atan2(vy, vx) * 180.0 / kPi;
                direction = a <= 0.0 ? -a : 360.0 - a;
            } else if (vy > 0.0) {
                direction = 270.0;
            } else if (vy < 0.0) {
                direction = 90.0;
            }
            direction -= std::floor(direction / 360.0) * 360.0;
            p->direction = float(direction);
            p->speed = float(std::sqrt(vx * vx + vy * vy));
        }
        const int32_t n = p->age, seed = p->seed;
        const float wp = TriangleWave(n + 3 * seed, 24, 6.0f);
        const float wq = TriangleWave(n + 4 * seed, 20, 5.0f);
        const double w = (double(p->direction) + double(wp * t->dir_wiggle)) * kPi / 180.0;
        const double m = double(p->speed) + double(wq * t->speed_wiggle);
        p->x += float(std::cos(w) * m);
        p->y -= float(std::sin(w) * m);
    });
}

void ParticleSystem_LookPass(int32_t system, int32_t emitter)
{
    ForEachTyped(system, emitter, [](Particle* p, const ParticleType* t) {
        p->xsize = std::max(0.0f, p->xsize + t->size_xincr);
        p->ysize = std::max(0.0f, p->ysize + t->size_yincr);
        Particle_UpdateColour(p);
        const float r = p->life <= 0 ? 1.0f : 2.0f * float(p->age) / float(p->life);
        if (r < 1.0f) p->alpha = (1.0f - r) * t->alpha1 + r * t->alpha2;
        else p->alpha = (r - 1.0f) * t->alpha3 + (2.0f - r) * t->alpha2;
        CSprite* sprite = Sprite_Get(t->sprite);
        if (sprite == nullptr || sprite->frameCount <= 0) return;
        if (!t->animate) {
            p->subimage = float(p->startSubimage);
        } else if (t->stretch) {
            const float length = float(sprite->frameCount);
            p->subimage = p->life > 0 ? float(p->startSubimage) + float(p->age) * length / float(p->life)
                                      : float(p->startSubimage);
        } else if (sprite->HasFrameSequence()) {
            const double speed = GameSpeed_Get(0);
            if (speed > 0.0) p->subimage += float(1.0 / speed);
        } else {
            p->subimage += 1.0f;
        }
    });
}

void ParticleSystem_Update(int32_t system)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    // The emitter array may grow while it is walked (a spawn never creates
    // emitters, but a script error handler could): index it afresh each time.
    for (size_t i = 0; i < s->emitters.size(); ++i) {
        const ParticleEmitter* e = s->emitters[i];
        if (!e->enabled || !(e->inUse || e->dying)) continue;
        const int32_t k = int32_t(i);
        ParticleSystem_LifePass(system, k);
        ParticleSystem_MotionPass(system, k);
        ParticleSystem_LookPass(system, k);
        ParticleEmitter_StepTimers(system, k);
        s = ParticleSystem_Get(system);
        if (s == nullptr) return;
    }
}

void ParticleSystem_UpdateAll()
{
    ProfileSectionScope section(PROFILE_ParticleSystem_UpdateAll);
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i) {
        const ParticleSystem* s = ParticleSystem_Get(i);
        if (s != nullptr && s->automaticUpdate) ParticleSystem_Update(i);
    }
}

void ParticleSystem_ClearParticles(int32_t system)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    for (ParticleEmitter* e : s->emitters) ParticleEmitter_FreeParticles(e);
}

int32_t ParticleSystem_ParticleCount(int32_t system)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return 0;
    int32_t total = 0;
    for (const ParticleEmitter* e : s->emitters) total += e->count;
    return total;
}

namespace {
void CreateDirect(int32_t system, float x, float y, int32_t type, int32_t n, bool colourOverride, uint32_t colour)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) {
        g_DebugConsole.Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!ParticleType_Exists(type)) {
        g_DebugConsole.Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    int32_t emitter = -1;
    for (size_t i = 0; i < s->emitters.size() && emitter == -1; ++i)
        if (s->emitters[i]->enabled && s->emitters[i]->inUse) emitter = int32_t(i);
    if (emitter == -1) emitter = ParticleEmitter_Create(system);
    ParticleSystem_CreateParticles(system, emitter, x, y, type, n, colourOverride, colour);
}
}  // namespace

void ParticleSystem_ParticlesCreate(int32_t system, float x, float y, int32_t type, int32_t n)
{
    CreateDirect(system, x, y, type, n, false, 0);
}

void ParticleSystem_ParticlesCreateColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t n)
{
    CreateDirect(system, x, y, type, n, true, colour);
}

// Emitters: slots of a system, region emission and the per-step timers.
#include <algorithm>
#include <cmath>

#include "Files/Debug/DebugConsole.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Run/Frame.h"
#include "Files/Support/Random.h"

namespace {

int32_t g_liveEmitters = 0;

ParticleEmitter* InUse(int32_t system, int32_t emitter)
{
    ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    return e != nullptr && e->inUse ? e : nullptr;
}

void ResetSettings(ParticleEmitter* e)
{
    e->dying = false;
    e->name = nullptr;
    e->enabled = true;
    e->mode = -1;
    e->number = 0.0f;
    e->relative = false;
    e->delay_min = e->delay_max = e->delayRemaining = 0.0;
    e->delay_unit = 1;
    e->interval_min = e->interval_max = e->intervalRemaining = 0.0;
    e->interval_unit = 1;
    e->xmin = e->xmax = e->ymin = e->ymax = 0.0f;
    e->distribution = 0;
    e->shape = 0;
    e->type = 0;
}

// A remaining time from bounds and unit. A frame range below one whole frame
// has no random part (it would ask for a number below 0).
double Roll(double a, double b, int32_t unit)
{
    const double lo = std::min(a, b);
    const double range = std::max(a, b) - lo;
    if (range == 0.0) return lo;
    if (unit == 1) {
        const double whole = std::trunc(range);
        if (!(whole >= 1.0)) return lo;
        const int32_t n = whole >= 2147483647.0 ? INT32_MAX : int32_t(whole);
        return lo + double(RandomIntBelow(n));
    }
    return lo + RandomRealBelow(range);
}

float StepLength(int32_t unit)
{
    if (unit == 1) return 1.0f;
    return float(double(g_DeltaTime) * 0.000001);
}

}  // namespace

int32_t ParticleEmitter_LiveCount() { return g_liveEmitters; }

ParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr || emitter < 0 || emitter >= int32_t(s->emitters.size())) return nullptr;
    return s->emitters[size_t(emitter)];
}

int32_t ParticleEmitter_Create(int32_t system)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return -1;
    size_t slot = 0;
    while (slot < s->emitters.size() && (s->emitters[slot]->inUse || s->emitters[slot]->dying)) ++slot;
    if (slot == s->emitters.size()) s->emitters.push_back(new ParticleEmitter());
    ParticleEmitter* e = s->emitters[slot];
    e->inUse = true;
    ResetSettings(e);
    ++g_liveEmitters;
    return int32_t(slot);
}

void ParticleEmitter_Reset(int32_t system, int32_t emitter)
{
    if (ParticleEmitter* e = InUse(system, emitter)) ResetSettings(e);
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter)
{
    ParticleEmitter* e = InUse(system, emitter);
    if (e == nullptr) return;
    e->inUse = false;
    e->dying = true;
    --g_liveEmitters;
}

void ParticleEmitter_DestroyAll(int32_t system)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    for (int32_t i = int32_t(s->emitters.size()) - 1; i >= 0; --i) ParticleEmitter_Destroy(system, i);
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) { return InUse(system, emitter) != nullptr; }

void ParticleEmitter_SetEnabled(int32_t system, int32_t emitter, bool enabled)
{
    if (ParticleEmitter* e = InUse(system, emitter)) e->enabled = enabled;
}

void ParticleEmitter_SetRelative(int32_t system, int32_t emitter, bool relative)
{
    if (ParticleEmitter* e = InUse(system, emitter)) e->relative = relative;
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution)
{
    ParticleEmitter* e = InUse(system, emitter);
    if (e == nullptr) return;
    e->xmin = xmin;
    e->xmax = xmax;
    e->ymin = ymin;
    e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number)
{
    if (!ParticleSystem_Exists(system)) {
        g_DebugConsole.Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e == nullptr) {
        g_DebugConsole.Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    e->type = type;
    e->number = float(number);
}

void ParticleEmitter_RollDelay(ParticleEmitter* e)
{
    if (e != nullptr) e->delayRemaining = Roll(e->delay_min, e->delay_max, e->delay_unit);
}

void ParticleEmitter_RollInterval(ParticleEmitter* e)
{
    if (e != nullptr) e->intervalRemaining = Roll(e->interval_min, e->interval_max, e->interval_unit);
}

namespace {
// Stores a timer's bounds and unit and rolls its remaining time.
void SetTimer(int32_t system, int32_t emitter, double min, double max, int32_t unit, double ParticleEmitter::*lo,
              double ParticleEmitter::*hi, int32_t ParticleEmitter::*unitField, double ParticleEmitter::*remaining)
{
    ParticleEmitter* e = InUse(system, emitter);
    if (e == nullptr) return;
    e->*lo = min;
    e->*hi = max;
    e->*unitField = unit;
    e->*remaining = Roll(min, max, unit);
}
}  // namespace

void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, double min, double max, int32_t unit)
{
    SetTimer(system, emitter, min, max, unit, &ParticleEmitter::delay_min, &ParticleEmitter::delay_max,
             &ParticleEmitter::delay_unit, &ParticleEmitter::delayRemaining);
}

void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, double min, double max, int32_t unit)
{
    SetTimer(system, emitter, min, max, unit, &ParticleEmitter::interval_min, &ParticleEmitter::interval_max,
             &ParticleEmitter::interval_unit, &ParticleEmitter::intervalRemaining);
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number)
{
    ParticleEmitter* e = InUse(system, emitter);
    if (e == nullptr || !e->enabled) return;
    ParticleEmitter_EmitInRegion(system, emitter, e->xmin, e->ymin, e->xmax - e->xmin, e->ymax - e->ymin, e->shape,
                                 e->distribution, type, number);
}

void ParticleEmitter_EmitInRegion(int32_t system, int32_t emitter, float x0, float y0, float width, float height,
                                  int32_t shape, int32_t distribution, int32_t type, float number)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (s == nullptr || e == nullptr) return;
    float n = number;
    if (e->relative) n = width * height * n * 0.00003f;
    if (!(n == n)) return;
    if (n < 0.0f) {
        // -k: one particle with chance 1 in k; a magnitude below 1 emits nothing.
        const float whole = std::trunc(-n);
        if (!(whole >= 1.0f)) return;
        const int32_t k = whole >= 2147483647.0f ? INT32_MAX : int32_t(whole);
        if (RandomIntBelow(k) != 0) return;
        n = 1.0f;
    }
    if (n >= 2147483647.0f) n = 2147483647.0f;
    int32_t k = int32_t(n);
    const float frac = n - float(k);
    if (frac > 0.0f && RandomRealBelow(1.0) <= double(frac)) ++k;
    if (k <= 0) return;

    float ox = x0, oy = y0, ax = width, ay = 0.0f, bx = 0.0f, by = height;
    if (s->globalSpace) {
        const float* m = s->matrix;
        const float gx = x0 + s->x, gy = y0 + s->y;
        ox = gx * m[0] + gy * m[4] + m[12];
        oy = gx * m[1] + gy * m[5] + m[13];
        ax = width * m[0];
        ay = width * m[1];
        bx = height * m[4];
        by = height * m[5];
    }
    for (int32_t made = 0; made < k;) {
        float u = RandomInRange(0.0f, 1.0f, distribution);
        float v = RandomInRange(0.0f, 1.0f, distribution);
        if (distribution == 2 && shape != 3) {
            if (RandomRealBelow(1.0) < 0.5) u = float(RandomRealBelow(1.0));
            else v = float(RandomRealBelow(1.0));
        }
        if (shape == 1) {
            if ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
        } else if (shape == 2) {
            if (std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
        } else if (shape == 3) {
            v = u;
        }
        ParticleSystem_CreateParticles(system, emitter, ox + u * ax + v * bx, oy + u * ay + v * by, type, 1, false,
                                       0);
        ++made;
    }
}

void ParticleEmitter_StepTimers(int32_t system, int32_t emitter)
{
    ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e == nullptr) return;
    if (e->delayRemaining > 0.0) {
        e->delayRemaining -= double(StepLength(e->delay_unit));
        if (e->delayRemaining <= 0.0) ParticleEmitter_Burst(system, emitter, e->type, e->number);
        return;
    }
    if (e->mode != 1) {
        e->intervalRemaining -= double(StepLength(e->interval_unit));
        if (e->intervalRemaining <= 0.0) {
            ParticleEmitter_Burst(system, emitter, e->type, e->number);
            ParticleEmitter_RollInterval(e);
        }
    }
    if (e->count == 0) e->dying = false;
}

void ParticleSystem_DestroyEmitters(int32_t system)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    for (ParticleEmitter* e : s->emitters) {
        if (e->inUse) --g_liveEmitters;
        ParticleEmitter_FreeParticles(e);
        delete e;
    }
    s->emitters.clear();
}

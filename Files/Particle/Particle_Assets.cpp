// Particle-system assets of the data file: emitter templates ("PSEM", each
// with its own particle type) and system assets ("PSYS"), instances of an
// asset, bursts of an asset, and the information structs.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Runner/ChunkReader.h"

namespace {

constexpr uint32_t kTemplateRecordSize = 236;
constexpr uint32_t kAssetRecordHead = 24;
constexpr uint32_t kTagEmitter = 0x4000008;
constexpr uint32_t kTagType = 0x4000010;

std::vector<ParticleEmitterTemplate*> g_templates;
std::vector<ParticleSystemAsset*> g_assets;

char* CopyText(const char* text)
{
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Little-endian fields of a record whose whole extent was checked.
struct Record {
    const uint8_t* base;
    uint32_t U(uint32_t at) const
    {
        uint32_t v;
        std::memcpy(&v, base + at, 4);
        return v;
    }
    int32_t I(uint32_t at) const { return int32_t(U(at)); }
    float F(uint32_t at) const
    {
        float v;
        std::memcpy(&v, base + at, 4);
        return v;
    }
};

// Deletes each record with the name it owns, and empties the table.
template <typename T>
void FreeNamed(std::vector<T*>& table)
{
    for (T* item : table) {
        if (item == nullptr) continue;
        delete[] item->name;
        delete item;
    }
    table.clear();
}

void FreeTemplates() { FreeNamed(g_templates); }
void FreeAssets() { FreeNamed(g_assets); }

// The entry offsets of a chunk: its count must fit in the payload.
bool ReadOffsets(ChunkReader& c, std::vector<uint32_t>& offsets)
{
    uint32_t count = 0;
    if (!c.U32(4, count, "entry count") || !c.CountFits(8, count, 4, "entry offsets")) return false;
    offsets.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!c.U32(8 + i * 4, offsets[i], "entry offset")) return false;
    return true;
}

int32_t Trunc(float v)
{
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0f) return INT32_MAX;
    return int32_t(v);
}

void FillType(int32_t index, const Record& r)
{
    ParticleType* t = ParticleType_Get(index);
    t->sprite = r.I(72);
    t->shape = r.I(76);
    t->frame = Trunc(r.F(80));
    t->animate = r.I(84) != 0;
    t->stretch = r.I(88) != 0;
    t->random = r.I(92) != 0;
    t->colourMode = 2;
    for (int32_t k = 0; k < 3; ++k) t->colours[k] = r.U(96 + uint32_t(k) * 4);
    t->alpha1 = float(t->colours[0] >> 24) / 255.0f;
    t->alpha2 = float(t->colours[1] >> 24) / 255.0f;
    t->alpha3 = float(t->colours[2] >> 24) / 255.0f;
    t->additive = r.I(108) != 0;
    t->life_min = Trunc(r.F(112));
    t->life_max = Trunc(r.F(116));
    t->xscale = r.F(120);
    t->yscale = r.F(124);
    t->size_xmin = r.F(128);
    t->size_xmax = r.F(132);
    t->size_ymin = r.F(136);
    t->size_ymax = r.F(140);
    t->size_xincr = r.F(144);
    t->size_yincr = r.F(148);
    t->size_xwiggle = r.F(152);
    t->size_ywiggle = r.F(156);
    t->speed_min = r.F(160);
    t->speed_max = r.F(164);
    t->speed_incr = r.F(168);
    t->speed_wiggle = r.F(172);
    t->grav_amount = r.F(176);
    t->grav_dir = r.F(180);
    t->dir_min = r.F(184);
    t->dir_max = r.F(188);
    t->dir_incr = r.F(192);
    t->dir_wiggle = r.F(196);
    t->ang_min = r.F(200);
    t->ang_max = r.F(204);
    t->ang_incr = r.F(208);
    t->ang_wiggle = r.F(212);
    t->ang_relative = r.I(216) != 0;
    t->death_type = r.I(220);
    t->death_number = r.I(224);
    t->step_type = r.I(228);
    t->step_number = r.I(232);
}

double Narrowed(double v) { return double(float(v)); }

}  // namespace

bool ParticleEmitterTemplates_Load(ChunkReader& c)
{
    std::vector<uint32_t> offsets;
    if (!ReadOffsets(c, offsets)) return false;
    // Every record and name is checked before anything is made, so a damaged
    // chunk leaves no half-built table or stray types behind.
    std::vector<const char*> names(offsets.size(), nullptr);
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] == 0) continue;
        if (!c.FileRange(offsets[i], kTemplateRecordSize, "emitter template record")) return false;
        const Record r{c.Image() + offsets[i]};
        if (!c.Text(r.U(0), names[i], "emitter template name")) return false;
    }
    FreeTemplates();
    g_templates.assign(offsets.size(), nullptr);
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] == 0) continue;
        const Record r{c.Image() + offsets[i]};
        const int32_t type = ParticleType_Create();
        FillType(type, r);
        auto* t = new ParticleEmitterTemplate();
        t->name = CopyText(names[i] != nullptr ? names[i] : "");
        t->enabled = r.I(4) != 0;
        t->mode = r.I(8);
        t->number = r.F(12);
        t->relative = r.I(16) != 0;
        t->delay_min = r.F(20);
        t->delay_max = r.F(24);
        t->delay_unit = r.I(28);
        t->interval_min = r.F(32);
        t->interval_max = r.F(36);
        t->interval_unit = r.I(40);
        t->distribution = r.I(44);
        t->shape = r.I(48);
        const float x = r.F(52), y = r.F(56), w = r.F(60), h = r.F(64);
        t->xmin = x - w / 2.0f;
        t->xmax = x + w / 2.0f;
        t->ymin = y - h / 2.0f;
        t->ymax = y + h / 2.0f;
        t->type = type;
        g_templates[i] = t;
    }
    return true;
}

bool ParticleSystemAssets_Load(ChunkReader& c)
{
    std::vector<uint32_t> offsets;
    if (!ReadOffsets(c, offsets)) return false;
    std::vector<ParticleSystemAsset*> made;
    auto fail = [&made]() {
        FreeNamed(made);
        return false;
    };
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] == 0) {
            made.push_back(nullptr);
            continue;
        }
        if (!c.FileRange(offsets[i], kAssetRecordHead, "particle system record")) return fail();
        const Record r{c.Image() + offsets[i]};
        const int32_t count = r.I(20);
        if (count < 0) {
            c.Fail("particle system %u has %d emitters", unsigned(i), count);
            return fail();
        }
        if (!c.FileRange(uint64_t(offsets[i]) + kAssetRecordHead, uint64_t(count) * 4, "particle system emitter list"))
            return fail();
        const char* name = nullptr;
        if (!c.Text(r.U(0), name, "particle system name")) return fail();
        auto* a = new ParticleSystemAsset();
        made.push_back(a);
        a->name = CopyText(name);
        a->xorigin = r.I(4);
        a->yorigin = r.I(8);
        a->drawOrder = r.I(12);
        a->globalSpace = r.I(16) != 0;
        a->id = int32_t(i);
        a->templates.resize(size_t(count));
        for (int32_t k = 0; k < count; ++k) {
            const int32_t index = r.I(kAssetRecordHead + uint32_t(k) * 4);
            if (index < 0 || index >= int32_t(g_templates.size())) {
                c.Fail("particle system %u names emitter template %d of %d", unsigned(i), index,
                       int32_t(g_templates.size()));
                return fail();
            }
            a->templates[size_t(k)] = index;
        }
    }
    FreeAssets();
    g_assets = std::move(made);
    return true;
}

void ParticleAssets_Free()
{
    FreeTemplates();
    FreeAssets();
}

int32_t ParticleSystemAsset_Count() { return int32_t(g_assets.size()); }

bool ParticleSystemAsset_Exists(int32_t index)
{
    return index >= 0 && index < int32_t(g_assets.size()) && g_assets[size_t(index)] != nullptr;
}

const ParticleSystemAsset* ParticleSystemAsset_Get(int32_t index)
{
    return ParticleSystemAsset_Exists(index) ? g_assets[size_t(index)] : nullptr;
}

int32_t ParticleEmitterTemplate_Count() { return int32_t(g_templates.size()); }

const ParticleEmitterTemplate* ParticleEmitterTemplate_Get(int32_t index)
{
    return index >= 0 && index < int32_t(g_templates.size()) ? g_templates[size_t(index)] : nullptr;
}

int32_t ParticleSystemAsset::CreateInstance(const ParticleSystemAsset* asset, int32_t layerId, bool persistent,
                                            CLayerParticleSystemElement* element)
{
    if (asset == nullptr) return -1;
    const int32_t index = element != nullptr ? ParticleSystem_Alloc(-1, persistent, element)
                                             : ParticleSystem_Create(layerId, persistent);
    ParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr) return -1;
    s->assetId = asset->id;
    s->oldToNew = asset->drawOrder == 0;
    s->globalSpace = asset->globalSpace;
    for (size_t k = asset->templates.size(); k-- > 0;) {
        const ParticleEmitterTemplate* t = ParticleEmitterTemplate_Get(asset->templates[k]);
        if (t == nullptr) continue;
        const int32_t slot = ParticleEmitter_Create(index);
        ParticleEmitter* e = ParticleEmitter_Get(index, slot);
        if (e == nullptr) continue;
        e->name = t->name;
        e->enabled = t->enabled;
        e->mode = t->mode;
        e->number = t->number;
        e->relative = t->relative;
        e->distribution = t->distribution;
        e->shape = t->shape;
        e->xmin = t->xmin;
        e->xmax = t->xmax;
        e->ymin = t->ymin;
        e->ymax = t->ymax;
        e->type = t->type;
        e->delay_min = Narrowed(t->delay_min);
        e->delay_max = Narrowed(t->delay_max);
        e->delay_unit = t->delay_unit;
        ParticleEmitter_RollDelay(e);
        e->interval_min = Narrowed(t->interval_min);
        e->interval_max = Narrowed(t->interval_max);
        e->interval_unit = t->interval_unit;
        ParticleEmitter_RollInterval(e);
        if (!e->enabled) continue;
        // A stream keeps the template's number whole (a fraction is drawn
        // per emission); a burst with no delay goes off now.
        if (e->mode != 0 && e->delayRemaining <= 0.0) ParticleEmitter_Burst(index, slot, e->type, e->number);
    }
    return index;
}

int32_t ParticleSystemAsset_CreateInstance(int32_t index, CLayerParticleSystemElement* element)
{
    return ParticleSystemAsset::CreateInstance(ParticleSystemAsset_Get(index), -1, false, element);
}

void ParticleSystem_BurstAsset(int32_t system, float x, float y, int32_t asset)
{
    ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) {
        g_DebugConsole.Output("part_particles_burst :: particle system does not exist!\n");
        return;
    }
    const ParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    if (a == nullptr) {
        g_DebugConsole.Output("part_particles_burst :: particle system asset does not exist!\n");
        return;
    }
    const size_t k = a->templates.size();
    std::vector<int32_t> slots;
    for (size_t i = 0; i < s->emitters.size(); ++i)
        if (s->emitters[i]->enabled) slots.push_back(int32_t(i));
    while (slots.size() < k) slots.push_back(ParticleEmitter_Create(system));
    for (size_t j = 0; j < k; ++j) {
        const ParticleEmitterTemplate* t = ParticleEmitterTemplate_Get(a->templates[k - 1 - j]);
        if (t == nullptr || !t->enabled) continue;
        ParticleEmitter_EmitInRegion(system, slots[j], t->xmin + x, t->ymin + y, t->xmax - t->xmin,
                                     t->ymax - t->ymin, t->shape, t->distribution, t->type, t->number);
    }
}

// ---- Information structs.

namespace {

int64_t Ref(uint32_t tag, int32_t index) { return int64_t((uint64_t(tag) << 32) | uint32_t(index)); }

void PutTypeInfo(VQObjectBase* o, int32_t index)
{
    const ParticleType* t = ParticleType_Get(index);
    if (t == nullptr) {
        // An emitter whose type is gone reports no type.
        LocalValue none;
        o->SetPropertyValue("parttype", &none.v, JS_PROPERTY_DEFAULT);
        return;
    }
    LocalValue value;
    Struct_Create(&value.v);
    VQObjectBase* s = value.v.obj;
    constexpr uint32_t D = JS_PROPERTY_DEFAULT;
    s->SetPropertyRef("ind", Ref(kTagType, index), D);
    s->SetPropertyRef("sprite", Ref(REFTYPE_TAG_SPRITE, t->sprite), D);
    s->SetPropertyReal("frame", t->frame, D);
    s->SetPropertyBool("animate", t->animate, D);
    s->SetPropertyBool("stretch", t->stretch, D);
    s->SetPropertyBool("random", t->random, D);
    s->SetPropertyReal("shape", t->shape, D);
    const struct {
        const char* key;
        double value;
    } reals[] = {
        {"size_xmin", t->size_xmin},       {"size_xmax", t->size_xmax},       {"size_ymin", t->size_ymin},
        {"size_ymax", t->size_ymax},       {"size_xincr", t->size_xincr},     {"size_yincr", t->size_yincr},
        {"size_xwiggle", t->size_xwiggle}, {"size_ywiggle", t->size_ywiggle}, {"xscale", t->xscale},
        {"yscale", t->yscale},             {"life_min", double(t->life_min)}, {"life_max", double(t->life_max)},
        {"death_type", double(t->death_type)}, {"death_number", double(t->death_number)},
        {"step_type", double(t->step_type)},   {"step_number", double(t->step_number)},
        {"speed_min", t->speed_min},       {"speed_max", t->speed_max},       {"speed_incr", t->speed_incr},
        {"speed_wiggle", t->speed_wiggle}, {"dir_min", t->dir_min},           {"dir_max", t->dir_max},
        {"dir_incr", t->dir_incr},         {"dir_wiggle", t->dir_wiggle},     {"grav_amount", t->grav_amount},
        {"grav_dir", t->grav_dir},         {"ang_min", t->ang_min},           {"ang_max", t->ang_max},
        {"ang_incr", t->ang_incr},         {"ang_wiggle", t->ang_wiggle},
    };
    for (const auto& r : reals) s->SetPropertyReal(r.key, r.value, D);
    s->SetPropertyBool("ang_relative", t->ang_relative, D);
    s->SetPropertyReal("color1", double(t->colours[0]), D);
    s->SetPropertyReal("color2", double(t->colours[1]), D);
    s->SetPropertyReal("color3", double(t->colours[2]), D);
    s->SetPropertyReal("alpha1", t->alpha1, D);
    s->SetPropertyReal("alpha2", t->alpha2, D);
    s->SetPropertyReal("alpha3", t->alpha3, D);
    s->SetPropertyBool("additive", t->additive, D);
    o->SetPropertyValue("parttype", &value.v, D);
}

// The emitter fields the info struct reports, from an emitter or a template.
struct EmitterView {
    const char* name;
    int32_t mode;
    float number;
    bool relative;
    double delay_min, delay_max;
    int32_t delay_unit;
    double interval_min, interval_max;
    int32_t interval_unit;
    float xmin, xmax, ymin, ymax;
    int32_t distribution, shape;
    bool enabled;
    int32_t type;
};

void PutEmitter(RValue* slot, int32_t position, const EmitterView& v)
{
    LocalValue value;
    Struct_Create(&value.v);
    VQObjectBase* s = value.v.obj;
    constexpr uint32_t D = JS_PROPERTY_DEFAULT;
    s->SetPropertyRef("ind", Ref(kTagEmitter, position), D);
    s->SetPropertyString("name", v.name != nullptr ? v.name : "", D);
    s->SetPropertyReal("mode", v.mode, D);
    s->SetPropertyReal("number", v.number, D);
    s->SetPropertyBool("relative", v.relative, D);
    s->SetPropertyReal("delay_min", v.delay_min, D);
    s->SetPropertyReal("delay_max", v.delay_max, D);
    s->SetPropertyReal("delay_unit", v.delay_unit, D);
    s->SetPropertyReal("interval_min", v.interval_min, D);
    s->SetPropertyReal("interval_max", v.interval_max, D);
    s->SetPropertyReal("interval_unit", v.interval_unit, D);
    s->SetPropertyReal("xmin", v.xmin, D);
    s->SetPropertyReal("xmax", v.xmax, D);
    s->SetPropertyReal("ymin", v.ymin, D);
    s->SetPropertyReal("ymax", v.ymax, D);
    s->SetPropertyReal("distribution", v.distribution, D);
    s->SetPropertyReal("shape", v.shape, D);
    s->SetPropertyBool("enabled", v.enabled, D);
    PutTypeInfo(s, v.type);
    RValue_Assign(slot, &value.v);
}

EmitterView ViewOf(const ParticleEmitter* e)
{
    return {e->name,       e->mode,         e->number,        e->relative, e->delay_min, e->delay_max,
            e->delay_unit, e->interval_min, e->interval_max,  e->interval_unit,
            e->xmin,       e->xmax,         e->ymin,          e->ymax,     e->distribution, e->shape,
            e->enabled,    e->type};
}

EmitterView ViewOf(const ParticleEmitterTemplate* t)
{
    return {t->name,       t->mode,         t->number,        t->relative, t->delay_min, t->delay_max,
            t->delay_unit, t->interval_min, t->interval_max,  t->interval_unit,
            t->xmin,       t->xmax,         t->ymin,          t->ymax,     t->distribution, t->shape,
            t->enabled,    t->type};
}

}  // namespace

void Particle_GetInfo(RValue* result, int32_t index, bool isSystem)
{
    const ParticleSystem* system = isSystem ? ParticleSystem_Get(index) : nullptr;
    const ParticleSystemAsset* asset = isSystem ? nullptr : ParticleSystemAsset_Get(index);
    if (system == nullptr && asset == nullptr) return;
    RValue_ReleaseIfRef(result);
    Struct_Create(result);
    VQObjectBase* o = result->obj;
    constexpr uint32_t D = JS_PROPERTY_DEFAULT;
    std::vector<EmitterView> views;
    if (system != nullptr) {
        const ParticleSystemAsset* from = ParticleSystemAsset_Get(system->assetId);
        o->SetPropertyString("name", from != nullptr && from->name != nullptr ? from->name : "", D);
        o->SetPropertyReal("xorigin", system->x, D);
        o->SetPropertyReal("yorigin", system->y, D);
        o->SetPropertyBool("oldtonew", system->oldToNew, D);
        o->SetPropertyBool("global_space", system->globalSpace, D);
        for (const ParticleEmitter* e : system->emitters) views.push_back(ViewOf(e));
    } else {
        o->SetPropertyString("name", asset->name != nullptr ? asset->name : "", D);
        o->SetPropertyReal("xorigin", asset->xorigin, D);
        o->SetPropertyReal("yorigin", asset->yorigin, D);
        o->SetPropertyBool("oldtonew", asset->drawOrder == 0, D);
        o->SetPropertyBool("global_space", asset->globalSpace, D);
        for (size_t k = asset->templates.size(); k-- > 0;)
            if (const ParticleEmitterTemplate* t = ParticleEmitterTemplate_Get(asset->templates[k]))
                views.push_back(ViewOf(t));
    }
    if (views.empty()) {
        o->SetPropertyReal("emitters", 0.0, D);
        return;
    }
    LocalValue list;
    RValue_InitNewArray(&list.v, int32_t(views.size()));
    for (size_t i = 0; i < views.size(); ++i)
        PutEmitter(ArrayRef_ItemAt(list.v.arr, int32_t(i)), int32_t(i), views[i]);
    o->SetPropertyValue("emitters", &list.v, D);
}

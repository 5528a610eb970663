#include "Files/Shader/EffectDescriptions.h"

#include <json-c/json.h>

#include <cstring>

#include "Files/Code/ObjectBase.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Variable/GlobalObject.h"
#include "Platform/Hash.h"

namespace {

EffectDescriptionMap g_descriptions;

std::optional<std::string> Text(json_object* object, const char* key)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(object, key, &v) || !json_object_is_type(v, json_type_string)) return std::nullopt;
    return std::string(json_object_get_string(v));
}

json_object* Member(json_object* object, const char* key)
{
    json_object* v = nullptr;
    return json_object_object_get_ex(object, key, &v) ? v : nullptr;
}

bool AsBool(json_object* v)
{
    if (json_object_is_type(v, json_type_boolean)) return json_object_get_boolean(v) != 0;
    return json_object_get_double(v) > 0.5;
}

// One value of the parameter's type appended to the block; min/max blocks
// keep only floats and ints.
void Append(EffectValues& block, int32_t type, json_object* v, bool numbersOnly)
{
    switch (type) {
    case EFFECT_PARAM_FLOAT: block.floats.push_back(float(json_object_get_double(v))); break;
    case EFFECT_PARAM_INT: block.ints.push_back(json_object_get_int(v)); break;
    case EFFECT_PARAM_BOOL: block.bools.push_back(numbersOnly ? 0 : (AsBool(v) ? 1 : 0)); break;
    case EFFECT_PARAM_SAMPLER:
        block.names.push_back(numbersOnly || !json_object_is_type(v, json_type_string) ? "" : json_object_get_string(v));
        break;
    default: break;
    }
}

// count zeroed values, the first of them from the array.
EffectValues ArrayBlock(int32_t type, size_t count, json_object* array, bool numbersOnly)
{
    EffectValues block;
    const size_t n = std::min(count, json_object_array_length(array));
    for (size_t i = 0; i < n; ++i) Append(block, type, json_object_array_get_idx(array, i), numbersOnly);
    block.floats.resize(type == EFFECT_PARAM_FLOAT ? count : 0);
    block.ints.resize(type == EFFECT_PARAM_INT ? count : 0);
    block.bools.resize(type == EFFECT_PARAM_BOOL ? count : 0);
    block.names.resize(type == EFFECT_PARAM_SAMPLER ? count : 0);
    return block;
}

// The block of "first" (else "second") as an array, else of a scalar for a
// single value.
std::optional<EffectValues> Block(json_object* p, const char* first, const char* second, int32_t type, size_t count,
                                  bool single, bool numbersOnly)
{
    for (const char* key : {first, second}) {
        if (!key) continue;
        json_object* v = Member(p, key);
        if (v && json_object_is_type(v, json_type_array)) return ArrayBlock(type, count, v, numbersOnly);
    }
    if (!single) return std::nullopt;
    for (const char* key : {second ? second : first, second ? first : nullptr}) {
        if (!key) continue;
        json_object* v = Member(p, key);
        if (!v || json_object_is_type(v, json_type_array) || json_object_is_type(v, json_type_object)) continue;
        EffectValues block;
        Append(block, type, v, numbersOnly);
        if (block.Count(type) == 0) continue;
        return block;
    }
    return std::nullopt;
}

}  // namespace

size_t EffectValues::Count(int32_t type) const
{
    switch (type) {
    case EFFECT_PARAM_FLOAT: return floats.size();
    case EFFECT_PARAM_INT: return ints.size();
    case EFFECT_PARAM_BOOL: return bools.size();
    case EFFECT_PARAM_SAMPLER: return names.size();
    default: return 0;
    }
}

// ---------------------------------------------------------------- parsing

void EffectDescription_ParseJSON(EffectDescription& d, const char* text)
{
    json_object* root = text ? json_tokener_parse(text) : nullptr;
    if (!root) {
        RuntimeError("JSON parse error");
        return;
    }
    if (!json_object_is_type(root, json_type_object)) {
        json_object_put(root);
        return;
    }
    d.name = Text(root, "name");
    d.displayName = Text(root, "displayname");
    const std::optional<std::string> type = Text(root, "type");
    d.kind = type == "filter" ? EFFECT_KIND_FILTER : type == "effect" ? EFFECT_KIND_EFFECT : EFFECT_KIND_NONE;
    if (d.kind == EFFECT_KIND_EFFECT)
        d.target = Text(root, "scriptname");
    else if (d.name)
        d.target = *d.name + "_shader";
    json_object* params = Member(root, "parameters");
    if (params && json_object_is_type(params, json_type_array)) {
        const size_t n = json_object_array_length(params);
        for (size_t i = 0; i < n; ++i) {
            json_object* p = json_object_array_get_idx(params, i);
            if (!p || !json_object_is_type(p, json_type_object)) {
                DebugConsole().Output("Malformed parameter in filter/effect %s\n", d.name ? d.name->c_str() : "");
                continue;
            }
            EffectParameter e;
            e.name = Text(p, "name");
            e.displayName = Text(p, "displayname");
            if (json_object* t = Member(p, "convertValueToTimeModulated")) e.timeModulation = float(json_object_get_double(t));
            const std::optional<std::string> ptype = Text(p, "type");
            e.type = ptype == "float" ? EFFECT_PARAM_FLOAT
                     : ptype == "int" ? EFFECT_PARAM_INT
                     : ptype == "bool" ? EFFECT_PARAM_BOOL
                     : ptype == "sampler" ? EFFECT_PARAM_SAMPLER
                                          : EFFECT_PARAM_NONE;
            if (json_object* v = Member(p, "elements")) e.elements = json_object_get_int(v);
            if (json_object* v = Member(p, "arraysize")) e.arraySize = json_object_get_int(v);
            // A negative or huge shape would size the blocks without bound.
            const int64_t count = int64_t(std::max(e.arraySize, 1)) * e.elements;
            if (e.elements < 0 || e.arraySize < 0 || count > 4096) {
                DebugConsole().Output("Malformed parameter in filter/effect %s\n", d.name ? d.name->c_str() : "");
                continue;
            }
            const bool single = e.elements == 1 && e.arraySize == 0;
            e.defaults = Block(p, "defaults", "default", e.type, size_t(count), single, false);
            e.minValues = Block(p, "min", nullptr, e.type, size_t(count), single, true);
            e.maxValues = Block(p, "max", nullptr, e.type, size_t(count), single, true);
            if (e.type == EFFECT_PARAM_SAMPLER) {
                if (const std::optional<std::string> options = Text(p, "options")) {
                    size_t start = 0;
                    while (start <= options->size()) {
                        size_t end = options->find('|', start);
                        if (end == std::string::npos) end = options->size();
                        const std::string word = options->substr(start, end - start);
                        if (word == "repeat") e.repeat = true;
                        if (word == "filter") e.filter = true;
                        start = end + 1;
                    }
                }
            }
            d.params.push_back(std::move(e));
        }
    }
    json_object_put(root);
}

// ---------------------------------------------------------------- the table

EffectDescriptionMap::EffectDescriptionMap() { m_buckets.resize(8); }

uint32_t EffectDescriptionMap::Hash(const std::string& key)
{
    const uint32_t h = HashBytes_Murmur3(key.data(), key.size(), 0) & 0x7FFFFFFFu;
    return h == 0 ? 1 : h;  // 0 marks an empty bucket
}

uint32_t EffectDescriptionMap::Distance(uint32_t hash, uint32_t slot) const
{
    const uint32_t mask = uint32_t(m_buckets.size()) - 1;
    return (slot + uint32_t(m_buckets.size()) - (hash & mask)) & mask;
}

void EffectDescriptionMap::Place(Bucket entry)
{
    const uint32_t mask = uint32_t(m_buckets.size()) - 1;
    uint32_t slot = entry.hash & mask;
    uint32_t dist = 0;
    for (;;) {
        Bucket& b = m_buckets[slot];
        if (b.hash == 0) {
            b = std::move(entry);
            ++m_count;
            return;
        }
        if (b.hash == entry.hash && b.key == entry.key) {
            b.value = std::move(entry.value);  // the old description goes
            return;
        }
        const uint32_t resident = Distance(b.hash, slot);
        if (resident < dist) {
            std::swap(b, entry);
            dist = resident;
        }
        slot = (slot + 1) & mask;
        ++dist;
    }
}

void EffectDescriptionMap::Grow()
{
    std::vector<Bucket> old = std::move(m_buckets);
    m_buckets.clear();
    m_buckets.resize(old.size() * 2);
    m_count = 0;
    m_threshold = int32_t(double(m_buckets.size()) * 0.6);
    for (Bucket& b : old)
        if (b.hash != 0) Place(std::move(b));
}

void EffectDescriptionMap::Insert(const std::string& key, std::unique_ptr<EffectDescription> description)
{
    if (m_count > m_threshold) Grow();
    Bucket b;
    b.key = key;
    b.hash = Hash(key);
    b.value = std::move(description);
    Place(std::move(b));
}

EffectDescription* EffectDescriptionMap::Find(const std::string& key) const
{
    const uint32_t hash = Hash(key);
    const uint32_t mask = uint32_t(m_buckets.size()) - 1;
    uint32_t slot = hash & mask;
    for (uint32_t dist = 0;; ++dist, slot = (slot + 1) & mask) {
        const Bucket& b = m_buckets[slot];
        if (b.hash == 0 || Distance(b.hash, slot) < dist) return nullptr;
        if (b.hash == hash && b.key == key) return b.value.get();
    }
}

void EffectDescriptionMap::Clear()
{
    m_buckets.clear();
    m_buckets.resize(8);
    m_count = 0;
    m_threshold = 4;
}

// ---------------------------------------------------------------- the manager's descriptions

EffectDescriptionMap& EffectsManager_Descriptions() { return g_descriptions; }

bool EffectsManager_LoadFEDS(ChunkReader& c)
{
    uint32_t count = 0;
    if (!c.U32(4, count, "effect count") || !c.CountFits(8, count, 4, "effect offsets")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = 0, nameAt = 0, jsonAt = 0;
        c.U32(8 + 4 * i, record, "effect offset");
        if (!c.FileU32(record, nameAt, "effect name offset") || !c.FileU32(uint64_t(record) + 4, jsonAt, "effect text offset"))
            return false;
        const char* name = nullptr;
        const char* json = nullptr;
        if (!c.Text(nameAt, name, "effect name") || !c.Text(jsonAt, json, "effect text")) return false;
        if (!name) return c.Fail("effect %u has no name", i);
        auto d = std::make_unique<EffectDescription>();
        EffectDescription_ParseJSON(*d, json);
        g_descriptions.Insert(name, std::move(d));
    }
    return true;
}

EffectDescription* EffectsManager_GetDescription(const char* name)
{
    const std::string key = name ? name : "";
    if (EffectDescription* found = g_descriptions.Find(key)) return found;
    auto d = std::make_unique<EffectDescription>();
    RValue* info = g_GlobalObject ? g_GlobalObject->FindProperty((key + "_info").c_str()) : nullptr;
    if (info && RValue_Kind(info) == VALUE_STRING) {
        const char* text = RValue_StringText(info);
        DebugConsole().Output("Info string found for filter/effect \"%s\":\n%s\n", key.c_str(), text ? text : "");
        EffectDescription_ParseJSON(*d, text);
    } else {
        d->name = key;
        d->displayName = key;
        const bool effect = key.rfind("effect_", 0) == 0 || key.rfind("_effect_", 0) == 0;
        d->kind = effect ? EFFECT_KIND_EFFECT : EFFECT_KIND_FILTER;
        d->target = effect ? key : key + "_shader";
    }
    EffectDescription* out = d.get();
    g_descriptions.Insert(key, std::move(d));
    return out;
}

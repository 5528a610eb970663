#pragma once
// Effect descriptions: what a layer filter (run by a shader) or effect (run
// by a script) is made of, with its parameters. They come from the data
// file's "FEDS" chunk, else from a global variable named after the effect
// with "_info" holding JSON, else they are made up from the name; all live in
// one name-keyed open-addressing table (Robin Hood order) until the program
// ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ChunkReader;

enum EffectKind : int32_t { EFFECT_KIND_NONE = 0, EFFECT_KIND_FILTER = 1, EFFECT_KIND_EFFECT = 2 };
enum EffectParamType : int32_t {
    EFFECT_PARAM_NONE = 0, EFFECT_PARAM_FLOAT = 1, EFFECT_PARAM_INT = 2, EFFECT_PARAM_BOOL = 3, EFFECT_PARAM_SAMPLER = 4,
};

// A block of count values of the parameter's type (floats, ints, bools as 0
// or 1, sprite names).
struct EffectValues {
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<uint8_t> bools;
    std::vector<std::string> names;
    size_t Count(int32_t type) const;
};

struct EffectParameter {
    std::optional<std::string> name, displayName;
    float timeModulation = 0;
    int32_t type = EFFECT_PARAM_NONE;
    int32_t elements = 0;
    int32_t arraySize = 0;
    std::optional<EffectValues> defaults, minValues, maxValues;
    bool repeat = false;
    bool filter = false;
};

struct EffectDescription {
    std::optional<std::string> name, displayName, target;
    int32_t kind = EFFECT_KIND_NONE;
    std::vector<EffectParameter> params;
    int32_t ParamCount() const { return int32_t(params.size()); }
};

// Fills a zeroed description from JSON text; "JSON parse error" (runtime
// error) for text that is no JSON.
void EffectDescription_ParseJSON(EffectDescription& out, const char* text);

// The name-keyed table: open addressing with Robin Hood order, 8 buckets at
// first, doubled when an insert finds the count above 60 % of the capacity.
class EffectDescriptionMap {
public:
    EffectDescriptionMap();
    // Replaces an entry of the same key.
    void Insert(const std::string& key, std::unique_ptr<EffectDescription> description);
    EffectDescription* Find(const std::string& key) const;
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return int32_t(m_buckets.size()); }
    void Clear();

private:
    struct Bucket {
        std::unique_ptr<EffectDescription> value;
        std::string key;
        uint32_t hash = 0;  // 0: empty
    };
    static uint32_t Hash(const std::string& key);
    uint32_t Distance(uint32_t hash, uint32_t slot) const;
    void Grow();
    void Place(Bucket entry);
    std::vector<Bucket> m_buckets;
    int32_t m_count = 0;
    int32_t m_threshold = 4;
};

// ---- The effects manager's descriptions.

// The "FEDS" chunk: records of (name, JSON text); a later record of a name
// replaces an earlier one. Every offset is checked against the file.
bool EffectsManager_LoadFEDS(ChunkReader& chunk);
// Never null (see the header comment for where it comes from).
EffectDescription* EffectsManager_GetDescription(const char* name);
EffectDescriptionMap& EffectsManager_Descriptions();

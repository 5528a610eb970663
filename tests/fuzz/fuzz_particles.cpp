// The particle readers ("PSEM" emitter templates, "PSYS" system assets): the
// input is a game data file; each chunk goes to its reader as the loader
// hands it over, every template, type and asset made is read through whole,
// and everything is freed again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Runner/ChunkReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4 << 20) || size < 8) return -1;
    Fuzz_QuietRuntime();
    std::vector<uint8_t> image(data, data + size);
    Fuzz_ForEachChunk(image, [](uint32_t tag, ChunkReader& chunk) {
        if (tag == ChunkTag("PSEM")) ParticleEmitterTemplates_Load(chunk);
        else if (tag == ChunkTag("PSYS")) ParticleSystemAssets_Load(chunk);
    });
    // What instantiation reads: names, regions, types and template indices.
    uint32_t sum = 0;
    for (int32_t i = 0; i < ParticleEmitterTemplate_Count(); ++i) {
        const ParticleEmitterTemplate* t = ParticleEmitterTemplate_Get(i);
        if (t == nullptr) continue;
        sum += uint32_t(t->name[0]) + uint32_t(t->xmax - t->xmin > 0.0f);
        if (const ParticleType* type = ParticleType_Get(t->type)) sum += type->colours[0];
    }
    for (int32_t i = 0; i < ParticleSystemAsset_Count(); ++i) {
        const ParticleSystemAsset* a = ParticleSystemAsset_Get(i);
        if (a == nullptr) continue;
        if (a->name != nullptr) sum += uint32_t(a->name[0]);
        for (int32_t t : a->templates)
            if (ParticleEmitterTemplate_Get(t) != nullptr) ++sum;
    }
    (void)sum;
    GameData_ClearLoadError();
    Particles_Reset();
    return 0;
}

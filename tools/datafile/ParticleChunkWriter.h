#pragma once
// The particle chunks of a data file: emitter templates ("PSEM", one 236-byte
// record each, with the particle type it makes) and particle-system assets
// ("PSYS", a head and the template indices). An empty slot has offset 0.
// Template i is labelled "PSEM:t<i>", asset i "PSYS:s<i>".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

struct EmitterTemplateDescription {
    std::string name = "emitter";
    bool enabled = true;
    int32_t mode = 0;  // 0 stream, 1 burst
    float number = 1.0f;
    bool relative = false;
    float delayMin = 0.0f, delayMax = 0.0f;
    int32_t delayUnit = 1;
    float intervalMin = 0.0f, intervalMax = 0.0f;
    int32_t intervalUnit = 1;
    int32_t distribution = 0;
    int32_t regionShape = 0;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    int32_t sprite = -1;
    int32_t shape = 0;
    float frame = 0.0f;
    bool animate = true, stretch = false, randomFrame = false;
    // Red, green, blue, alpha bytes in that order (as stored).
    uint32_t colours[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    bool additive = false;
    float lifeMin = 100.0f, lifeMax = 100.0f;
    float xscale = 1.0f, yscale = 1.0f;
    float sizeXMin = 1.0f, sizeXMax = 1.0f, sizeYMin = 1.0f, sizeYMax = 1.0f;
    float sizeXIncr = 0.0f, sizeYIncr = 0.0f, sizeXWiggle = 0.0f, sizeYWiggle = 0.0f;
    float speedMin = 0.0f, speedMax = 0.0f, speedIncr = 0.0f, speedWiggle = 0.0f;
    float gravityAmount = 0.0f, gravityDirection = 270.0f;
    float dirMin = 0.0f, dirMax = 0.0f, dirIncr = 0.0f, dirWiggle = 0.0f;
    float angMin = 0.0f, angMax = 0.0f, angIncr = 0.0f, angWiggle = 0.0f;
    bool angRelative = false;
    int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;
};

struct ParticleSystemDescription {
    std::optional<std::string> name = std::string("system");
    int32_t xorigin = 0, yorigin = 0;
    int32_t drawOrder = 0;  // 0 old to new
    bool globalSpace = false;
    std::vector<int32_t> templates;
};

struct ParticleChunks {
    std::vector<std::optional<EmitterTemplateDescription>> templates;
    std::vector<std::optional<ParticleSystemDescription>> systems;
    // Both chunks, PSEM first.
    void AddTo(DataFileWriter& writer) const;
};

#pragma once
// The test of a sprite's circle against the view, and what a walk's plain
// instance draws share. A plain draw (no Draw event, unscaled, unrotated,
// white, opaque) changes none of the state it reads: the matrices, the draw
// depth, the draw alpha, the sprite table or the loaded textures. A run of
// them reads that state once; whatever else draws in between may change it,
// so the walk resets the run before the next plain draw.
#include <cstdint>

#include "Files/Graphics/TextureDraw.h"

class CObject;
class CSprite;

// The world matrix, its largest axis scale, the draw depth and the view's
// six planes, read once (the matrix and planes stay where the renderer
// keeps them).
struct SpriteViewCull {
    // Reads the current matrices, planes and depth.
    void Load();
    // Whether the circle at (x, y) reaches into the view.
    bool Contains(float x, float y, float radius) const
    {
        const float px = x * w[0] + y * w[4] + depth * w[8] + w[12];
        const float py = x * w[1] + y * w[5] + depth * w[9] + w[13];
        const float pz = x * w[2] + y * w[6] + depth * w[10] + w[14];
        const float reach = -(scale * radius);
        for (int32_t i = 0; i < 6; ++i) {
            const float* p = planes[i];
            if (p[0] * px + p[1] * py + p[2] * pz + p[3] < reach) return false;
        }
        return true;
    }

    const float* w;
    const float (*planes)[4];
    float scale;
    float depth;
};

struct PlainDrawRun {
    // Forget everything read: the next plain draw reads the state again.
    void Reset()
    {
        stateRead = false;
        object = nullptr;
        spriteIndex = -1;
        entry.entry = nullptr;
    }

    // The view test, the draw depth and the white quad's corner colours.
    bool stateRead = false;
    SpriteViewCull cull;
    uint32_t colours[4];
    // The last object asked whether it has a Draw event, and the answer.
    const CObject* object = nullptr;
    bool objectDraws = false;
    // The last sprite index looked up, and its sprite.
    int32_t spriteIndex = -1;
    CSprite* sprite = nullptr;
    // The last page entry drawn.
    PlainEntry entry;
};

#pragma once
// What the built-in instance variables need of instances, sprites and the
// collision trees beyond the instance's own fields: the sprite change, the
// path and timeline state, the bounding box, the collision tree and the sprite
// figures (size and origin) that sprite_width and sprite_xoffset scale.
//
// Least form until the instance area, the collision spaces and the sprites
// provide them: a sprite change stores the index and keeps image_index inside
// the new frame count; the path and timeline state is kept per instance id
// here; the bounding box keeps what it holds; the collision tree never holds
// every instance; and no sprite exists unless the sprite subsystem installs its
// figures.
#include <cstdint>

class CInstance;

// ---- Sprites.
struct SpriteFigures {
    int32_t width;
    int32_t height;
    int32_t xorigin;
    int32_t yorigin;
};
struct SpriteVariableServices {
    // The number of entries of the sprite table.
    int32_t (*count)();
    // False when no sprite has that index.
    bool (*figures)(int32_t spriteIndex, SpriteFigures* out);
};
// Null puts back "no sprite exists".
void InstanceVariables_SetSpriteServices(const SpriteVariableServices* services);
int32_t InstanceVariables_SpriteCount();
bool InstanceVariables_SpriteFigures(int32_t spriteIndex, SpriteFigures* out);

// The sprite change: nothing for the current index; else store it, and when
// image_index (truncated) is not below the new frame count, image_index = 0;
// bbox dirty, frame wrap carry 0, collision tree told.
void InstanceVariables_SetSpriteIndex(CInstance* instance, int32_t spriteIndex);

// ---- Path and timeline state: made with its start values by the first write.
struct InstancePathState {
    int32_t pathIndex = -1;
    float pathPosition = 0.0f;
    float pathPositionPrevious = 0.0f;
    float pathSpeed = 0.0f;
    float pathScale = 0.0f;  // not 1: starting a path sets it
    float pathOrientation = 0.0f;
    int32_t pathEndAction = 0;
    int32_t timelineIndex = -1;
    float timelinePosition = 0.0f;
    float timelineSpeed = 1.0f;
};
// Null while the instance never wrote a path or timeline property.
const InstancePathState* InstanceVariables_PathState(const CInstance* instance);
// The state, made when absent.
InstancePathState* InstanceVariables_PathStateForWrite(CInstance* instance);
// Forgets the state of an instance that is freed (and every state: null).
void InstanceVariables_ForgetPathState(const CInstance* instance);

// ---- Bounding box and collision tree.
// Recomputes the box (forced) of an instance whose box is dirty.
void InstanceVariables_ComputeBoundingBox(CInstance* instance);
// True while the collision tree holds every instance (not only collidable ones).
bool InstanceVariables_CollisionTreeHoldsAll();
void InstanceVariables_RemoveFromCollisionTree(CInstance* instance);

#pragma once
// image_index and image_number as scripts read them. The frame count of a
// sprite comes from the sprite table; an installed answer (tests, later a
// loader with skeleton animations) takes its place.
#include <cstdint>

#include "Files/Object/Instance.h"

// Frame count of a sprite, or -1 when the sprite does not exist. Null puts
// back the sprite table's answer.
using SpriteFrameCountFunction = int32_t (*)(int32_t spriteIndex);
void Instance_SetSpriteFrameCount(SpriteFrameCountFunction function);
// The frame count: -1 when the sprite does not exist.
int32_t Instance_SpriteFrameCount(int32_t spriteIndex);
// The installed answer, or null.
extern SpriteFrameCountFunction g_SpriteFrameCountAnswer;
// The frame count of the existing sprite at `spriteIndex` whose table count
// is `tableCount`.
inline int32_t Instance_SpriteFrameCountOf(int32_t spriteIndex, int32_t tableCount)
{
    return g_SpriteFrameCountAnswer != nullptr ? g_SpriteFrameCountAnswer(spriteIndex) : tableCount;
}

// 0 for a null instance. When the sprite's frame count changed since the last
// read, image_index is scaled by new / old so that it stays at the same point
// of the animation.
float CInstance_GetImageIndex(CInstance* instance);
// The same for a non-null instance whose sprite has `count` frames (-1: no sprite).
inline float CInstance_ImageIndexForCount(CInstance* instance, int32_t count)
{
    if (count > 0) {
        const float n = float(count);
        const float last = instance->i_lastImageNumber;
        if (last != n) {
            if (last > 0.0f) instance->i_imageindex = instance->i_imageindex * (n / last);
            instance->i_lastImageNumber = n;
        }
    }
    return instance->i_imageindex;
}
// 0 without a sprite, else the sprite's frame count.
float CInstance_GetImageNumber(CInstance* instance);
// The instance's depth when self is an instance, else the current drawing depth.
float CInstance_DrawDepthOf(CInstance* self);

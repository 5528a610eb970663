#pragma once
// image_index and image_number as scripts read them. The frame count of a
// sprite comes from the sprite table; an installed answer (tests, later a
// loader with skeleton animations) takes its place.
#include <cstdint>

class CInstance;

// Frame count of a sprite, or -1 when the sprite does not exist. Null puts
// back the sprite table's answer.
using SpriteFrameCountFunction = int32_t (*)(int32_t spriteIndex);
void Instance_SetSpriteFrameCount(SpriteFrameCountFunction function);
// True while no answer is installed: a sprite's frame count is then its own.
bool Instance_SpriteFrameCountFromTable();
// The frame count: -1 when the sprite does not exist.
int32_t Instance_SpriteFrameCount(int32_t spriteIndex);

// 0 for a null instance. When the sprite's frame count changed since the last
// read, image_index is scaled by new / old so that it stays at the same point
// of the animation.
float CInstance_GetImageIndex(CInstance* instance);
// 0 without a sprite, else the sprite's frame count.
float CInstance_GetImageNumber(CInstance* instance);
// The instance's depth when self is an instance, else the current drawing depth.
float CInstance_DrawDepthOf(CInstance* self);

#include "Files/Object/InstanceImage.h"

#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/Sprite_Class.h"

SpriteFrameCountFunction g_SpriteFrameCountAnswer = nullptr;

namespace {
int32_t FrameCount(int32_t spriteIndex)
{
    if (spriteIndex < 0) return -1;
    if (g_SpriteFrameCountAnswer != nullptr) return g_SpriteFrameCountAnswer(spriteIndex);
    const CSprite* sprite = Sprite_Get(spriteIndex);
    return sprite != nullptr ? sprite->frameCount : -1;
}
}  // namespace

int32_t Instance_SpriteFrameCount(int32_t spriteIndex) { return FrameCount(spriteIndex); }

void Instance_SetSpriteFrameCount(SpriteFrameCountFunction function) { g_SpriteFrameCountAnswer = function; }

float CInstance_GetImageIndex(CInstance* instance)
{
    if (instance == nullptr) return 0.0f;
    return CInstance_ImageIndexForCount(instance, FrameCount(instance->i_spriteindex));
}

float CInstance_GetImageNumber(CInstance* instance)
{
    if (instance == nullptr) return 0.0f;
    int32_t count = FrameCount(instance->i_spriteindex);
    return count < 0 ? 0.0f : float(count);
}

float CInstance_DrawDepthOf(CInstance* self)
{
    if (self != nullptr && AsObject(self)->m_kind == OBJECT_KIND_INSTANCE) return self->i_depth;
    return GetDrawDepth();
}

#include "Files/Object/InstanceImage.h"

#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {
SpriteFrameCountFunction g_SpriteFrameCount = nullptr;

int32_t FrameCount(int32_t spriteIndex)
{
    if (spriteIndex < 0) return -1;
    if (g_SpriteFrameCount != nullptr) return g_SpriteFrameCount(spriteIndex);
    const CSprite* sprite = Sprite_Get(spriteIndex);
    return sprite != nullptr ? sprite->frameCount : -1;
}
}  // namespace

int32_t Instance_SpriteFrameCount(int32_t spriteIndex) { return FrameCount(spriteIndex); }

bool Instance_SpriteFrameCountFromTable() { return g_SpriteFrameCount == nullptr; }

void Instance_SetSpriteFrameCount(SpriteFrameCountFunction function) { g_SpriteFrameCount = function; }

float CInstance_GetImageIndex(CInstance* instance)
{
    if (instance == nullptr) return 0.0f;
    int32_t count = FrameCount(instance->i_spriteindex);
    if (count > 0) {
        float n = float(count);
        if (instance->i_lastImageNumber > 0.0f && instance->i_lastImageNumber != n)
            instance->i_imageindex = instance->i_imageindex * (n / instance->i_lastImageNumber);
        instance->i_lastImageNumber = n;
    }
    return instance->i_imageindex;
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

// The sprite of an instance and what changes with it.
#include <cmath>

#include "Files/Object/Instance.h"
#include "Files/Object/InstanceImage.h"
#include "Files/Particle/SkeletonAnimation.h"
#include "Files/Sequence/Sequence_Main.h"

void CInstance::SetSpriteIndex(int32_t sprite)
{
    if (sprite == i_spriteindex) return;
    i_lastImageNumber = -1.0f;
    i_spriteindex = sprite;
    SkeletonAnimation_Free(spriteSkeleton);
    spriteSkeleton = nullptr;
    float frames = 0.0f;
    int32_t count = Instance_SpriteFrameCount(sprite);
    if (count >= 0) {
        frames = float(count);
        GetSkeletonAnimation();
    }
    if (std::trunc(i_imageindex) >= frames) {
        // A sprite played through its sequence restarts at the frames track's first key.
        Sequence_ResetInstanceHead(this);
        i_imageindex = 0.0f;
    }
    m_Instflags |= INSTANCE_BBOX_DIRTY;
    imageWrap = 0.0f;
    MarkCollisionDirty();
}

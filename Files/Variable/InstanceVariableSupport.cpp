#include "Files/Variable/InstanceVariableSupport.h"

#include <cmath>
#include <unordered_map>

#include "Files/Object/Instance.h"
#include "Files/Object/InstanceImage.h"

namespace {

const SpriteVariableServices* g_spriteServices = nullptr;

std::unordered_map<int32_t, InstancePathState>& PathStates()
{
    static std::unordered_map<int32_t, InstancePathState> states;
    return states;
}

}  // namespace

void InstanceVariables_SetSpriteServices(const SpriteVariableServices* services) { g_spriteServices = services; }

int32_t InstanceVariables_SpriteCount()
{
    return g_spriteServices != nullptr && g_spriteServices->count != nullptr ? g_spriteServices->count() : 0;
}

bool InstanceVariables_SpriteFigures(int32_t spriteIndex, SpriteFigures* out)
{
    if (g_spriteServices == nullptr || g_spriteServices->figures == nullptr) return false;
    return g_spriteServices->figures(spriteIndex, out);
}

void InstanceVariables_SetSpriteIndex(CInstance* instance, int32_t spriteIndex)
{
    if (instance == nullptr || instance->i_spriteindex == spriteIndex) return;
    instance->i_lastImageNumber = -1.0f;
    instance->i_spriteindex = spriteIndex;
    float frames = CInstance_GetImageNumber(instance);
    if (std::trunc(instance->i_imageindex) >= frames) instance->i_imageindex = 0.0f;
    instance->m_Instflags |= INSTANCE_BBOX_DIRTY;
    instance->imageWrap = 0.0f;
    instance->MarkCollisionDirty();
}

const InstancePathState* InstanceVariables_PathState(const CInstance* instance)
{
    if (instance == nullptr) return nullptr;
    auto found = PathStates().find(instance->id);
    return found != PathStates().end() ? &found->second : nullptr;
}

InstancePathState* InstanceVariables_PathStateForWrite(CInstance* instance)
{
    if (instance == nullptr) return nullptr;
    return &PathStates()[instance->id];
}

void InstanceVariables_ForgetPathState(const CInstance* instance)
{
    if (instance == nullptr)
        PathStates().clear();
    else
        PathStates().erase(instance->id);
}

void InstanceVariables_ComputeBoundingBox(CInstance* instance)
{
    if (instance != nullptr) instance->m_Instflags &= ~INSTANCE_BBOX_DIRTY;
}

bool InstanceVariables_CollisionTreeHoldsAll() { return false; }

void InstanceVariables_RemoveFromCollisionTree(CInstance* instance)
{
    if (instance != nullptr) instance->m_Instflags &= ~INSTANCE_IN_COLLISION_TREE;
}

// Instance copy: instance_copy's core and the copy of a struct's members into
// an instance's named variables.
#include <cstring>

#include "Files/Code/Collector.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/Value.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Particle/SkeletonAnimation.h"

namespace {

void FreeCell(RValue* cell)
{
    RValue_ReleaseIfRef(cell);
    RValuePool_Free(cell, nullptr);
}

// Drops the object's named variables and gives it a new empty map. The old
// values are released: replacing the map must not leak them.
void ReplaceWithEmptyMap(VQObjectBase* object)
{
    if (VarSlotMap* old = object->m_slotMap) {
        for (int32_t i = 0; i < old->capacity; ++i)
            if (old->buckets[i].hash != 0) FreeCell(old->buckets[i].cell);
        VarSlotMap_Free(old);
    }
    object->m_slotMap = VarSlotMap_Init();
}

// A new cell holding a copy of the value (strings gain a reference, arrays
// and structs pass the write barrier with the context stack's top as holder).
RValue* CopyCell(const RValue* value)
{
    RValue* cell = SlotCellPool_Alloc();
    RValue_InitUndefined(cell);
    RValue_CopyInto(cell, value);
    return cell;
}

// Robin Hood removal with backward shift; the removed cell is freed.
void RemoveEntry(VarSlotMap* map, int32_t slotId)
{
    int32_t hash = VarSlotMap_Hash(slotId);
    int32_t index = hash & map->mask;
    for (int32_t walked = 0; walked < map->capacity; ++walked) {
        VarSlotBucket& bucket = map->buckets[index];
        if (bucket.hash == 0) return;
        int32_t distance = (map->capacity + index - (bucket.hash & map->mask)) & map->mask;
        if (distance < walked) return;
        if (bucket.hash == hash && bucket.key == slotId) {
            FreeCell(bucket.cell);
            int32_t hole = index;
            for (;;) {
                int32_t next = (hole + 1) & map->mask;
                VarSlotBucket& moved = map->buckets[next];
                if (moved.hash == 0 || ((map->capacity + next - (moved.hash & map->mask)) & map->mask) == 0) break;
                map->buckets[hole] = moved;
                hole = next;
            }
            map->buckets[hole] = VarSlotBucket{nullptr, 0, 0};
            --map->count;
            return;
        }
        index = (index + 1) & map->mask;
    }
}

}  // namespace

void CInstance::CopyFrom(const CInstance* source, bool addToObjectLists)
{
    // A copy onto itself changes nothing (and must not free the map it reads).
    if (source == nullptr || source == this) return;
    Instance_NoteMotion();
    if (object != nullptr) {
        CObject::RemoveInstance(object, this);
        object = nullptr;
    }
    i_lastImageNumber = -1.0f;

    id = source->id;
    i_spriteindex = source->i_spriteindex;
    i_sequencePos = source->i_sequencePos;
    i_lastSequencePos = source->i_lastSequencePos;
    i_sequenceDir = source->i_sequenceDir;
    i_imageindex = source->i_imageindex;
    i_imagespeed = source->i_imagespeed;
    imageWrap = source->imageWrap;
    i_imagescalex = source->i_imagescalex;
    i_imagescaley = source->i_imagescaley;
    i_imageangle = source->i_imageangle;
    i_imagealpha = source->i_imagealpha;
    i_imageblend = source->i_imageblend;
    i_maskindex = source->i_maskindex;
    i_depth = source->i_depth;
    i_x = source->i_x;
    i_y = source->i_y;
    i_xstart = source->i_xstart;
    i_ystart = source->i_ystart;
    i_xprevious = source->i_xprevious;
    i_yprevious = source->i_yprevious;
    i_direction = source->i_direction;
    i_speed = source->i_speed;
    i_friction = source->i_friction;
    i_gravitydir = source->i_gravitydir;
    i_gravity = source->i_gravity;
    i_hspeed = source->i_hspeed;
    i_vspeed = source->i_vspeed;

    if ((source->m_Instflags & INSTANCE_BBOX_DIRTY) != 0) {
        m_Instflags |= INSTANCE_BBOX_DIRTY;
        MarkCollisionDirty();
    } else {
        m_Instflags &= ~INSTANCE_BBOX_DIRTY;
    }
    std::memcpy(i_bbox, source->i_bbox, sizeof i_bbox);

    i_objectindex = source->i_objectindex;
    object = source->object;
    if (addToObjectLists && object != nullptr) CObject::AddInstance(object, this);

    std::memcpy(timer, source->timer, sizeof timer);

    if (const VarSlotMap* map = source->m_slotMap) {
        ReplaceWithEmptyMap(this);
        ContextStackScope holder(this);
        for (int32_t i = 0; i < map->capacity; ++i) {
            const VarSlotBucket& bucket = map->buckets[i];
            if (bucket.hash != 0) m_slotMap->Insert(bucket.key, CopyCell(bucket.cell));
        }
    }

    // The bits that mirror list membership stay this instance's own: the list
    // links are not copied, so the copy is in no collision tree, no
    // deactivated list and no object-change list because its source is.
    constexpr uint32_t kMembership = INSTANCE_IN_COLLISION_TREE | INSTANCE_OBJECT_CHANGED | INSTANCE_IN_DEACTIVATED_LIST;
    m_Instflags = (source->m_Instflags & ~kMembership) | (m_Instflags & kMembership);

    if (const InstanceMotionState* path = source->pPath) {
        SetPathIndex(path->i_pathindex);
        SetPathPosition(path->i_pathposition);
        SetPathSpeed(path->i_pathspeed);
        SetPathScale(path->i_pathscale);
        SetPathOrientation(path->i_pathorientation);
        SetPathEndAction(path->i_pathend);
        SetPathPositionPrevious(path->i_pathpositionprevious);
        // The origin goes too: without it a copy taken mid-path would jump to
        // the path mapped onto (0, 0) at its next path step.
        SetPathOriginX(path->i_pathxstart);
        SetPathOriginY(path->i_pathystart);
        SetTimelineIndex(path->i_timelineindex);
        SetTimelinePrevPosition(path->i_timelineprevposition);
        SetTimelinePosition(path->i_timelineposition);
        SetTimelineSpeed(path->i_timelinespeed);
    }

    creationCode = source->creationCode;
    preCreationCode = source->preCreationCode;

    if (source->spriteSkeleton != nullptr) {
        SkeletonAnimation_Free(spriteSkeleton);
        spriteSkeleton = SkeletonAnimation_Clone(source->spriteSkeleton);
    }
    SkeletonAnimation_Free(maskSkeleton);
    maskSkeleton = source->maskSkeleton != nullptr ? SkeletonAnimation_Clone(source->maskSkeleton) : nullptr;

    layerId = source->layerId;
}

void CInstance::CopySlotsFromStruct(CInstance* instance, VQObjectBase* source, bool keepExisting)
{
    if (instance == nullptr || source == nullptr || source->m_slotMap == nullptr) return;
    if (source == AsObject(instance)) return;
    if (!keepExisting || instance->m_slotMap == nullptr) ReplaceWithEmptyMap(instance);
    VarSlotMap* from = source->m_slotMap;
    ContextStackScope holder(instance);
    for (int32_t i = 0; i < from->capacity; ++i) {
        const VarSlotBucket& bucket = from->buckets[i];
        if (bucket.hash == 0) continue;
        RValue* cell = CopyCell(bucket.cell);
        RemoveEntry(instance->m_slotMap, bucket.key);
        instance->m_slotMap->Insert(bucket.key, cell);
    }
}

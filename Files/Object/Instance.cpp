#include "Files/Object/Instance.h"

#include "Files/Code/Collector.h"
#include "Files/Code/Method.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Particle/SkeletonAnimation.h"
#include "Files/Physics/Physics_Main.h"

int64_t g_InstancePassCounter = 0;
bool g_InstanceMotionNoted = true;
InstanceList g_ActivationChangeList = {0, 0, nullptr};
InstanceList g_ObjectChangeList = {0, 0, nullptr};
InstanceList g_DepthChangeList = {0, 0, nullptr};
bool g_InstanceListsChanged = false;
bool g_InstanceListsChangedForDraw = false;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CInstance, i_yprevious) + sizeof(float) - offsetof(CInstance, passStamp) == kInstanceHotBytes,
              "the walks fetch the whole hot block");
static_assert(offsetof(CInstance, id) + sizeof(int32_t) - offsetof(CInstance, passStamp) == kInstanceFirstLineBytes,
              "the event passes and a moving Step event read one line");
static_assert(offsetof(CInstance, passStamp) % 64 == 0, "the hot block starts a line");
#pragma GCC diagnostic pop

namespace {

void SetFlag(uint32_t& word, uint32_t bit, bool on)
{
    if (on) word |= bit;
    else word &= ~bit;
}

void Unlinked(InstanceLink& link)
{
    link.next = &link;
    link.previous = &link;
    link.list = nullptr;
}

// ---- The id map: 512 chained buckets, new nodes at a bucket's tail.
struct IdNode {
    IdNode* previous;
    IdNode* next;
    int32_t id;
    CInstance* instance;
};
struct IdBucket {
    IdNode* first;
    IdNode* last;
};
IdBucket g_IdMap[512];

}  // namespace

void CInstance_AddToIdMap(CInstance* instance)
{
    IdBucket& bucket = g_IdMap[instance->id & 511];
    auto* node = new IdNode{bucket.last, nullptr, instance->id, instance};
    if (bucket.last != nullptr) bucket.last->next = node;
    else bucket.first = node;
    bucket.last = node;
}

void CInstance_RemoveFromIdMap(CInstance* instance)
{
    IdBucket& bucket = g_IdMap[instance->id & 511];
    for (IdNode* node = bucket.first; node != nullptr; node = node->next) {
        if (node->instance != instance) continue;
        if (node->previous != nullptr) node->previous->next = node->next;
        else bucket.first = node->next;
        if (node->next != nullptr) node->next->previous = node->previous;
        else bucket.last = node->previous;
        delete node;
        return;
    }
}

CInstance* CInstance_FindById(int32_t id)
{
    if (id < 0) return nullptr;
    for (IdNode* node = g_IdMap[id & 511].first; node != nullptr; node = node->next)
        if (node->id == id) return node->instance;
    return nullptr;
}

void CInstance_ForEachInIdMap(void (*visit)(CInstance* instance, void* context), void* context)
{
    for (IdBucket& bucket : g_IdMap)
        for (IdNode* node = bucket.first; node != nullptr; node = node->next) visit(node->instance, context);
}

void Instance_ClearPendingLists()
{
    InstanceList_Free(&g_ActivationChangeList);
    InstanceList_Free(&g_ObjectChangeList);
    InstanceList_Free(&g_DepthChangeList);
}

CInstance::CInstance(float x, float y, int32_t instanceId, int32_t objectIndex, bool addToObjectLists)
    : passStamp(g_InstancePassCounter), i_objectindex(objectIndex), i_x(x), i_y(y), id(instanceId), i_xprevious(x),
      i_yprevious(y), i_xstart(x), i_ystart(y)
{
    Unlinked(collisionCheckLink);
    Unlinked(bboxRefreshLink);
    Unlinked(withLink);
    m_kind = OBJECT_KIND_INSTANCE;
    SetObjectIndex(objectIndex, addToObjectLists);
    Register();
    m_prototype = Instance_PrototypeHolder();
    Instance_NoteMotion();
    GC_WriteBarrier(this, m_prototype);
}

namespace {
VQObjectBase* g_InstancePrototypeHolder = nullptr;
}  // namespace

VQObjectBase* Instance_PrototypeHolder()
{
    if (g_InstancePrototypeHolder == nullptr) {
        // A method holder like any other, kept alive by the root container.
        g_InstancePrototypeHolder = StaticStruct_Create();
        g_InstancePrototypeHolder->m_className = "[[Instance]]";
    }
    return g_InstancePrototypeHolder;
}

void Instance_DropPrototypeHolder() { g_InstancePrototypeHolder = nullptr; }

namespace {

// A solid object makes its instances solid and queues them for a box and tree
// refresh; otherwise they leave the collision tree unless the tree takes them
// anyway (a query named all objects, or their object takes part in collisions).
void ApplySolidity(CInstance* instance, const CObject* object)
{
    if ((object->flags & OBJECT_SOLID) != 0) {
        instance->m_Instflags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        instance->MarkCollisionDirty();
        return;
    }
    instance->m_Instflags &= ~INSTANCE_SOLID;
    if (!g_CollisionQueriedAll && (object->flags & (OBJECT_IN_COLLISION_EVENTS | OBJECT_IN_COLLISION_QUERIES)) == 0)
        instance->RemoveFromCollisionTree();
}

// A freed instance must stay behind in no list the frame update walks: the
// pending change lists and, while activations are pending (the room moves
// instances between its lists then), the room's active and deactivated lists.
void DropFromRunLists(CInstance* instance)
{
    if (g_ActivationChangeList.count > 0) {
        PointerList_Remove(&g_ActivationChangeList, instance);
        if (g_RoomLink.exists && g_RoomLink.unlinkInstance != nullptr)
            g_RoomLink.unlinkInstance(g_RoomLink.room, instance);
    }
    PointerList_Remove(&g_ObjectChangeList, instance);
    PointerList_Remove(&g_DepthChangeList, instance);
}

}  // namespace

CInstance::~CInstance()
{
    // No collision tree or collision list may keep a freed instance.
    RemoveFromCollisionTree();
    DropFromRunLists(this);
    // Whatever is still attached goes with the instance.
    if (object != nullptr) CObject::RemoveInstance(object, this);
    if (previousObject != nullptr) CObject::RemoveInstance(previousObject, this);
    object = nullptr;
    previousObject = nullptr;
    CInstance_RemoveFromIdMap(this);
    if (physicsObject != nullptr) PhysicsObject_DestroyAndFree(physicsObject);
    SkeletonAnimation_Free(spriteSkeleton);
    SkeletonAnimation_Free(maskSkeleton);
    delete pPath;
}

bool CInstance::Mark(uint32_t* bitmap, int32_t bitCount)
{
    bool marked = VQObjectBase::Mark(bitmap, bitCount);
    // The sequence driving the instance lives as long as the instance does.
    if (marked && sequenceInstance != nullptr) GC_QueueMark(sequenceInstance, false, this);
    return marked;
}

void CInstance::PreFree()
{
    DropFromRunLists(this);
    if (physicsObject != nullptr) {
        PhysicsObject_DestroyAndFree(physicsObject);
        physicsObject = nullptr;
    }
    RemoveFromCollisionTree();
    if (object != nullptr) CObject::RemoveInstance(object, this);
    if (previousObject != nullptr) CObject::RemoveInstance(previousObject, this);
    object = nullptr;
    previousObject = nullptr;
    SkeletonAnimation_Free(spriteSkeleton);
    SkeletonAnimation_Free(maskSkeleton);
    spriteSkeleton = nullptr;
    maskSkeleton = nullptr;
    RemoveFromCollisionTree();
    VQObjectBase::PreFree();
}

void CInstance::UnlinkFromRoom()
{
    DropFromRunLists(this);
    RemoveFromCollisionTree();
    if (object != nullptr) CObject::RemoveInstance(object, this);
    if (previousObject != nullptr) CObject::RemoveInstance(previousObject, this);
}

void CInstance::SetObjectIndex(int32_t objectIndex, bool addToObjectLists)
{
    i_objectindex = objectIndex;
    if (object != nullptr) {
        CObject::RemoveInstance(object, this);
        object = nullptr;
    }
    // An instance of no object reads as object 0 but stays unlinked: it takes
    // none of object 0's lists, sprite or flags.
    if (objectIndex == -1) {
        i_objectindex = 0;
        return;
    }
    CObject* found = Object_Get(i_objectindex);
    if (found == nullptr) return;
    object = found;
    if (addToObjectLists) CObject::AddInstance(found, this);
    i_maskindex = found->maskIndex;
    i_depth = float(found->depth);
    ApplySolidity(this, found);
    SetFlag(m_Instflags, INSTANCE_VISIBLE, (found->flags & OBJECT_VISIBLE) != 0);
    SetFlag(m_Instflags, INSTANCE_PERSISTENT, (found->flags & OBJECT_PERSISTENT) != 0);
    SetSpriteIndex(found->spriteIndex);
    SetFlag(m_Instflags, INSTANCE_MANAGED, (found->flags & OBJECT_MANAGED) != 0);
    m_Instflags |= INSTANCE_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::ChangeObjectCore(int32_t objectIndex)
{
    InstanceList_AddUnique(&g_ObjectChangeList, this);
    m_Instflags |= INSTANCE_OBJECT_CHANGED;
    i_objectindex = objectIndex;
    if (previousObject == nullptr) previousObject = object;
    CObject* found = Object_Get(objectIndex);
    object = found;
    if (found == nullptr) return;
    i_maskindex = found->maskIndex;
    ApplySolidity(this, found);
    SetFlag(m_Instflags, INSTANCE_VISIBLE, (found->flags & OBJECT_VISIBLE) != 0);
    SetFlag(m_Instflags, INSTANCE_PERSISTENT, (found->flags & OBJECT_PERSISTENT) != 0);
    SetSpriteIndex(found->spriteIndex);
    if (physicsObject != nullptr) {
        PhysicsObject_DestroyAndFree(physicsObject);
        physicsObject = nullptr;
    }
    if (found->usesPhysics) CreatePhysicsBody(g_RoomLink.room);
    m_Instflags |= INSTANCE_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::RelinkObjectLists()
{
    if (previousObject != nullptr) CObject::RemoveInstance(previousObject, this);
    previousObject = nullptr;
    if (object != nullptr) CObject::AddInstance(object, this);
}

void CInstance::Deactivate()
{
    uint32_t before = m_Instflags;
    if ((m_Instflags & INSTANCE_IN_DEACTIVATED_LIST) == 0) InstanceList_AddUnique(&g_ActivationChangeList, this);
    m_Instflags |= INSTANCE_DEACTIVATED;
    if (m_Instflags != before) g_InstanceListsChanged = g_InstanceListsChangedForDraw = true;
}

void CInstance::Activate()
{
    uint32_t before = m_Instflags;
    if ((m_Instflags & INSTANCE_IN_DEACTIVATED_LIST) != 0) InstanceList_AddUnique(&g_ActivationChangeList, this);
    m_Instflags &= ~INSTANCE_DEACTIVATED;
    Instance_NoteMotion();
    if (m_Instflags != before) g_InstanceListsChanged = g_InstanceListsChangedForDraw = true;
}

// ---- What the variable layer reaches through its services.

uint32_t Instance_FlagsOf(CInstance* instance) { return instance->m_Instflags; }
int32_t Instance_ObjectIndexOf(CInstance* instance) { return instance->i_objectindex; }
int32_t Instance_IdOf(CInstance* instance) { return instance->id; }
bool Instance_RoomExists() { return g_RoomLink.exists; }

// 0: the object's own and descendants' instances; 1: queued object changes;
// 2: queued activation changes; 3: the room's active list.
void Instance_ForEachListed(int32_t list, int32_t objectIndex, bool (*visit)(CInstance*, void*), void* user)
{
    switch (list) {
    case 0: {
        CObject* object = Object_Get(objectIndex);
        if (object == nullptr) return;
        for (InstanceListNode* node = object->instancesRecursive.head; node != nullptr;) {
            InstanceListNode* next = node->next;
            if (!visit(node->instance, user)) return;
            node = next;
        }
        return;
    }
    case 1:
    case 2: {
        InstanceList& pending = list == 1 ? g_ObjectChangeList : g_ActivationChangeList;
        for (int32_t i = 0; i < pending.count; ++i)
            if (!visit(pending.items[i], user)) return;
        return;
    }
    case 3:
        if (!g_RoomLink.exists) return;
        for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr;) {
            CInstance* next = instance->next;
            if (!visit(instance, user)) return;
            instance = next;
        }
        return;
    default: return;
    }
}

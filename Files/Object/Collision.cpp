// Collision spaces, tree upkeep and the collision event step.
#include "Files/Object/Collision.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "Files/Code/ObjectBase.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/BoundingBox.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Sprite/Sprite_Class.h"

bool g_CollisionQueriedAll = false;
uint8_t ManagedObjectMode = 0;
uint32_t g_CollisionRebuildMask = COLLISION_REBUILD_MASK_DEFAULT;

namespace {

// Never freed at exit: instances freed late still find (or make) a tree.
CollisionTree* g_Trees[COLLISION_SPACE_COUNT] = {nullptr, nullptr, nullptr};

// List heads: circular, pointing to themselves when empty.
InstanceLink g_RefreshList = {&g_RefreshList, &g_RefreshList, nullptr};
InstanceLink g_CheckList = {&g_CheckList, &g_CheckList, nullptr};

struct CandidatePair {
    CInstance* first;
    CInstance* second;
};
// Kept from step to step; grows to twice the larger of its room and 32.
std::vector<CandidatePair> g_Candidates;
int32_t g_Pass = 0;

// The links live inside the instance; CInstance has one base class, so the
// member offsets are fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
CInstance* FromRefreshLink(InstanceLink* link)
{
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - offsetof(CInstance, bboxRefreshLink));
}
CInstance* FromCheckLink(InstanceLink* link)
{
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - offsetof(CInstance, collisionCheckLink));
}
#pragma GCC diagnostic pop

void Unlink(InstanceLink& link)
{
    link.previous->next = link.next;
    link.next->previous = link.previous;
    link.next = &link;
    link.previous = &link;
    link.list = nullptr;
}

void LinkFront(InstanceLink& head, InstanceLink& link)
{
    Unlink(link);
    link.next = head.next;
    link.previous = &head;
    head.next->previous = &link;
    head.next = &link;
    link.list = &head;
}

void EmptyList(InstanceLink& head)
{
    while (head.next != &head) Unlink(*head.next);
}

CollisionTree::Rect Normalised(const float box[4])
{
    return CollisionTree::Rect{std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                               std::max(box[1], box[3])};
}

// Removes the instance's entry, stored under `box` or any other rectangle.
// When its own space does not hold it (its space bits changed while it was
// in a tree), the other trees are searched too so that no tree keeps a
// pointer to it.
void RemoveEntry(CInstance* instance, const float box[4])
{
    int32_t space = CInstance_GetCollisionSpace(instance);
    CollisionTree* tree = Collision_GetTree(space);
    if (!tree->Remove(Normalised(box), instance)) return;
    CollisionTree::Rect whole;
    if (tree->RootCover(whole) && !tree->Remove(whole, instance)) return;
    for (int32_t other = 0; other < COLLISION_SPACE_COUNT; ++other) {
        if (other == space || g_Trees[other] == nullptr) continue;
        if (g_Trees[other]->RootCover(whole) && !g_Trees[other]->Remove(whole, instance)) return;
    }
}

bool TakesPart(const CInstance* instance)
{
    const CObject* object = instance->object;
    return (object->flags & (OBJECT_IN_COLLISION_EVENTS | OBJECT_IN_COLLISION_QUERIES)) != 0 ||
           (instance->m_Instflags & INSTANCE_SOLID) != 0;
}

bool HasCollisionEventWith(const CInstance* a, const CInstance* b)
{
    return a->object != nullptr && b->object != nullptr && a->object->GetEvent(EVENT_COLLISION, b->i_objectindex);
}

struct SearchState {
    CInstance* searcher;
    int32_t pass;
};

bool CollectCandidate(CInstance* found, void* user)
{
    auto* state = static_cast<SearchState*>(user);
    CInstance* e = state->searcher;
    if (found == e || found->collisionPass == state->pass) return true;
    if (!HasCollisionEventWith(e, found) && !HasCollisionEventWith(found, e)) return true;
    if (g_Candidates.size() == g_Candidates.capacity())
        g_Candidates.reserve(2 * std::max<size_t>(g_Candidates.capacity(), 32));
    g_Candidates.push_back(CandidatePair{e, found});
    return true;
}

// Back to where the instance was before this step's motion, on its path too.
void MoveBack(CInstance* instance)
{
    instance->SetPosition(instance->i_xprevious, instance->i_yprevious);
    if (instance->pPath != nullptr) instance->SetPathPosition(instance->pPath->i_pathpositionprevious);
}

// Steps 3 to 5 of a confirmed pair: solid partners go back, both events run,
// and under the pixel-inclusive option solid partners try their move again
// (their path step included).
bool EitherSolid(const CInstance* e, const CInstance* w)
{
    return ((e->m_Instflags | w->m_Instflags) & INSTANCE_SOLID) != 0;
}

void ResolvePair(CInstance* e, CInstance* w)
{
    if (EitherSolid(e, w)) {
        MoveBack(e);
        MoveBack(w);
    }
    PerformEventSafe(e, w, EVENT_COLLISION, w->i_objectindex);
    PerformEventSafe(w, e, EVENT_COLLISION, e->i_objectindex);
    // Asked again: either event may have changed `solid`.
    if (Collision_PixelInclusive() && EitherSolid(e, w)) {
        e->AdvancePath();
        w->AdvancePath();
        e->SetPosition(e->i_x + e->i_hspeed, e->i_y + e->i_vspeed);
        w->SetPosition(w->i_x + w->i_hspeed, w->i_y + w->i_vspeed);
        // Their boxes are out of date after the move.
        if (CInstance::Collides(e, w, true)) {
            MoveBack(e);
            MoveBack(w);
        }
    }
}

// Times the step while the profiler runs.
class StepSection : public ProfileSectionScope {
public:
    StepSection() : ProfileSectionScope(PROFILE_HandleCollision) {}
};

bool LiveInstance(const CInstance* instance) { return (instance->m_Instflags & INSTANCE_GONE) == 0; }

// Managed instances stay out of the trees; pairs of objects linked by a
// Collision event where one side is managed are tested instance by instance.
void ManagedPass()
{
    std::set<std::pair<int32_t, int32_t>> pairs;
    Object_ForEach([&](CObject* object) {
        if ((object->flags & OBJECT_IN_COLLISION_EVENTS) == 0) return;
        for (int32_t i = 0; i < object->events.Capacity(); ++i) {
            const auto& entry = object->events.At(i);
            if (entry.hash == 0 || int32_t(entry.key >> 32) != EVENT_COLLISION) continue;
            int32_t other = int32_t(uint32_t(entry.key));
            if (!Object_Exists(other) || !CollisionPairs_Contains(object->index, other)) continue;
            pairs.insert({std::min(object->index, other), std::max(object->index, other)});
        }
    });
    for (const auto& [low, high] : pairs) {
        CObject* a = Object_Get(low);
        CObject* b = Object_Get(high);
        if (a == nullptr || b == nullptr) continue;
        if (((a->flags | b->flags) & OBJECT_MANAGED) == 0) continue;
        std::vector<CInstance*> first, second;
        for (InstanceListNode* node = a->instances.head; node != nullptr; node = node->next) first.push_back(node->instance);
        for (InstanceListNode* node = b->instances.head; node != nullptr; node = node->next) second.push_back(node->instance);
        for (CInstance* e : first)
            for (CInstance* f : second) {
                if (!LiveInstance(e) || !LiveInstance(f)) continue;
                if (CInstance::Collides(e, f, true)) ResolvePair(e, f);
            }
    }
}

}  // namespace

CollisionTree* Collision_GetTree(int32_t space)
{
    if (space < 0 || space >= COLLISION_SPACE_COUNT) return nullptr;
    if (g_Trees[space] == nullptr) g_Trees[space] = new CollisionTree(COLLISION_TREE_BLOCK_NODES);
    return g_Trees[space];
}

int32_t CInstance_GetCollisionSpace(const VQObjectBase* object, const VQObjectBase* runningSelf)
{
    if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE) {
        if (runningSelf != nullptr && runningSelf->m_kind == OBJECT_KIND_INSTANCE)
            return CInstance_GetCollisionSpace(runningSelf);
        return 0;
    }
    uint32_t flags = static_cast<const CInstance*>(object)->m_Instflags;
    if ((flags & INSTANCE_COLLISION_SPACE2) != 0) return 2;
    if ((flags & INSTANCE_COLLISION_SPACE1) != 0) return 1;
    return 0;
}

void CInstance::MarkCollisionDirty()
{
    if (object == nullptr) return;
    if ((object->flags & (OBJECT_IN_COLLISION_EVENTS | OBJECT_IN_COLLISION_QUERIES)) == 0 &&
        (m_Instflags & INSTANCE_SOLID) == 0)
        return;
    LinkFront(g_RefreshList, bboxRefreshLink);
    QueueCollisionCheck();
}

void CInstance::QueueCollisionCheck()
{
    if (object != nullptr && (object->flags & OBJECT_IN_COLLISION_EVENTS) != 0) LinkFront(g_CheckList, collisionCheckLink);
}

void CInstance::UpdateCollisionTree(const float oldBox[4])
{
    if ((m_Instflags & INSTANCE_IN_COLLISION_TREE) == 0 && (m_Instflags & INSTANCE_GONE) != 0) return;
    if (object == nullptr) return;
    CollisionTree* tree = Collision_GetTree(CInstance_GetCollisionSpace(this));
    if (tree->IsSearching()) return;
    if ((object->flags & OBJECT_COLLIDABLE) == 0) return;
    if (!g_CollisionQueriedAll && !TakesPart(this)) return;
    if ((m_Instflags & INSTANCE_MANAGED) != 0 && ManagedObjectMode != 0) return;
    if ((m_Instflags & INSTANCE_IN_COLLISION_TREE) != 0) RemoveEntry(this, oldBox);
    tree->Insert(Normalised(i_bbox), this);
    m_Instflags |= INSTANCE_IN_COLLISION_TREE;
}

void CInstance::RemoveFromCollisionTree()
{
    if ((m_Instflags & INSTANCE_IN_COLLISION_TREE) != 0) {
        RemoveEntry(this, i_bbox);
        m_Instflags &= ~INSTANCE_IN_COLLISION_TREE;
    }
    Unlink(bboxRefreshLink);
    Unlink(collisionCheckLink);
}

void CInstance::RefreshCollision()
{
    ComputeBoundingBox(true);
    QueueCollisionCheck();
}

void Collision_ProcessDirty()
{
    while (g_RefreshList.next != &g_RefreshList) {
        CInstance* instance = FromRefreshLink(g_RefreshList.next);
        Unlink(instance->bboxRefreshLink);
        if ((instance->m_Instflags & INSTANCE_GONE) == 0) instance->ComputeBoundingBox(true);
    }
}

void Collision_DestroyTrees()
{
    for (CollisionTree*& tree : g_Trees) {
        delete tree;
        tree = nullptr;
    }
}

void Collision_ResetTrees()
{
    Collision_DestroyTrees();
    for (int32_t space = 0; space < COLLISION_SPACE_COUNT; ++space) Collision_GetTree(space);
    EmptyList(g_RefreshList);
    EmptyList(g_CheckList);
}

void Collision_RebuildTrees(bool resetQueryFlags)
{
    Collision_DestroyTrees();
    for (int32_t space = 0; space < COLLISION_SPACE_COUNT; ++space) Collision_GetTree(space);
    if (!g_RoomLink.exists) return;
    if (resetQueryFlags) Object_ForEach([](CObject* object) { object->flags &= ~OBJECT_IN_COLLISION_QUERIES; });
    for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr; instance = instance->next) {
        instance->m_Instflags &= ~INSTANCE_IN_COLLISION_TREE;
        instance->m_Instflags |= INSTANCE_BBOX_DIRTY;
        if (instance->object != nullptr && TakesPart(instance)) {
            LinkFront(g_RefreshList, instance->bboxRefreshLink);
            instance->QueueCollisionCheck();
        }
        if ((instance->m_Instflags & g_CollisionRebuildMask) == 0 && instance->object != nullptr &&
            (instance->object->flags & OBJECT_COLLIDABLE) != 0)
            instance->ComputeBoundingBox(true);
    }
    for (CInstance* instance = g_RoomLink.deactivatedHead; instance != nullptr; instance = instance->next)
        instance->m_Instflags &= ~INSTANCE_IN_COLLISION_TREE;
}

void Collision_EventStep()
{
    StepSection section;
    g_Candidates.clear();
    Collision_ProcessDirty();

    // Each queued instance searches its space once; a pair is found from the
    // side that searches first.
    std::vector<CInstance*> animatedMasks;
    while (g_CheckList.next != &g_CheckList) {
        CInstance* e = FromCheckLink(g_CheckList.next);
        if ((e->m_Instflags & INSTANCE_GONE) != 0) {
            Unlink(e->collisionCheckLink);
            continue;
        }
        CollisionTree* tree = Collision_GetTree(CInstance_GetCollisionSpace(e));
        CollisionTree::Rect box = Normalised(e->i_bbox);
        const float min[2] = {box.minX, box.minY};
        const float max[2] = {box.maxX, box.maxY};
        SearchState state{e, g_Pass};
        tree->Search(min, max, &CollectCandidate, &state);
        Unlink(e->collisionCheckLink);
        // A precise mask with several frames may change without moving.
        if ((e->m_Instflags & INSTANCE_PRECISE_BBOX) != 0) {
            const CSprite* sprite = CInstance_GetCollisionSprite(e);
            if (sprite != nullptr && sprite->frameCount > 1) animatedMasks.push_back(e);
        }
        e->collisionPass = g_Pass;
    }
    g_Pass = int32_t(uint32_t(g_Pass) + 1u);
    EmptyList(g_CheckList);
    for (CInstance* instance : animatedMasks) LinkFront(g_CheckList, instance->collisionCheckLink);

    const size_t count = g_Candidates.size();
    for (size_t i = 0; i < count; ++i) {
        CInstance* e = g_Candidates[i].first;
        CInstance* w = g_Candidates[i].second;
        if (!CInstance::Collides(e, w, false)) continue;
        if (((e->m_Instflags | w->m_Instflags) & INSTANCE_DEACTIVATED) != 0) continue;
        w->QueueCollisionCheck();
        ResolvePair(e, w);
    }

    if (ManagedObjectMode != 0 && CollisionPairs_Count() > 0) ManagedPass();
}

bool Collision_LineTouchesBox(const CollisionLine& line, const CollisionTree::Rect& box)
{
    float x = line.x, y = line.y;
    const float xe = line.x + line.dx;
    float ye = line.y + line.dy;
    if (x >= box.maxX + 1.0f || box.minX > xe || std::min(y, ye) >= box.maxY + 1.0f || box.minY > std::max(y, ye))
        return false;
    // Clipped to the box's columns, the last of which reaches to x1 + 1 (a
    // line that meets the box only there still touches it). A vertical line
    // needs no clipping, and has no slope to clip with.
    const float right = box.maxX + 1.0f;
    if (box.minX > x) {
        y += (box.minX - x) * (ye - y) / (xe - x);
        x = box.minX;
    }
    if (xe > right && xe > x) ye += (right - xe) * (ye - y) / (xe - x);
    if (box.minY > y && box.minY > ye) return false;
    return !(y >= box.maxY + 1.0f && ye >= box.maxY + 1.0f);
}

bool Collision_SearchLine(CollisionTree* tree, const CollisionLine& line, int32_t& counter,
                          CollisionLineVisit callback, void* data)
{
    if (tree == nullptr) return true;
    return tree->SearchWhere([&](const CollisionTree::Rect& box) { return Collision_LineTouchesBox(line, box); },
                             [&](CInstance* instance, const CollisionTree::Rect& box) {
                                 ++counter;
                                 return callback == nullptr || callback(instance, data, box);
                             });
}

void Collision_ExcludeRollbackInstances()
{
    g_CollisionRebuildMask |= INSTANCE_MANAGED;
    Collision_RebuildTrees(false);
}

void Collision_IncludeRollbackInstances()
{
    g_CollisionRebuildMask &= ~INSTANCE_MANAGED;
    Collision_RebuildTrees(false);
}

bool Collision_IsQueuedForRefresh(const CInstance* instance) { return instance->bboxRefreshLink.list == &g_RefreshList; }
bool Collision_IsQueuedForCheck(const CInstance* instance) { return instance->collisionCheckLink.list == &g_CheckList; }
int32_t Collision_CurrentPass() { return g_Pass; }

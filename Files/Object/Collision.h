#pragma once
// Collision spaces: one R-tree of instance bounding boxes per space, kept up
// to date lazily through two intrusive lists of instances - the bounding-box
// refresh list (box and tree entry out of date) and the collision-check list
// (instances that look for partners in the next collision event step) - and
// the collision event step of the frame update.
//
// An instance's space follows its flags: 0x4000000 gives space 2, else
// 0x2000000 space 1, else space 0; instances of different spaces never meet.
// An instance is in its space's tree when flag 0x8000 is set, under its box
// as it was when inserted.
#include <cstdint>

#include "Files/Object/RTree.h"

class CInstance;
class VQObjectBase;

using CollisionTree = RTree<CInstance*, float, float, 6, 2>;

constexpr int32_t COLLISION_SPACE_COUNT = 3;
constexpr int32_t COLLISION_TREE_BLOCK_NODES = 1024;
constexpr uint32_t COLLISION_REBUILD_MASK_DEFAULT = 0x108003;

// Set once a collision query named all objects: every instance then counts as
// collision-capable.
extern bool g_CollisionQueriedAll;
// Whether rollback multiplayer manages objects: managed instances (0x200000)
// stay out of the trees and collide through the step's own pass instead.
extern uint8_t ManagedObjectMode;
// Instance flags that keep an instance out of the trees when they are rebuilt.
extern uint32_t g_CollisionRebuildMask;

// The tree of a space (0..2), made when missing; null for another number.
CollisionTree* Collision_GetTree(int32_t space);
// 0..2 for an instance; for anything else the space of the running code's
// self when that is an instance, else 0.
int32_t CInstance_GetCollisionSpace(const VQObjectBase* object, const VQObjectBase* runningSelf = nullptr);

// Recomputes the box and tree entry of every instance on the refresh list;
// collision queries call it before they search.
void Collision_ProcessDirty();
// Rebuilds all three trees from the current room; with the reset flag every
// object first forgets that a query named it.
void Collision_RebuildTrees(bool resetQueryFlags);
// Empty trees and empty lists (room end, game end).
void Collision_ResetTrees();
// Deletes the trees; they are made again on first use.
void Collision_DestroyTrees();
// The collision part of the frame update: finds the pairs of overlapping
// instances whose objects have Collision events with each other and raises
// the events, moving solid partners back to their previous positions.
void Collision_EventStep();

// ---- Line searches (collision_line). The line runs from (x, y) to
// (x + dx, y + dy) with dx >= 0 (the caller puts the point with the smaller x
// first). A tree box x0, y0, x1, y1 holds inclusive pixel bounds: it covers
// x0 <= x < x1 + 1 and y0 <= y < y1 + 1.
struct CollisionLine {
    float x, y, dx, dy;
};
bool Collision_LineTouchesBox(const CollisionLine& line, const CollisionTree::Rect& box);
// Returns false to stop the search.
using CollisionLineVisit = bool (*)(CInstance* instance, void* data, const CollisionTree::Rect& box);
// Visits every leaf whose box the line touches (descending only into touched
// branches), adding one to the counter for each; false when the callback
// stopped the search. A null callback only counts.
bool Collision_SearchLine(CollisionTree* tree, const CollisionLine& line, int32_t& counter,
                          CollisionLineVisit callback, void* data);

// While a rollback game runs, its managed instances (0x200000) are kept out of
// the trees: these set or clear that bit in the rebuild mask, then rebuild.
void Collision_ExcludeRollbackInstances();
void Collision_IncludeRollbackInstances();

// ---- Inspection.
bool Collision_IsQueuedForRefresh(const CInstance* instance);
bool Collision_IsQueuedForCheck(const CInstance* instance);
int32_t Collision_CurrentPass();

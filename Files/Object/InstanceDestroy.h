#pragma once
// Destruction of instances: instance_destroy's core, the once-only Destroy
// and CleanUp of an instance, and the room's sweep of marked instances.
#include <cstdint>

class CInstance;

// What the rollback layer answers, until that layer takes these over: the
// count of scopes in which managed instances are read-only, whether rollback
// play runs, and its current frame.
extern int32_t ManagedReadOnlyCount;
extern bool g_RollbackActive;
extern int64_t g_RollbackCurrentFrame;
bool Rollback_IsActive();
int64_t Rollback_GetCurrentFrame();
// Managed instances whose destruction waits for a later rollback frame.
extern int32_t g_DeferredDestroyCount;

// Destroy and CleanUp events once, then marked for deletion and counted for
// the room's sweep. A null instance raises "not an instance".
void CInstance_Destroy(CInstance* instance);
// target: an instance id, an object index, -1 self, -2 other or -3 all.
// Deactivated and already marked instances are left alone.
void DestroyInstances(CInstance* self, CInstance* other, int32_t target, bool runDestroyEvent, bool deferred);
// The sweep at the room's fixed points: every instance marked for deletion
// leaves the room lists, its object's lists and the id map, and is freed.
void Instances_RemoveDestroyed();

#pragma once
// Walks the instances a target number names: self, other, all, the global
// object, an object with its descendants (including instances whose change of
// object or activation is still queued), or one instance id.
#include <cstdint>

class CInstance;
class CObject;
struct InstanceListNode;

struct InstanceIterator {
    InstanceListNode* objectCursor = nullptr;
    CInstance* allCursor = nullptr;
    CInstance* deactivatedCursor = nullptr;
    CObject* object = nullptr;
    CInstance* single = nullptr;
    int32_t target = 0;
    int32_t state = -1;  // -2 all, -1 single, 0 object list, 1 object changes, 2 activations, 3 deactivated
    int32_t position = 0;
    bool includeDeactivated = false;

    // The current instance, null at the end; repeated calls give the same one.
    CInstance* Next();
    void Advance();
};

void InstanceIterator_Init(InstanceIterator* iterator, int32_t target, CInstance* self, CInstance* other,
                           bool includeDeactivated);
// True when the instance's object, or an ancestor of it, has that index.
bool Instance_BelongsTo(CInstance* instance, int32_t objectIndex);

// Installs what the variable layer and the object model need of instances.
void Instances_InstallServices();

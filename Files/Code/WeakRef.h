#pragma once
// A weak reference: a struct whose "ref" member reads its target, or
// undefined once the target has been freed. It does not keep the target alive.
#include "Files/Code/ObjectBase.h"

class CWeakRef : public VQSelfDeletingObject {
public:
    CWeakRef();
    ~CWeakRef() override;

    // Leaves its target's list and forgets the target, then clears its own list.
    void PreFree() override;

    // Leaves the current target's list and stores the new target. The caller
    // then enters the weak reference in the target's list (AddWeakRef).
    void SetTarget(VQObjectBase* target);
    // Removes this weak reference from its target's list.
    void DetachFromTarget();

    VQObjectBase* m_target = nullptr;  // null once the target is freed
};

// Points a weak reference at a target and enters it in the target's list.
void WeakRef_Point(CWeakRef* weakRef, VQObjectBase* target);

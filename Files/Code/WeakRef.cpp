#include "Files/Code/WeakRef.h"

#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/StructObject.h"
#include "Files/Code/Value.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/VariableNames.h"

namespace {

// The getter of "ref": the target as a struct, or undefined once it is gone.
RValue* ReadTarget(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    (void)other;
    if (argc > 0 && args[0] != nullptr && RValue_Kind(args[0]) == VALUE_INT64 && args[0]->v64 != ARRAY_INDEX_NONE) {
        RuntimeError("trying to index a property which is not an array");
        return result;
    }
    VQObjectBase* object = AsObject(self);
    VQObjectBase* target = object != nullptr && object->m_kind == OBJECT_KIND_WEAKREF
                               ? static_cast<CWeakRef*>(object)->m_target
                               : nullptr;
    // A target that the collection in progress found unreachable is gone for
    // the game already, though its sweep has not reached it yet.
    if (GC_IsCondemned(target)) target = nullptr;
    RValue_ReleaseIfRef(result);
    result->flags = 0;
    if (target != nullptr) {
        RValue_InitObject(result, target);
    } else {
        result->bits = 0;
        result->kind = VALUE_UNDEFINED;
    }
    return result;
}

}  // namespace

CWeakRef::CWeakRef() : VQSelfDeletingObject(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND)
{
    Register();
    m_kind = OBJECT_KIND_WEAKREF;
    RValue self;
    self.flags = 0;
    RValue_InitObject(&self, this);
    InitStructObject(self, nullptr, nullptr, 0);
    m_className = "WeakRef";
    VQObjectBase* accessor = PropertyObject_Create(this, &ReadTarget, nullptr);
    RValue* slot = GetOrCreateSlot(Variable_FindOrAddSlot(this, "ref"));
    RValue_ReleaseIfRef(slot);
    slot->flags = 0;
    RValue_InitObject(slot, accessor);
    GC_WriteBarrier(this, accessor);
}

CWeakRef::~CWeakRef() { DetachFromTarget(); }

void CWeakRef::DetachFromTarget()
{
    VQObjectBase* target = m_target;
    if (target == nullptr) return;
    for (uint32_t i = 0; i < target->m_weakRefCount; ++i) {
        if (target->m_weakRefs[i] != this) continue;
        target->m_weakRefs[i] = target->m_weakRefs[target->m_weakRefCount - 1];
        --target->m_weakRefCount;
        break;
    }
    m_target = nullptr;
}

void CWeakRef::SetTarget(VQObjectBase* target)
{
    // Leaving the old list also when the target stays the same keeps the
    // caller's AddWeakRef from entering this weak reference twice.
    DetachFromTarget();
    m_target = target;
}

void CWeakRef::PreFree()
{
    DetachFromTarget();
    VQObjectBase::PreFree();
}

void WeakRef_Point(CWeakRef* weakRef, VQObjectBase* target)
{
    weakRef->SetTarget(target);
    if (target != nullptr) target->AddWeakRef(weakRef);
}

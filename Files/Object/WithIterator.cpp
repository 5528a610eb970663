#include "Files/Object/WithIterator.h"

#include <vector>

#include "Files/Code/Conversion.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Platform/MemoryManager.h"

namespace {

bool Usable(const CInstance* instance)
{
    return (instance->m_Instflags & INSTANCE_CREATED) != 0 && (instance->m_Instflags & INSTANCE_GONE) == 0;
}

VQObjectBase** NewList(int32_t entries)
{
    return static_cast<VQObjectBase**>(
        MemoryManager_Allocate(sizeof(VQObjectBase*) * size_t(entries), __FILE__, __LINE__, true));
}

int32_t Single(WithIterator* it, VQObjectBase** self, VQObjectBase** other, VQObjectBase* target)
{
    it->list = NewList(1);
    it->cursor = it->list + 1;
    *self = target;
    *other = it->savedSelf;
    return 1;
}

// Fills the list from the collected targets: each position holds the target
// before it (null first) and the last target becomes self, so the body sees
// the targets from the last collected back to the first.
int32_t FromCollected(WithIterator* it, VQObjectBase** self, VQObjectBase** other,
                      const std::vector<CInstance*>& targets)
{
    int32_t n = int32_t(targets.size());
    if (n == 0) return 0;
    it->list = NewList(n);
    VQObjectBase* previous = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        it->list[i] = previous;
        previous = AsObject(targets[size_t(i)]);
    }
    *self = previous;
    *other = it->savedSelf;
    it->cursor = it->list + n;
    return n;
}

// Each instance once: a repeat moves it to the tail (the with-link marks membership).
void Collect(std::vector<CInstance*>& targets, CInstance* instance)
{
    if (instance->withLink.list == &targets) {
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i] == instance) {
                targets.erase(targets.begin() + std::ptrdiff_t(i));
                break;
            }
    }
    instance->withLink.list = &targets;
    targets.push_back(instance);
}

}  // namespace

int32_t WithTargets_CollectObject(WithIterator* it, VQObjectBase** self, VQObjectBase** other, int32_t objectIndex)
{
    CObject* object = Object_Get(objectIndex);
    if (object == nullptr) return 0;
    std::vector<CInstance*> targets;
    for (InstanceListNode* node = object->instancesRecursive.head; node != nullptr; node = node->next)
        if (Usable(node->instance)) Collect(targets, node->instance);
    for (InstanceList* pending : {&g_ObjectChangeList, &g_ActivationChangeList})
        for (int32_t i = 0; i < pending->count; ++i)
            if (Usable(pending->items[i]) && Instance_BelongsTo(pending->items[i], objectIndex))
                Collect(targets, pending->items[i]);
    for (CInstance* instance : targets) instance->withLink.list = nullptr;
    return FromCollected(it, self, other, targets);
}

int32_t WithIterator_Begin(WithIterator* it, VQObjectBase** self, VQObjectBase** other, const RValue* target)
{
    it->savedSelf = *self;
    it->savedOther = *other;
    it->list = nullptr;
    it->cursor = nullptr;
    switch (target->kind & 0xFFFFFF) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        int32_t n = RValue_ToInt32(target);
        if (n == -1 || n == -6) return Single(it, self, other, it->savedSelf);
        if (n == -2) return Single(it, self, other, it->savedOther);
        if (n == -3) {
            std::vector<CInstance*> targets;
            if (g_RoomLink.exists)
                for (CInstance* i = g_RoomLink.activeHead; i != nullptr; i = i->next)
                    if (Usable(i)) targets.push_back(i);
            return FromCollected(it, self, other, targets);
        }
        if (n == -4 || n == -5 || n == -7) return -1;
        if (n < 0) return 0;
        if (n < 100000) return WithTargets_CollectObject(it, self, other, n);
        CInstance* instance = CInstance_FindById(n);
        if (instance == nullptr || !Usable(instance)) return 0;
        return Single(it, self, other, AsObject(instance));
    }
    case VALUE_UNDEFINED: return -1;
    case VALUE_OBJECT:
        if (target->obj == nullptr) return 0;
        return Single(it, self, other, target->obj);
    default:
        RuntimeError("invalid with reference");
        // Nothing else names a target: visit nothing.
        return 0;
    }
}

bool WithIterator_Next(WithIterator* it, VQObjectBase** self)
{
    if (it->list == nullptr || it->cursor == it->list) return false;
    --it->cursor;
    if (*it->cursor == nullptr) return false;
    *self = *it->cursor;
    return true;
}

void WithIterator_FreeList(WithIterator* it)
{
    if (it->list != nullptr) MemoryManager_Free(it->list);
    it->list = nullptr;
    it->cursor = nullptr;
}

void WithIterator_End(WithIterator* it, VQObjectBase** self, VQObjectBase** other)
{
    WithIterator_FreeList(it);
    *self = it->savedSelf;
    *other = it->savedOther;
}

#include "Files/Code/ObjectBase.h"

#include <cstring>
#include <typeinfo>

#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Method.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Code/WeakRef.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/MemoryManager.h"

namespace {

VQObjectBase* g_pool[OBJECT_KIND_COUNT] = {};

bool IsPooledKind(int32_t kind)
{
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_PROPERTY_PAIR || kind == OBJECT_KIND_ACCESSOR;
}

void ReleaseToUndefined(RValue* value)
{
    RValue_ReleaseIfRef(value);
    value->bits = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

// The object a struct or accessor value refers to, or null.
VQObjectBase* MemberObject(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    return kind == VALUE_OBJECT || kind == VALUE_ACCESSOR ? value->obj : nullptr;
}

bool SetBit(uint32_t* bitmap, int32_t bitCount, int32_t index)
{
    if (bitmap == nullptr || index < 0 || index >= bitCount) return false;
    bitmap[index >> 5] |= 1u << (index & 31);
    return true;
}

// Allocates a dense array of `count` entries, each of the given kind.
RValue* NewDenseArray(uint32_t count, int32_t defaultKind)
{
    if (count == 0) return nullptr;
    auto* slots = static_cast<RValue*>(MemoryManager_Allocate(uint64_t(count) * sizeof(RValue), __FILE__, __LINE__, true));
    if (defaultKind != VALUE_UNDEFINED)
        for (uint32_t i = 0; i < count; ++i) slots[i].kind = uint32_t(defaultKind);
    return slots;
}

}  // namespace

// ---- Construction.

VQObjectBase::VQObjectBase(int32_t slotCount, int32_t defaultSlotKind)
    : m_denseCount(uint32_t(slotCount > 0 ? slotCount : 0)),
      m_denseCapacity(uint32_t(slotCount > 0 ? slotCount : 0)),
      m_creationStamp(g_GCCycle),
      m_defaultSlotKind(defaultSlotKind)
{
}

VQObjectBase::~VQObjectBase()
{
    if (m_slotMap != nullptr) {
        VarSlotMap* map = m_slotMap;
        for (int32_t i = 0; i < map->capacity; ++i) {
            VarSlotBucket& bucket = map->buckets[i];
            if (bucket.hash == 0) continue;
            ReleaseToUndefined(bucket.cell);
            RValuePool_Free(bucket.cell, nullptr);
        }
        VarSlotMap_Free(map);
        m_slotMap = nullptr;
    }
    if (m_denseSlots != nullptr) {
        for (uint32_t i = 0; i < m_denseCapacity; ++i) RValue_ReleaseIfRef(&m_denseSlots[i]);
        MemoryManager_Free(m_denseSlots);
        m_denseSlots = nullptr;
    }
    // Classes whose Free skips PreFree (array nodes, containers) may still be
    // listed as targets: their weak references must not keep the address.
    for (uint32_t i = 0; i < m_weakRefCount; ++i) m_weakRefs[i]->m_target = nullptr;
    MemoryManager_Free(m_weakRefs);
    m_weakRefs = nullptr;
    m_weakRefCount = 0;
    m_denseCount = 0;
    m_prototype = nullptr;
}

void VQObjectBase::Register()
{
    m_tableIndex = g_GCObjectTable.Add(this);
    m_generation = GC_GetNewObjectGeneration();
    m_creationStamp = g_GCCycle;
    GC_NoteObjectIndex(m_generation, m_tableIndex);
}

// ---- Member lookup.

RValue* VQObjectBase::NewOwnCell(int32_t slotId, uint32_t kind)
{
    if (m_slotMap == nullptr) m_slotMap = VarSlotMap_Init();
    RValue* cell = SlotCellPool_Alloc();
    cell->bits = 0;
    cell->flags = 0;
    cell->kind = kind;
    m_slotMap->Insert(slotId, cell);
    return cell;
}

RValue* VQObjectBase::FindOrAddSlot(int32_t slotId)
{
    if (m_slotMap == nullptr) m_slotMap = VarSlotMap_Init();
    RValue* cell = m_slotMap->Find(slotId);
    return cell != nullptr ? cell : NewOwnCell(slotId, uint32_t(m_defaultSlotKind));
}

RValue* VQObjectBase::FindSlotInherited(int32_t slotId)
{
    if (m_slotMap == nullptr) m_slotMap = VarSlotMap_Init();
    RValue* cell = m_slotMap->Find(slotId);
    for (VQObjectBase* link = m_prototype; cell == nullptr && link != nullptr; link = link->m_prototype)
        if (link->m_slotMap != nullptr) cell = link->m_slotMap->Find(slotId);
    if (cell == nullptr) return NewOwnCell(slotId, uint32_t(m_defaultSlotKind));
    if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj != nullptr && cell->obj->m_kind == OBJECT_KIND_ACCESSOR) {
        // An accessor member reads as its getter's result, in a block that
        // lives until the nursery's next reset.
        auto* block = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
        RValueArray_GetElement(block, cell, AsInstance(this), ARRAY_INDEX_NONE, false, false);
        return block;
    }
    return cell;
}

RValue* VQObjectBase::GetOrCreateSlot(int32_t slotId)
{
    if (m_denseSlots != nullptr && slotId >= 0 && uint32_t(slotId) < m_denseCount) return &m_denseSlots[slotId];
    return FindOrAddSlot(slotId);
}

RValue* VQObjectBase::FindSlot(int32_t slotId)
{
    return m_slotMap != nullptr ? m_slotMap->Find(slotId) : nullptr;
}

RValue* VQObjectBase::FindSlotInChain(int32_t slotId)
{
    for (VQObjectBase* link = this; link != nullptr; link = link->m_prototype) {
        RValue* cell = link->FindSlot(slotId);
        if (cell != nullptr) return cell;
    }
    return nullptr;
}

RValue* VQObjectBase_GetOrCreateOwnSlot(VQObjectBase* object, int32_t slotId)
{
    RValue* cell = object->FindSlot(slotId);
    if (cell != nullptr) return cell;
    if (object->m_slotMap == nullptr) object->m_slotMap = VarSlotMap_Init();
    cell = SlotCellPool_Alloc();
    RValue_InitUnset(cell);
    cell->flags = 0;
    object->m_slotMap->Insert(slotId, cell);
    return cell;
}

RValue* VQObjectBase::FindProperty(const char* name)
{
    int32_t slotId = Variable_FindSlot(this, name);
    if (slotId < 0) return nullptr;
    if (m_denseSlots != nullptr && uint32_t(slotId) < m_denseCount) return &m_denseSlots[slotId];
    return FindSlot(slotId);
}

RValue* VQObjectBase::GetOrCreateProperty(const char* name)
{
    int32_t slotId = Variable_FindOrAddSlot(this, name);
    return slotId < 0 ? nullptr : GetOrCreateSlot(slotId);
}

bool VQObjectBase::HasProperty(const char* name)
{
    int32_t slotId = Variable_FindSlot(this, name);
    if (slotId < 0) return false;
    RValue* cell = FindSlot(slotId);
    return cell != nullptr && RValue_Kind(cell) != VALUE_UNSET;
}

// ---- Setters.

RValue* VQObjectBase::StoreSlot(RValue* slot, uint32_t propertyFlags)
{
    slot->flags = propertyFlags;
    return slot;
}

RValue* VQObjectBase::SetSlotValue(int32_t slotId, const RValue* value, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    RValue* slot = GetOrCreateSlot(slotId);
    if (slot != value) {
        // The copy's barrier sees this object as holder; the source is copied
        // aside first, so a value that lives inside the old content survives.
        ContextStackScope holder(this);
        RValue aside;
        std::memcpy(&aside, value, sizeof aside);
        RValue_ReleaseIfRef(slot);
        RValue_CopyInto(slot, &aside);
    }
    return StoreSlot(slot, propertyFlags);
}

RValue* VQObjectBase::SetSlotInt(int32_t slotId, int32_t number, uint32_t propertyFlags)
{
    return SetSlotReal(slotId, double(number), propertyFlags);
}

RValue* VQObjectBase::SetSlotReal(int32_t slotId, double real, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    RValue* slot = GetOrCreateSlot(slotId);
    RValue_SetReal(slot, real);
    return StoreSlot(slot, propertyFlags);
}

RValue* VQObjectBase::SetSlotString(int32_t slotId, const char* text, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    RValue* slot = GetOrCreateSlot(slotId);
    RValue_ReleaseIfRef(slot);
    RValue_InitString(slot, text != nullptr ? text : "");
    return StoreSlot(slot, propertyFlags);
}

RValue* VQObjectBase::SetSlotBool(int32_t slotId, bool truth, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    RValue* slot = GetOrCreateSlot(slotId);
    RValue_SetBool(slot, truth);
    return StoreSlot(slot, propertyFlags);
}

RValue* VQObjectBase::SetSlotRef(int32_t slotId, int64_t ref, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    RValue* slot = GetOrCreateSlot(slotId);
    RValue_SetRefPayload(slot, uint64_t(ref));
    return StoreSlot(slot, propertyFlags);
}

RValue* VQObjectBase::SetPropertyValue(const char* name, const RValue* value, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    return SetSlotValue(Variable_FindOrAddSlot(this, name), value, propertyFlags);
}

RValue* VQObjectBase::SetPropertyInt(const char* name, int32_t number, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    return SetSlotReal(Variable_FindOrAddSlot(this, name), double(number), propertyFlags);
}

RValue* VQObjectBase::SetPropertyReal(const char* name, double real, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    return SetSlotReal(Variable_FindOrAddSlot(this, name), real, propertyFlags);
}

RValue* VQObjectBase::SetPropertyString(const char* name, const char* text, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    return SetSlotString(Variable_FindOrAddSlot(this, name), text, propertyFlags);
}

RValue* VQObjectBase::SetPropertyBool(const char* name, bool truth, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    return SetSlotBool(Variable_FindOrAddSlot(this, name), truth, propertyFlags);
}

RValue* VQObjectBase::SetPropertyInt64(const char* name, int64_t number, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    RValue* slot = GetOrCreateSlot(Variable_FindOrAddSlot(this, name));
    RValue_SetInt64(slot, number);
    return StoreSlot(slot, propertyFlags);
}

RValue* VQObjectBase::SetPropertyPointer(const char* name, void* pointer, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    RValue* slot = GetOrCreateSlot(Variable_FindOrAddSlot(this, name));
    RValue_ReleaseIfRef(slot);
    slot->ptr = pointer;
    slot->kind = VALUE_PTR;
    return StoreSlot(slot, propertyFlags);
}

RValue* VQObjectBase::SetPropertyObject(const char* name, VQObjectBase* object, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    RValue* slot = GetOrCreateSlot(Variable_FindOrAddSlot(this, name));
    RValue_SetObject(slot, object);
    GC_WriteBarrier(this, object);
    return StoreSlot(slot, propertyFlags);
}

RValue* VQObjectBase::SetPropertyRef(const char* name, int64_t ref, uint32_t propertyFlags)
{
    if (!IsExtensible()) return nullptr;
    return SetSlotRef(Variable_FindOrAddSlot(this, name), ref, propertyFlags);
}

// ---- Weak references, prototypes, hooks.

void VQObjectBase::AddWeakRef(CWeakRef* weakRef)
{
    m_weakRefs = static_cast<CWeakRef**>(MemoryManager_Resize(
        m_weakRefs, uint64_t(m_weakRefCount + 1) * sizeof(CWeakRef*), __FILE__, __LINE__));
    m_weakRefs[m_weakRefCount++] = weakRef;
    GC_WriteBarrier(this, weakRef);
}

void VQObjectBase::SetStructHooks()
{
    m_getOwnHook = g_StructPropertyHooks.getOwn;
    m_deleteHook = g_StructPropertyHooks.deleteProperty;
    m_defineOwnHook = g_StructPropertyHooks.defineOwn;
}

void VQObjectBase::InitPrototype(VQObjectBase** holder, const char* className, const char* prototypeName,
                                 const PropertyAccessorEntry* accessors, int32_t count)
{
    m_flags |= OBJECT_FLAG_EXTENSIBLE;
    SetStructHooks();
    m_className = className;
    if (holder == nullptr) return;
    if (*holder == nullptr) {
        RValue made;
        RValue_InitUnset(&made);
        Struct_Create(&made);
        VQObjectBase* prototype = made.obj;
        prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
        prototype->m_prototype = JS_InitRootPrototypes();
        GC_WriteBarrier(prototype, prototype->m_prototype);
        prototype->m_className = prototypeName;
        prototype->m_kind = OBJECT_KIND_PROTOTYPE;
        prototype->SetStructHooks();
        for (int32_t i = 0; i < count; ++i) {
            int32_t slotId = Variable_FindOrAddSlot(prototype, accessors[i].name);
            RValue* slot = prototype->GetOrCreateSlot(slotId);
            RValue_ReleaseIfRef(slot);
            slot->bits = 0;
            slot->flags = 0;
            slot->kind = VALUE_UNDEFINED;
            VQObjectBase* accessor = PropertyObject_Create(nullptr, accessors[i].getter, accessors[i].setter);
            RValue_InitObject(slot, accessor);
            GC_WriteBarrier(prototype, accessor);
        }
        GC_AddToRootContainer(prototype);
        *holder = prototype;
    }
    m_prototype = *holder;
    GC_WriteBarrier(this, *holder);
}

RValue* VQObjectBase::GetDisposeMethod()
{
    if (!g_GameRunning) return nullptr;
    int32_t slotId = GC_DisposeSlotId();
    if (slotId < 0) return nullptr;
    RValue* member = (m_denseSlots != nullptr && uint32_t(slotId) < m_denseCount) ? &m_denseSlots[slotId] : FindSlot(slotId);
    return member != nullptr && RValue_Kind(member) == VALUE_OBJECT ? member : nullptr;
}

// ---- Marking.

namespace {

// The marking pipeline fetches the first buckets of every queued object ahead
// of time; an object with many members would still wait for each member's cell
// and then its object in turn. All the cells are asked for first, then all the
// objects they name, so that those misses overlap.
void PrefetchEveryMember(const VarSlotMap* map)
{
    const VarSlotBucket* buckets = map->buckets;
    for (int32_t i = 0; i < map->capacity; ++i)
        if (buckets[i].hash != 0) __builtin_prefetch(buckets[i].cell);
    for (int32_t i = 0; i < map->capacity; ++i) {
        if (buckets[i].hash == 0) continue;
        const RValue* cell = buckets[i].cell;
        uint32_t kind = RValue_Kind(cell);
        if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) __builtin_prefetch(cell->obj, 1);
    }
}

}  // namespace

bool VQObjectBase::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!g_GCForceNext && m_generation > g_GCQueueFilterGeneration) return false;
    g_GCForceNext = false;
    if (m_markStamp == g_GCCycle) return false;
    m_markStamp = g_GCCycle;
    ++g_GCTouchedCount;
    m_flags &= ~OBJECT_FLAG_DISPOSED;
    if (m_kind == OBJECT_KIND_SCRIPTREF) {
        auto* method = static_cast<CScriptRef*>(this);
        GC_QueueMarkValue(&method->m_extra, this);
        GC_QueueMarkValue(&method->m_boundSelf, this);
        GC_QueueMark(method->m_staticStruct, false, this);
    }
    SetBit(bitmap, bitCount, m_tableIndex);
    GC_QueueMark(m_prototype, false, this);
    if (m_slotMap != nullptr && m_slotMap->capacity > 16) PrefetchEveryMember(m_slotMap);
    if (m_slotMap != nullptr)
        for (int32_t i = 0; i < m_slotMap->capacity; ++i)
            if (m_slotMap->buckets[i].hash != 0) GC_QueueMarkValue(m_slotMap->buckets[i].cell, this);
    if (m_denseSlots != nullptr)
        for (uint32_t i = 0; i < m_denseCount; ++i) GC_QueueMarkValue(&m_denseSlots[i], this);
    for (uint32_t i = 0; i < m_weakRefCount; ++i) GC_QueueMark(m_weakRefs[i], false, this);
    return true;
}

bool VQObjectBase::MarkSelf(uint32_t* bitmap, int32_t bitCount)
{
    if (m_markStamp == g_GCCycle) return false;
    m_markStamp = g_GCCycle;
    SetBit(bitmap, bitCount, m_tableIndex);
    return true;
}

bool VQObjectBase::MarkChildren(uint32_t* bitmap, int32_t bitCount)
{
    if (m_prototype != nullptr) m_prototype->MarkSelf(bitmap, bitCount);
    if (m_slotMap != nullptr)
        for (int32_t i = 0; i < m_slotMap->capacity; ++i) {
            if (m_slotMap->buckets[i].hash == 0) continue;
            VQObjectBase* member = MemberObject(m_slotMap->buckets[i].cell);
            if (member != nullptr) member->MarkSelf(bitmap, bitCount);
        }
    if (m_denseSlots != nullptr)
        for (uint32_t i = 0; i < m_denseCount; ++i) {
            VQObjectBase* member = MemberObject(&m_denseSlots[i]);
            if (member != nullptr) member->MarkSelf(bitmap, bitCount);
        }
    return true;
}

// ---- Freeing.

void VQObjectBase::PreFree()
{
    for (uint32_t i = 0; i < m_weakRefCount; ++i) m_weakRefs[i]->m_target = nullptr;
    MemoryManager_Free(m_weakRefs);
    m_weakRefs = nullptr;
    m_weakRefCount = 0;
}

void VQObjectBase::Free(bool keepMap)
{
    PreFree();
    FreeSlots(keepMap, nullptr);
}

void VQObjectBase::FreeDeferred(bool keepMap, GCDeferralList* deferrals) { FreeSlots(keepMap, deferrals); }

void VQSelfDeletingObject::Free(bool keepMap)
{
    VQObjectBase::Free(keepMap);
    delete this;
}

void VQSelfDeletingObject::FreeDeferred(bool keepMap, GCDeferralList* deferrals)
{
    VQObjectBase::FreeDeferred(keepMap, deferrals);
    delete this;
}

void VQObjectBase::FreeSlots(bool keepMap, GCDeferralList* deferrals)
{
    if (m_denseSlots != nullptr) {
        for (uint32_t i = 0; i < m_denseCapacity; ++i) ReleaseToUndefined(&m_denseSlots[i]);
        MemoryManager_Free(m_denseSlots);
        m_denseSlots = nullptr;
        m_denseCapacity = 0;
        m_denseCount = 0;
    }
    if (m_slotMap != nullptr) {
        VarSlotMap* map = m_slotMap;
        for (int32_t i = 0; i < map->capacity; ++i) {
            VarSlotBucket& bucket = map->buckets[i];
            if (bucket.hash == 0) continue;
            RValue* cell = bucket.cell;
            if (keepMap) {
                bucket = VarSlotBucket{nullptr, 0, 0};
                --map->count;
            }
            uint32_t kind = RValue_Kind(cell);
            if (deferrals != nullptr && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
                GCDeferralList_AddValue(deferrals, cell, true);
                continue;
            }
            ReleaseToUndefined(cell);
            RValuePool_Free(cell, deferrals);
        }
        if (!keepMap || map->capacity > 8) {
            VarSlotMap_Free(map);
            m_slotMap = nullptr;
        }
    }
    m_prototype = nullptr;
}

void VQObjectBase::FreeObject(bool keepMap)
{
    // Neither a remembered set nor the mark queue may keep the address.
    GC_NoteObjectFreed(this);
    if (m_kind == OBJECT_KIND_SCRIPTREF) {
        if (m_tableIndex >= 0) g_GCObjectTable.Recycle(m_tableIndex);
        PreFree();
        delete this;
        return;
    }
    if (m_tableIndex >= 0) {
        g_GCObjectTable.Recycle(m_tableIndex);
        m_tableIndex = -1;
        m_generation = 0;
    }
    m_className = nullptr;
    m_prototype = nullptr;
    m_flags = OBJECT_FLAG_EXTENSIBLE;
    if (IsPooledKind(m_kind)) {
        Free(keepMap);
        ObjectPool_Push(this);
        return;
    }
    bool plain = typeid(*this) == typeid(VQObjectBase);
    Free(keepMap);
    // Every class of its own deletes itself in Free. A plain object of another
    // kind (a prototype or method holder) has no such override; without this
    // it would be lost.
    if (plain) delete this;
}

// ---- Pools.

void ObjectPool_Push(VQObjectBase* object)
{
    int32_t kind = object->m_kind;
    if (kind < 0 || kind >= OBJECT_KIND_COUNT) {
        delete object;
        return;
    }
    VQObjectBase* head = g_pool[kind];
    object->m_poolNext = head;
    object->m_poolPrevious = nullptr;
    if (head != nullptr) head->m_poolPrevious = object;
    g_pool[kind] = object;
}

void ObjectPool_PushList(int32_t kind, VQObjectBase* head, VQObjectBase* tail)
{
    if (head == nullptr || kind < 0 || kind >= OBJECT_KIND_COUNT) return;
    VQObjectBase* old = g_pool[kind];
    head->m_poolPrevious = nullptr;
    tail->m_poolNext = old;
    if (old != nullptr) old->m_poolPrevious = tail;
    g_pool[kind] = head;
}

VQObjectBase* ObjectPool_Head(int32_t kind)
{
    return kind >= 0 && kind < OBJECT_KIND_COUNT ? g_pool[kind] : nullptr;
}

VQObjectBase* ObjectPool_Pop(int32_t kind)
{
    if (kind < 0 || kind >= OBJECT_KIND_COUNT || g_pool[kind] == nullptr) return nullptr;
    VQObjectBase* object = g_pool[kind];
    g_pool[kind] = object->m_poolNext;
    if (g_pool[kind] != nullptr) g_pool[kind]->m_poolPrevious = nullptr;
    object->m_poolNext = nullptr;
    object->m_poolPrevious = nullptr;
    return object;
}

void ObjectPool_Clear()
{
    for (VQObjectBase*& head : g_pool) {
        while (head != nullptr) {
            VQObjectBase* next = head->m_poolNext;
            delete head;
            head = next;
        }
    }
}

VQObjectBase* VQObjectBase_CreatePooled(int32_t slotCount, int32_t defaultSlotKind, int32_t kind, bool dense)
{
    uint32_t count = uint32_t(slotCount > 0 ? slotCount : 0);
    VQObjectBase* object = nullptr;
    if (kind >= 0 && kind < OBJECT_KIND_COUNT && g_pool[kind] != nullptr) {
        object = g_pool[kind];
        g_pool[kind] = object->m_poolNext;
        if (g_pool[kind] != nullptr) g_pool[kind]->m_poolPrevious = nullptr;
        if (object->m_denseCapacity < count) {
            // A dense array that is kept must cover the raised capacity too,
            // since the capacity is what releases walk.
            if (dense || object->m_denseSlots != nullptr) {
                uint32_t old = object->m_denseSlots != nullptr ? object->m_denseCapacity : 0;
                object->m_denseSlots = static_cast<RValue*>(MemoryManager_Resize(
                    object->m_denseSlots, uint64_t(count) * sizeof(RValue), __FILE__, __LINE__));
                std::memset(object->m_denseSlots + old, 0, size_t(count - old) * sizeof(RValue));
            }
            object->m_denseCapacity = count;
        }
        object->m_denseCount = count;
        object->m_defaultSlotKind = defaultSlotKind;
        object->m_kind = kind;
        object->m_poolNext = nullptr;
        object->m_poolPrevious = nullptr;
        object->m_prototype = nullptr;
        if (defaultSlotKind != VALUE_UNDEFINED && object->m_denseSlots != nullptr)
            for (uint32_t i = 0; i < count; ++i) object->m_denseSlots[i].kind = uint32_t(defaultSlotKind);
    } else {
        object = new VQObjectBase(int32_t(count), defaultSlotKind);
        object->m_kind = kind;
    }
    if (dense && object->m_denseSlots == nullptr && count > 0) {
        object->m_denseSlots = NewDenseArray(count, defaultSlotKind);
        object->m_denseCapacity = count;
    }
    object->Register();
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    return object;
}

#pragma once
// Base of every collected runtime object: structs, instances, method values,
// array holders, weak references, containers and prototypes.
//
// Members ("slots") are keyed by variable slot id. They live in an optional
// dense array or, as every object this runtime makes does, in a slot map whose
// values sit in fixed 16-byte cells, so member addresses survive map growth.
// Lookups for reading fall back along the prototype chain; writes always go to
// the object's own slot.
#include <cstdint>

#include "Files/Code/FunctionTypes.h"

struct RValue;
struct VarSlotMap;
struct GCDeferralList;
class CWeakRef;

// What a collected object is (the kind field of every object).
enum ObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_PROPERTY_PAIR = 2,
    OBJECT_KIND_SCRIPTREF = 3,
    OBJECT_KIND_ACCESSOR = 4,
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCE_INSTANCE = 9,
    OBJECT_KIND_SEQUENCE_TRACK = 10,
    OBJECT_KIND_ANIMCURVE = 11,
    OBJECT_KIND_ANIMCURVE_CHANNEL = 12,
    OBJECT_KIND_CURVE_POINT = 13,
    OBJECT_KIND_KEYFRAME_STORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACK_KEY = 16,
    OBJECT_KIND_TRACK_EVAL_NODE = 18,
    OBJECT_KIND_NINE_SLICE = 20,
    OBJECT_KIND_FILTER_HOST = 21,
    OBJECT_KIND_EFFECT_INSTANCE = 22,
    OBJECT_KIND_SKELETON_SKIN = 23,
    OBJECT_KIND_AUDIO_BUS = 26,
    OBJECT_KIND_AUDIO_EFFECT = 27,
    OBJECT_KIND_ZIP_FILE = 28,
    OBJECT_KIND_PROTOTYPE = 29,
};

// One free list per kind code 0 to 29.
constexpr int32_t OBJECT_KIND_COUNT = 30;

// Object flags.
constexpr int32_t OBJECT_FLAG_EXTENSIBLE = 0x1;    // members may be added and set
constexpr int32_t OBJECT_FLAG_DISPOSED = 0x2;      // the dispose method has run
constexpr int32_t OBJECT_FLAG_CONSTRUCTOR = 0x4;   // a method value that wraps a constructor
constexpr int32_t OBJECT_FLAG_MARK_QUEUED = 0x10;  // on the collector's mark queue
constexpr int32_t OBJECT_FLAG_REMEMBERED = 0x20;   // entered in a remembered set at least once

// The kind new member cells get: unset, for every object this runtime makes.
constexpr int32_t OBJECT_DEFAULT_SLOT_KIND = 0xFFFFFF;

// The member-access hooks of the script object model; null until installed.
using PropertyGetOwnHook = void (*)(VQObjectBase* object, RValue* out, const char* name);
using PropertyDeleteHook = void (*)(VQObjectBase* object, RValue* out, const char* name, bool strict);
using PropertyDefineOwnHook = int32_t (*)(VQObjectBase* object, const char* name, RValue* value, bool throwFlag);

// An accessor member of a native class prototype.
struct PropertyAccessorEntry {
    const char* name;
    ScriptFunction getter;
    ScriptFunction setter;
};

// Abstract root: the dense slot array and the first virtual operations.
class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    // Own slot, else along the prototype chain, else a new own slot.
    virtual RValue* FindSlotInherited(int32_t slotId) = 0;
    // Own slot, created when absent.
    virtual RValue* FindOrAddSlot(int32_t slotId) = 0;

    RValue* m_denseSlots = nullptr;
};

class VQObjectBase : public CInstanceBase {
public:
    // Base fields only; the object is not registered in the object table.
    explicit VQObjectBase(int32_t slotCount = 0, int32_t defaultSlotKind = OBJECT_DEFAULT_SLOT_KIND);
    ~VQObjectBase() override;
    VQObjectBase(const VQObjectBase&) = delete;
    VQObjectBase& operator=(const VQObjectBase&) = delete;

    RValue* FindSlotInherited(int32_t slotId) override;
    RValue* FindOrAddSlot(int32_t slotId) override;
    // Marks this object and queues everything it references.
    virtual bool Mark(uint32_t* bitmap, int32_t bitCount);
    // Marks this object only; true when it was not yet marked in this cycle.
    virtual bool MarkSelf(uint32_t* bitmap, int32_t bitCount);
    // MarkSelf on the prototype and on every struct or accessor member.
    virtual bool MarkChildren(uint32_t* bitmap, int32_t bitCount);
    // PreFree, then the members are freed. Classes that are not pooled delete
    // themselves here.
    virtual void Free(bool keepMap);
    // Frees the members, leaving strings and arrays to the deferral list.
    virtual void FreeDeferred(bool keepMap, GCDeferralList* deferrals);
    // Clears the target of every weak reference to this object.
    virtual void PreFree();
    // The "@@Dispose@@" member when it holds a struct or method and the game runs.
    virtual RValue* GetDisposeMethod();

    // ---- Member access by slot id.
    // Dense entry when the object has a dense array, else FindOrAddSlot.
    RValue* GetOrCreateSlot(int32_t slotId);
    // Own map only; null when absent.
    RValue* FindSlot(int32_t slotId);
    // Own map, then the prototype chain; null when absent (nothing is created).
    RValue* FindSlotInChain(int32_t slotId);

    // ---- Member access by name.
    RValue* FindProperty(const char* name);
    RValue* GetOrCreateProperty(const char* name);
    bool HasProperty(const char* name);

    bool IsExtensible() const { return (m_flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    // ---- Setters: null, and nothing changed, when the object is not extensible.
    // The stored value's flags word becomes `propertyFlags`.
    RValue* SetSlotValue(int32_t slotId, const RValue* value, uint32_t propertyFlags);
    RValue* SetSlotInt(int32_t slotId, int32_t number, uint32_t propertyFlags);
    RValue* SetSlotReal(int32_t slotId, double real, uint32_t propertyFlags);
    RValue* SetSlotString(int32_t slotId, const char* text, uint32_t propertyFlags);
    RValue* SetSlotBool(int32_t slotId, bool truth, uint32_t propertyFlags);
    RValue* SetSlotRef(int32_t slotId, int64_t ref, uint32_t propertyFlags);
    RValue* SetPropertyValue(const char* name, const RValue* value, uint32_t propertyFlags);
    RValue* SetPropertyInt(const char* name, int32_t number, uint32_t propertyFlags);
    RValue* SetPropertyReal(const char* name, double real, uint32_t propertyFlags);
    RValue* SetPropertyString(const char* name, const char* text, uint32_t propertyFlags);
    RValue* SetPropertyBool(const char* name, bool truth, uint32_t propertyFlags);
    RValue* SetPropertyInt64(const char* name, int64_t number, uint32_t propertyFlags);
    RValue* SetPropertyPointer(const char* name, void* pointer, uint32_t propertyFlags);
    RValue* SetPropertyObject(const char* name, VQObjectBase* object, uint32_t propertyFlags);
    RValue* SetPropertyRef(const char* name, int64_t ref, uint32_t propertyFlags);

    // ---- Weak references, prototypes, hooks.
    void AddWeakRef(CWeakRef* weakRef);
    void InitPrototype(VQObjectBase** holder, const char* className, const char* prototypeName,
                       const PropertyAccessorEntry* accessors, int32_t count);
    // Installs the object model's struct hooks.
    void SetStructHooks();

    // ---- Lifetime.
    // Registers the object in the object table and takes its generation.
    void Register();
    // Releases the object: out of the table, members freed, then pooled
    // (plain structs, property pairs, accessors) or deleted.
    void FreeObject(bool keepMap);
    // Frees the dense array and the map's values (strings and arrays to the
    // deferral list when one is given) and clears the prototype.
    void FreeSlots(bool keepMap, GCDeferralList* deferrals);

    VQObjectBase* m_poolNext = nullptr;
    // Previous object of the pool while pooled; for a "Locals" object, the
    // struct that encloses the running method's scope.
    VQObjectBase* m_poolPrevious = nullptr;
    VQObjectBase* m_prototype = nullptr;
    const char* m_className = nullptr;  // not owned
    PropertyGetOwnHook m_getOwnHook = nullptr;
    PropertyDeleteHook m_deleteHook = nullptr;
    PropertyDefineOwnHook m_defineOwnHook = nullptr;
    VarSlotMap* m_slotMap = nullptr;
    CWeakRef** m_weakRefs = nullptr;
    uint32_t m_weakRefCount = 0;
    uint32_t m_denseCount;
    int32_t m_flags = OBJECT_FLAG_EXTENSIBLE;
    uint32_t m_denseCapacity;
    uint32_t m_markStamp = 0;
    int32_t m_generation = 0;  // collector generation, 0 (youngest) to 4
    uint32_t m_creationStamp;
    int32_t m_tableIndex = -1;  // index in the object table, -1 when not registered
    int32_t m_kind = OBJECT_KIND_STRUCT;
    int32_t m_defaultSlotKind;

private:
    RValue* NewOwnCell(int32_t slotId, uint32_t kind);
    RValue* StoreSlot(RValue* slot, uint32_t propertyFlags);
};

// A collectable class of its own that is not pooled: when the collector
// disposes of it, its members are freed as for any object (weak references
// let go, slots released, or left to the deferral list on the collector
// thread) and the object deletes itself.
class VQSelfDeletingObject : public VQObjectBase {
public:
    using VQObjectBase::VQObjectBase;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCDeferralList* deferrals) override;
};

// A plain object (struct, "Locals", accessor, prototype) taken from its kind's
// pool or made new, registered and extensible. The dense flag asks for a dense
// slot array; the runtime always passes 0 and the unset default kind.
VQObjectBase* VQObjectBase_CreatePooled(int32_t slotCount, int32_t defaultSlotKind, int32_t kind, bool dense);
// The own slot of `object`, created unset when absent.
RValue* VQObjectBase_GetOrCreateOwnSlot(VQObjectBase* object, int32_t slotId);
// Deletes every pooled object and empties the pools.
void ObjectPool_Clear();
// The head of a kind's pool (for tests and the collector's hand-back).
VQObjectBase* ObjectPool_Head(int32_t kind);
// Puts an object at the head of its kind's pool.
void ObjectPool_Push(VQObjectBase* object);
// Puts a list of objects of one kind, linked both ways through their pool links
// from head to tail, in front of that kind's pool at once.
void ObjectPool_PushList(int32_t kind, VQObjectBase* head, VQObjectBase* tail);
// Takes the head object out of its kind's pool (null when the pool is empty);
// the caller deletes it.
VQObjectBase* ObjectPool_Pop(int32_t kind);

#pragma once
// Base of every collected runtime object: structs, instances, method values,
// array holders, weak references, containers and prototypes.
//
// Least form: the object kind, the collector generation and the two member-slot
// lookups, which give null until objects hold member slots. Fields and virtual
// operations join here in their final order as objects grow.
#include <cstdint>

struct RValue;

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

// Abstract root: the dense slot array and the first virtual operations.
class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* FindSlotInherited(int32_t slotId) = 0;
    virtual RValue* FindOrAddSlot(int32_t slotId) = 0;

    RValue* m_denseSlots = nullptr;
};

class VQObjectBase : public CInstanceBase {
public:
    explicit VQObjectBase(int32_t slotCount = 0, int32_t defaultSlotKind = 0xFFFFFF)
        : m_defaultSlotKind(defaultSlotKind)
    {
        (void)slotCount;
    }
    ~VQObjectBase() override = default;

    // Own slot, else along the prototype chain, else a new own slot.
    RValue* FindSlotInherited(int32_t slotId) override
    {
        (void)slotId;
        return nullptr;
    }
    // Own slot, created when absent.
    RValue* FindOrAddSlot(int32_t slotId) override
    {
        (void)slotId;
        return nullptr;
    }

    VQObjectBase* m_prototype = nullptr;
    int32_t m_flags = 1;         // 0x1 extensible
    int32_t m_generation = 0;    // collector generation, 0 (youngest) to 4
    int32_t m_tableIndex = -1;   // index in the object table, -1 when not registered
    int32_t m_kind = OBJECT_KIND_STRUCT;
    int32_t m_defaultSlotKind;
};

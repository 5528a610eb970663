#include "Files/Variable/VariableAccess.h"

#include <cstring>
#include <initializer_list>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableNames.h"

bool g_InstanceNotFound = false;
int32_t g_GlobalVariableCount = 0;

namespace {

const InstanceTargetServices* g_services = nullptr;

constexpr uint32_t kGoneFlags = INSTANCE_FLAG_MARKED_FOR_DELETION | INSTANCE_FLAG_DESTROY_PENDING;
constexpr uint32_t kNotLiveFlags = kGoneFlags | INSTANCE_FLAG_DEACTIVATED;

// Publishes the object whose member is being worked on, restored on exit.
class MemberOwnerScope {
public:
    explicit MemberOwnerScope(VQObjectBase* owner) : m_saved(g_CurrentMemberOwner) { g_CurrentMemberOwner = owner; }
    ~MemberOwnerScope() { g_CurrentMemberOwner = m_saved; }
    MemberOwnerScope(const MemberOwnerScope&) = delete;
    MemberOwnerScope& operator=(const MemberOwnerScope&) = delete;
    void Set(VQObjectBase* owner) { g_CurrentMemberOwner = owner; }

private:
    VQObjectBase* m_saved;
};

bool IsInstance(const VQObjectBase* object) { return object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE; }

bool IsInstanceBuiltin(const VQObjectBase* object, int32_t id)
{
    return id >= 0 && id <= VARIABLE_BUILTIN_ID_BOUND && id < BuiltinVariable_InstanceCount() && IsInstance(object);
}

uint32_t FlagsOf(CInstance* instance) { return g_services != nullptr ? g_services->flags(instance) : 0; }

CInstance* FindById(int32_t id) { return g_services != nullptr ? g_services->findById(id) : nullptr; }

const char* ObjectName(int32_t index) { return g_services != nullptr ? g_services->objectName(index) : nullptr; }

int32_t ObjectIndexOf(CInstance* instance)
{
    return g_services != nullptr && instance != nullptr ? g_services->objectIndexOf(instance) : -1;
}

bool HasRoom() { return g_services != nullptr && g_services->hasRoom(); }

// Walks a list, calling `visit` on each instance until it returns false.
template <typename Visit>
void ForEach(int32_t list, int32_t objectIndex, Visit visit)
{
    if (g_services == nullptr) return;
    g_services->forEach(
        list, objectIndex,
        [](CInstance* instance, void* user) { return (*static_cast<Visit*>(user))(instance); }, &visit);
}

bool Descends(CInstance* instance, int32_t objectIndex)
{
    return g_services != nullptr && g_services->objectIsOrDescends(g_services->objectIndexOf(instance), objectIndex);
}

// The first instance of an object (its own and its descendants' list, then the
// two change lists) whose flags pass `usable`; null when none.
CInstance* FirstOfObject(int32_t objectIndex, uint32_t excludedFlags)
{
    CInstance* found = nullptr;
    auto pick = [&](CInstance* instance) {
        if ((FlagsOf(instance) & excludedFlags) != 0) return true;
        found = instance;
        return false;
    };
    ForEach(INSTANCE_LIST_OBJECT, objectIndex, pick);
    for (int32_t list : {INSTANCE_LIST_OBJECT_CHANGE, INSTANCE_LIST_ACTIVATION}) {
        if (found != nullptr) break;
        ForEach(list, objectIndex, [&](CInstance* instance) {
            if (!Descends(instance, objectIndex)) return true;
            return pick(instance);
        });
    }
    return found;
}

CInstance* FirstActive()
{
    CInstance* found = nullptr;
    ForEach(INSTANCE_LIST_ACTIVE, -1, [&](CInstance* instance) {
        if ((FlagsOf(instance) & kNotLiveFlags) != 0) return true;
        found = instance;
        return false;
    });
    return found;
}

int32_t TargetNumber(const RValue* target)
{
    switch (RValue_Kind(target)) {
    case VALUE_INT32:
    case VALUE_REF:
        return target->v32;
    case VALUE_REAL:
        return Real_TruncToInt32(target->real);
    default:
        return RValue_ToInt32(target);
    }
}

bool IsTargetNumberKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF;
}

void ReportIndexError(int32_t target, int32_t id, int32_t arrayIndex)
{
    RuntimeError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_PendingIndexError.index,
                 g_PendingIndexError.length, target, id, id, arrayIndex);
}

void ReportNoInstance(int32_t target)
{
    const char* name = ObjectName(target);
    RuntimeError("Unable to find any instance for object index '%d' name '%s'", target, name != nullptr ? name : "(null)");
}

// Reads an own member by slot, through accessors and elements; the owner
// published while the element path runs.
bool ReadSlot(VQObjectBase* owner, RValue* slot, CInstance* self, int32_t arrayIndex, RValue* out, bool prepare,
              bool extra)
{
    MemberOwnerScope scope(owner);
    return RValueArray_GetElement(out, slot, self, arrayIndex, prepare, extra);
}

int64_t BytesLeft(const IBuffer* buffer)
{
    int64_t left = int64_t(buffer->size) - buffer->position;
    return left > 0 ? left : 0;
}

bool ReadInt(IBuffer* buffer, int32_t* out)
{
    LocalValue field;
    if (buffer->Read(buffer_s32, &field.v) != BUFFER_OK) return false;
    *out = RValue_ToInt32(&field.v);
    return true;
}

void WriteInt(IBuffer* buffer, int32_t number)
{
    RValue field;
    field.flags = 0;
    field.v32 = number;
    field.kind = VALUE_INT32;
    buffer->Write(buffer_s32, &field);
}

// Reads one saved value into a member of the global object; false when damaged.
bool ReadSavedValue(IBuffer* buffer, VQObjectBase* global, RValue* out)
{
    LocalValue read;
    bool ok = RValue_ReadFromBuffer(&read.v, buffer);
    SavedValue_Sanitise(&read.v, 0);
    if (!ok) return false;
    // Structs and methods have no saved form (they read back as a null
    // struct): the member keeps what it holds, the root container included.
    if (RValue_Kind(&read.v) == VALUE_OBJECT) return true;
    ContextStackScope holder(global);
    RValue_Assign(out, &read.v);
    return true;
}

}  // namespace

// A value read back from a saved game: pointers and unknown kinds become
// undefined, also inside arrays; a saved game never hands out raw addresses.
void SavedValue_Sanitise(RValue* value, int32_t depth)
{
    uint32_t kind = RValue_Kind(value);
    bool known = kind <= VALUE_REF || kind == VALUE_UNSET;
    if (!known || (value->kind & ~RVALUE_KIND_MASK) != 0 || kind == VALUE_PTR || kind == VALUE_ITERATOR ||
        kind == VALUE_ACCESSOR) {
        // A string or array read under a kind word with stray high bits was
        // made all the same: it is released, not dropped.
        RValue_ReleaseIfRef(value);
        value->bits = 0;
        value->flags = 0;
        value->kind = VALUE_UNDEFINED;
        return;
    }
    // Reading stops at the same depth, so every element read is reached.
    if (kind == VALUE_ARRAY && value->arr != nullptr && depth <= VALUE_NESTING_LIMIT) {
        ArrayRef* array = value->arr;
        for (int32_t i = 0; i < array->length; ++i) SavedValue_Sanitise(&array->items[i], depth + 1);
    }
}

void InstanceTargets_SetServices(const InstanceTargetServices* services) { g_services = services; }

// ---- One object.

bool Variable_GetOnObject(VQObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool prepare, bool extra)
{
    if (object == nullptr) return false;
    if (IsInstanceBuiltin(object, id)) return BuiltinVariable_Get(AsInstance(object), id, arrayIndex, out);
    VQObjectBase* owner = object;
    RValue* slot = object->FindSlot(id);
    for (VQObjectBase* link = object->m_prototype; slot == nullptr && link != nullptr; link = link->m_prototype) {
        slot = link->FindSlot(id);
        if (slot != nullptr) owner = link;
    }
    if (slot == nullptr) {
        if (!prepare) {
            RValue_ReleaseIfRef(out);
            RValue_InitUnset(out);
            out->flags = 0;
            return false;
        }
        slot = VQObjectBase_GetOrCreateOwnSlot(object, id);
        ArrayRef* array = ArrayRef_Create();
        RValue_ReleaseIfRef(slot);
        slot->arr = array;
        slot->flags = 0;
        slot->kind = VALUE_ARRAY;
        GC_WriteBarrier(object, array->owner);
    }
    return ReadSlot(owner, slot, AsInstance(object), arrayIndex, out, prepare, extra);
}

bool Variable_SetOnObject(VQObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (object == nullptr) return false;
    if (IsInstanceBuiltin(object, id)) {
        if (BuiltinVariable_CanSet(id)) return BuiltinVariable_Set(AsInstance(object), id, arrayIndex, value);
        RuntimeError("unable to set built in variable %s\n", BuiltinVariable_Name(id));
        return false;
    }
    ContextStackScope holder(object);
    RValue* slot = object->FindSlot(id);
    if (slot == nullptr && object->m_prototype != nullptr) {
        RValue* inherited = object->m_prototype->FindSlot(id);
        if (inherited != nullptr && RValue_IsAccessorObject(inherited)) {
            RValueArray_SetElement(inherited, value, AsInstance(object), arrayIndex);
            return true;
        }
    }
    if (slot == nullptr) slot = object->GetOrCreateSlot(id);
    RValueArray_SetElement(slot, value, AsInstance(object), arrayIndex);
    return true;
}

// ---- Targets.

CInstance* Instance_FindForTarget(int32_t target)
{
    if (target >= VARIABLE_NAMED_FIRST_ID) {
        CInstance* instance = FindById(target);
        return instance != nullptr && (FlagsOf(instance) & kGoneFlags) == 0 ? instance : nullptr;
    }
    if (target >= 0) return FirstOfObject(target, kNotLiveFlags);
    if (target == TARGET_ALL) return FirstActive();
    if (target == TARGET_GLOBAL) return AsInstance(g_GlobalObject);
    return nullptr;
}

bool Variable_GetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, bool prepare, bool extra)
{
    uint32_t kind = RValue_Kind(target);
    if (kind == VALUE_OBJECT) {
        VQObjectBase* object = target->obj;
        if (Variable_GetOnObject(object, id, arrayIndex, out, prepare, extra)) return true;
        if (g_PendingIndexError.set != 0)
            ReportIndexError(IsInstance(object) ? ObjectIndexOf(AsInstance(object)) : -1, id, arrayIndex);
        else if (g_InstanceNotFound)
            ReportNoInstance(-1);
        else
            RuntimeError("Unable to get variable %s from object %p\n", Variable_SlotName(object, id),
                         static_cast<void*>(object));
        return false;
    }
    int32_t number = TargetNumber(target);
    bool found = true;
    if (number >= 0) {
        CInstance* instance = Instance_FindForTarget(number);
        if (instance == nullptr) return true;
        found = Variable_GetOnObject(AsObject(instance), id, arrayIndex, out, prepare, extra);
    } else if (number == TARGET_GLOBAL) {
        found = Variable_GetOnObject(g_GlobalObject, id, arrayIndex, out, prepare, extra);
    } else if (number == TARGET_NOONE) {
        RValue_ReleaseIfRef(out);
        out->bits = 0;
        out->flags = 0;
        out->kind = VALUE_UNDEFINED;
        return true;
    } else if (number == TARGET_ALL) {
        if (!HasRoom()) return false;
        CInstance* instance = FirstActive();
        found = instance != nullptr && Variable_GetOnObject(AsObject(instance), id, arrayIndex, out, prepare, extra);
    } else {
        found = false;
    }
    if (found) return true;
    if (g_PendingIndexError.set != 0)
        ReportIndexError(number, id, arrayIndex);
    else if (g_InstanceNotFound)
        ReportNoInstance(number);
    else
        RuntimeError("Variable Get %d (%d, %d)", number, id, arrayIndex);
    return false;
}

bool Variable_GetOnInstanceTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool prepare, bool extra)
{
    CInstance* instance = nullptr;
    if (target >= 0 || target == TARGET_ALL) instance = Instance_FindForTarget(target);
    if (instance == nullptr) {
        g_InstanceNotFound = true;
        return false;
    }
    return Variable_GetOnObject(AsObject(instance), id, arrayIndex, out, prepare, extra);
}

bool Variable_GetOnTargetOrReport(int32_t target, int32_t id, int32_t arrayIndex, RValue* out)
{
    bool notFoundBefore = g_InstanceNotFound;
    g_InstanceNotFound = false;
    bool found = Variable_GetOnInstanceTarget(target, id, arrayIndex, out, false, false);
    bool missing = g_InstanceNotFound;
    g_InstanceNotFound = notFoundBefore;
    if (found) return true;
    if (g_PendingIndexError.set != 0)
        ReportIndexError(target, id, arrayIndex);
    else if (missing)
        ReportNoInstance(target);
    else
        RuntimeError("Variable Get %d (%d, %d)", target, id, arrayIndex);
    return false;
}

void Variable_GetOnTargetWithSelf(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, CInstance* self,
                                  CInstance* other)
{
    uint32_t kind = RValue_Kind(target);
    if (kind == VALUE_OBJECT) {
        Variable_GetOnObject(target->obj, id, arrayIndex, out, false, false);
        return;
    }
    if (!IsTargetNumberKind(kind)) return;
    int32_t number = TargetNumber(target);
    if (number == TARGET_SELF || number == TARGET_OTHER) {
        // Self and other are read where they are: the instance (or struct)
        // that their id would name again.
        CInstance* chosen = number == TARGET_SELF ? self : other;
        if (chosen != nullptr) {
            Variable_GetOnObject(AsObject(chosen), id, arrayIndex, out, false, false);
            return;
        }
    }
    Variable_GetOnTargetOrReport(number, id, arrayIndex, out);
}

bool Variable_SetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value)
{
    uint32_t kind = RValue_Kind(target);
    if (kind == VALUE_OBJECT) return Variable_SetOnObject(target->obj, id, arrayIndex, value);
    if (!IsTargetNumberKind(kind)) return false;
    int32_t number = TargetNumber(target);
    if (number == TARGET_ALL) {
        if (!HasRoom()) return false;
        bool any = false;
        ForEach(INSTANCE_LIST_ACTIVE, -1, [&](CInstance* instance) {
            if ((FlagsOf(instance) & kNotLiveFlags) != 0) return true;
            any = true;
            Variable_SetOnObject(AsObject(instance), id, arrayIndex, value);
            return true;
        });
        if (!any) RuntimeError("Unable to find any instance for object index '%d'", number);
        return any;
    }
    if (number >= VARIABLE_NAMED_FIRST_ID) {
        CInstance* instance = FindById(number);
        if (instance == nullptr) {
            RuntimeError("Unable to find any instance for object index '%d'", number);
            return false;
        }
        if ((FlagsOf(instance) & kGoneFlags) != 0) return false;
        return Variable_SetOnObject(AsObject(instance), id, arrayIndex, value);
    }
    if (number >= 0) {
        bool found = false;
        ForEach(INSTANCE_LIST_OBJECT, number, [&](CInstance* instance) {
            if ((FlagsOf(instance) & kNotLiveFlags) != 0) return true;
            found = true;
            Variable_SetOnObject(AsObject(instance), id, arrayIndex, value);
            return true;
        });
        for (int32_t list : {INSTANCE_LIST_OBJECT_CHANGE, INSTANCE_LIST_ACTIVATION}) {
            ForEach(list, number, [&](CInstance* instance) {
                if (!Descends(instance, number)) return true;
                // A matching entry counts as found even when it is not live.
                found = true;
                if ((FlagsOf(instance) & kNotLiveFlags) == 0)
                    Variable_SetOnObject(AsObject(instance), id, arrayIndex, value);
                return true;
            });
        }
        if (!found) ReportNoInstance(number);
        return found;
    }
    if (number == TARGET_GLOBAL) return Variable_SetOnObject(g_GlobalObject, id, arrayIndex, value);
    return false;
}

bool Variable_SetOnTargetDirect(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value)
{
    uint32_t kind = RValue_Kind(target);
    if (kind == VALUE_OBJECT) return Variable_SetOnObject(target->obj, id, arrayIndex, value);
    if (!IsTargetNumberKind(kind)) return false;
    auto store = [&](CInstance* instance) {
        VQObjectBase* object = AsObject(instance);
        ContextStackScope holder(object);
        RValueArray_SetElement(VQObjectBase_GetOrCreateOwnSlot(object, id), value, instance, arrayIndex);
    };
    int32_t number = TargetNumber(target);
    if (number == TARGET_ALL) {
        ForEach(INSTANCE_LIST_ACTIVE, -1, [&](CInstance* instance) {
            if ((FlagsOf(instance) & kNotLiveFlags) == 0) store(instance);
            return true;
        });
        return true;
    }
    if (number < 0) return false;
    if (number >= VARIABLE_NAMED_FIRST_ID) {
        CInstance* instance = FindById(number);
        if (instance != nullptr && (FlagsOf(instance) & kGoneFlags) == 0) store(instance);
        return true;
    }
    ForEach(INSTANCE_LIST_OBJECT, number, [&](CInstance* instance) {
        if ((FlagsOf(instance) & kNotLiveFlags) == 0) store(instance);
        return true;
    });
    ForEach(INSTANCE_LIST_OBJECT_CHANGE, number, [&](CInstance* instance) {
        if (Descends(instance, number) && (FlagsOf(instance) & kNotLiveFlags) == 0) store(instance);
        return true;
    });
    return true;
}

const char* Variable_TargetObjectName(CInstance* self, CInstance* other, int32_t target)
{
    VQObjectBase* object = nullptr;
    if (target == TARGET_SELF)
        object = AsObject(self);
    else if (target == TARGET_OTHER)
        object = AsObject(other);
    else
        object = AsObject(Instance_FindForTarget(target));
    const char* name = nullptr;
    if (object != nullptr) {
        if (IsInstance(object)) {
            name = ObjectName(ObjectIndexOf(AsInstance(object)));
        } else if (object->m_kind == OBJECT_KIND_SCRIPTREF) {
            return "function";
        } else if (object->m_kind == OBJECT_KIND_PROPERTY_PAIR) {
            return "accessor";
        } else {
            name = object->m_className;
            if (name != nullptr && std::strncmp(name, "pkx_Script_", 10) == 0) name += 11;
            if (name != nullptr && std::strcmp(name, "___struct___") == 0) return "struct";
        }
    }
    if (name == nullptr) {
        g_InstanceNotFound = true;
        return "<unknown_object>";
    }
    return name;
}

void Variable_ReportUnsetRead(VQObjectBase* object, int32_t id, int32_t arrayIndex)
{
    bool notFoundBefore = g_InstanceNotFound;
    const char* scope = object == g_GlobalObject ? "global"
                                                 : Variable_TargetObjectName(AsInstance(object), nullptr, TARGET_SELF);
    g_InstanceNotFound = notFoundBefore;
    RuntimeError("Variable %s.%s(%d, %d) not set before reading it.", scope, Variable_SlotName(object, id), id,
                 arrayIndex);
}

// ---- Globals.

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out, bool prepare, bool extra)
{
    VQObjectBase* global = g_GlobalObject;
    if (global == nullptr) return false;
    RValue* slot = VQObjectBase_GetOrCreateOwnSlot(global, id);
    if (prepare && RValue_Kind(slot) != VALUE_ARRAY) {
        RValue_ReleaseIfRef(slot);
        ArrayRef* array = ArrayRef_Create();
        slot->arr = array;
        slot->kind = VALUE_ARRAY;
        GC_WriteBarrier(global, array->owner);
    }
    bool result = ReadSlot(global, slot, AsInstance(global), arrayIndex, out, prepare, extra);
    if (RValue_Kind(out) == VALUE_UNSET) {
        int32_t function = -1;
        if (Function_Lookup(Variable_SlotName(global, id), &function) && function >= 0 && function < Function_Count()) {
            Method_CreateNative(out, Function_Entry(function)->function, Function_Entry(function)->argCount);
            return true;
        }
    }
    return result;
}

bool Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value)
{
    VQObjectBase* global = g_GlobalObject;
    if (global == nullptr) return false;
    ContextStackScope holder(global);
    RValue* slot = VQObjectBase_GetOrCreateOwnSlot(global, id);
    bool wasUnset = RValue_Kind(slot) == VALUE_UNSET;
    uint32_t flags = slot->flags;
    RValueArray_SetElement(slot, value, AsInstance(global), arrayIndex);
    slot->flags = wasUnset ? 7u : flags;
    return true;
}

// ---- Saved games.

void Variable_SaveGlobals(IBuffer* buffer)
{
    VQObjectBase* global = g_GlobalObject;
    RValue unset;
    RValue_InitUnset(&unset);
    unset.flags = 0;

    WriteInt(buffer, g_GlobalVariableCount);
    for (int32_t i = 0; i < g_GlobalVariableCount; ++i) {
        RValue* slot = global != nullptr ? global->FindSlot(i) : nullptr;
        RValue_WriteToBuffer(slot != nullptr ? slot : &unset, buffer);
    }
    int32_t flagCount = Variable_GlobalFlagCount();
    WriteInt(buffer, flagCount);
    for (int32_t i = 0; i < flagCount; ++i) WriteInt(buffer, Variable_GlobalFlags()[i]);

    VarSlotMap* map = global != nullptr ? global->m_slotMap : nullptr;
    WriteInt(buffer, map != nullptr ? map->count : 0);
    if (map == nullptr) return;
    for (int32_t i = 0; i < map->capacity; ++i) {
        const VarSlotBucket& bucket = map->buckets[i];
        if (bucket.hash == 0) continue;
        WriteInt(buffer, bucket.key);
        LocalValue member;
        ReadSlot(global, bucket.cell, AsInstance(global), ARRAY_INDEX_NONE, &member.v, false, false);
        if (RValue_Kind(&member.v) == VALUE_UNSET) {
            int32_t function = -1;
            if (Function_Lookup(Variable_SlotName(global, bucket.key), &function) && function >= 0 &&
                function < Function_Count())
                Method_CreateNative(&member.v, Function_Entry(function)->function,
                                    Function_Entry(function)->argCount);
        }
        RValue_WriteToBuffer(&member.v, buffer);
    }
}

bool Variable_LoadGlobals(IBuffer* buffer)
{
    VQObjectBase* global = g_GlobalObject;
    if (global == nullptr) return false;
    // Every number and every value takes at least four bytes: counts larger
    // than the rest of the buffer can hold are damaged data.
    auto fits = [buffer](int32_t count, int64_t bytesEach) {
        return count >= 0 && int64_t(count) * bytesEach <= BytesLeft(buffer);
    };

    int32_t count = 0;
    if (!ReadInt(buffer, &count)) return false;
    if (count != g_GlobalVariableCount) {
        DebugConsole_Printf("Save game format has changed\n");
        return false;
    }
    if (!fits(count, 4)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadSavedValue(buffer, global, VQObjectBase_GetOrCreateOwnSlot(global, i))) return false;
    }

    int32_t flagCount = 0;
    if (!ReadInt(buffer, &flagCount) || !fits(flagCount, 4)) return false;
    uint8_t* flags = Variable_ResizeGlobalFlags(flagCount);
    for (int32_t i = 0; i < flagCount; ++i) {
        int32_t flag = 0;
        if (!ReadInt(buffer, &flag)) return false;
        flags[i] = uint8_t(flag);
    }

    int32_t memberCount = 0;
    if (!ReadInt(buffer, &memberCount) || !fits(memberCount, 8)) return false;
    int32_t current = global->m_slotMap != nullptr ? global->m_slotMap->count : 0;
    if (memberCount != current) DebugConsole_Printf("Save game format has changed\n");
    for (int32_t i = 0; i < memberCount; ++i) {
        int32_t id = 0;
        LocalValue value;
        RValue_InitUnset(&value.v);
        if (!ReadInt(buffer, &id) || !ReadSavedValue(buffer, global, &value.v)) return false;
        if (RValue_Kind(&value.v) != VALUE_UNSET) Variable_SetGlobal(id, ARRAY_INDEX_NONE, &value.v);
    }
    return true;
}

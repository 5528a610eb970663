#include "Files/Function/Function_Variable.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/VariableNames.h"

namespace {

constexpr uint32_t kNotLive = INSTANCE_FLAG_MARKED_FOR_DELETION | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;
constexpr int32_t kDefaultCloneDepth = 128;

bool IsInstanceObject(const VQObjectBase* object) { return object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE; }

// The object the first argument names: a struct value as it is, else the first
// instance of the target number.
VQObjectBase* TargetObject(RValue* args, CInstance* self, CInstance* other)
{
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) return args[0].obj;
    InstanceIterator iterator;
    InstanceIterator_Init(&iterator, ArgAsInt32(args, 0), self, other, false);
    return AsObject(iterator.Next());
}

int32_t ResolveForReading(const char* name)
{
    const int32_t builtin = BuiltinVariable_Find(name);
    return builtin >= 0 ? builtin : Variable_FindSlot(nullptr, name);
}

int32_t ResolveForWriting(const char* name)
{
    const int32_t builtin = BuiltinVariable_Find(name);
    return builtin >= 0 ? builtin : Variable_FindOrAddSlot(nullptr, name);
}

void ResultBool(RValue& result, bool truth)
{
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitBool(&result, truth);
}

void ResultReal(RValue& result, double number)
{
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitReal(&result, number);
}

void UnsetToUndefined(RValue& result)
{
    if (RValue_Kind(&result) == VALUE_UNSET) RValue_InitUndefined(&result);
}

// The two name checks of the writing built-ins; the write goes on regardless.
void CheckWriteName(const char* name, const char* emptyMessage)
{
    if (name[0] == '@' && name[1] == '@')
        RuntimeError("illegal to use internal names (names that start with @@)");
    else if (name[0] == '\0')
        RuntimeError("%s", emptyMessage);
}

// ---- Existence.

bool InstanceHas(VQObjectBase* object, int32_t id)
{
    LocalValue value;
    return Variable_GetOnObject(object, id, ARRAY_INDEX_NONE, &value.v, false, false) &&
           RValue_Kind(&value.v) != VALUE_UNSET;
}

bool ObjectHas(VQObjectBase* object, int32_t id)
{
    if (IsInstanceObject(object)) return InstanceHas(object, id);
    return object->FindSlotInChain(id) != nullptr;
}

bool TargetHas(RValue* args, CInstance* self, CInstance* other, int32_t id)
{
    if (id < 0) return false;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) return args[0].obj != nullptr && ObjectHas(args[0].obj, id);
    InstanceIterator iterator;
    InstanceIterator_Init(&iterator, ArgAsInt32(args, 0), self, other, false);
    for (CInstance* instance = iterator.Next(); instance != nullptr; iterator.Advance(), instance = iterator.Next()) {
        if ((instance->m_Instflags & kNotLive) != 0) continue;
        if (InstanceHas(AsObject(instance), id)) return true;
    }
    return false;
}

void F_GlobalExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = ResolveForReading(ArgAsString(args, 0));
    bool found = false;
    if (id >= 0 && g_GlobalObject != nullptr) {
        LocalValue value;
        found = Variable_GetOnObject(g_GlobalObject, id, ARRAY_INDEX_NONE, &value.v, false, false) &&
                RValue_Kind(&value.v) != VALUE_UNSET;
    }
    ResultBool(result, found);
}

void F_GlobalGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ArgAsString(args, 0);
    const int32_t builtin = BuiltinVariable_Find(name);
    if (builtin >= 0 && builtin < BuiltinVariable_InstanceCount()) return;
    if (g_GlobalObject == nullptr) return;
    if (builtin >= 0) {
        BuiltinVariable_Get(AsInstance(g_GlobalObject), builtin, ARRAY_INDEX_NONE, &result);
    } else {
        const int32_t id = Variable_FindSlot(nullptr, name);
        if (id >= 0) Variable_GetOnObject(g_GlobalObject, id, ARRAY_INDEX_NONE, &result, false, false);
    }
    UnsetToUndefined(result);
}

void F_GlobalSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ArgAsString(args, 0);
    const int32_t builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) {
        if (builtin >= BuiltinVariable_InstanceCount() && BuiltinVariable_CanSet(builtin))
            BuiltinVariable_Set(AsInstance(g_GlobalObject), builtin, ARRAY_INDEX_NONE, &args[1]);
        return;
    }
    if (g_GlobalObject == nullptr) return;
    Variable_SetGlobal(Variable_FindOrAddSlot(nullptr, name), ARRAY_INDEX_NONE, &args[1]);
}

void F_Exists(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    ResultBool(result, TargetHas(args, self, other, ResolveForReading(ArgAsString(args, 1))));
}

void F_ExistsFromHash(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    ResultBool(result, TargetHas(args, self, other, ArgAsInt32(args, 1)));
}

// ---- Reading and writing.

void GetById(RValue& result, VQObjectBase* object, int32_t id)
{
    if (object == nullptr || id < 0) return;
    Variable_GetOnObject(object, id, ARRAY_INDEX_NONE, &result, false, false);
    UnsetToUndefined(result);
}

void F_Get(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    VQObjectBase* object = TargetObject(args, self, other);
    if (object == nullptr) return;
    GetById(result, object, ResolveForReading(ArgAsString(args, 1)));
}

void F_GetFromHash(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    GetById(result, TargetObject(args, self, other), ArgAsInt32(args, 1));
}

void SetByName(VQObjectBase* object, const char* name, RValue* value)
{
    CheckWriteName(name, "variable_struct_set: illegal to use empty names");
    if (object == nullptr) return;
    Variable_SetOnObject(object, ResolveForWriting(name), ARRAY_INDEX_NONE, value);
}

void F_Set(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    SetByName(TargetObject(args, self, other), ArgAsString(args, 1), &args[2]);
}

void F_SetFromHash(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    VQObjectBase* object = TargetObject(args, self, other);
    if (object != nullptr) Variable_SetOnObject(object, ArgAsInt32(args, 1), ARRAY_INDEX_NONE, &args[2]);
}

// variable_struct_set_pre / _post: the write, with the new or the previous value
// as the result.
void SetPrePost(RValue& result, CInstance* self, CInstance* other, RValue* args, bool post)
{
    const char* name = ArgAsString(args, 1);
    CheckWriteName(name, post ? "variable_struct_set: illegal to use empty names" : "illegal to use empty names");
    VQObjectBase* object = TargetObject(args, self, other);
    if (object == nullptr) return;
    const int32_t id = ResolveForWriting(name);
    if (object != g_GlobalObject && id > VARIABLE_BUILTIN_ID_BOUND) {
        ContextStackScope holder(object);
        RValue* slot = VQObjectBase_GetOrCreateOwnSlot(object, id);
        if (post) RValue_Assign(&result, slot);
        RValue_Assign(slot, &args[2]);
    } else {
        if (post) Variable_GetOnObject(object, id, ARRAY_INDEX_NONE, &result, false, false);
        Variable_SetOnObject(object, id, ARRAY_INDEX_NONE, &args[2]);
    }
    if (!post) RValue_Assign(&result, &args[2]);
}

void F_SetPre(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    SetPrePost(result, self, other, args, false);
}

void F_SetPost(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    SetPrePost(result, self, other, args, true);
}

// ---- Members.

void F_GetNames(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    VQObjectBase* object = TargetObject(args, self, other);
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitNewArray(&result, 0);
    if (object == nullptr || object->m_slotMap == nullptr) return;
    const VarSlotMap* map = object->m_slotMap;
    ArrayRef* array = result.arr;
    RValueArray_Resize(array, map->count);
    int32_t kept = 0;
    for (int32_t i = 0; i < map->capacity; ++i) {
        if (map->buckets[i].hash <= 0) continue;
        const char* name = Variable_SlotName(object, map->buckets[i].key);
        if (name == nullptr || std::strncmp(name, "<u", 2) == 0) continue;
        RValue* item = ArrayRef_ItemAt(array, kept++);
        RValue_InitString(item, name);
    }
    RValueArray_Resize(array, kept);
}

void F_NamesCount(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    VQObjectBase* object = TargetObject(args, self, other);
    if (object == nullptr) {
        ResultReal(result, -1);
        return;
    }
    ResultReal(result, object->m_slotMap != nullptr ? object->m_slotMap->count : 0);
}

void RemoveById(VQObjectBase* object, int32_t id, const char* name)
{
    if (object == nullptr || id < 0 || object->m_slotMap == nullptr) return;
    RValue* cell = object->m_slotMap->Remove(id);
    if (cell == nullptr && name != nullptr && id <= VARIABLE_BUILTIN_ID_BOUND) {
        // A built-in name that the struct holds as a member of its own.
        const int32_t named = Variable_FindNamed(name);
        if (named >= 0) cell = object->m_slotMap->Remove(named);
    }
    if (cell == nullptr) return;
    RValue_ReleaseIfRef(cell);
    RValue_InitUndefined(cell);
    RValuePool_Free(cell, nullptr);
}

void F_Remove(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    VQObjectBase* object = TargetObject(args, self, other);
    if (object == nullptr) return;
    const char* name = ArgAsString(args, 1);
    RemoveById(object, ResolveForReading(name), name);
}

void F_RemoveFromHash(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    RemoveById(TargetObject(args, self, other), ArgAsInt32(args, 1), nullptr);
}

void F_StructForeach(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    if (args[0].kind != VALUE_OBJECT) {
        RuntimeError("struct_foreach :: argument 0 should be of type struct");
        return;
    }
    RValue* callable = ArgAsCallable(args, 1, self, other);
    VQObjectBase* object = args[0].obj;
    if (callable == nullptr || object == nullptr) return;
    // The table is read afresh at every step: the callable may add or remove members.
    for (int32_t i = 0; object->m_slotMap != nullptr && i < object->m_slotMap->capacity; ++i) {
        const VarSlotBucket bucket = object->m_slotMap->buckets[i];
        if (bucket.hash <= 0) continue;
        LocalValue name;
        LocalValue value;
        RValue_InitString(&name.v, Variable_SlotName(object, bucket.key));
        RValue_CopyInto(&value.v, bucket.cell);
        RValue* pointers[2] = {&name.v, &value.v};
        Method_TryCall(self, other, nullptr, callable, 2, pointers);
    }
}

// ---- Hashes and statics.

void F_GetHash(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ArgAsString(args, 0);
    ResultReal(result, std::strcmp(name, "@@Dispose@@") == 0 ? -1 : Variable_FindOrAddSlot(nullptr, name));
}

void F_StaticGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    VQObjectBase* found = nullptr;
    if (args[0].kind == VALUE_OBJECT && args[0].obj != nullptr && !IsInstanceObject(args[0].obj)) {
        VQObjectBase* object = args[0].obj;
        if (object->m_className != nullptr && std::strcmp(object->m_className, "method") == 0 &&
            object->m_kind == OBJECT_KIND_SCRIPTREF)
            found = static_cast<CScriptRef*>(object)->m_staticStruct;
        else
            found = object->m_prototype;
    } else {
        found = Script_GetStaticStruct(ArgAsInt32(args, 0));
    }
    if (found == nullptr) return;
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitObject(&result, found);
}

void F_StaticSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    VQObjectBase* object = ArgAsStruct(args, 0);
    VQObjectBase* statics = ArgAsStruct(args, 1);
    if (object == nullptr) return;
    for (VQObjectBase* link = statics; link != nullptr; link = link->m_prototype) {
        if (link == object) {
            RuntimeError("static_set :: infinite loop detected, unable to set");
            return;
        }
    }
    object->m_prototype = statics;
    if (statics != nullptr) GC_WriteBarrier(object, statics);
}

// ---- Deep copy.

// Where a cloned value goes: the top result, an array item or a struct member.
struct CloneTask {
    RValue source;  // a bitwise copy: the source graph keeps it alive
    RValue* top;
    ArrayRef* array;
    VQObjectBase* object;
    int32_t key;  // array index or slot id
    int32_t depth;
};

class Cloner {
public:
    void Run(RValue* out, const RValue* value, int32_t depth)
    {
        m_tasks.push_back(CloneTask{*value, out, nullptr, nullptr, 0, depth});
        while (!m_tasks.empty()) {
            const CloneTask task = m_tasks.back();
            m_tasks.pop_back();
            Step(task);
        }
        Fixup(out, depth);
    }

private:
    static const void* KeyOf(const RValue* value)
    {
        return RValue_Kind(value) == VALUE_ARRAY ? static_cast<const void*>(value->arr)
                                                 : static_cast<const void*>(value->obj);
    }

    void Store(const CloneTask& task, const RValue* value)
    {
        if (task.top != nullptr) {
            RValue_Assign(task.top, value);
        } else if (task.array != nullptr) {
            ContextStackScope holder(task.array->owner);
            RValue_Assign(ArrayRef_ItemAt(task.array, task.key), value);
        } else {
            Variable_SetOnObject(task.object, task.key, ARRAY_INDEX_NONE, const_cast<RValue*>(value));
        }
    }

    void Step(const CloneTask& task)
    {
        const RValue* source = &task.source;
        const uint32_t kind = RValue_Kind(source);
        if (kind == VALUE_ARRAY || kind == VALUE_OBJECT) {
            auto done = m_table.find(KeyOf(source));
            if (done != m_table.end()) {
                Store(task, &done->second);
                return;
            }
        }
        if (task.depth < 0) {
            Store(task, source);
            return;
        }
        switch (kind) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            Store(task, source);
            return;
        case VALUE_UNSET:
            RuntimeError("variable_clone :: argument is unset");
            return;
        case VALUE_ARRAY:
            CloneArray(task);
            return;
        case VALUE_OBJECT:
            CloneObject(task);
            return;
        default:
            // Vectors, matrices, accessors, null and iterators are not copied.
            if (task.array != nullptr) RValue_InitUnset(ArrayRef_ItemAt(task.array, task.key));
            return;
        }
    }

    void CloneArray(const CloneTask& task)
    {
        const ArrayRef* source = task.source.arr;
        if (source == nullptr) {
            Store(task, &task.source);
            return;
        }
        LocalValue copy;
        RValue_InitNewArray(&copy.v, source->length);
        ArrayRef* clone = copy.v.arr;
        m_table[source] = copy.v;
        Store(task, &copy.v);
        for (int32_t i = 0; i < source->length; ++i)
            m_tasks.push_back(CloneTask{source->items[i], nullptr, clone, nullptr, i, task.depth - 1});
    }

    void CloneObject(const CloneTask& task)
    {
        VQObjectBase* source = task.source.obj;
        if (source == nullptr) {
            RuntimeError("variable_clone(): Trying to clone variable of object type but object pointer is null");
            Store(task, &task.source);
            return;
        }
        const bool isStatic = source->m_kind == OBJECT_KIND_PROTOTYPE ||
                              (source->m_className != nullptr && std::strcmp(source->m_className, "[[Method]]") == 0);
        if (isStatic) {
            RuntimeError("variable_clone(): Unable to clone a static structure");
            return;
        }
        if (source->m_kind != OBJECT_KIND_STRUCT && source->m_kind != OBJECT_KIND_SCRIPTREF) {
            DebugConsole().Output(
                "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
            Store(task, &task.source);
            return;
        }
        LocalValue copy;
        if (source->m_kind == OBJECT_KIND_STRUCT) {
            Struct_Create(&copy.v);
        } else {
            const auto* method = static_cast<const CScriptRef*>(source);
            Method_CreateEmpty(&copy.v);
            auto* clone = static_cast<CScriptRef*>(copy.v.obj);
            clone->m_script = method->m_script;
            clone->m_nativeEntry = method->m_nativeEntry;
            clone->m_nativeArgCount = method->m_nativeArgCount;
            clone->m_function = method->m_function;
            clone->m_hasInstanceHook = method->m_hasInstanceHook;
            clone->m_constructHook = method->m_constructHook;
            clone->m_flags = method->m_flags;
            RValue_Assign(&clone->m_boundSelf, &method->m_boundSelf);
            if (RValue_Kind(&clone->m_boundSelf) == VALUE_OBJECT && clone->m_boundSelf.obj != nullptr)
                GC_WriteBarrier(clone, clone->m_boundSelf.obj);
            clone->m_staticStruct = method->m_staticStruct;
            if (clone->m_staticStruct != nullptr) GC_WriteBarrier(clone, clone->m_staticStruct);
        }
        VQObjectBase* clone = copy.v.obj;
        clone->m_prototype = source->m_prototype;
        if (clone->m_prototype != nullptr) GC_WriteBarrier(clone, clone->m_prototype);
        clone->m_className = source->m_className;
        m_table[source] = copy.v;
        m_cloneMap[source] = clone;
        Store(task, &copy.v);
        const VarSlotMap* map = source->m_slotMap;
        if (map == nullptr) return;
        for (int32_t i = map->capacity - 1; i >= 0; --i) {
            const VarSlotBucket& bucket = map->buckets[i];
            if (bucket.hash <= 0 || RValue_Kind(bucket.cell) == VALUE_UNSET) continue;
            m_tasks.push_back(CloneTask{*bucket.cell, nullptr, nullptr, clone, bucket.key, task.depth - 1});
        }
    }

    // Methods inside the copy that are bound to a copied struct are bound to
    // its copy.
    void Fixup(RValue* top, int32_t depth)
    {
        struct Item {
            const RValue* value;
            int32_t depth;
        };
        std::vector<Item> work{{top, depth}};
        std::unordered_set<const void*> visited;
        while (!work.empty()) {
            const Item item = work.back();
            work.pop_back();
            if (item.depth <= 0) continue;
            const uint32_t kind = RValue_Kind(item.value);
            if (kind == VALUE_ARRAY) {
                ArrayRef* array = item.value->arr;
                if (array == nullptr) {
                    RuntimeError("Fixup_Scriptrefs: NULL array pointer");
                    continue;
                }
                if (!visited.insert(array).second) continue;
                for (int32_t i = array->length - 1; i >= 0; --i) Examine(&array->items[i], item.depth, work, visited);
            } else if (kind == VALUE_OBJECT) {
                VQObjectBase* object = item.value->obj;
                if (object == nullptr) {
                    RuntimeError("Fixup_Scriptrefs: NULL object pointer");
                    continue;
                }
                if (IsInstanceObject(object) || !visited.insert(object).second) continue;
                const VarSlotMap* map = object->m_slotMap;
                for (int32_t i = 0; map != nullptr && i < map->capacity; ++i)
                    if (map->buckets[i].hash > 0) Examine(map->buckets[i].cell, item.depth, work, visited);
            }
        }
    }

    template <typename Work, typename Visited>
    void Examine(const RValue* value, int32_t depth, Work& work, Visited& visited)
    {
        if (RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_SCRIPTREF) {
            auto* method = static_cast<CScriptRef*>(value->obj);
            visited.insert(method);
            if (RValue_Kind(&method->m_boundSelf) != VALUE_OBJECT) return;
            auto found = m_cloneMap.find(method->m_boundSelf.obj);
            if (found == m_cloneMap.end()) return;
            RValue_ReleaseIfRef(&method->m_boundSelf);
            RValue_InitObject(&method->m_boundSelf, found->second);
            GC_WriteBarrier(method, found->second);
            return;
        }
        work.push_back({value, depth - 1});
    }

    std::vector<CloneTask> m_tasks;
    std::unordered_map<const void*, RValue> m_table;
    std::unordered_map<const VQObjectBase*, VQObjectBase*> m_cloneMap;
};

void F_VariableClone(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    int32_t depth = kDefaultCloneDepth;
    if (argc >= 2) {
        depth = ArgAsInt32(args, 1);
        if (depth < 1) depth = 0;
    }
    if (argc < 1) return;
    Variable_Clone(&result, &args[0], depth);
}

}  // namespace

void Variable_Clone(RValue* out, const RValue* value, int32_t depth)
{
    Cloner cloner;
    cloner.Run(out, value, depth);
}

void VariableStructSet(CInstance* self, CInstance* other, RValue* target, RValue* name, RValue* value)
{
    RValue args[3] = {*target, *name, *value};
    RValue ignored;
    RValue_InitUndefined(&ignored);
    F_Set(ignored, self, other, 3, args);
}

void Variable_RegisterBuiltins()
{
    Function_Register("variable_global_exists", &F_GlobalExists, 1);
    Function_Register("variable_global_get", &F_GlobalGet, 1);
    Function_Register("variable_global_set", &F_GlobalSet, 2);
    Function_Register("variable_instance_exists", &F_Exists, 2);
    Function_Register("variable_instance_get", &F_Get, 2);
    Function_Register("variable_instance_set", &F_Set, 3);
    Function_Register("variable_instance_get_names", &F_GetNames, 1);
    Function_Register("variable_instance_names_count", &F_NamesCount, 1);
    Function_Register("variable_struct_exists", &F_Exists, 2);
    Function_Register("variable_struct_get", &F_Get, 2);
    Function_Register("variable_struct_set", &F_Set, 3);
    Function_Register("variable_struct_set_pre", &F_SetPre, 3);
    Function_Register("variable_struct_set_post", &F_SetPost, 3);
    Function_Register("variable_struct_get_names", &F_GetNames, 1);
    Function_Register("variable_struct_names_count", &F_NamesCount, 1);
    Function_Register("variable_struct_remove", &F_Remove, 2);
    Function_Register("variable_clone", &F_VariableClone, -1);
    Function_Register("variable_get_hash", &F_GetHash, 1);
    Function_Register("struct_exists", &F_Exists, 2);
    Function_Register("struct_exists_from_hash", &F_ExistsFromHash, 2);
    Function_Register("struct_get", &F_Get, 2);
    Function_Register("struct_get_from_hash", &F_GetFromHash, 2);
    Function_Register("struct_set", &F_Set, 3);
    Function_Register("struct_set_from_hash", &F_SetFromHash, 3);
    Function_Register("struct_get_names", &F_GetNames, 1);
    Function_Register("struct_names_count", &F_NamesCount, 1);
    Function_Register("struct_remove", &F_Remove, 2);
    Function_Register("struct_remove_from_hash", &F_RemoveFromHash, 2);
    Function_Register("struct_foreach", &F_StructForeach, 2);
    Function_Register("static_get", &F_StaticGet, 1);
    Function_Register("static_set", &F_StaticSet, 2);
}

#include "Files/Code/ObjectModel.h"

#include <cstring>

#include "Files/Code/Array.h"
#include "Files/Code/CodeAllocation.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/JSNumber.h"
#include "Files/Code/Method.h"
#include "Files/Code/RecursionSet.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Code/ValueText.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/VariableNames.h"

StructPropertyHooks g_StructPropertyHooks = {&JS_GetOwnProperty, &JS_DeleteProperty, &JS_DefineOwnProperty};

namespace {

VQObjectBase* g_rootPrototype = nullptr;
ObjectModelInstanceServices g_instanceServices = {nullptr, nullptr, nullptr};

// The slot of an "Arguments" object that holds its argument storage, and the
// slots of accessor pairs and error objects.
constexpr int32_t kArgumentsStorageSlot = 1;
constexpr int32_t kGetterSlot = 0;
constexpr int32_t kSetterSlot = 1;
constexpr int32_t kErrorHolderSlot = 0;
constexpr int32_t kHasInstancePrototypeSlot = 0;

// A value released at scope exit; starts unset.
struct Local {
    Local()
    {
        v.bits = 0;
        v.flags = 0;
        v.kind = VALUE_UNSET;
    }
    ~Local() { RValue_ReleaseIfRef(&v); }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    RValue v;
};

void SetUnset(RValue* value)
{
    value->bits = 0;
    value->flags = 0;
    value->kind = VALUE_UNSET;
}

void SetBool(RValue* value, bool truth)
{
    RValue_InitBool(value, truth);
    value->flags = 0;
}

PropertyGetOwnHook FindGetOwnHook(VQObjectBase* object)
{
    for (VQObjectBase* link = object; link != nullptr; link = link->m_prototype)
        if (link->m_getOwnHook != nullptr) return link->m_getOwnHook;
    return nullptr;
}

PropertyDefineOwnHook FindDefineHook(VQObjectBase* object)
{
    for (VQObjectBase* link = object; link != nullptr; link = link->m_prototype)
        if (link->m_defineOwnHook != nullptr) return link->m_defineOwnHook;
    return nullptr;
}

// The own member through the object's hook chain (borrowed).
void GetOwnThroughHooks(VQObjectBase* object, RValue* out, const char* name)
{
    PropertyGetOwnHook hook = FindGetOwnHook(object);
    if (hook != nullptr)
        hook(object, out, name);
    else
        JS_GetOwnProperty(object, out, name);
}

int32_t DefineThroughHooks(VQObjectBase* object, const char* name, RValue* value, bool throwFlag)
{
    PropertyDefineOwnHook hook = FindDefineHook(object);
    return hook != nullptr ? hook(object, name, value, throwFlag) : JS_DefineOwnProperty(object, name, value, throwFlag);
}

// A bitwise view of `value` whose flags word is `flags` (no reference taken).
RValue WithFlags(const RValue* value, uint32_t flags)
{
    RValue view;
    std::memcpy(&view, value, sizeof view);
    view.flags = flags;
    return view;
}

// Stores a copy of `value` (references taken) into `cell` with the flags word.
void StoreCopy(VQObjectBase* holder, RValue* cell, const RValue* value, uint32_t flags)
{
    if (cell != value) {
        ContextStackScope scope(holder);
        // The copy is taken before the old content goes, so a value that the
        // cell itself keeps alive survives.
        RValue copy;
        RValue_CopyConstruct(&copy, value);
        RValue_ReleaseIfRef(cell);
        RValue_CopyInto(cell, &copy);
        RValue_ReleaseIfRef(&copy);
    }
    cell->flags = flags;
}

bool IsArgumentsObject(const VQObjectBase* object)
{
    return object->m_className != nullptr && std::strcmp(object->m_className, "Arguments") == 0;
}

// A non-empty name of decimal digits only; its number (saturated) in *number.
bool DigitName(const char* name, int64_t* number)
{
    if (name == nullptr || name[0] == '\0') return false;
    int64_t n = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        if (n < INT32_MAX) n = n * 10 + (*p - '0');
    }
    *number = n;
    return true;
}

// The storage object of an "Arguments" object, or null.
VQObjectBase* ArgumentsStorage(VQObjectBase* arguments)
{
    RValue* cell = arguments->FindSlot(kArgumentsStorageSlot);
    return cell != nullptr && RValue_Kind(cell) == VALUE_OBJECT ? cell->obj : nullptr;
}

// The slot count the storage was made with: max(function's "length", count).
int64_t StorageSlotCount(const VQObjectBase* storage) { return int64_t(storage->m_denseCount); }

// The function object a getter or setter slot holds, or null.
CScriptRef* AccessorFunction(const RValue* slot)
{
    if (slot == nullptr) return nullptr;
    uint32_t kind = RValue_Kind(slot);
    if ((kind != VALUE_ACCESSOR && kind != VALUE_OBJECT) || !JS_IsFunctionObject(slot->obj)) return nullptr;
    return static_cast<CScriptRef*>(slot->obj);
}

// Runs an accessor function with the holder as self and other: a native entry
// directly, code through the call machinery, else its "[[Call_Cpp_Builtin]]".
void CallAccessor(CScriptRef* function, VQObjectBase* holder, RValue* result, RValue* argument)
{
    int32_t argc = argument != nullptr ? 1 : 0;
    if (function->m_nativeEntry != nullptr) {
        ContextStackScope scope(holder);
        function->m_nativeEntry(*result, AsInstance(holder), AsInstance(holder), argc, argument);
        return;
    }
    if (function->m_script != nullptr || function->m_function != nullptr) {
        RValue callable{};
        RValue_InitObject(&callable, function);
        RValue* pointers[1] = {argument};
        Method_Call(AsInstance(holder), AsInstance(holder), result, argc, &callable, argc > 0 ? pointers : nullptr);
        return;
    }
    int32_t slotId = Variable_FindSlot(function, "[[Call_Cpp_Builtin]]");
    RValue* member = slotId >= 0 ? function->FindSlotInChain(slotId) : nullptr;
    if (member == nullptr || RValue_Kind(member) != VALUE_PTR || member->ptr == nullptr) return;
    auto cpp = reinterpret_cast<JS_CppAccessorFunction>(member->ptr);
    cpp(holder, 0, argument != nullptr ? argument : result);
}

// ---- The default struct text.

struct TextOut {
    char* start;
    char* position;
    int32_t capacity;
};

void AppendRaw(TextOut* out, const char* text)
{
    // Grows the block as RValue_AppendText does, so both write into it.
    size_t length = std::strlen(text);
    int64_t used = out->position - out->start;
    int64_t need = used + int64_t(length) + 1;
    if (out->capacity < need) {
        int64_t grown = int64_t(out->capacity) * 2;
        if (grown < need) grown = need;
        auto* block = static_cast<char*>(Code_Resize(out->start, uint64_t(grown)));
        if (block == nullptr) return;
        out->start = block;
        out->position = block + used;
        out->capacity = int32_t(grown);
    }
    std::memcpy(out->position, text, length + 1);
    out->position += length;
}

// Appends ", name : value" for one member of `self` (or of its prototypes).
void AppendMember(TextOut* out, bool* first, VQObjectBase* self, int32_t slotId, RValue* cell, bool nested)
{
    const char* name = Variable_SlotName(self, slotId);
    if (!*first) AppendRaw(out, ", ");
    *first = false;
    AppendRaw(out, name);
    AppendRaw(out, " : ");
    uint32_t kind = RValue_Kind(cell);
    if (kind == VALUE_UNDEFINED) {
        AppendRaw(out, "undefined");
        return;
    }
    if (kind == VALUE_OBJECT && cell->obj != nullptr && RecursionSet_Contains(cell->obj)) {
        AppendRaw(out, "\"Warning: recursive struct found\"");
        return;
    }
    // The value as it reads: an accessor member gives its getter's result.
    Local copy;
    RValue_InitUndefined(&copy.v);
    RValue_LoadViaAccessor(&copy.v, cell, AsInstance(self), ARRAY_INDEX_NONE);
    if (nested) ++g_ValueTextNesting;
    struct Lower {
        bool on;
        ~Lower()
        {
            if (on) --g_ValueTextNesting;
        }
    } lower{nested};
    RValue_AppendText(&out->position, &out->start, &out->capacity, &copy.v);
}

bool SkippedName(const char* name) { return name[0] == '@' && name[1] == '@'; }

}  // namespace

// ---- Objects.

VQObjectBase* JS_InitRootPrototypes()
{
    if (g_rootPrototype != nullptr) return g_rootPrototype;
    VQObjectBase* root = VQObjectBase_CreatePooled(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND,
                                                   OBJECT_KIND_PROTOTYPE, false);
    root->m_className = "Object";
    root->m_prototype = nullptr;
    root->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    root->SetStructHooks();
    g_rootPrototype = root;
    CScriptRef* toString = JS_MakeNativeFunction(&Struct_DefaultToString, 0, false);
    // Not enumerable: scripts may replace it, listings do not show it.
    root->SetPropertyObject("toString", toString, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
    return root;
}

VQObjectBase* JS_RootPrototype() { return g_rootPrototype; }

void JS_DropRootPrototype() { g_rootPrototype = nullptr; }

void JS_NewObject(RValue* out)
{
    VQObjectBase* object =
        VQObjectBase_CreatePooled(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND, OBJECT_KIND_STRUCT, false);
    object->m_className = "Object";
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->SetStructHooks();
    object->m_prototype = JS_InitRootPrototypes();
    GC_WriteBarrier(object, object->m_prototype);
    RValue_ReleaseIfRef(out);
    out->flags = 0;
    RValue_InitObject(out, object);
}

CScriptRef* JS_MakeNativeFunction(BuiltinFunction native, int32_t argumentCount, bool constructor)
{
    auto* function = new CScriptRef(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND);
    function->m_className = "Function";
    function->SetStructHooks();
    function->m_nativeEntry = native;
    function->m_hasInstanceHook = &JS_FunctionHasInstance;
    if (constructor) function->m_constructHook = &JS_NewObject;
    function->SetPropertyInt("length", argumentCount, 0);
    return function;
}

void JS_MakeError(const char* errorName, VQObjectBase* prototype, RValue* out, int32_t messageCount,
                  const RValue* message)
{
    JS_NewObject(out);
    VQObjectBase* error = out->obj;
    error->m_className = "Error";
    error->m_prototype = prototype;
    if (prototype != nullptr) GC_WriteBarrier(error, prototype);

    Local text;
    if (messageCount > 0 && message != nullptr && JS_ToString(&text.v, message) == JS_STATUS_OK &&
        RValue_Kind(&text.v) == VALUE_STRING)
        error->SetPropertyValue("message", &text.v, 0);
    else
        error->SetPropertyString("message", "", 0);
    error->SetPropertyString("name", errorName != nullptr ? errorName : "", 0);
    error->SetPropertyString("callstack", "", 0);

    Local holder;
    Struct_Create(&holder.v);
    VQObjectBase* constructorHolder = holder.v.obj;
    constructorHolder->m_prototype = JS_InitRootPrototypes();
    GC_WriteBarrier(constructorHolder, constructorHolder->m_prototype);
    constructorHolder->SetPropertyObject("constructor", error, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
    error->SetSlotValue(kErrorHolderSlot, &holder.v, 0);
}

bool JS_IsFunctionObject(const VQObjectBase* object)
{
    return object != nullptr && object->m_kind == OBJECT_KIND_SCRIPTREF;
}

bool JS_IsCallable(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_OBJECT) return JS_IsFunctionObject(value->obj);
    if (kind == VALUE_UNSET || JS_IsPrimitiveKind(kind)) return false;
    RuntimeError("unhandled type for JS_IsCallable %d", int(kind));
    return false;
}

bool JS_IsAccessorPair(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr &&
           value->obj->m_kind == OBJECT_KIND_PROPERTY_PAIR;
}

// ---- Member access.

void JS_GetOwnProperty(VQObjectBase* object, RValue* out, const char* name)
{
    int32_t slotId = name != nullptr ? Variable_FindSlot(object, name) : -1;
    RValue* cell = slotId >= 0 ? object->FindSlot(slotId) : nullptr;
    if (cell == nullptr) {
        SetUnset(out);
        return;
    }
    std::memcpy(out, cell, sizeof(RValue));
}

uint32_t JS_GetProperty(VQObjectBase* object, RValue* out, const char* name)
{
    SetUnset(out);
    for (VQObjectBase* link = object; link != nullptr; link = link->m_prototype) {
        GetOwnThroughHooks(link, out, name);
        if (RValue_Kind(out) != VALUE_UNSET) break;
    }
    return RValue_Kind(out);
}

void JS_GetValue(VQObjectBase* object, RValue* out, const char* name)
{
    RValue found;
    JS_GetProperty(object, &found, name);
    if (!JS_IsAccessorPair(&found)) {
        RValue copy;
        RValue_CopyConstruct(&copy, &found);
        RValue_ReleaseIfRef(out);
        std::memcpy(out, &copy, sizeof copy);
        return;
    }
    JS_CallGetter(object, out, &found);
}

bool JS_HasProperty(VQObjectBase* object, const char* name)
{
    RValue found;
    GetOwnThroughHooks(object, &found, name);
    if (RValue_Kind(&found) != VALUE_UNSET) return true;
    if (object->m_prototype == nullptr) return false;
    return JS_GetProperty(object->m_prototype, &found, name) != VALUE_UNSET;
}

bool JS_CanPut(VQObjectBase* object, const char* name)
{
    RValue own;
    GetOwnThroughHooks(object, &own, name);
    uint32_t kind = RValue_Kind(&own);
    if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED) {
        if (kind == VALUE_UNSET && object->m_prototype != nullptr) {
            RValue inherited;
            uint32_t inheritedKind = JS_GetProperty(object->m_prototype, &inherited, name);
            if (inheritedKind != VALUE_UNSET && inheritedKind != VALUE_UNDEFINED && !JS_IsAccessorPair(&inherited))
                return (inherited.flags & JS_PROPERTY_WRITABLE) != 0;
        }
        return object->IsExtensible();
    }
    if (JS_IsAccessorPair(&own)) {
        RValue* setter = own.obj->FindSlot(kSetterSlot);
        return setter != nullptr && RValue_Kind(setter) != VALUE_UNDEFINED && RValue_Kind(setter) != VALUE_UNSET;
    }
    return (own.flags & JS_PROPERTY_WRITABLE) != 0;
}

void JS_Put(VQObjectBase* object, const RValue* value, const char* name, bool throwFlag)
{
    if (!JS_CanPut(object, name)) {
        if (throwFlag) RuntimeError("NoMessage");
        return;
    }
    RValue own;
    GetOwnThroughHooks(object, &own, name);
    if (RValue_Kind(&own) == VALUE_UNSET || JS_IsAccessorPair(&own)) {
        RValue found;
        JS_GetProperty(object, &found, name);
        if (JS_IsAccessorPair(&found)) {
            RValue argument;
            RValue_CopyConstruct(&argument, value);
            JS_CallSetter(object, &argument, &found);
            RValue_ReleaseIfRef(&argument);
            return;
        }
        RValue fresh = WithFlags(value, JS_PROPERTY_DEFAULT);
        DefineThroughHooks(object, name, &fresh, throwFlag);
        return;
    }
    if (IsArgumentsObject(object)) {
        Arguments_Put(object, value, name);
        return;
    }
    RValue stored = WithFlags(value, own.flags);
    DefineThroughHooks(object, name, &stored, throwFlag);
}

int32_t JS_DefineOwnProperty(VQObjectBase* object, const char* name, RValue* value, bool throwFlag)
{
    const int32_t rejected = throwFlag ? 2 : 0;
    ContextStackScope scope(object);
    RValue current;
    GetOwnThroughHooks(object, &current, name);
    uint32_t currentKind = RValue_Kind(&current);

    if (currentKind == VALUE_UNSET || currentKind == VALUE_UNDEFINED) {
        if (!object->IsExtensible()) return rejected;
        int32_t slotId = Variable_FindOrAddSlot(object, name);
        if (slotId < 0) return rejected;
        StoreCopy(object, object->GetOrCreateSlot(slotId), value, value->flags);
        return 1;
    }
    if (RValue_Kind(value) == VALUE_UNSET) return 1;
    uint32_t currentFlags = current.flags;
    uint32_t newFlags = value->flags;
    bool same = JS_SameValue(value, &current);
    if (same && newFlags == currentFlags) return 1;

    bool currentConfigurable = (currentFlags & JS_PROPERTY_CONFIGURABLE) != 0;
    if (!currentConfigurable) {
        if ((newFlags & JS_PROPERTY_CONFIGURABLE) != 0) return rejected;
        if ((newFlags & JS_PROPERTY_ENUMERABLE) != 0 && ((newFlags ^ currentFlags) & JS_PROPERTY_ENUMERABLE) != 0)
            return rejected;
    }
    bool currentAccessor = JS_IsAccessorPair(&current);
    bool newAccessor = JS_IsAccessorPair(value);
    if (currentAccessor != newAccessor) {
        if (!currentConfigurable) return rejected;
        uint32_t lacking = (JS_PROPERTY_ENUMERABLE | JS_PROPERTY_CONFIGURABLE) & ~currentFlags;
        newFlags &= ~lacking;
    } else if (currentAccessor) {
        RuntimeError("these are both accessors i guess??");
        return rejected;
    } else if (!currentConfigurable && (currentFlags & JS_PROPERTY_WRITABLE) == 0 &&
               (!same || (newFlags & JS_PROPERTY_WRITABLE) != 0)) {
        return rejected;
    }

    int32_t slotId = Variable_FindSlot(object, name);
    RValue* cell = slotId >= 0 ? object->FindSlot(slotId) : nullptr;
    if (cell == nullptr) {
        // The member came from a hook (an argument of an "Arguments" object):
        // store it by name.
        slotId = Variable_FindOrAddSlot(object, name);
        if (slotId < 0) return rejected;
        cell = object->GetOrCreateSlot(slotId);
    }
    StoreCopy(object, cell, value, newFlags);
    return 1;
}

void JS_DeleteProperty(VQObjectBase* object, RValue* out, const char* name, bool strict)
{
    int64_t number = 0;
    if (IsArgumentsObject(object) && DigitName(name, &number)) {
        VQObjectBase* storage = ArgumentsStorage(object);
        bool inRange = storage != nullptr && number < StorageSlotCount(storage);
        if (inRange) {
            RValue* cell = storage->GetOrCreateSlot(int32_t(number));
            RValue_ReleaseIfRef(cell);
            RValue_InitUndefined(cell);
        }
        SetBool(out, inRange);
        return;
    }
    int32_t slotId = name != nullptr ? Variable_FindSlot(object, name) : -1;
    RValue* cell = slotId >= 0 ? object->FindSlot(slotId) : nullptr;
    if (cell == nullptr || RValue_Kind(cell) == VALUE_UNSET) {
        SetBool(out, true);
        return;
    }
    if ((cell->flags & JS_PROPERTY_CONFIGURABLE) == 0) {
        if (strict) RuntimeError("Trying to delete a non-configurable variable in a strict mode script.");
        SetBool(out, false);
        return;
    }
    RValue undefined;
    RValue_InitUndefined(&undefined);
    RValue_ReleaseIfRef(cell);
    RValue_CopyInto(cell, &undefined);
    SetUnset(cell);
    SetBool(out, true);
}

bool JS_SameValue(const RValue* a, const RValue* b)
{
    uint32_t kind = RValue_Kind(a);
    if (kind != RValue_Kind(b) || kind > VALUE_REF) return false;
    switch (kind) {
    case VALUE_REAL: return a->real == b->real;
    case VALUE_INT32: return double(a->v32) == double(b->v32);
    case VALUE_INT64:
    case VALUE_REF: return double(a->v64) == double(b->v64);
    case VALUE_STRING: {
        const StringRef* x = a->str;
        const StringRef* y = b->str;
        const char* xt = x != nullptr && x->m_text != nullptr ? x->m_text : "";
        const char* yt = y != nullptr && y->m_text != nullptr ? y->m_text : "";
        size_t xl = x != nullptr && x->m_text != nullptr ? size_t(x->Length()) : 0;
        size_t yl = y != nullptr && y->m_text != nullptr ? size_t(y->Length()) : 0;
        return xl == yl && std::memcmp(xt, yt, xl) == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_OBJECT: return a->obj == b->obj;
    default: return false;
    }
}

int32_t JS_FunctionHasInstance(VQObjectBase* function, const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return 0;
    RValue* prototypeCell = function->FindSlot(kHasInstancePrototypeSlot);
    if (prototypeCell == nullptr || RValue_Kind(prototypeCell) != VALUE_OBJECT || prototypeCell->obj == nullptr)
        return 2;
    for (VQObjectBase* link = value->obj->m_prototype; link != nullptr; link = link->m_prototype)
        if (link == prototypeCell->obj) return 1;
    return 0;
}

bool JS_GetMember(const RValue* structValue, const RValue* nameValue, RValue* out)
{
    if (RValue_Kind(structValue) != VALUE_OBJECT || structValue->obj == nullptr) return false;
    const char* name = RValue_StringText(nameValue);
    if (name == nullptr) return false;
    RValue* member = structValue->obj->FindProperty(name);
    if (member == nullptr || RValue_Kind(member) == VALUE_UNSET) return false;
    RValue_CopyConstruct(out, member);
    return true;
}

// ---- Accessor pairs.

void JS_CallGetter(VQObjectBase* holder, RValue* result, const RValue* property)
{
    RValue_ReleaseIfRef(result);
    RValue_InitUndefined(result);
    if (!JS_IsAccessorPair(property)) return;
    CScriptRef* getter = AccessorFunction(property->obj->FindSlot(kGetterSlot));
    if (getter != nullptr) CallAccessor(getter, holder, result, nullptr);
}

void JS_CallSetter(VQObjectBase* holder, RValue* value, const RValue* property)
{
    if (!JS_IsAccessorPair(property)) return;
    CScriptRef* setter = AccessorFunction(property->obj->FindSlot(kSetterSlot));
    if (setter == nullptr) return;
    Local result;
    RValue_InitUndefined(&result.v);
    CallAccessor(setter, holder, &result.v, value);
}

// ---- "Arguments" objects.

void JS_MakeArgumentsObject(RValue* out, VQObjectBase* function, int32_t count, const RValue* values, bool noCallee)
{
    if (count < 0) count = 0;
    JS_NewObject(out);
    VQObjectBase* arguments = out->obj;
    ContextStackScope scope(arguments);
    arguments->m_className = "Arguments";
    arguments->m_getOwnHook = &Arguments_GetOwnProperty;
    arguments->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    arguments->SetPropertyInt("length", count, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);

    int32_t declared = 0;
    if (function != nullptr) {
        RValue length;
        JS_GetProperty(function, &length, "length");
        if (RValue_Kind(&length) == VALUE_REAL) declared = int32_t(length.real);
    }
    int32_t slots = declared > count ? declared : count;
    VQObjectBase* storage = VQObjectBase_CreatePooled(slots, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    storage->m_className = "Object";
    RValue storageValue{};
    RValue_InitObject(&storageValue, storage);
    arguments->SetSlotValue(kArgumentsStorageSlot, &storageValue, 0);
    GC_WriteBarrier(arguments, storage);
    for (int32_t i = count - 1; i >= 0; --i) StoreCopy(storage, storage->GetOrCreateSlot(i), &values[i], JS_PROPERTY_DEFAULT);

    if (!noCallee && function != nullptr) {
        RValue callee{};
        RValue_InitObject(&callee, function);
        callee.flags = JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE;
        DefineThroughHooks(arguments, "callee", &callee, false);
    }
}

void Arguments_GetOwnProperty(VQObjectBase* object, RValue* out, const char* name)
{
    int64_t number = 0;
    VQObjectBase* storage = ArgumentsStorage(object);
    if (storage != nullptr && DigitName(name, &number) && number < StorageSlotCount(storage)) {
        // Borrowed, as every get-own hook hands its member out: callers that
        // keep the value take their own reference.
        std::memcpy(out, storage->GetOrCreateSlot(int32_t(number)), sizeof(RValue));
        return;
    }
    JS_GetOwnProperty(object, out, name);
}

void Arguments_Put(VQObjectBase* object, const RValue* value, const char* name)
{
    int64_t number = 0;
    VQObjectBase* storage = ArgumentsStorage(object);
    if (storage != nullptr && DigitName(name, &number)) {
        RValue* cell = storage->GetOrCreateSlot(int32_t(number));
        StoreCopy(storage, cell, value, cell->flags);
        return;
    }
    RValue copy = WithFlags(value, value->flags);
    DefineThroughHooks(object, name, &copy, false);
}

// ---- Texts and objects of values.

void Struct_DefaultToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    (void)other;
    (void)argc;
    (void)args;
    VQObjectBase* object = AsObject(self);
    if (object == nullptr) return;
    TextOut out{nullptr, nullptr, 0};
    out.start = static_cast<char*>(Code_Allocate(64));
    out.position = out.start;
    out.capacity = 64;
    out.start[0] = '\0';
    AppendRaw(&out, "{ ");

    // A struct met again inside its own members prints as the warning.
    bool alreadyListed = RecursionSet_Contains(object);
    if (!alreadyListed) RecursionSet_Insert(object);
    struct Unlist {
        VQObjectBase* object;
        bool on;
        ~Unlist()
        {
            if (on) RecursionSet_Remove(object);
        }
    } unlist{object, !alreadyListed};

    bool first = true;
    if (VarSlotMap* map = object->m_slotMap) {
        for (int32_t i = 0; i < map->capacity; ++i) {
            const VarSlotBucket& bucket = map->buckets[i];
            if (bucket.hash == 0 || RValue_Kind(bucket.cell) == VALUE_UNSET) continue;
            if (bucket.key == JS_STATICS_INITIALISED_SLOT) continue;
            if (SkippedName(Variable_SlotName(object, bucket.key))) continue;
            AppendMember(&out, &first, object, bucket.key, bucket.cell, true);
        }
    }
    for (VQObjectBase* link = object->m_prototype; link != nullptr; link = link->m_prototype) {
        VarSlotMap* map = link->m_slotMap;
        if (map == nullptr) continue;
        for (int32_t i = 0; i < map->capacity; ++i) {
            const VarSlotBucket& bucket = map->buckets[i];
            if (bucket.hash == 0 || !RValue_IsAccessorObject(bucket.cell)) continue;
            if (SkippedName(Variable_SlotName(link, bucket.key))) continue;
            AppendMember(&out, &first, object, bucket.key, bucket.cell, false);
        }
    }
    AppendRaw(&out, " }");
    RValue_AssignString(&result, out.start);
    MemoryManager_FreeBlock(out.start);
}

VQObjectBase* RValue_GetObject(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_OBJECT: return value->obj;
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
        break;
    case VALUE_REF: {
        // Only references of type "object" or "instance" name an instance.
        const char* typeName = RefType_Name(uint32_t(value->bits >> 32));
        if (typeName == nullptr || (std::strcmp(typeName, "object") != 0 && std::strcmp(typeName, "instance") != 0))
            return nullptr;
        break;
    }
    default: return nullptr;
    }
    if (g_instanceServices.findForTarget == nullptr) return nullptr;
    return AsObject(g_instanceServices.findForTarget(RValue_ToInt32(value)));
}

CInstance* Instance_FindByTarget(CInstance* self, CInstance* other, int32_t target)
{
    if (g_instanceServices.firstOfTarget == nullptr) return nullptr;
    return g_instanceServices.firstOfTarget(self, other, target);
}

void ObjectModel_SetInstanceServices(const ObjectModelInstanceServices& services) { g_instanceServices = services; }

int32_t ObjectModel_InstanceId(VQObjectBase* instance)
{
    return g_instanceServices.instanceId != nullptr ? g_instanceServices.instanceId(instance) : -1;
}

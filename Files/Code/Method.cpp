#include "Files/Code/Method.h"

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Run/RunnerState.h"
#include "Files/Script/Code.h"
#include "Files/Script/Script.h"
#include "Files/Variable/HashMap.h"
#include "Platform/MemoryManager.h"

bool g_MethodCallOtherIsCaller = true;
int32_t g_PendingConstructorCount = 0;

namespace {

using StaticStructCache = RobinHoodMap<int32_t, VQObjectBase*, IntKeyTraits>;
StaticStructCache* g_staticStructs = nullptr;

// The unbound method values `method` made for function indices, so that the
// same index gives the same value every time. Entries are never removed; the
// methods are kept alive by the root container.
using MethodCacheMap = RobinHoodMap<int32_t, CScriptRef*, IntKeyTraits>;
MethodCacheMap* g_methodCache = nullptr;

VQObjectBase* g_methodPrototype = nullptr;
// The root container that keeps the prototype alive: one made after the
// prototype (the global object comes with the game data) takes it in then.
GCObjectContainer* g_methodPrototypeRoot = nullptr;

void MethodPrototype_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    Method_ToString(&result, AsObject(self));
}

CScriptRef* MethodOf(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return nullptr;
    return value->obj->m_kind == OBJECT_KIND_SCRIPTREF ? static_cast<CScriptRef*>(value->obj) : nullptr;
}

VQObjectBase* BoundSelf(const CScriptRef* method)
{
    return RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT ? method->m_boundSelf.obj : nullptr;
}

void MakeMethod(RValue* out, CScriptRef* method)
{
    RValue_ReleaseIfRef(out);
    out->flags = 0;
    RValue_InitObject(out, method);
}

// Copies of argument values that hold their own references, released at every exit.
class ArgumentCopies {
public:
    ArgumentCopies(RValue* storage, int32_t argc, RValue* const* args) : m_values(storage), m_count(argc)
    {
        for (int32_t i = 0; i < argc; ++i) {
            RValue_InitUndefined(&m_values[i]);
            RValue_CopyInto(&m_values[i], args[i]);
        }
    }
    ~ArgumentCopies()
    {
        for (int32_t i = 0; i < m_count; ++i) {
            RValue_ReleaseIfRef(&m_values[i]);
            RValue_InitUndefined(&m_values[i]);
        }
    }
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;

private:
    RValue* m_values;
    int32_t m_count;
};

// Whether a function index names a built-in or an existing script.
bool NamesFunction(int32_t index)
{
    if (index >= 0 && index < Function_Count()) return true;
    return index > FUNCTION_ID_SCRIPT_BASE - 1 && Script_GetByIndex(index - FUNCTION_ID_SCRIPT_BASE) != nullptr;
}

bool IsNumberLike(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return true;
    case VALUE_REF:
        return uint32_t(value->bits >> 32) == REFTYPE_TAG_SCRIPT;
    default:
        return false;
    }
}

}  // namespace

// ---- Making method values and structs.

void Method_CreateEmpty(RValue* out)
{
    MakeMethod(out, new CScriptRef(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND));
}

void Method_CreateNative(RValue* out, BuiltinFunction native, int32_t argCount)
{
    auto* method = new CScriptRef(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND);
    method->m_nativeEntry = native;
    method->m_nativeArgCount = argCount;
    MakeMethod(out, method);
}

void Method_Create(RValue* out, ScriptFunction function, VQObjectBase* boundSelf)
{
    auto* method = new CScriptRef(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND);
    MakeMethod(out, method);
    method->m_className = "method";
    if (boundSelf != nullptr) {
        RValue_InitObject(&method->m_boundSelf, boundSelf);
        GC_WriteBarrier(method, boundSelf);
    }
    method->m_function = function;
    CScript* script = function != nullptr ? Script_FindByFunction(function) : nullptr;
    if (script == nullptr) return;
    if (script->IsConstructor()) method->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    if (script->m_staticStruct == nullptr) {
        script->m_staticStruct = StaticStruct_Create();
        script->m_staticStruct->m_className = script->m_name;
    }
    method->m_staticStruct = script->m_staticStruct;
    GC_WriteBarrier(method, method->m_staticStruct);
}

RValue* RValue_InitMethod(RValue* value, ScriptFunction function, VQObjectBase* boundSelf)
{
    RValue_InitUnset(value);
    Method_Create(value, function, boundSelf);
    return value;
}

void Struct_Create(RValue* out)
{
    VQObjectBase* object =
        VQObjectBase_CreatePooled(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND, OBJECT_KIND_STRUCT, false);
    RValue_ReleaseIfRef(out);
    out->flags = 0;
    RValue_InitObject(out, object);
}

VQObjectBase* StaticStruct_Create()
{
    LocalValue made;
    Struct_Create(&made.v);
    VQObjectBase* object = made.v.obj;
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_className = "[[Method]]";
    object->m_prototype = JS_InitRootPrototypes();
    GC_WriteBarrier(object, object->m_prototype);
    object->SetStructHooks();
    GC_AddToRootContainer(object);
    return object;
}

bool Value_IsMethod(const RValue* value) { return MethodOf(value) != nullptr; }

bool Function_IsCallableIndex(int32_t index) { return NamesFunction(index); }

bool Value_IsFunction(const RValue* value)
{
    if (MethodOf(value) != nullptr) return true;
    return IsNumberLike(value) && NamesFunction(RValue_ToInt32(value));
}

// ---- Calls.

void Method_RunFunctionObject(CInstance* self, CInstance* other, RValue* result, CScriptRef* function, int32_t argc,
                              RValue* args)
{
    if (function->m_nativeEntry != nullptr) {
        // A built-in reads at least its declared arguments.
        RValue* values = args;
        if (function->m_nativeArgCount > argc) {
            values = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(function->m_nativeArgCount)));
            for (int32_t i = 0; i < function->m_nativeArgCount; ++i) {
                if (i < argc)
                    values[i] = args[i];
                else
                    RValue_InitUndefined(&values[i]);
            }
        }
        ContextStackScope holder(AsObject(self));
        function->m_nativeEntry(*result, self, other, argc, values);
        return;
    }
    if (function->m_function != nullptr) {
        ContextStackScope holder(AsObject(self));
        auto** pointers = static_cast<RValue**>(__builtin_alloca(sizeof(RValue*) * size_t(argc + 1)));
        for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
        function->m_function(self, other, result, argc, pointers);
    }
    // A function of interpreted code (a script record without a compiled
    // function) only exists in code the debugger sends; its interpreter runs it.
}

RValue* Method_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callable,
                    RValue** args)
{
    if (argc < 0) argc = 0;
    uint32_t kind = RValue_Kind(callable);
    if (kind == VALUE_REF && uint32_t(callable->bits >> 32) != REFTYPE_TAG_SCRIPT) {
        RuntimeError("argument is not a method, unable to call");
        return result;
    }
    if (IsNumberLike(callable)) {
        int32_t index = RValue_ToInt32(callable);
        BuiltinFunction method = Builtin_MethodFunction();
        if (!NamesFunction(index) || method == nullptr) {
            RuntimeError("attempting to call invalid function with script index %d", index);
            RuntimeError("argument is not a method, unable to call");
            return result;
        }
        LocalValue made;
        RValue arguments[2];
        RValue_InitUndefined(&arguments[0]);
        arguments[1].flags = 0;
        RValue_InitReal(&arguments[1], double(index));
        {
            BuiltinNameScope name("method");
            method(made.v, self, other, 2, arguments);
        }
        if (MethodOf(&made.v) == nullptr) {
            RuntimeError("argument is not a method, unable to call");
            return result;
        }
        return Method_Call(self, other, result, argc, &made.v, args);
    }
    CScriptRef* method = MethodOf(callable);
    if (method == nullptr) {
        RuntimeError("argument is not a method, unable to call");
        return result;
    }
    RValue_ReleaseIfRef(result);
    RValue_InitUndefined(result);
    VQObjectBase* bound = BoundSelf(method);
    if (bound != nullptr) {
        if (g_MethodCallOtherIsCaller) other = self;
        self = AsInstance(bound);
    }
    if (method->m_function != nullptr) {
        method->m_function(self, other, result, argc, args);
        return result;
    }
    auto* values = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(argc + 1)));
    ArgumentCopies copies(values, argc, args);
    Method_RunFunctionObject(self, other, result, method, argc, values);
    return result;
}

int32_t Method_CallIfCallable(VQObjectBase* self, RValue* result, const RValue* callable, int32_t argc, RValue* args)
{
    CScriptRef* method = MethodOf(callable);
    if (method == nullptr) return 1;
    VQObjectBase* bound = BoundSelf(method);
    LocalValue scratch;
    RValue* out = result != nullptr ? result : &scratch.v;
    Method_RunFunctionObject(AsInstance(bound != nullptr ? bound : self), AsInstance(self), out, method,
                             argc > 0 ? argc : 0, args);
    return 0;
}

int32_t Method_TryCall(CInstance* self, CInstance* other, RValue* result, const RValue* method, int32_t argc,
                       RValue** args)
{
    CScriptRef* function = MethodOf(method);
    if (function == nullptr) return 1;
    if (argc < 0) argc = 0;
    VQObjectBase* bound = BoundSelf(function);
    if (bound != nullptr) {
        other = self;
        self = AsInstance(bound);
    }
    // The callee borrows the values: a bitwise copy takes no references.
    auto* values = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(argc + 1)));
    for (int32_t i = 0; i < argc; ++i) values[i] = *args[i];
    LocalValue scratch;
    Method_RunFunctionObject(self, other, result != nullptr ? result : &scratch.v, function, argc, values);
    return 0;
}

// ---- Static structs and constructors.

VQObjectBase* Script_GetStaticStruct(int32_t functionId)
{
    if (functionId < FUNCTION_ID_SCRIPT_BASE) return nullptr;
    int32_t index = functionId - FUNCTION_ID_SCRIPT_BASE;
    if (g_staticStructs == nullptr) g_staticStructs = new StaticStructCache(8);
    if (VQObjectBase** cached = g_staticStructs->Find(index)) return *cached;
    VQObjectBase* found = nullptr;
    if (CScript* script = Script_GetByIndex(index)) {
        if (script->m_staticStruct == nullptr) script->m_staticStruct = StaticStruct_Create();
        found = script->m_staticStruct;
    } else {
        for (CCode* code = Code_ListHead(); code != nullptr; code = code->m_next) {
            if (code->m_codeIndex != index) continue;
            if (code->m_staticStruct == nullptr) code->m_staticStruct = StaticStruct_Create();
            found = code->m_staticStruct;
            break;
        }
    }
    g_staticStructs->Insert(index, found);
    return found;
}

void Constructor_Enter(VQObjectBase* object, VQObjectBase* staticStruct)
{
    int32_t before = g_PendingConstructorCount;
    g_PendingConstructorCount = int32_t(uint32_t(before) - 1u);
    if (before <= 0) RuntimeError("calling a constructor directly - constructors should only be called using new\n");
    if (object == nullptr) return;
    object->m_prototype = staticStruct;
    GC_WriteBarrier(object, staticStruct);
}

// ---- Texts.

void Method_ToString(RValue* result, VQObjectBase* method)
{
    const char* name = method != nullptr ? Method_GetScriptName(method) : nullptr;
    if (name == nullptr || name[0] == '\0') {
        RValue_AssignString(result, "function");
        return;
    }
    TextBuffer text{};
    TextBuffer_Append(&text, "function ");
    TextBuffer_Append(&text, name);
    RValue_AssignString(result, text.data);
    TextBuffer_Free(&text);
}

const char* Method_GetScriptName(const VQObjectBase* method)
{
    const auto* function = dynamic_cast<const CScriptRef*>(method);
    if (function == nullptr) return nullptr;
    CScript* script = function->m_script;
    if (script == nullptr && function->m_function != nullptr) script = Script_FindByFunction(function->m_function);
    return script != nullptr ? Script_GetName(Script_IdOf(script)) : nullptr;
}

CScriptRef* Method_SharedBuiltin(int32_t index)
{
    if (CScriptRef* cached = MethodCache_Find(index)) return cached;
    const BuiltinFunctionEntry* entry = Function_Entry(index);
    if (entry == nullptr) return nullptr;
    CScriptRef* method = JS_MakeNativeFunction(entry->function, entry->argCount, false);
    method->m_nativeArgCount = entry->argCount;
    MethodCache_Store(index, method);
    return method;
}

CScriptRef* MethodCache_Find(int32_t functionIndex)
{
    if (g_methodCache == nullptr) return nullptr;
    CScriptRef** found = g_methodCache->Find(functionIndex);
    return found != nullptr ? *found : nullptr;
}

void MethodCache_Store(int32_t functionIndex, CScriptRef* method)
{
    if (g_methodCache == nullptr) g_methodCache = new MethodCacheMap(8);
    g_methodCache->Insert(functionIndex, method);
    GC_AddToRootContainer(method);
}

int32_t MethodCache_Capacity() { return g_methodCache != nullptr ? g_methodCache->Capacity() : 0; }

VQObjectBase* Method_GetPrototype()
{
    if (g_methodPrototype != nullptr) {
        if (g_methodPrototypeRoot != GC_RootContainer() && GC_RootContainer() != nullptr) {
            g_methodPrototypeRoot = GC_RootContainer();
            GC_AddToRootContainer(g_methodPrototype);
        }
        return g_methodPrototype;
    }
    VQObjectBase* prototype =
        VQObjectBase_CreatePooled(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND, OBJECT_KIND_PROTOTYPE, false);
    prototype->m_className = "[[Method]]";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_prototype = nullptr;
    GC_AddToRootContainer(prototype);
    g_methodPrototypeRoot = GC_RootContainer();
    // Set before the member is made: the member is a method value too, and
    // takes this prototype.
    g_methodPrototype = prototype;
    LocalValue toString;
    Method_CreateNative(&toString.v, &MethodPrototype_ToString, 0);
    prototype->SetPropertyValue("toString", &toString.v, 0);
    return prototype;
}

int32_t Method_GetFunctionIndex(const RValue* value)
{
    const CScriptRef* method = MethodOf(value);
    if (method == nullptr) return -1;
    ScriptFunction function = method->m_function;
    if (function == nullptr && method->m_script != nullptr) function = method->m_script->Function();
    if (function != nullptr || method->m_script != nullptr) {
        for (int32_t i = Script_Count() - 1; i >= 0; --i) {
            const CScript* script = Script_GetByIndex(i);
            if (script == nullptr) continue;
            if (script == method->m_script || (function != nullptr && script->Function() == function))
                return FUNCTION_ID_SCRIPT_BASE + i;
        }
    }
    if (method->m_nativeEntry != nullptr) {
        for (int32_t i = Function_Count() - 1; i >= 0; --i)
            if (Function_Entry(i)->function == method->m_nativeEntry) return i;
    }
    return -1;
}

void Method_ForgetStaticStructCache()
{
    delete g_staticStructs;
    g_staticStructs = nullptr;
}

void Method_ForgetObjects()
{
    Method_ForgetStaticStructCache();
    delete g_methodCache;
    g_methodCache = nullptr;
    g_methodPrototype = nullptr;
    g_methodPrototypeRoot = nullptr;
}

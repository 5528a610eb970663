#include "Files/Code/ReservedBuiltins.h"

#include "Files/Code/CallConstruct.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/JSNumber.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableNames.h"

JSExceptionState g_JSException = {{{0}, 0, VALUE_UNDEFINED}, false, false, nullptr};

namespace {

constexpr int32_t kGetterSlot = 0;
constexpr int32_t kSetterSlot = 1;
constexpr char kScriptPrefix[] = "pkx_Script_";

void SetStruct(RValue* out, VQObjectBase* object)
{
    RValue_ReleaseIfRef(out);
    RValue_InitObject(out, object);
    out->flags = 0;
}

void SetText(RValue* out, const char* text)
{
    RValue_AssignString(out, text);
    out->flags = 0;
}

bool IsNumberLike(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64 ||
           kind == VALUE_REF;
}

CScriptRef* FunctionOf(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !JS_IsFunctionObject(value->obj)) return nullptr;
    return static_cast<CScriptRef*>(value->obj);
}


// out = an unbound method value of a built-in or script index, through the
// function table's `method` built-in; false when the index names no function.
bool MethodOfIndex(RValue* out, int32_t index, CInstance* self, CInstance* other)
{
    FunctionIndexTest namesFunction = Builtin_FunctionIndexTest();
    BuiltinFunction method = Builtin_MethodFunction();
    if (index < 0 || namesFunction == nullptr || method == nullptr || !namesFunction(index)) return false;
    RValue arguments[2];
    arguments[0].bits = 0;
    arguments[0].flags = 0;
    arguments[0].kind = VALUE_UNDEFINED;
    RValue_InitReal(&arguments[1], double(index));
    arguments[1].flags = 0;
    RValue_ReleaseIfRef(out);
    out->bits = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    method(*out, self, other, 2, arguments);
    return FunctionOf(out) != nullptr;
}


// Argument pointers for a compiled call, on the stack for the usual counts.
class ArgumentPointers {
public:
    ArgumentPointers(RValue* values, int32_t count)
    {
        if (count > int32_t(std::size(m_local))) m_heap.resize(size_t(count));
        m_pointers = count > int32_t(std::size(m_local)) ? m_heap.data() : m_local;
        for (int32_t i = 0; i < count; ++i) m_pointers[i] = &values[i];
    }
    RValue** Get() { return m_pointers; }

private:
    RValue* m_local[16];
    std::vector<RValue*> m_heap;
    RValue** m_pointers;
};

void SetPending(const RValue* value)
{
    RValue copy;
    RValue_CopyConstruct(&copy, value);
    RValue_ReleaseIfRef(&g_JSException.pending);
    g_JSException.pending = copy;
    g_JSException.exceptionPending = true;
}

// Stores a getter or setter argument into a property pair slot.
void StoreAccessorSlot(VQObjectBase* pair, int32_t slotId, const RValue* function)
{
    RValue* cell = pair->FindOrAddSlot(slotId);
    RValue_ReleaseIfRef(cell);
    cell->flags = 0;
    if (FunctionOf(function) != nullptr) {
        cell->obj = function->obj;
        cell->kind = VALUE_ACCESSOR;
        GC_WriteBarrier(pair, function->obj);
        return;
    }
    // No function: the slot says so (undefined), and the pair has no getter or setter there.
    cell->bits = 0;
    cell->kind = VALUE_UNDEFINED;
}

}  // namespace

// ---- Exceptions.

void VM_UnwindException()
{
    // The walk over the interpreter's contexts to the nearest try record
    // joins with the interpreter; without it no try record exists, so the
    // exception has no handler.
    g_JSException.unwinding = false;
    const RValue* pending = &g_JSException.pending;
    VQObjectBase* object = RValue_Kind(pending) == VALUE_OBJECT ? pending->obj : nullptr;
    if (object != nullptr && object->m_className != nullptr && std::strcmp(object->m_className, "VQPKXException") == 0)
        throw VQPKXException(*pending);
    LocalValue text;
    if (JS_ToString(&text.v, pending) != JS_STATUS_OK || RValue_Kind(&text.v) != VALUE_STRING) return;
    RValue callstack;
    if (object != nullptr && JS_GetProperty(object, &callstack, "callstack") != VALUE_UNSET) {
        LocalValue callstackText;
        const char* stackText = "";
        if (JS_ToString(&callstackText.v, &callstack) == JS_STATUS_OK) stackText = RValue_StringTextOrEmpty(&callstackText.v);
        RuntimeError("Unable to find a handler for exception %s\n%s\n", RValue_StringTextOrEmpty(&text.v), stackText);
        return;
    }
    RuntimeError("Unable to find a handler for exception %s\n", RValue_StringTextOrEmpty(&text.v));
}

void JS_ThrowReferenceError(const char* message)
{
    LocalValue error;
    LocalValue text;
    RValue_InitString(&text.v, message != nullptr ? message : "");
    text.v.flags = 0;
    JS_MakeError("ReferenceError", JS_InitRootPrototypes(), &error.v, 1, &text.v);
    SetPending(&error.v);
    VM_UnwindException();
}

void JS_ThrowValue(const RValue* value)
{
    SetPending(value);
    g_PendingIndexError.set = 0;
    VM_UnwindException();
}

void ReservedBuiltins_ResetForTests()
{
    RValue_ReleaseIfRef(&g_JSException.pending);
    g_JSException = JSExceptionState{{{0}, 0, VALUE_UNDEFINED}, false, false, nullptr};
    g_PendingConstructorCount = 0;
}

// ---- Construction and literals.



void F_NewObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    (void)self;
    (void)other;
    JS_NewObject(&result);
    VQObjectBase* object = result.obj;
    ContextStackScope scope(object);
    for (int32_t i = 0; i + 1 < argc; i += 2) {
        const char* name = RValue_StringText(&args[i]);
        if (name == nullptr) continue;
        int32_t slotId = Variable_FindOrAddSlot(object, name);
        if (slotId < 0) continue;
        RValue* cell = object->GetOrCreateSlot(slotId);
        RValue_Assign(cell, &args[i + 1]);
        cell->flags = JS_PROPERTY_DEFAULT;
    }
}

void F_NewProperty(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    (void)self;
    (void)other;
    VQObjectBase* pair = VQObjectBase_CreatePooled(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND,
                                                   OBJECT_KIND_PROPERTY_PAIR, false);
    RValue missing{};
    missing.kind = VALUE_UNDEFINED;
    StoreAccessorSlot(pair, kGetterSlot, argc > 1 ? &args[1] : &missing);
    StoreAccessorSlot(pair, kSetterSlot, argc > 0 ? &args[0] : &missing);
    SetStruct(&result, pair);
}

void F_New(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    (void)self;
    if (argc < 1 || RValue_Kind(&args[0]) == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_OBJECT) {
        RuntimeError("Trying to construct something which isn't an object");
        return;
    }
    CScriptRef* function = FunctionOf(&args[0]);
    if (function == nullptr) {
        RuntimeError("Trying to construct something that isn't a function");
        return;
    }
    if (function->m_constructHook == nullptr) {
        RuntimeError("Trying to construct something that does not have a constructor");
        return;
    }
    (void)other;
    ContextStackScope scope(function);
    function->m_constructHook(&result);
}

void F_Delete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    (void)result;
    (void)self;
    (void)other;
    if (argc < 1) return;
    RValue_ReleaseIfRef(&args[0]);
    args[0].bits = 0;
    args[0].flags = 0;
    args[0].kind = VALUE_UNDEFINED;
}

// ---- Values of the running code.

void F_This(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) { SetStruct(&result, AsObject(self)); }

void F_Other(RValue& result, CInstance*, CInstance* other, int32_t, RValue*) { SetStruct(&result, AsObject(other)); }

void F_Global(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetStruct(&result, g_GlobalObject); }

void F_GlobalScope(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetStruct(&result, g_GlobalObject); }

void F_Null(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_ReleaseIfRef(&result);
    result.bits = 0;
    result.flags = 0;
    result.kind = VALUE_NULL;
}

void F_NullObject(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetStruct(&result, nullptr); }

void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    int32_t target = argc > 0 ? RValue_ToInt32(&args[0]) : 0;
    SetStruct(&result, AsObject(Instance_FindByTarget(self, other, target)));
}

void F_TypeOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const char* name = "undefined";
    if (argc > 0) {
        switch (RValue_Kind(&args[0])) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF: name = "number"; break;
        case VALUE_STRING: name = "string"; break;
        case VALUE_UNDEFINED:
        case VALUE_UNSET: name = "undefined"; break;
        case VALUE_OBJECT: name = JS_IsFunctionObject(args[0].obj) ? "function" : "object"; break;
        case VALUE_NULL: name = "object"; break;
        case VALUE_BOOL: name = "boolean"; break;
        default: name = "[[unknown]]"; break;
        }
    }
    SetText(&result, name);
}

void F_InstanceOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitBool(&result, false);
    result.flags = 0;
    if (argc < 1 || RValue_Kind(&args[0]) == VALUE_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (argc < 2 || RValue_Kind(&args[1]) == VALUE_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    const RValue* rhs = &args[1];
    if (RValue_Kind(rhs) != VALUE_OBJECT) {
        RuntimeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (rhs->obj == nullptr) return;
    CScriptRef* function = FunctionOf(rhs);
    if (function == nullptr) {
        RuntimeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    if (function->m_hasInstanceHook == nullptr) {
        RuntimeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    int32_t answer = function->m_hasInstanceHook(function, &args[0]);
    if (answer == 2) {
        RuntimeError("Left-hand side of instanceof is not an object");
        return;
    }
    result.real = answer == 1 ? 1.0 : 0.0;
}

// ---- The unhandled-exception handler.

void exception_unhandled_handler(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    LocalValue handler;
    if (argc > 0) RValue_Assign(&handler.v, &args[0]);
    if (IsNumberLike(RValue_Kind(&handler.v))) {
        int32_t index = RValue_ToInt32(&handler.v);
        if (!MethodOfIndex(&handler.v, index, self, other)) {
            RuntimeError("attempting to call invalid function with script index %d", index);
            return;
        }
    }
    if (RValue_Kind(&handler.v) != VALUE_UNDEFINED && !JS_IsCallable(&handler.v)) {
        RuntimeError("argument needs to be callable");
        return;
    }
    RValue* current = &g_UnhandledExceptionHandler;
    if (RValue_Kind(current) == VALUE_OBJECT && current->obj != nullptr) GC_RemoveFromRootContainer(current->obj);
    VQObjectBase* kept = RValue_GetObject(&handler.v);
    if (kept != nullptr) GC_AddToRootContainer(kept);
    RValue_Assign(&result, current);
    RValue_Assign(current, &handler.v);
}

// ---- Exceptions of interpreted code.

void F_TryHook(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    // A try record hangs on the running interpreted call; there is none yet.
}

void F_TryUnhook(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    // As F_TryHook: no interpreted call, no try record to pop.
}

void F_Throw(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue undefined{};
    undefined.kind = VALUE_UNDEFINED;
    SetPending(argc > 0 ? &args[0] : &undefined);
    VM_UnwindException();
}

void F_FinishCatch(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    g_JSException.exceptionPending = false;
    g_JSException.resumeContext = nullptr;
}

void F_FinishFinally(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (!g_JSException.exceptionPending) return;
    RValue_Assign(&result, &g_JSException.pending);
    VM_UnwindException();
}

void F_CopyStatic(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    // Links the statics of the interpreted code entry that is running; there
    // is none yet.
}

void F_SetStatic(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    // As F_CopyStatic: no interpreted code entry is running.
}

// ---- Test harness.

void F_Print(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) return;
    DebugConsole_Printf("%s", ArgAsString(args, 0));
}

void F_Fail(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RuntimeError_Text(argc > 0 ? ArgAsString(args, 0) : "");
}

// ---- Registration.

void ReservedBuiltins_Register()
{
    Function_Register("@@NewPKXObject@@", &NewPKXObject, 0);
    Function_Register("@@NewPKXArray@@", &NewPKXArray, 0);
    Function_Register("@@This@@", &F_This, 0);
    Function_Register("@@Global@@", &F_Global, 0);
    Function_Register("@@try_hook@@", &F_TryHook, 2);
    Function_Register("@@try_unhook@@", &F_TryUnhook, 0);
    Function_Register("@@throw@@", &F_Throw, 1);
    Function_Register("@@finish_catch@@", &F_FinishCatch, 0);
    Function_Register("@@finish_finally@@", &F_FinishFinally, 0);
    Function_Register("$PRINT", &F_Print, 1);
    Function_Register("$FAIL", &F_Fail, 1);
    Function_Register("$ERROR", &F_Fail, 1);
    Function_Register("ERROR", &F_Fail, 1);
    Function_Register("testFailed", &F_Fail, 1);
    Function_Register("@@typeof@@", &F_TypeOf, 1);
    Function_Register("@@new@@", &F_New, 1);
    Function_Register("@@delete@@", &F_Delete, 1);
    Function_Register("exception_unhandled_handler", &exception_unhandled_handler, 1);
    Function_Register("@@instanceof@@", &F_InstanceOf, 2);
    Function_Register("@@Null@@", &F_Null, 0);
    Function_Register("@@NullObject@@", &F_NullObject, 0);
    Function_Register("@@Other@@", &F_Other, 0);
    Function_Register("@@GetInstance@@", &F_GetInstance, 1);
    Function_Register("@@GlobalScope@@", &F_GlobalScope, 0);
    Function_Register("@@NewObject@@", &F_NewObject, 0);
    Function_Register("@@NewProperty@@", &F_NewProperty, 0);
    Function_Register("@@CopyStatic@@", &F_CopyStatic, 1);
    Function_Register("@@SetStatic@@", &F_SetStatic, 1);
}

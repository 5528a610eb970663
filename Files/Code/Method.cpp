#include "Files/Code/Method.h"

#include <vector>

#include "Files/Code/Collector.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Run/RunnerState.h"

namespace {
MethodRunHook g_runHook = nullptr;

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
}  // namespace

void Method_CreateEmpty(RValue* out)
{
    MakeMethod(out, new CScriptRef(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND));
}

void Method_Create(RValue* out, ScriptFunction function, VQObjectBase* boundSelf)
{
    auto* method = new CScriptRef(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND);
    MakeMethod(out, method);
    if (boundSelf != nullptr) {
        RValue_InitObject(&method->m_boundSelf, boundSelf);
        GC_WriteBarrier(method, boundSelf);
    }
    method->m_function = function;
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

bool Value_IsMethod(const RValue* value) { return MethodOf(value) != nullptr; }

void Method_SetRunHook(MethodRunHook hook) { g_runHook = hook; }

int32_t Method_CallIfCallable(VQObjectBase* self, RValue* result, const RValue* callable, int32_t argc, RValue* args)
{
    CScriptRef* method = MethodOf(callable);
    if (method == nullptr) return 1;
    VQObjectBase* bound = BoundSelf(method);
    VQObjectBase* callSelf = bound != nullptr ? bound : self;
    struct Scratch {
        Scratch()
        {
            v.bits = 0;
            v.flags = 0;
            v.kind = VALUE_UNDEFINED;
        }
        ~Scratch() { RValue_ReleaseIfRef(&v); }
        RValue v;
    } scratch;
    RValue* out = result != nullptr ? result : &scratch.v;
    std::vector<RValue*> pointers(size_t(argc > 0 ? argc : 0));
    for (size_t i = 0; i < pointers.size(); ++i) pointers[i] = &args[i];
    if (g_runHook != nullptr) g_runHook(AsInstance(callSelf), AsInstance(self), out, method, argc, pointers.data());
    return 0;
}

RValue* Method_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callable,
                    RValue** args)
{
    CScriptRef* method = MethodOf(callable);
    if (method == nullptr) {
        RuntimeError("argument is not a method, unable to call");
        return result;
    }
    RValue_ReleaseIfRef(result);
    result->bits = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    VQObjectBase* bound = BoundSelf(method);
    if (bound != nullptr) {
        other = self;
        self = AsInstance(bound);
    }
    if (g_runHook != nullptr) g_runHook(self, other, result, method, argc, args);
    return result;
}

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
    (void)method;
    return nullptr;
}

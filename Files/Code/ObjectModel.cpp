#include "Files/Code/ObjectModel.h"

#include "Files/Code/Collector.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/Value.h"
#include "Files/Run/RunnerState.h"

StructPropertyHooks g_StructPropertyHooks = {nullptr, nullptr, nullptr};

namespace {
VQObjectBase* g_rootPrototype = nullptr;
}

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
    root->SetPropertyObject("toString", toString, 0);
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
    (void)constructor;
    auto* function = new CScriptRef(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND);
    function->m_className = "Function";
    function->SetStructHooks();
    function->m_nativeEntry = native;
    function->SetPropertyInt("length", argumentCount, 0);
    return function;
}

void Struct_DefaultToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    (void)result;
    (void)self;
    (void)other;
    (void)argc;
    (void)args;
}

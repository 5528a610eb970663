#include "Files/Code/StructObject.h"

#include "Files/Code/Collector.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/Value.h"

namespace {

VQObjectBase* g_structPrototype = nullptr;

VQObjectBase* PrototypeHolder()
{
    if (g_structPrototype != nullptr) return g_structPrototype;
    RValue made;
    RValue_InitUnset(&made);
    Struct_Create(&made);
    VQObjectBase* holder = made.obj;
    holder->m_prototype = nullptr;
    holder->m_kind = OBJECT_KIND_PROTOTYPE;
    holder->m_className = "___struct___";
    holder->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    holder->SetPropertyObject("toString", JS_MakeNativeFunction(&Struct_DefaultToString, 0, false), 6);
    holder->SetStructHooks();
    GC_AddToRootContainer(holder);
    g_structPrototype = holder;
    return holder;
}

}  // namespace

void InitStructObject(RValue& result, CInstance* self, CInstance* other, int32_t argc)
{
    (void)self;
    (void)other;
    (void)argc;
    if (RValue_Kind(&result) != VALUE_OBJECT || result.obj == nullptr) return;
    VQObjectBase* object = result.obj;
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_className = "Object";
    object->SetStructHooks();
    object->m_prototype = PrototypeHolder();
    GC_WriteBarrier(object, object->m_prototype);
}

VQObjectBase* StructObject_PrototypeHolder() { return g_structPrototype; }

void StructObject_DropPrototypeHolder() { g_structPrototype = nullptr; }

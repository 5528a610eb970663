#include "Files/Compiled/CompiledAccess.h"

#include "Files/Code/Collector.h"
#include "Files/Code/ScriptError.h"
#include "Files/Compiled/CompiledCalls.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/VariableNames.h"

namespace pkx {

namespace {
CompiledVariableRef* g_varChain = nullptr;
}

Var::Var(const char* variableName) : CompiledVariableRef{variableName, -1, g_varChain} { g_varChain = this; }

int32_t Var::Resolve() const
{
    auto* self = const_cast<Var*>(this);
    self->CompiledVariableRef::id = Variable_GetSlotByName(name);
    m_generation = g_NameTablesGeneration;
    return CompiledVariableRef::id;
}

CompiledVariableRef* Var_Chain() { return g_varChain; }

// ---- Slots.

void Slot::ClassifyBuiltin()
{
    if (m_object != nullptr && m_object->m_kind == OBJECT_KIND_INSTANCE && m_id < BuiltinVariable_InstanceCount())
        m_mode = Mode::Builtin;
}

const RValue* Slot::read() const
{
    switch (m_mode) {
    case Mode::Member:
        if (m_object == nullptr) {
            RuntimeError("Unable to get variable %s from object %p\n", Variable_SlotName(nullptr, m_id),
                         static_cast<void*>(nullptr));
            return &g_UndefinedValue;
        }
        return m_object->FindSlotInherited(m_id);
    case Mode::Builtin: {
        RValue* out = Scratch();
        BuiltinVariable_Get(AsInstance(m_object), m_id, ARRAY_INDEX_NONE, out);
        return out;
    }
    case Mode::Target: {
        RValue* out = Scratch();
        Variable_GetOnTarget(m_target, m_id, ARRAY_INDEX_NONE, out, false, false);
        return out;
    }
    }
    return &g_UndefinedValue;
}

void Slot::Store(const RValue* value)
{
    auto* source = const_cast<RValue*>(value);
    switch (m_mode) {
    case Mode::Member:
        if (m_object == nullptr) {
            RuntimeError("Unable to set variable %s on object %p\n", Variable_SlotName(nullptr, m_id),
                         static_cast<void*>(nullptr));
            return;
        }
        Variable_SetOnObject(m_object, m_id, ARRAY_INDEX_NONE, source);
        return;
    case Mode::Builtin:
        StoreElement(ARRAY_INDEX_NONE, value);
        return;
    case Mode::Target:
        Variable_SetOnTarget(m_target, m_id, ARRAY_INDEX_NONE, source);
        return;
    }
}

Slot& Slot::Modify(Operation operation, const RValue* right)
{
    Value held = right != nullptr ? Value::Copy(*right) : Value();
    if (m_mode == Mode::Member && m_object != nullptr) {
        ContextStackScope holder(m_object);
        RValue* slot = m_object->FindOrAddSlot(m_id);
        if (!RValue_IsAccessorObject(slot)) {
            operation(slot, held.raw());
            return *this;
        }
    }
    // Built-ins, targets and accessors: read, operate, store.
    Value current = Value::Copy(*read());
    operation(current.raw(), held.raw());
    Store(current.raw());
    return *this;
}

RValue* Slot::WriteSlot(int32_t* pushes)
{
    if (m_mode != Mode::Member) return nullptr;
    if (m_object == nullptr) {
        RuntimeError("Unable to set variable %s on object %p\n", Variable_SlotName(nullptr, m_id),
                     static_cast<void*>(nullptr));
        return nullptr;
    }
    ContextStack_Push(m_object);
    ++*pushes;
    return m_object->FindOrAddSlot(m_id);
}

void Slot::ReadElement(int32_t index, RValue* out) const
{
    if (m_mode == Mode::Builtin)
        BuiltinVariable_Get(AsInstance(m_object), m_id, index, out);
    else if (m_mode == Mode::Target)
        Variable_GetOnTarget(m_target, m_id, index, out, false, false);
}

void Slot::StoreElement(int32_t index, const RValue* value)
{
    auto* source = const_cast<RValue*>(value);
    if (m_mode == Mode::Builtin) {
        if (BuiltinVariable_CanSet(m_id))
            BuiltinVariable_Set(AsInstance(m_object), m_id, index, source);
        else
            RuntimeError("unable to set built in variable %s\n", BuiltinVariable_Name(m_id));
    } else if (m_mode == Mode::Target) {
        Variable_SetOnTarget(m_target, m_id, index, source);
    }
}

Slot GlobalScope::operator[](const Var& variable) const { return Slot(g_GlobalObject, variable.id()); }

Slot BuiltinScope::operator[](const Var& variable) const
{
    return Slot::Builtin(AsObject(g_Context.self), variable.id());
}

Slot Member(const Value& value, const Var& variable)
{
    if (value.kind() == VALUE_OBJECT && value.raw()->obj != nullptr) return Slot(value.raw()->obj, variable.id());
    return Slot::Target(value.raw(), variable.id());
}

namespace detail {

const RValue* ReadElement(const RValue* container, int32_t index)
{
    const RValue* element = RValueArray_ReadElement(const_cast<RValue*>(container), index);
    return element != nullptr ? element : &g_UndefinedValue;
}

RValue* WriteElement(RValue* container, int32_t index, int32_t* pushes)
{
    if (index < 0) {
        RuntimeError("index out of bounds request %d maximum size is %d", index,
                     RValue_Kind(container) == VALUE_ARRAY ? ArrayRef_Length(container->arr) : 0);
        return nullptr;
    }
    RValue* element = RValueArray_WriteElement(container, index);
    if (element == nullptr) return nullptr;
    ContextStack_Push(container->arr->owner);
    ++*pushes;
    return element;
}

}  // namespace detail

}  // namespace pkx

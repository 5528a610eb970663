#include "Files/Compiled/CompiledAccess.h"

#include <cstddef>
#include <type_traits>

#include "Files/Code/Collector.h"
#include "Files/Code/ScriptError.h"
#include "Files/Compiled/CompiledCalls.h"
#include "Files/Object/Instance.h"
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

// ---- Built-in instance fields.

// The instance is no standard-layout class, but its fields sit at fixed
// places all the same (no virtual base).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const uint16_t g_InstanceFieldOffsets[] = {
    offsetof(CInstance, i_x),           offsetof(CInstance, i_y),           offsetof(CInstance, i_hspeed),
    offsetof(CInstance, i_vspeed),      offsetof(CInstance, i_speed),       offsetof(CInstance, i_direction),
    offsetof(CInstance, i_imagespeed),  offsetof(CInstance, i_imagescalex), offsetof(CInstance, i_imagescaley),
    offsetof(CInstance, i_imageangle),  offsetof(CInstance, i_imagealpha),
};
#pragma GCC diagnostic pop
static_assert(sizeof(g_InstanceFieldOffsets) / sizeof(g_InstanceFieldOffsets[0]) ==
              size_t(InstanceField::ImageAlpha) + 1);
static_assert(std::is_same_v<decltype(CInstance::i_x), float> && std::is_same_v<decltype(CInstance::i_y), float> &&
              std::is_same_v<decltype(CInstance::i_hspeed), float> &&
              std::is_same_v<decltype(CInstance::i_vspeed), float> &&
              std::is_same_v<decltype(CInstance::i_speed), float> &&
              std::is_same_v<decltype(CInstance::i_direction), float> &&
              std::is_same_v<decltype(CInstance::i_imagespeed), float> &&
              std::is_same_v<decltype(CInstance::i_imagescalex), float> &&
              std::is_same_v<decltype(CInstance::i_imagescaley), float> &&
              std::is_same_v<decltype(CInstance::i_imageangle), float> &&
              std::is_same_v<decltype(CInstance::i_imagealpha), float>);

void InstanceField_Set(CInstance* instance, InstanceField field, double value)
{
    // Single precision, as the built-in variables' setters store.
    const float number = float(value);
    switch (field) {
    case InstanceField::X: instance->SetPosition(number, instance->i_y); break;
    case InstanceField::Y: instance->SetPosition(instance->i_x, number); break;
    case InstanceField::HSpeed: instance->SetHSpeed(number); break;
    case InstanceField::VSpeed: instance->SetVSpeed(number); break;
    case InstanceField::Speed: instance->SetSpeed(number); break;
    case InstanceField::Direction: instance->SetDirection(number); break;
    case InstanceField::ImageSpeed: instance->i_imagespeed = number; break;
    case InstanceField::ImageXScale: instance->SetImageXScale(number); break;
    case InstanceField::ImageYScale: instance->SetImageYScale(number); break;
    case InstanceField::ImageAngle: instance->SetImageAngle(number); break;
    case InstanceField::ImageAlpha:
        instance->i_imagealpha = number;
        instance->UpdateSimpleDrawFlag();
        break;
    }
}

// Not an instance, so never a built-in: what the read returns lives in the
// struct (or is the shared undefined value after the error), never in the
// temporary slot's scratch value, which only built-ins and targets use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wreturn-local-addr"
const RValue* FieldSlot::ReadGeneral() const { return General().read(); }
#pragma GCC diagnostic pop

// ---- Slots.

void Slot::ClassifyBuiltin()
{
    if (m_object != nullptr && m_object->m_kind == OBJECT_KIND_INSTANCE && m_id < BuiltinVariable_InstanceCount())
        m_mode = Mode::Builtin;
}

RValue* Slot::FindAndRemember() const
{
    return m_object->m_slotMap->FindWithBucket(m_id, m_hint);
}

const RValue* Slot::ReadSlow() const
{
    switch (m_mode) {
    case Mode::Member:
        if (m_object == nullptr) {
            RuntimeError("Unable to get variable %s from object %p\n", Variable_SlotName(nullptr, m_id),
                         static_cast<void*>(nullptr));
            return &g_UndefinedValue;
        }
        {
            const RValue* cell = m_object->FindSlotInherited(m_id);
            if (RValue_Kind(cell) != VALUE_UNSET) return cell;
            Variable_ReportUnsetRead(m_object, m_id, ARRAY_INDEX_NONE);
            return &g_UndefinedValue;
        }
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

void Slot::StoreSlow(const RValue* value)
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
        if (RValue_Kind(slot) == VALUE_UNSET) {
            // A compound assignment reads first, as the script does.
            Variable_ReportUnsetRead(m_object, m_id, ARRAY_INDEX_NONE);
            return *this;
        }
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

Slot GlobalScope::operator[](const Var& variable) const { return Slot(g_GlobalObject, variable); }

Slot BuiltinScope::operator[](const Var& variable) const
{
    return Slot::Builtin(AsObject(g_Context.self), variable.id());
}

Slot Member(const RValue* value, const Var& variable)
{
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr) return Slot(value->obj, variable);
    return Slot::Target(value, variable.id());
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

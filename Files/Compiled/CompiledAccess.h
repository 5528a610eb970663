#pragma once
// Variable access of compiled game code: variable references resolved to slot
// ids once (at load, through the compiled variable table), and slot proxies
// for `self[v]`, `other[v]`, `global[v]`, `value[v]` and `builtin[v]`.
//
// A read borrows the member where it lives (own slot, else along the
// prototype chain). A store follows the member-store rule: the holder goes on
// the context stack, the value is copied aside before the old one is released,
// the holder comes off again. Compound assignments (+=, ...) work on the own
// slot in place. Built-in variables (ids below 10000) go through their getter
// and setter: per-instance ones on instances, global ones through `builtin[v]`.
//
// Proxies live for one full expression; take a Value to keep what one reads
// (never `auto` a proxy).
#include <cstdint>
#include <type_traits>

#include "Files/Code/Array.h"
#include "Files/Code/CallBinding.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/SlotMap.h"
#include "Files/Compiled/CompiledValue.h"
#include "Files/Script/CompiledGame.h"

namespace pkx {

// A variable the compiled code names: a slot id for named variables (100000
// and up) or a built-in variable's index. Declared once per source file with
// PKX_VAR; the load binds every reference; a reference used before any load
// (or after the variable tables were made anew) resolves itself once.
class Var : public CompiledVariableRef {
public:
    explicit Var(const char* variableName);
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;

    PKX_HOT int32_t id() const
    {
        if (m_generation == g_NameTablesGeneration) return CompiledVariableRef::id;
        return Resolve();
    }
    // Where the variable's id last sat in a member map: objects that gained
    // their members in the same order (every instance of one object, the
    // structs of one constructor) keep it in the same bucket.
    int32_t* bucketHint() const { return &m_bucketHint; }

private:
    int32_t Resolve() const;
    mutable uint32_t m_generation = 0;
    mutable int32_t m_bucketHint = 0;
};

// The head of the chain of every Var of the program.
CompiledVariableRef* Var_Chain();

class Slot;
template <typename Base>
class Element;

// A member (or built-in variable) of one struct, instance or target value.
class Slot {
public:
    enum class Mode : uint8_t { Member, Builtin, Target };

    PKX_HOT Slot(VQObjectBase* object, int32_t id) : m_object(object), m_id(id)
    {
        if (id >= 0 && id <= 9999) ClassifyBuiltin();
    }
    // A member found through the variable's remembered bucket first.
    PKX_HOT Slot(VQObjectBase* object, const Var& variable) : Slot(object, variable.id())
    {
        if (m_mode == Mode::Member && object != nullptr) m_hint = variable.bucketHint();
    }
    // A built-in variable read with `self` (the global built-ins).
    static Slot Builtin(VQObjectBase* self, int32_t id) { return Slot(self, id, Mode::Builtin); }
    // A variable of whatever a non-struct value names (an instance id, an object index, ...).
    static Slot Target(const RValue* target, int32_t id) { return Slot(target, id); }

    PKX_HOT ~Slot()
    {
        if (m_scratchUsed) detail::Release(&m_scratch);
    }
    Slot(const Slot&) = delete;

    // The current value; valid for the full expression.
    PKX_HOT const RValue* read() const
    {
        const RValue* cell = OwnCell();
        if (cell != nullptr && cell->kind != VALUE_UNSET &&
            (cell->kind != VALUE_OBJECT || cell->obj == nullptr || cell->obj->m_kind != OBJECT_KIND_ACCESSOR))
            return cell;
        return ReadSlow();
    }
    operator Value() const { return Value::Copy(*read()); }
    explicit operator bool() const { return RValue_ToBool(read()); }

    PKX_HOT Slot& operator=(const In& value)
    {
        Store(value.get());
        return *this;
    }
    Slot& operator=(const Slot& other)
    {
        Store(other.read());
        return *this;
    }
    // A real member and a real operand work in place inline, as the
    // runtime's operation would; everything else takes the general path.
    PKX_HOT Slot& operator+=(const In& value) { return Compound<detail::Arith::Add>(value, &RValue_AddAssign); }
    PKX_HOT Slot& operator-=(const In& value) { return Compound<detail::Arith::Sub>(value, &RValue_SubAssign); }
    PKX_HOT Slot& operator*=(const In& value) { return Compound<detail::Arith::Mul>(value, &RValue_MulAssign); }
    PKX_HOT Slot& operator/=(const In& value) { return Compound<detail::Arith::Div>(value, &RValue_DivAssign); }
    Slot& operator%=(const In& value) { return Modify(&RValue_ModAssign, value.get()); }
    Slot& operator++() { return Modify([](RValue* t, const RValue*) { return RValue_Increment(t); }, nullptr); }
    Slot& operator--() { return Modify([](RValue* t, const RValue*) { return RValue_Decrement(t); }, nullptr); }

    Element<Slot> operator[](int32_t index);
    // A member of what this slot holds: self[target][hp].
    Slot operator[](const Var& variable) const;

    // ---- For elements and the layer.
    Mode mode() const { return m_mode; }
    int32_t id() const { return m_id; }
    VQObjectBase* object() const { return m_object; }
    // The own member slot for writing, with the holder pushed (pushes + 1);
    // null for built-ins and targets.
    RValue* WriteSlot(int32_t* pushes);
    // Elements of built-ins and targets go through the general paths.
    void ReadElement(int32_t index, RValue* out) const;
    void StoreElement(int32_t index, const RValue* value);
    const RValue* Peek() const { return m_scratchUsed ? &m_scratch : nullptr; }

private:
    Slot(VQObjectBase* object, int32_t id, Mode mode) : m_object(object), m_id(id), m_mode(mode) {}
    Slot(const RValue* target, int32_t id) : m_id(id), m_mode(Mode::Target), m_target(target) {}

    void ClassifyBuiltin();
    // Kinds that hold no reference and need nothing done when overwritten.
    static bool IsPlain(uint32_t kind)
    {
        constexpr uint32_t kPlain = (1u << VALUE_REAL) | (1u << VALUE_UNDEFINED) | (1u << VALUE_INT32) |
                                    (1u << VALUE_INT64) | (1u << VALUE_BOOL);
        return kind < 32 && ((kPlain >> kind) & 1u) != 0;
    }
    // The object's own cell for the id, through the remembered bucket; null
    // for anything but a member slot of an object that has the cell.
    PKX_HOT RValue* OwnCell() const
    {
        if (m_hint == nullptr || m_object->m_slotMap == nullptr) return nullptr;
        RValue* cell = m_object->m_slotMap->FindAt(m_id, *m_hint);
        return cell != nullptr ? cell : FindAndRemember();
    }
    RValue* FindAndRemember() const;
    // The own cell when it holds a real and the operand is a real or an int32
    // (`number`, as a real target reads it).
    PKX_HOT RValue* RealCell(const RValue* operand, double& number) const
    {
        if (!detail::RealOperand(operand, number)) return nullptr;
        RValue* cell = OwnCell();
        return cell != nullptr && cell->kind == VALUE_REAL ? cell : nullptr;
    }
    const RValue* ReadSlow() const;
    // A plain number over a plain number in an own cell is copied in place:
    // nothing is released, nothing allocated, no accessor runs.
    PKX_HOT void Store(const RValue* value)
    {
        RValue* cell = IsPlain(value->kind) ? OwnCell() : nullptr;
        if (cell != nullptr && IsPlain(cell->kind)) {
            cell->bits = value->bits;
            cell->flags = value->flags;
            cell->kind = value->kind;
            return;
        }
        StoreSlow(value);
    }
    void StoreSlow(const RValue* value);
    using Operation = RValue* (*)(RValue*, const RValue*);
    Slot& Modify(Operation operation, const RValue* right);
    template <detail::Arith op>
    PKX_HOT Slot& Compound(const In& value, Operation slow)
    {
        double right;
        if (RValue* cell = RealCell(value.get(), right)) {
            cell->real = detail::ApplyReal<op>(cell->real, right);
            return *this;
        }
        return Modify(slow, value.get());
    }
    RValue* Scratch() const
    {
        if (m_scratchUsed) detail::Release(&m_scratch);
        RValue_InitUndefined(&m_scratch);
        m_scratchUsed = true;
        return &m_scratch;
    }

    VQObjectBase* m_object = nullptr;
    int32_t m_id;
    Mode m_mode = Mode::Member;
    const RValue* m_target = nullptr;
    int32_t* m_hint = nullptr;
    mutable RValue m_scratch;
    mutable bool m_scratchUsed = false;
};

// Array element `index` of whatever the base holds. Reads borrow the element;
// a store writes into the array (made, grown, or copied first when shared,
// as the array rules say) with the array's holder on the context stack.
template <typename Base>
class Element {
public:
    Element(Base& base, int32_t index) : m_base(base), m_index(index) {}
    ~Element()
    {
        if (m_scratchUsed) detail::Release(&m_scratch);
    }
    Element(const Element&) = delete;

    const RValue* read() const;
    operator Value() const { return Value::Copy(*read()); }
    explicit operator bool() const { return RValue_ToBool(read()); }

    Element& operator=(const In& value)
    {
        Store(value.get());
        return *this;
    }
    Element& operator=(const Element& other)
    {
        Store(other.read());
        return *this;
    }
    Element& operator+=(const In& value) { return Modify(&RValue_AddAssign, value.get()); }
    Element& operator-=(const In& value) { return Modify(&RValue_SubAssign, value.get()); }
    Element& operator*=(const In& value) { return Modify(&RValue_MulAssign, value.get()); }
    Element& operator/=(const In& value) { return Modify(&RValue_DivAssign, value.get()); }
    Element& operator%=(const In& value) { return Modify(&RValue_ModAssign, value.get()); }
    Element& operator++() { return Modify([](RValue* t, const RValue*) { return RValue_Increment(t); }, nullptr); }
    Element& operator--() { return Modify([](RValue* t, const RValue*) { return RValue_Decrement(t); }, nullptr); }

    Element<Element<Base>> operator[](int32_t index) { return Element<Element<Base>>(*this, index); }
    // A member of what the element holds: list[i][hp].
    Slot operator[](const Var& variable) const;

    // The element for writing, with holders pushed.
    RValue* WriteSlot(int32_t* pushes);

private:
    using Operation = RValue* (*)(RValue*, const RValue*);
    void Store(const RValue* value);
    Element& Modify(Operation operation, const RValue* right);
    bool Direct() const;

    Base& m_base;
    int32_t m_index;
    mutable RValue m_scratch;
    mutable bool m_scratchUsed = false;
};

// Pops the context-stack entries a write pushed, also when an exception passes.
class PushedHolders {
public:
    PushedHolders() = default;
    ~PushedHolders()
    {
        if (count > 0) ContextStack_Pop(count);
    }
    PushedHolders(const PushedHolders&) = delete;
    PushedHolders& operator=(const PushedHolders&) = delete;
    int32_t count = 0;
};

// ---- Built-in instance variables read and written in the instance's fields.

enum class InstanceField : uint8_t {
    X, Y, HSpeed, VSpeed, Speed, Direction, ImageSpeed, ImageXScale, ImageYScale, ImageAngle, ImageAlpha
};

// A built-in instance variable with a direct accessor: self[x] on an instance
// reads the field and writes it through the instance's own setter (which
// keeps speed and direction, bounding box and drawing flags in step); on
// anything else it is the variable of that name.
class FieldVar {
public:
    FieldVar(InstanceField field, const char* name) : m_field(field), m_var(name) {}
    InstanceField field() const { return m_field; }
    const Var& var() const { return m_var; }
    operator const Var&() const { return m_var; }

private:
    InstanceField m_field;
    Var m_var;
};

// Where each field sits in an instance (all are single-precision numbers).
extern const uint16_t g_InstanceFieldOffsets[];
inline double InstanceField_Get(CInstance* instance, InstanceField field)
{
    return double(*reinterpret_cast<const float*>(reinterpret_cast<const char*>(instance) +
                                                  g_InstanceFieldOffsets[int32_t(field)]));
}
void InstanceField_Set(CInstance* instance, InstanceField field, double value);

class FieldSlot {
public:
    FieldSlot(VQObjectBase* object, const FieldVar& variable) : m_object(object), m_variable(variable) {}
    FieldSlot(const FieldSlot&) = delete;

    PKX_HOT const RValue* read() const
    {
        if (!IsInstance()) return ReadGeneral();
        m_scratch.flags = 0;
        RValue_InitReal(&m_scratch, InstanceField_Get(AsInstance(m_object), m_variable.field()));
        return &m_scratch;
    }
    operator Value() const { return Value::Copy(*read()); }
    explicit operator bool() const { return RValue_ToBool(read()); }
    // The number itself, for C++ arithmetic.
    double real() const { return RValue_ToReal(read()); }

    PKX_HOT FieldSlot& operator=(const In& value)
    {
        const RValue* number = value.get();
        if (IsInstance())
            InstanceField_Set(AsInstance(m_object), m_variable.field(),
                              number->kind == VALUE_REAL ? number->real : RValue_ToReal(number));
        else
            General() = value;
        return *this;
    }
    FieldSlot& operator=(const FieldSlot& other) { return *this = In(other.read()); }
    // A real or int32 operand on an instance is worked inline, as the
    // runtime's operation on the field's value would.
    PKX_HOT FieldSlot& operator+=(const In& value) { return Compound<detail::Arith::Add>(value, &RValue_AddAssign); }
    PKX_HOT FieldSlot& operator-=(const In& value) { return Compound<detail::Arith::Sub>(value, &RValue_SubAssign); }
    PKX_HOT FieldSlot& operator*=(const In& value) { return Compound<detail::Arith::Mul>(value, &RValue_MulAssign); }
    PKX_HOT FieldSlot& operator/=(const In& value) { return Compound<detail::Arith::Div>(value, &RValue_DivAssign); }
    FieldSlot& operator++() { return Modify(&RValue_AddAssign, In(1)); }
    FieldSlot& operator--() { return Modify(&RValue_SubAssign, In(1)); }

private:
    using Operation = RValue* (*)(RValue*, const RValue*);
    bool IsInstance() const { return m_object != nullptr && m_object->m_kind == OBJECT_KIND_INSTANCE; }
    Slot General() const { return Slot(m_object, m_variable.var()); }
    const RValue* ReadGeneral() const;
    template <detail::Arith op>
    PKX_HOT FieldSlot& Compound(const In& value, Operation slow)
    {
        double right;
        if (!IsInstance() || !detail::RealOperand(value.get(), right)) return Modify(slow, value);
        CInstance* instance = AsInstance(m_object);
        const InstanceField field = m_variable.field();
        InstanceField_Set(instance, field, detail::ApplyReal<op>(InstanceField_Get(instance, field), right));
        return *this;
    }
    FieldSlot& Modify(Operation operation, const In& right)
    {
        if (!IsInstance()) {
            Slot general = General();
            Value current = general;
            operation(current.raw(), right.get());
            general = current;
            return *this;
        }
        CInstance* instance = AsInstance(m_object);
        RValue current;
        current.flags = 0;
        RValue_InitReal(&current, InstanceField_Get(instance, m_variable.field()));
        operation(&current, right.get());
        InstanceField_Set(instance, m_variable.field(), RValue_ToReal(&current));
        detail::Release(&current);
        return *this;
    }

    VQObjectBase* m_object;
    const FieldVar& m_variable;
    mutable RValue m_scratch;
};

// The built-in instance variables with direct accessors (a game header
// brings them in with `using namespace pkx::instance_vars`).
namespace instance_vars {
inline const FieldVar x{InstanceField::X, "x"};
inline const FieldVar y{InstanceField::Y, "y"};
inline const FieldVar hspeed{InstanceField::HSpeed, "hspeed"};
inline const FieldVar vspeed{InstanceField::VSpeed, "vspeed"};
inline const FieldVar speed{InstanceField::Speed, "speed"};
inline const FieldVar direction{InstanceField::Direction, "direction"};
inline const FieldVar image_speed{InstanceField::ImageSpeed, "image_speed"};
inline const FieldVar image_xscale{InstanceField::ImageXScale, "image_xscale"};
inline const FieldVar image_yscale{InstanceField::ImageYScale, "image_yscale"};
inline const FieldVar image_angle{InstanceField::ImageAngle, "image_angle"};
inline const FieldVar image_alpha{InstanceField::ImageAlpha, "image_alpha"};
}  // namespace instance_vars

// ---- Objects: self, other, a struct value, the global object.

class Object {
public:
    Object() = default;
    explicit Object(VQObjectBase* object) : m_object(object) {}
    explicit Object(CInstance* instance) : m_object(AsObject(instance)) {}

    PKX_HOT Slot operator[](const Var& variable) const { return Slot(m_object, variable); }
    PKX_HOT FieldSlot operator[](const FieldVar& variable) const { return FieldSlot(m_object, variable); }
    VQObjectBase* object() const { return m_object; }
    CInstance* instance() const { return AsInstance(m_object); }
    // The object as a struct value.
    operator Value() const
    {
        Value made;
        RValue_InitObject(made.raw(), m_object);
        return made;
    }
    bool operator==(const Object& other) const { return m_object == other.m_object; }

private:
    VQObjectBase* m_object = nullptr;
};

// The global object, looked up at each access (it exists from load on).
struct GlobalScope {
    Slot operator[](const Var& variable) const;
};
inline constexpr GlobalScope global{};

// The built-in variables read and written with the running self.
struct BuiltinScope {
    Slot operator[](const Var& variable) const;
};
inline constexpr BuiltinScope builtin{};

// ---- Value members and elements.
// The member of a struct or instance value, or the variable of what a number
// names (an instance id, an object index, self, other, all).
Slot Member(const RValue* value, const Var& variable);
inline Slot Member(const Value& value, const Var& variable) { return Member(value.raw(), variable); }

inline Slot Value::operator[](const Var& variable) const { return Member(*this, variable); }
inline Slot Ref::operator[](const Var& variable) const { return Member(get(), variable); }
inline Slot Slot::operator[](const Var& variable) const { return Member(read(), variable); }
template <typename Base>
Slot Element<Base>::operator[](const Var& variable) const
{
    return Member(read(), variable);
}
inline Element<Value> Value::operator[](int32_t index) { return Element<Value>(*this, index); }
inline Element<Slot> Slot::operator[](int32_t index) { return Element<Slot>(*this, index); }

// ---- Element bodies.

namespace detail {
// The element a read meets, or the undefined value (an index error was reported).
const RValue* ReadElement(const RValue* container, int32_t index);
// The element for writing (array made, grown, or copied first when shared),
// with the array's holder pushed; null (after a report) for a negative index.
RValue* WriteElement(RValue* container, int32_t index, int32_t* pushes);
}  // namespace detail

template <typename Base>
bool Element<Base>::Direct() const
{
    if constexpr (std::is_same_v<Base, Slot>)
        return m_base.mode() != Slot::Mode::Member;
    else
        return false;
}

template <typename Base>
const RValue* Element<Base>::read() const
{
    if constexpr (std::is_same_v<Base, Slot>) {
        if (Direct()) {
            if (m_scratchUsed) detail::Release(&m_scratch);
            RValue_InitUndefined(&m_scratch);
            m_scratchUsed = true;
            m_base.ReadElement(m_index, &m_scratch);
            return &m_scratch;
        }
    }
    if constexpr (std::is_same_v<Base, Value>)
        return detail::ReadElement(m_base.raw(), m_index);
    else
        return detail::ReadElement(m_base.read(), m_index);
}

template <typename Base>
RValue* Element<Base>::WriteSlot(int32_t* pushes)
{
    RValue* container = nullptr;
    if constexpr (std::is_same_v<Base, Value>)
        container = m_base.raw();
    else
        container = m_base.WriteSlot(pushes);
    return container != nullptr ? detail::WriteElement(container, m_index, pushes) : nullptr;
}

template <typename Base>
void Element<Base>::Store(const RValue* value)
{
    if constexpr (std::is_same_v<Base, Slot>) {
        if (Direct()) {
            m_base.StoreElement(m_index, value);
            return;
        }
    }
    // The value may live in the very array that grows: hold a reference of our own.
    Value held = Value::Copy(*value);
    PushedHolders holders;
    RValue* element = WriteSlot(&holders.count);
    if (element != nullptr) RValue_Assign(element, held.raw());
}

template <typename Base>
Element<Base>& Element<Base>::Modify(Operation operation, const RValue* right)
{
    Value held = right != nullptr ? Value::Copy(*right) : Value();
    if constexpr (std::is_same_v<Base, Slot>) {
        if (Direct()) {
            Value current = Value::Copy(*read());
            operation(current.raw(), held.raw());
            m_base.StoreElement(m_index, current.raw());
            return *this;
        }
    }
    PushedHolders holders;
    RValue* element = WriteSlot(&holders.count);
    if (element != nullptr) operation(element, held.raw());
    return *this;
}

}  // namespace pkx

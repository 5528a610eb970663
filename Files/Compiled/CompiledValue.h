#pragma once
// The value holder of compiled game code and the script language's operators.
//
// `Value` owns one RValue and releases it at every scope exit (also while an
// exception unwinds); copying follows RValue_Assign, moving steals. `In` is
// how operators, calls and stores take their operands: it borrows a Value, a
// variable slot, an argument or an element without copying, and holds plain
// numbers, bools and texts in place. Every operator delegates to the runtime's
// operations (Operators.h, Conversion.h), so there is one set of semantics.
// Kept light: every game file includes it. std::string is only declared here
// (a file that builds texts includes <string> itself).
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

#include "Files/Code/Conversion.h"
#include "Files/Code/Operators.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"

// The few hot, small access paths of game code: inlined however large the
// calling body is (a Step event is one long chain of them, and a call per
// member read costs more than the read).
#define PKX_HOT [[gnu::always_inline]] inline

namespace pkx {

// The undefined value.
struct Undefined {};
inline constexpr Undefined undefined{};

template <typename T>
concept Arithmetic = std::is_arithmetic_v<T>;

// Integers become int32 when they fit, else int64 (unsigned ones too, by
// their bit pattern), so that hashes and seeds keep exact 32- and 64-bit
// products; floating-point numbers become reals, bools bools. Two int32
// operands divide as integers (7 / 2 is 3): write 7.0 where a real is meant.
template <Arithmetic T>
inline void InitNumber(RValue* value, T number)
{
    value->flags = 0;
    if constexpr (std::is_same_v<T, bool>) {
        RValue_InitBool(value, number);
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
            value->v64 = 0;
            value->v32 = int32_t(number);
            value->kind = VALUE_INT32;
        } else if ((std::is_signed_v<T> && number >= T(INT32_MIN) && number <= T(INT32_MAX)) ||
                   (!std::is_signed_v<T> && number <= T(INT32_MAX))) {
            value->v64 = 0;
            value->v32 = int32_t(number);
            value->kind = VALUE_INT32;
        } else {
            RValue_InitInt64(value, int64_t(number));
        }
    } else {
        RValue_InitReal(value, double(number));
    }
}

// Values kept beyond one call: a Value that lives outside the running
// thread's stack (a static, a member of a heap object, an element of a
// container) is a collector root from its construction to its destruction,
// so what it holds survives every collection. Values on the stack are not
// roots: no collection runs while compiled code does.
namespace detail {
struct StackRange {
    uintptr_t low;
    uintptr_t size;
};
// The running thread's stack; empty until the thread's first value off it.
extern __thread StackRange t_stackRange;
inline bool MaybeOffStack(const void* address) { return uintptr_t(address) - t_stackRange.low >= t_stackRange.size; }
// Releases a value's reference (the work out of line: every scope exit of
// game code holds this call).
void ReleaseRef(RValue* value);
inline void Release(RValue* value)
{
    if (RValue_IsRefKind(value->kind)) ReleaseRef(value);
}
// Called for addresses that may be off the stack: learns the thread's stack
// when needed and enters (or removes) the value of the collector's roots
// when it really lives elsewhere.
void HoldRoot(const RValue* value);
void DropRoot(const RValue* value);
}  // namespace detail

// A shared undefined value for reads that find nothing.
extern const RValue g_UndefinedValue;

class Value;
class In;
class Var;
class Slot;
template <typename Base>
class Element;

// Variable slots and elements: anything that reads as a borrowed value.
template <typename P>
concept Proxy = requires(const P& proxy) {
    { proxy.read() } -> std::same_as<const RValue*>;
};

// A borrowed value that lives elsewhere (an argument, an element).
class Ref {
public:
    explicit Ref(const RValue* value) : m_value(value != nullptr ? value : &g_UndefinedValue) {}
    const RValue* get() const { return m_value; }
    operator Value() const;
    // A borrowed element, for reading arrays passed in.
    Ref operator[](int32_t index) const;
    // A member of the value: arg(0)[hp].
    Slot operator[](const Var& variable) const;

private:
    const RValue* m_value;
};

class Value {
public:
    Value() noexcept
    {
        RValue_InitUndefined(&m_value);
        Root();
    }
    Value(Undefined) noexcept : Value() {}
    template <Arithmetic T>
    PKX_HOT Value(T number) noexcept
    {
        InitNumber(&m_value, number);
        Root();
    }
    // A new string holding a copy of the text (constants: "text"_s).
    Value(const char* text)
    {
        RValue_InitString(&m_value, text);
        Root();
    }
    Value(const std::string& text);
    Value(const Value& other) noexcept
    {
        RValue_CopyConstruct(&m_value, &other.m_value);
        Root();
    }
    Value(Value&& other) noexcept : m_value(other.m_value)
    {
        RValue_InitUndefined(&other.m_value);
        Root();
    }
    PKX_HOT ~Value()
    {
        if (detail::MaybeOffStack(this)) detail::DropRoot(&m_value);
        detail::Release(&m_value);
    }

    Value& operator=(const Value& other) noexcept
    {
        RValue_Assign(&m_value, &other.m_value);
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            detail::Release(&m_value);
            m_value = other.m_value;
            RValue_InitUndefined(&other.m_value);
        }
        return *this;
    }

    // A value that takes over `value` (its reference included) as it is.
    static Value Adopt(const RValue& value) noexcept;
    // A copy of `value` with its own reference.
    static Value Copy(const RValue& value) noexcept;
    // Gives the value (and its reference) away; this becomes undefined.
    RValue Release() noexcept
    {
        RValue out = m_value;
        RValue_InitUndefined(&m_value);
        return out;
    }
    // Moves the value into `target`, releasing what the target held.
    void MoveInto(RValue* target) noexcept
    {
        if (target == &m_value) return;
        detail::Release(target);
        *target = m_value;
        RValue_InitUndefined(&m_value);
    }

    RValue* raw() { return &m_value; }
    const RValue* raw() const { return &m_value; }
    uint32_t kind() const { return RValue_Kind(&m_value); }
    bool isUndefined() const { return kind() == VALUE_UNDEFINED; }
    bool isNumber() const { return kind() == VALUE_REAL || kind() == VALUE_INT32 || kind() == VALUE_INT64; }
    bool isString() const { return kind() == VALUE_STRING; }
    bool isArray() const { return kind() == VALUE_ARRAY; }
    bool isStruct() const { return kind() == VALUE_OBJECT; }

    double toReal() const { return RValue_ToReal(&m_value); }
    int32_t toInt() const { return RValue_ToInt32(&m_value); }
    int64_t toInt64() const { return RValue_ToInt64(&m_value); }
    bool toBool() const { return RValue_ToBool(&m_value); }
    // The value's printed text.
    std::string toString() const;
    // The text of a string value, or null.
    const char* text() const { return RValue_StringText(&m_value); }
    explicit operator bool() const { return RValue_ToBool(&m_value); }

    // A member of the struct (or of what a number names): value[variable].
    Slot operator[](const Var& variable) const;
    // An array element: value[index].
    Element<Value> operator[](int32_t index);

    // In place (the value is a local: no holder object is involved).
    Value& operator+=(const In& right);
    Value& operator-=(const In& right);
    Value& operator*=(const In& right);
    Value& operator/=(const In& right);
    Value& operator%=(const In& right);
    Value& operator++()
    {
        RValue_Increment(&m_value);
        return *this;
    }
    Value& operator--()
    {
        RValue_Decrement(&m_value);
        return *this;
    }

private:
    PKX_HOT void Root()
    {
        if (detail::MaybeOffStack(this)) detail::HoldRoot(&m_value);
    }
    RValue m_value;
};
static_assert(sizeof(Value) == 16);

// An operand: borrows what it is given, or holds a number, bool or text.
// Operands live for one full expression; they are never copied.
class In {
public:
    In(const Value& value) : m_value(value.raw()) {}
    In(const Ref& ref) : m_value(ref.get()) {}
    In(Undefined) : m_value(&m_scratch) { RValue_InitUndefined(&m_scratch); }
    template <Arithmetic T>
    In(T number) : m_value(&m_scratch)
    {
        InitNumber(&m_scratch, number);
    }
    In(const char* text) : m_value(&m_scratch), m_owned(true) { RValue_InitString(&m_scratch, text); }
    In(const std::string& text);
    // A variable slot or element: borrowed where it lives.
    template <Proxy P>
    PKX_HOT In(const P& proxy) : m_value(proxy.read())
    {
    }
    // A borrowed raw value (a slot or element read by the access layer).
    explicit In(const RValue* value) : m_value(value != nullptr ? value : &g_UndefinedValue) {}
    // A struct or instance object as a value (no reference to hold).
    explicit In(VQObjectBase* object) : m_value(&m_scratch)
    {
        m_scratch.flags = 0;
        RValue_InitObject(&m_scratch, object);
    }
    ~In()
    {
        if (m_owned) detail::Release(&m_scratch);
    }
    In(const In&) = delete;
    In& operator=(const In&) = delete;

    const RValue* get() const { return m_value; }
    // Runtime operations take non-const pointers but only read operands.
    RValue* mutableGet() const { return const_cast<RValue*>(m_value); }

private:
    const RValue* m_value;
    RValue m_scratch;
    bool m_owned = false;
};

inline Ref::operator Value() const { return Value::Copy(*m_value); }

// ---- Arithmetic: a new value.
// Two reals, or a real and an int32, are added, subtracted, multiplied and
// divided inline as the runtime's operation does it (both as reals, the
// result keeping the left operand's flags); every other pair is a call into
// the runtime's operations, so a game file holds calls, not their bodies.
namespace detail {
// The operands as reals when both are reals, or one a real and the other an int32.
inline bool RealPair(const RValue* a, const RValue* b, double& x, double& y)
{
    const uint32_t ka = a->kind, kb = b->kind;
    if ((ka | kb) == VALUE_REAL) {
        x = a->real;
        y = b->real;
    } else if (ka == VALUE_REAL && kb == VALUE_INT32) {
        x = a->real;
        y = double(b->v32);
    } else if (ka == VALUE_INT32 && kb == VALUE_REAL) {
        x = double(a->v32);
        y = b->real;
    } else {
        return false;
    }
    return true;
}
// A real operand, or an int32 one read as a real (how a real target takes it).
inline bool RealOperand(const RValue* value, double& number)
{
    if (value->kind == VALUE_REAL)
        number = value->real;
    else if (value->kind == VALUE_INT32)
        number = double(value->v32);
    else
        return false;
    return true;
}
inline Value RealResult(double real, uint32_t flags)
{
    Value made;
    RValue* out = made.raw();
    out->real = real;
    out->flags = flags;
    out->kind = VALUE_REAL;
    return made;
}
Value Add(const In& a, const In& b);
Value Sub(const In& a, const In& b);
Value Mul(const In& a, const In& b);
Value Div(const In& a, const In& b);
Value Negate(const In& a);

// The runtime's four operations on two reals, in the order it works them
// (the left operand is the target of a compound assignment).
enum class Arith { Add, Sub, Mul, Div };
template <Arith op>
inline double ApplyReal(double left, double right)
{
    if constexpr (op == Arith::Add) return right + left;
    else if constexpr (op == Arith::Sub) return left - right;
    else if constexpr (op == Arith::Mul) return right * left;
    else return left / right;
}
// A real target and a real or int32 operand work in place; anything else
// takes the runtime's operation `slow`.
template <Arith op>
inline void CompoundAssign(RValue& target, const RValue* right, RValue* (*slow)(RValue*, const RValue*))
{
    double number;
    if (target.kind == VALUE_REAL && RealOperand(right, number))
        target.real = ApplyReal<op>(target.real, number);
    else
        slow(&target, right);
}
// Two reals, or a real and an int32, inline; every other pair through `slow`.
template <Arith op, Value (*slow)(const In&, const In&)>
inline Value Binary(const In& a, const In& b)
{
    double x, y;
    if (RealPair(a.get(), b.get(), x, y)) return RealResult(ApplyReal<op>(x, y), a.get()->flags);
    return slow(a, b);
}
}  // namespace detail

// A real local and a real or int32 operand work in place inline.
inline Value& Value::operator+=(const In& right)
{
    detail::CompoundAssign<detail::Arith::Add>(m_value, right.get(), &RValue_AddAssign);
    return *this;
}
inline Value& Value::operator-=(const In& right)
{
    detail::CompoundAssign<detail::Arith::Sub>(m_value, right.get(), &RValue_SubAssign);
    return *this;
}
inline Value& Value::operator*=(const In& right)
{
    detail::CompoundAssign<detail::Arith::Mul>(m_value, right.get(), &RValue_MulAssign);
    return *this;
}
inline Value& Value::operator/=(const In& right)
{
    detail::CompoundAssign<detail::Arith::Div>(m_value, right.get(), &RValue_DivAssign);
    return *this;
}

inline Value operator+(const In& a, const In& b) { return detail::Binary<detail::Arith::Add, &detail::Add>(a, b); }
inline Value operator-(const In& a, const In& b) { return detail::Binary<detail::Arith::Sub, &detail::Sub>(a, b); }
inline Value operator*(const In& a, const In& b) { return detail::Binary<detail::Arith::Mul, &detail::Mul>(a, b); }
inline Value operator/(const In& a, const In& b) { return detail::Binary<detail::Arith::Div, &detail::Div>(a, b); }
// The remainder (the script language's % and mod).
Value operator%(const In& a, const In& b);
inline Value mod(const In& a, const In& b) { return a % b; }
// Integer division: the quotient of /, truncated toward zero (integers stay integers).
// With two plain ints, C's div() is the better match: pass a Value.
Value div(const In& a, const In& b);
// Negation: reals flip their sign (0 becomes -0), integers wrap, texts are read as numbers.
inline Value operator-(const In& a)
{
    const RValue* x = a.get();
    if (x->kind == VALUE_REAL) return detail::RealResult(-x->real, 0);
    return detail::Negate(a);
}

// ---- Bitwise: both int32 give int32, an int64 gives int64, bools with bools
// give bools (for &, | and ^), anything else is taken as int64 and gives a real.
Value operator&(const In& a, const In& b);
Value operator|(const In& a, const In& b);
Value operator^(const In& a, const In& b);
Value operator<<(const In& a, const In& b);
Value operator>>(const In& a, const In& b);
Value operator~(const In& a);

// ---- Comparison with the math epsilon (RValue_Compare).
namespace detail {
constexpr int32_t kNotQuick = 2;
// RValue_Compare's answer for two reals, or a real and an int32 (the literal
// side of `x < 0`), inline; kNotQuick for every other pair and for a NaN
// difference of two reals, which keep the runtime's own rules.
inline int32_t QuickCompare(const RValue* a, const RValue* b)
{
    double difference;
    if ((a->kind | b->kind) == VALUE_REAL) {
        difference = a->real - b->real;
        if (difference != difference) return kNotQuick;
    } else if (a->kind == VALUE_REAL && b->kind == VALUE_INT32) {
        const float narrow = float(a->real) - float(b->v32);
        difference = double(narrow);
    } else if (a->kind == VALUE_INT32 && b->kind == VALUE_REAL) {
        const float narrow = float(a->v32) - float(b->real);
        difference = double(narrow);
    } else {
        return kNotQuick;
    }
    if (__builtin_fabs(difference) <= g_MathEpsilon) return 0;
    return difference < 0 ? -1 : 1;
}
}  // namespace detail

inline bool operator==(const In& a, const In& b)
{
    const int32_t order = detail::QuickCompare(a.get(), b.get());
    return order != detail::kNotQuick ? order == 0 : RValue_Equal(a.get(), b.get());
}
inline bool operator!=(const In& a, const In& b)
{
    const int32_t order = detail::QuickCompare(a.get(), b.get());
    return order != detail::kNotQuick ? order != 0 : RValue_NotEqual(a.get(), b.get());
}
inline bool operator<(const In& a, const In& b)
{
    const int32_t order = detail::QuickCompare(a.get(), b.get());
    return order != detail::kNotQuick ? order < 0 : RValue_Less(a.get(), b.get());
}
inline bool operator<=(const In& a, const In& b)
{
    const int32_t order = detail::QuickCompare(a.get(), b.get());
    return order != detail::kNotQuick ? order <= 0 : RValue_LessEqual(a.get(), b.get());
}
inline bool operator>(const In& a, const In& b)
{
    const int32_t order = detail::QuickCompare(a.get(), b.get());
    return order != detail::kNotQuick ? order > 0 : RValue_Greater(a.get(), b.get());
}
inline bool operator>=(const In& a, const In& b)
{
    const int32_t order = detail::QuickCompare(a.get(), b.get());
    return order != detail::kNotQuick ? order >= 0 : RValue_GreaterEqual(a.get(), b.get());
}

// ---- Conversions of any operand.
inline double toReal(const In& a) { return RValue_ToReal(a.get()); }
inline int32_t toInt(const In& a) { return RValue_ToInt32(a.get()); }
inline int64_t toInt64(const In& a) { return RValue_ToInt64(a.get()); }
inline bool toBool(const In& a) { return RValue_ToBool(a.get()); }
std::string toString(const In& a);
// The printed text of any operand as a string value (the script's string()).
Value asText(const In& a);
// A copy of any operand as a value of its own.
inline Value copy(const In& a) { return Value::Copy(*a.get()); }

// ---- String constants, made once per text for the whole run (a literal
// record that is never freed): "text"_s.
template <size_t N>
struct Literal {
    constexpr Literal(const char (&text)[N])
    {
        for (size_t i = 0; i < N; ++i) chars[i] = text[i];
    }
    char chars[N];
};

class ConstantString {
public:
    explicit ConstantString(const char* literal) { RValue_InitConstString(m_value.raw(), literal); }
    const Value& get() const { return m_value; }

private:
    Value m_value;
};

template <Literal L>
struct ConstantStringOf {
    static inline const ConstantString instance{L.chars};
};

namespace literals {
template <Literal L>
const Value& operator""_s()
{
    return ConstantStringOf<L>::instance.get();
}
}  // namespace literals

}  // namespace pkx

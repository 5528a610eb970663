#include "Files/Compiled/CompiledValue.h"

#include <pthread.h>

#include <cmath>
#include <string>

#include "Files/Code/Collector.h"
#include "Files/Code/TextBuffer.h"

namespace pkx {

const RValue g_UndefinedValue = {{0}, 0, VALUE_UNDEFINED};

namespace detail {

__thread StackRange t_stackRange = {0, 0};

namespace {

void FindStackRange()
{
    pthread_attr_t attributes;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstack(&attributes, &low, &size);
        pthread_attr_destroy(&attributes);
    }
    if (size == 0) {
        // Without a known stack every value counts as held: roots too many, never too few.
        low = nullptr;
        size = 1;
    }
    t_stackRange = {uintptr_t(low), uintptr_t(size)};
}

bool OffStack(const void* address)
{
    if (t_stackRange.size == 0) FindStackRange();
    return MaybeOffStack(address);
}

}  // namespace

void ReleaseRef(RValue* value) { RValue_Release(value); }

void HoldRoot(const RValue* value)
{
    if (OffStack(value)) GC_HoldValue(value);
}
void DropRoot(const RValue* value)
{
    if (OffStack(value)) GC_ReleaseHeldValue(value);
}

}  // namespace detail

namespace {

enum class Bitwise { And, Or, Xor, Shl, Shr };

Value Combine(const In& a, const In& b, Bitwise op)
{
    uint32_t ka = RValue_Kind(a.get());
    uint32_t kb = RValue_Kind(b.get());
    Value r;
    if (ka == VALUE_BOOL && kb == VALUE_BOOL && op != Bitwise::Shl && op != Bitwise::Shr) {
        bool x = a.get()->real != 0.0, y = b.get()->real != 0.0;
        RValue_InitBool(r.raw(), op == Bitwise::And ? (x && y) : op == Bitwise::Or ? (x || y) : (x != y));
        return r;
    }
    if (ka == VALUE_INT32 && kb == VALUE_INT32) {
        uint32_t x = uint32_t(a.get()->v32), y = uint32_t(b.get()->v32);
        uint32_t z = op == Bitwise::And ? (x & y)
                     : op == Bitwise::Or ? (x | y)
                     : op == Bitwise::Xor ? (x ^ y)
                     : op == Bitwise::Shl ? (x << (y & 31))
                                          : uint32_t(int32_t(x) >> (y & 31));
        r.raw()->v32 = int32_t(z);
        r.raw()->kind = VALUE_INT32;
        return r;
    }
    uint64_t x = uint64_t(RValue_ToInt64(a.get()));
    uint64_t y = uint64_t(RValue_ToInt64(b.get()));
    uint64_t z = op == Bitwise::And ? (x & y)
                 : op == Bitwise::Or ? (x | y)
                 : op == Bitwise::Xor ? (x ^ y)
                 : op == Bitwise::Shl ? (x << (y & 63))
                                      : uint64_t(int64_t(x) >> (y & 63));
    if (ka == VALUE_INT64 || kb == VALUE_INT64)
        RValue_InitInt64(r.raw(), int64_t(z));
    else
        RValue_InitReal(r.raw(), double(int64_t(z)));
    return r;
}

}  // namespace

Ref Ref::operator[](int32_t index) const
{
    const RValue* value = m_value;
    if (RValue_Kind(value) == VALUE_ARRAY && value->arr != nullptr && index >= 0 && index < value->arr->length)
        return Ref(&value->arr->items[index]);
    // Reports as a read of compiled code does.
    return Ref(RValueArray_ReadElement(const_cast<RValue*>(value), index));
}

Value::Value(const std::string& text) : Value(text.c_str()) {}
In::In(const std::string& text) : In(text.c_str()) {}

std::string Value::toString() const { return pkx::toString(In(*this)); }

std::string toString(const In& a)
{
    TextBuffer text{};
    TextBuffer_AppendValue(&text, a.get());
    std::string out = text.data != nullptr ? text.data : "";
    TextBuffer_Free(&text);
    return out;
}

Value asText(const In& a)
{
    TextBuffer text{};
    TextBuffer_AppendValue(&text, a.get());
    Value made(text.data != nullptr ? text.data : "");
    TextBuffer_Free(&text);
    return made;
}

Value Value::Adopt(const RValue& value) noexcept
{
    Value made;
    made.m_value = value;
    return made;
}

Value Value::Copy(const RValue& value) noexcept
{
    Value made;
    RValue_CopyConstruct(&made.m_value, &value);
    return made;
}

Value detail::Add(const In& a, const In& b)
{
    Value r;
    RValue_Add(r.raw(), a.get(), b.get());
    return r;
}
Value detail::Sub(const In& a, const In& b)
{
    Value r;
    RValue_Sub(r.raw(), a.get(), b.get());
    return r;
}
Value detail::Mul(const In& a, const In& b)
{
    Value r;
    RValue_Mul(r.raw(), a.get(), b.get());
    return r;
}
Value detail::Div(const In& a, const In& b)
{
    Value r;
    RValue_Div(r.raw(), a.get(), b.get());
    return r;
}
Value operator%(const In& a, const In& b)
{
    Value r;
    RValue_Mod(r.raw(), a.get(), b.get());
    return r;
}

Value& Value::operator%=(const In& right)
{
    RValue_ModAssign(&m_value, right.get());
    return *this;
}

Value div(const In& a, const In& b)
{
    Value quotient = a / b;
    if (quotient.kind() == VALUE_REAL) RValue_InitReal(quotient.raw(), std::trunc(quotient.raw()->real));
    return quotient;
}

Value detail::Negate(const In& a)
{
    const RValue* x = a.get();
    Value r;
    switch (RValue_Kind(x)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        RValue_InitReal(r.raw(), -x->real);
        break;
    case VALUE_INT32:
        r.raw()->v32 = int32_t(0u - uint32_t(x->v32));
        r.raw()->kind = VALUE_INT32;
        break;
    case VALUE_INT64:
        RValue_InitInt64(r.raw(), int64_t(0u - uint64_t(x->v64)));
        break;
    case VALUE_STRING:
        RValue_InitReal(r.raw(), -RValue_ToReal(x));
        break;
    default:
        RValue_ReportBadOperands("-", x, x);
        break;
    }
    return r;
}

Value operator&(const In& a, const In& b) { return Combine(a, b, Bitwise::And); }
Value operator|(const In& a, const In& b) { return Combine(a, b, Bitwise::Or); }
Value operator^(const In& a, const In& b) { return Combine(a, b, Bitwise::Xor); }
Value operator<<(const In& a, const In& b) { return Combine(a, b, Bitwise::Shl); }
Value operator>>(const In& a, const In& b) { return Combine(a, b, Bitwise::Shr); }

Value operator~(const In& a)
{
    const RValue* x = a.get();
    Value r;
    if (RValue_Kind(x) == VALUE_INT32) {
        r.raw()->v32 = ~x->v32;
        r.raw()->kind = VALUE_INT32;
    } else if (RValue_Kind(x) == VALUE_INT64) {
        RValue_InitInt64(r.raw(), ~x->v64);
    } else {
        RValue_InitReal(r.raw(), double(~RValue_ToInt64(x)));
    }
    return r;
}

}  // namespace pkx

#include "Files/Code/Operators.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Conversion.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"

double g_MathEpsilon = 1e-05;

namespace {

// ---- Integer arithmetic that wraps around in two's complement. The smallest
// integer divided by -1 wraps back to itself and leaves remainder 0, where the
// processor's division would trap.

int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t Div32(int32_t a, int32_t b) { return b == -1 ? int32_t(0u - uint32_t(a)) : a / b; }
int32_t Mod32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

int64_t Add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t Sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
int64_t Mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
int64_t Div64(int64_t a, int64_t b) { return b == -1 ? int64_t(0ull - uint64_t(a)) : a / b; }
int64_t Mod64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// The right operand as a real: its payload when it is a real, else converted.
double RealOf(const RValue* value) { return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_ToReal(value); }

// Only for targets that hold no reference (or whose reference was released).
void BecomeReal(RValue* target, double real)
{
    target->real = real;
    target->kind = VALUE_REAL;
}

void BecomeInt64(RValue* target, int64_t number)
{
    target->v64 = number;
    target->kind = VALUE_INT64;
}

void SetInt32(RValue* target, int32_t number)
{
    target->bits = uint32_t(number);
    target->kind = VALUE_INT32;
}

// A string target is read as a number before its reference goes.
double TakeStringAsReal(RValue* target)
{
    double number = RValue_ToReal(target);
    RValue_Release(target);
    target->bits = 0;
    return number;
}

double RealRemainder(double dividend, double divisor)
{
    if (divisor == 0.0 || std::isnan(divisor)) RuntimeError("unable to mod by 0");
    return std::fmod(dividend, divisor);
}

bool DivisorIsZero(int64_t divisor)
{
    if (divisor != 0) return false;
    RuntimeError("divide by zero");
    return true;
}

bool ModulusIsZero(int64_t divisor)
{
    if (divisor != 0) return false;
    RuntimeError("unable to mod by 0");
    return true;
}

int64_t SignExtended(const RValue* value) { return int64_t(value->v32); }

RValue RealValue(double real)
{
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, real);
    return value;
}

RValue Int32Value(int32_t number)
{
    RValue value;
    value.flags = 0;
    value.bits = 0;
    SetInt32(&value, number);
    return value;
}

using InPlace = RValue* (*)(RValue*, const RValue*);

RValue* Binary(RValue* destination, const RValue* left, const RValue* right, InPlace operation)
{
    RValue_CopyConstruct(destination, left);
    try {
        operation(destination, right);
    } catch (...) {
        RValue_ReleaseIfRef(destination);
        destination->bits = 0;
        destination->kind = VALUE_UNDEFINED;
        throw;
    }
    return destination;
}

int32_t EpsCompare(double d, double epsilon)
{
    if (std::fabs(d) <= epsilon) return 0;
    return d < 0 ? -1 : 1;
}

template <typename T>
int32_t Order(T a, T b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

bool IsRealOrBool(uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_BOOL; }
bool IsInt32OrRef(uint32_t kind) { return kind == VALUE_INT32 || kind == VALUE_REF; }
bool IsIntegerLike(uint32_t kind)
{
    return kind == VALUE_INT32 || kind == VALUE_REF || kind == VALUE_INT64 || kind == VALUE_BOOL;
}
// Kinds that compare with arrays, undefined and unset by the fixed rules.
bool IsScalarOrStruct(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_OBJECT || kind == VALUE_INT32 || kind == VALUE_INT64 ||
           kind == VALUE_BOOL || kind == VALUE_REF;
}

int64_t IntegerOf(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_INT64: return value->v64;
    case VALUE_BOOL: return Real_TruncToInt64(value->real);
    default: return int64_t(int32_t(uint32_t(value->bits)));
    }
}

const char* TextForMessage(const char* text) { return text != nullptr ? text : ""; }

// A string against a bool, int32, ref, int64 or real; `stringFirst` tells the
// order. Texts that cannot be read report only in relational tests.
int32_t CompareString(const RValue* string, const RValue* other, bool stringFirst, double epsilon, int32_t mode)
{
    const char* text = RValue_StringText(string);
    uint32_t otherKind = RValue_Kind(other);
    auto ordered = [stringFirst](int32_t order) { return stringFirst ? order : -order; };
    if (otherKind == VALUE_BOOL) {
        bool truth = false;
        if (!String_ToBool(text, &truth)) {
            if (mode == COMPARE_RELATIONAL)
                RuntimeError("unable to convert string \"%s\" to bool", TextForMessage(text));
            return 1;
        }
        return ordered(Order<int32_t>(truth ? 1 : 0, other->real > 0.5 ? 1 : 0));
    }
    if (otherKind == VALUE_REAL) {
        double number = 0.0;
        if (!String_ParseNumber(text, &number)) {
            if (mode == COMPARE_RELATIONAL)
                RuntimeError("unable to convert string \"%s\" to float", TextForMessage(text));
            return 1;
        }
        double d = stringFirst ? number - other->real : other->real - number;
        return EpsCompare(d, epsilon);
    }
    int64_t number = 0;
    if (!String_ParseInt64(text, &number)) {
        if (mode == COMPARE_RELATIONAL)
            RuntimeError("unable to convert string \"%s\" to int64", TextForMessage(text));
        return 1;
    }
    if (otherKind == VALUE_INT64) return ordered(Order<int64_t>(number, other->v64));
    return ordered(Order<int32_t>(int32_t(uint32_t(uint64_t(number))), int32_t(uint32_t(other->bits))));
}

}  // namespace

// ---- In place

RValue* RValue_AddAssign(RValue* target, const RValue* right)
{
    uint32_t rightKind = RValue_Kind(right);
    switch (RValue_Kind(target)) {
    case VALUE_STRING:
        if (rightKind == VALUE_STRING)
            StringRef_Concat(target, right);
        else
            RuntimeError("unable to add a number to string");
        break;
    case VALUE_INT32:
        if (rightKind == VALUE_REAL)
            BecomeReal(target, double(target->v32) + right->real);
        else if (rightKind == VALUE_INT64)
            BecomeInt64(target, Add64(SignExtended(target), right->v64));
        else
            SetInt32(target, Add32(target->v32, RValue_ToInt32(right)));
        break;
    case VALUE_INT64:
        if (rightKind == VALUE_REAL)
            BecomeReal(target, double(target->v64) + right->real);
        else
            target->v64 = Add64(target->v64, RValue_ToInt64(right));
        break;
    case VALUE_BOOL:
        target->kind = VALUE_REAL;
        [[fallthrough]];
    case VALUE_REAL:
        target->real = RealOf(right) + target->real;
        break;
    default:
        RValue_ReportBadOperands("+=", target, right);
        break;
    }
    return target;
}

RValue* RValue_SubAssign(RValue* target, const RValue* right)
{
    uint32_t rightKind = RValue_Kind(right);
    switch (RValue_Kind(target)) {
    case VALUE_STRING: {
        double number = RValue_ToReal(target);
        // Read before the target's reference goes: the right operand may be the target.
        double subtrahend = RealOf(right);
        RValue_Release(target);
        BecomeReal(target, number - subtrahend);
        break;
    }
    case VALUE_INT32:
        if (rightKind == VALUE_REAL)
            BecomeReal(target, double(target->v32) - right->real);
        else if (rightKind == VALUE_INT64)
            BecomeInt64(target, Sub64(SignExtended(target), right->v64));
        else
            SetInt32(target, Sub32(target->v32, RValue_ToInt32(right)));
        break;
    case VALUE_INT64:
        if (rightKind == VALUE_REAL)
            BecomeReal(target, double(target->v64) - right->real);
        else
            target->v64 = Sub64(target->v64, RValue_ToInt64(right));
        break;
    case VALUE_BOOL:
        target->kind = VALUE_REAL;
        [[fallthrough]];
    case VALUE_REAL:
        target->real = target->real - RealOf(right);
        break;
    default:
        RValue_ReportBadOperands("-=", target, right);
        break;
    }
    return target;
}

RValue* RValue_MulAssign(RValue* target, const RValue* right)
{
    uint32_t targetKind = RValue_Kind(target);
    uint32_t rightKind = RValue_Kind(right);
    if (rightKind == VALUE_STRING && (targetKind == VALUE_REAL || targetKind == VALUE_INT32 ||
                                      targetKind == VALUE_INT64 || targetKind == VALUE_BOOL)) {
        RValue_RepeatString(target, right);
        return target;
    }
    switch (targetKind) {
    case VALUE_INT32:
        if (rightKind == VALUE_INT32)
            SetInt32(target, Mul32(target->v32, right->v32));
        else if (rightKind == VALUE_INT64)
            BecomeInt64(target, Mul64(SignExtended(target), right->v64));
        else
            BecomeReal(target, double(target->v32) * RealOf(right));
        break;
    case VALUE_INT64:
        if (rightKind == VALUE_INT32)
            target->v64 = Mul64(target->v64, SignExtended(right));
        else if (rightKind == VALUE_INT64)
            target->v64 = Mul64(target->v64, right->v64);
        else
            BecomeReal(target, double(target->v64) * RealOf(right));
        break;
    case VALUE_BOOL:
        target->kind = VALUE_REAL;
        [[fallthrough]];
    case VALUE_REAL:
        target->real = RealOf(right) * target->real;
        break;
    default:
        RValue_ReportBadOperands("*=", target, right);
        break;
    }
    return target;
}

RValue* RValue_DivAssign(RValue* target, const RValue* right)
{
    uint32_t rightKind = RValue_Kind(right);
    switch (RValue_Kind(target)) {
    case VALUE_STRING: {
        double number = RValue_ToReal(target);
        double divisor = RealOf(right);
        RValue_Release(target);
        BecomeReal(target, number / divisor);
        break;
    }
    case VALUE_INT32:
        // After "divide by zero" returns, the target keeps its value.
        if (rightKind == VALUE_INT32) {
            if (!DivisorIsZero(right->v32)) SetInt32(target, Div32(target->v32, right->v32));
        } else if (rightKind == VALUE_INT64) {
            if (!DivisorIsZero(right->v64)) BecomeInt64(target, Div64(SignExtended(target), right->v64));
        } else {
            BecomeReal(target, double(target->v32) / RealOf(right));
        }
        break;
    case VALUE_INT64:
        if (rightKind == VALUE_PTR) {
            RValue_ReportBadOperands("/=", target, right);
        } else if (rightKind == VALUE_INT32) {
            if (!DivisorIsZero(right->v32)) target->v64 = Div64(target->v64, SignExtended(right));
        } else if (rightKind == VALUE_INT64) {
            if (!DivisorIsZero(right->v64)) target->v64 = Div64(target->v64, right->v64);
        } else {
            BecomeReal(target, double(target->v64) / RealOf(right));
        }
        break;
    case VALUE_BOOL:
        target->kind = VALUE_REAL;
        [[fallthrough]];
    case VALUE_REAL:
        if (rightKind == VALUE_PTR)
            RValue_ReportBadOperands("/=", target, right);
        else
            target->real = target->real / RealOf(right);
        break;
    default:
        RValue_ReportBadOperands("/=", target, right);
        break;
    }
    return target;
}

RValue* RValue_ModAssign(RValue* target, const RValue* right)
{
    uint32_t rightKind = RValue_Kind(right);
    switch (RValue_Kind(target)) {
    case VALUE_STRING: {
        double divisor = RealOf(right);
        if (divisor == 0.0 || std::isnan(divisor)) RuntimeError("unable to mod by 0");
        double number = RValue_ToReal(target);
        RValue_Release(target);
        BecomeReal(target, std::fmod(number, divisor));
        break;
    }
    case VALUE_INT32:
        // After "unable to mod by 0" returns, the target keeps its value.
        if (rightKind == VALUE_PTR) {
            RValue_ReportBadOperands("%=", target, right);
        } else if (rightKind == VALUE_INT32) {
            if (!ModulusIsZero(right->v32)) SetInt32(target, Mod32(target->v32, right->v32));
        } else if (rightKind == VALUE_INT64) {
            if (!ModulusIsZero(right->v64)) BecomeInt64(target, Mod64(SignExtended(target), right->v64));
        } else {
            BecomeReal(target, RealRemainder(double(target->v32), RealOf(right)));
        }
        break;
    case VALUE_INT64:
        if (rightKind == VALUE_PTR) {
            RValue_ReportBadOperands("%=", target, right);
        } else if (rightKind == VALUE_INT32) {
            if (!ModulusIsZero(right->v32)) target->v64 = Mod64(target->v64, SignExtended(right));
        } else if (rightKind == VALUE_INT64) {
            if (!ModulusIsZero(right->v64)) target->v64 = Mod64(target->v64, right->v64);
        } else {
            BecomeReal(target, RealRemainder(double(target->v64), RealOf(right)));
        }
        break;
    case VALUE_BOOL:
        target->kind = VALUE_REAL;
        [[fallthrough]];
    case VALUE_REAL:
        if (rightKind == VALUE_PTR)
            RValue_ReportBadOperands("%=", target, right);
        else
            target->real = RealRemainder(target->real, RealOf(right));
        break;
    default:
        RValue_ReportBadOperands("%=", target, right);
        break;
    }
    return target;
}

RValue* RValue_AddAssignReal(RValue* target, double x)
{
    switch (RValue_Kind(target)) {
    case VALUE_STRING:
        RuntimeError("unable to add a number to string");
        break;
    case VALUE_INT32:
        BecomeReal(target, double(target->v32) + x);
        break;
    case VALUE_INT64:
        BecomeReal(target, double(target->v64) + x);
        break;
    case VALUE_BOOL:
        target->kind = VALUE_REAL;
        [[fallthrough]];
    case VALUE_REAL:
        target->real = x + target->real;
        break;
    default: {
        RValue right = RealValue(x);
        RValue_ReportBadOperands("+=", target, &right);
        break;
    }
    }
    return target;
}

RValue* RValue_AddAssignInt(RValue* target, int32_t n)
{
    switch (RValue_Kind(target)) {
    case VALUE_STRING:
        RuntimeError("unable to add a number to string");
        break;
    case VALUE_INT32:
        SetInt32(target, Add32(target->v32, n));
        break;
    case VALUE_INT64:
        target->v64 = Add64(target->v64, n);
        break;
    case VALUE_BOOL:
        target->kind = VALUE_REAL;
        [[fallthrough]];
    case VALUE_REAL:
        target->real = double(n) + target->real;
        break;
    default: {
        RValue right = RealValue(double(n));
        RValue_ReportBadOperands("+=", target, &right);
        break;
    }
    }
    return target;
}

namespace {

RValue* Step(RValue* target, int32_t step, const char* operatorText)
{
    switch (RValue_Kind(target)) {
    case VALUE_STRING:
        BecomeReal(target, TakeStringAsReal(target) + double(step));
        break;
    case VALUE_INT32:
        SetInt32(target, Add32(target->v32, step));
        break;
    case VALUE_INT64:
        target->v64 = Add64(target->v64, step);
        break;
    case VALUE_BOOL:
        target->kind = VALUE_REAL;
        [[fallthrough]];
    case VALUE_REAL:
        target->real = target->real + double(step);
        break;
    default:
        RValue_ReportBadOperands(operatorText, target, target);
        break;
    }
    return target;
}

}  // namespace

RValue* RValue_Increment(RValue* target) { return Step(target, 1, "++"); }
RValue* RValue_Decrement(RValue* target) { return Step(target, -1, "--"); }

// ---- Two operands

RValue* RValue_Add(RValue* d, const RValue* l, const RValue* r) { return Binary(d, l, r, RValue_AddAssign); }
RValue* RValue_Sub(RValue* d, const RValue* l, const RValue* r) { return Binary(d, l, r, RValue_SubAssign); }
RValue* RValue_Mul(RValue* d, const RValue* l, const RValue* r) { return Binary(d, l, r, RValue_MulAssign); }
RValue* RValue_Div(RValue* d, const RValue* l, const RValue* r) { return Binary(d, l, r, RValue_DivAssign); }
RValue* RValue_Mod(RValue* d, const RValue* l, const RValue* r) { return Binary(d, l, r, RValue_ModAssign); }

RValue* RValue_AddReal(RValue* destination, const RValue* left, double right)
{
    RValue_CopyConstruct(destination, left);
    try {
        RValue_AddAssignReal(destination, right);
    } catch (...) {
        RValue_ReleaseIfRef(destination);
        destination->bits = 0;
        destination->kind = VALUE_UNDEFINED;
        throw;
    }
    return destination;
}

RValue* RValue_AddFloat(RValue* destination, const RValue* left, float right)
{
    return RValue_AddReal(destination, left, double(right));
}

RValue* RValue_SubReal(RValue* d, const RValue* l, double r)
{
    RValue right = RealValue(r);
    return Binary(d, l, &right, RValue_SubAssign);
}
RValue* RValue_MulReal(RValue* d, const RValue* l, double r)
{
    RValue right = RealValue(r);
    return Binary(d, l, &right, RValue_MulAssign);
}
RValue* RValue_DivReal(RValue* d, const RValue* l, double r)
{
    RValue right = RealValue(r);
    return Binary(d, l, &right, RValue_DivAssign);
}

RValue* RValue_AddInt(RValue* d, const RValue* l, int32_t r)
{
    RValue right = Int32Value(r);
    return Binary(d, l, &right, RValue_AddAssign);
}
RValue* RValue_SubInt(RValue* d, const RValue* l, int32_t r)
{
    RValue right = Int32Value(r);
    return Binary(d, l, &right, RValue_SubAssign);
}
RValue* RValue_MulInt(RValue* d, const RValue* l, int32_t r)
{
    RValue right = Int32Value(r);
    return Binary(d, l, &right, RValue_MulAssign);
}
RValue* RValue_ModInt(RValue* d, const RValue* l, int32_t r)
{
    RValue right = Int32Value(r);
    return Binary(d, l, &right, RValue_ModAssign);
}

RValue* RValue_IntAdd(RValue* d, int32_t l, const RValue* r)
{
    RValue left = RealValue(double(l));
    return Binary(d, &left, r, RValue_AddAssign);
}
RValue* RValue_IntSub(RValue* d, int32_t l, const RValue* r)
{
    RValue left = RealValue(double(l));
    return Binary(d, &left, r, RValue_SubAssign);
}
RValue* RValue_IntMul(RValue* d, int32_t l, const RValue* r)
{
    RValue left = RealValue(double(l));
    return Binary(d, &left, r, RValue_MulAssign);
}
RValue* RValue_RealAdd(RValue* d, double l, const RValue* r)
{
    RValue left = RealValue(l);
    return Binary(d, &left, r, RValue_AddAssign);
}
RValue* RValue_RealSub(RValue* d, double l, const RValue* r)
{
    RValue left = RealValue(l);
    return Binary(d, &left, r, RValue_SubAssign);
}
RValue* RValue_RealMul(RValue* d, double l, const RValue* r)
{
    RValue left = RealValue(l);
    return Binary(d, &left, r, RValue_MulAssign);
}
RValue* RValue_RealDiv(RValue* d, double l, const RValue* r)
{
    RValue left = RealValue(l);
    return Binary(d, &left, r, RValue_DivAssign);
}

// ---- Comparison

int32_t RValue_Compare(const RValue* a, const RValue* b, double epsilon, int32_t mode)
{
    uint32_t ka = RValue_Kind(a);
    uint32_t kb = RValue_Kind(b);

    if (ka == VALUE_UNSET || kb == VALUE_UNSET) {
        uint32_t other = ka == VALUE_UNSET ? kb : ka;
        if (other == VALUE_UNSET || other == VALUE_ARRAY || IsScalarOrStruct(other)) {
            RuntimeError("Cannot compare unset variables");
            return 0;
        }
        return ka == VALUE_REAL ? -1 : 1;
    }
    if (IsRealOrBool(ka) && IsRealOrBool(kb)) {
        double d = a->real - b->real;
        if (std::isnan(d)) d = std::isinf(a->real) && std::isinf(b->real) ? 0.0 : 2.0 * epsilon;
        return EpsCompare(d, epsilon);
    }
    if (ka == VALUE_REAL && IsInt32OrRef(kb)) {
        float d = float(a->real) - float(int32_t(uint32_t(b->bits)));
        return EpsCompare(double(d), epsilon);
    }
    if (IsInt32OrRef(ka) && kb == VALUE_REAL) {
        float d = float(int32_t(uint32_t(a->bits))) - float(b->real);
        return EpsCompare(double(d), epsilon);
    }
    if (ka == VALUE_REAL && kb == VALUE_INT64) return EpsCompare(a->real - double(b->v64), epsilon);
    if (ka == VALUE_INT64 && kb == VALUE_REAL) return EpsCompare(double(a->v64) - b->real, epsilon);
    if (IsIntegerLike(ka) && IsIntegerLike(kb)) {
        if (ka == VALUE_REF && kb == VALUE_REF) return Order<int64_t>(a->v64, b->v64);
        return Order<int64_t>(IntegerOf(a), IntegerOf(b));
    }
    if (ka == VALUE_STRING && kb == VALUE_STRING) {
        const char* ta = RValue_StringText(a);
        const char* tb = RValue_StringText(b);
        if (ta == nullptr || tb == nullptr) {
            const char* other = ta == nullptr ? tb : ta;
            return other == nullptr || other[0] == '\0' ? 0 : 1;
        }
        int order = std::strcmp(ta, tb);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    if (ka == VALUE_STRING && (kb == VALUE_BOOL || IsIntegerLike(kb) || kb == VALUE_REAL))
        return CompareString(a, b, true, epsilon, mode);
    if (kb == VALUE_STRING && (ka == VALUE_BOOL || IsIntegerLike(ka) || ka == VALUE_REAL))
        return CompareString(b, a, false, epsilon, mode);
    if ((ka == VALUE_PTR && kb == VALUE_PTR) || (ka == VALUE_OBJECT && kb == VALUE_OBJECT)) {
        auto pa = reinterpret_cast<uintptr_t>(a->ptr);
        auto pb = reinterpret_cast<uintptr_t>(b->ptr);
        return pa == pb ? 0 : pa < pb ? 1 : -1;
    }
    if (ka == VALUE_ARRAY && kb == VALUE_ARRAY) return a->arr != nullptr && a->arr == b->arr ? 0 : 1;
    if (ka == VALUE_ARRAY && kb == VALUE_UNDEFINED) return a->arr == nullptr ? 0 : 1;
    if (ka == VALUE_UNDEFINED && kb == VALUE_ARRAY) return b->arr == nullptr ? 0 : 1;
    if ((ka == VALUE_ARRAY && IsScalarOrStruct(kb)) || (kb == VALUE_ARRAY && IsScalarOrStruct(ka))) {
        if (mode == COMPARE_RELATIONAL) RuntimeError("Illegal array use");
        return 1;
    }
    if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED) return 0;
    if ((ka == VALUE_UNDEFINED && IsScalarOrStruct(kb)) || (kb == VALUE_UNDEFINED && IsScalarOrStruct(ka)))
        return COMPARE_INCOMPARABLE;
    return ka == VALUE_REAL ? -1 : 1;
}

namespace {

int32_t CompareEquality(const RValue* a, const RValue* b)
{
    return RValue_Compare(a, b, g_MathEpsilon, COMPARE_EQUALITY);
}
int32_t CompareRelational(const RValue* a, const RValue* b)
{
    return RValue_Compare(a, b, g_MathEpsilon, COMPARE_RELATIONAL);
}
bool IsLess(int32_t c) { return c < 0 && c != COMPARE_INCOMPARABLE; }
bool IsLessEqual(int32_t c) { return c == 0 || IsLess(c); }
bool IsGreater(int32_t c) { return c > 0; }
bool IsGreaterEqual(int32_t c) { return c >= 0; }

RValue Int64Value(int64_t number)
{
    RValue value;
    value.flags = 0;
    RValue_InitInt64(&value, number);
    return value;
}

}  // namespace

bool RValue_Equal(const RValue* a, const RValue* b) { return CompareEquality(a, b) == 0; }
bool RValue_NotEqual(const RValue* a, const RValue* b) { return CompareEquality(a, b) != 0; }
bool RValue_Less(const RValue* a, const RValue* b) { return IsLess(CompareRelational(a, b)); }
bool RValue_LessEqual(const RValue* a, const RValue* b) { return IsLessEqual(CompareRelational(a, b)); }
bool RValue_Greater(const RValue* a, const RValue* b) { return IsGreater(CompareRelational(a, b)); }
bool RValue_GreaterEqual(const RValue* a, const RValue* b) { return IsGreaterEqual(CompareRelational(a, b)); }

bool RValue_EqualInt(const RValue* a, int32_t b)
{
    RValue right = RealValue(double(b));
    return RValue_Equal(a, &right);
}
bool RValue_NotEqualInt(const RValue* a, int32_t b)
{
    RValue right = RealValue(double(b));
    return RValue_NotEqual(a, &right);
}
bool RValue_LessInt(const RValue* a, int32_t b)
{
    RValue right = RealValue(double(b));
    return RValue_Less(a, &right);
}
bool RValue_LessEqualInt(const RValue* a, int32_t b)
{
    RValue right = RealValue(double(b));
    return RValue_LessEqual(a, &right);
}
bool RValue_GreaterInt(const RValue* a, int32_t b)
{
    RValue right = RealValue(double(b));
    return RValue_Greater(a, &right);
}
bool RValue_GreaterEqualInt(const RValue* a, int32_t b)
{
    RValue right = RealValue(double(b));
    return RValue_GreaterEqual(a, &right);
}
bool RValue_LessReal(const RValue* a, double b)
{
    RValue right = RealValue(b);
    return RValue_Less(a, &right);
}
bool RValue_LessEqualReal(const RValue* a, double b)
{
    RValue right = RealValue(b);
    return RValue_LessEqual(a, &right);
}
bool RValue_GreaterReal(const RValue* a, double b)
{
    RValue right = RealValue(b);
    return RValue_Greater(a, &right);
}
bool RValue_GreaterEqualReal(const RValue* a, double b)
{
    RValue right = RealValue(b);
    return RValue_GreaterEqual(a, &right);
}
bool RValue_EqualInt64(const RValue* a, int64_t b)
{
    RValue right = Int64Value(b);
    return RValue_Equal(a, &right);
}
bool RValue_NotEqualInt64(const RValue* a, int64_t b)
{
    RValue right = Int64Value(b);
    return RValue_NotEqual(a, &right);
}
bool RValue_GreaterEqualInt64(const RValue* a, int64_t b)
{
    RValue right = Int64Value(b);
    return RValue_GreaterEqual(a, &right);
}

void RValue_ReportBadOperands(const char* operatorText, const RValue* left, const RValue* right)
{
    struct Texts {
        ~Texts()
        {
            TextBuffer_Free(&left);
            TextBuffer_Free(&right);
        }
        TextBuffer left{};
        TextBuffer right{};
    } texts;
    TextBuffer_AppendValue(&texts.left, left);
    TextBuffer_AppendValue(&texts.right, right);
    RuntimeError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", operatorText,
                 texts.left.data != nullptr ? texts.left.data : "", int(RValue_Kind(left)),
                 texts.right.data != nullptr ? texts.right.data : "", int(RValue_Kind(right)));
}

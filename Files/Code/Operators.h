#pragma once
// Arithmetic, increment and comparison on values, as compiled code evaluates
// every operator. An int32 operation stays int32 and wraps around, an int64
// operand wins over an int32 one, a real operand makes the result real and a
// bool turns into a real. Kinds an operator does not take raise
// "invalid type for ..."; when such a report returns, the operation goes on as
// far as its rule says.
#include <cstdint>

struct RValue;

// The epsilon of every comparison of reals; 1e-05 at start.
extern double g_MathEpsilon;

// Comparison modes: equality tests (==, !=) and relational tests (<, <=, >, >=).
constexpr int32_t COMPARE_EQUALITY = 0;
constexpr int32_t COMPARE_RELATIONAL = 1;
// The result of comparing values that are not comparable (undefined with a number).
constexpr int32_t COMPARE_INCOMPARABLE = -2;

// In place: target op= right; each returns the target.
RValue* RValue_AddAssign(RValue* target, const RValue* right);
RValue* RValue_SubAssign(RValue* target, const RValue* right);
RValue* RValue_MulAssign(RValue* target, const RValue* right);
RValue* RValue_DivAssign(RValue* target, const RValue* right);
RValue* RValue_ModAssign(RValue* target, const RValue* right);
RValue* RValue_AddAssignReal(RValue* target, double x);
RValue* RValue_AddAssignInt(RValue* target, int32_t n);
RValue* RValue_Increment(RValue* target);
RValue* RValue_Decrement(RValue* target);

// Two operands into fresh storage (not one of the operands): the left value is
// copy-constructed into the destination, then the in-place operation applies.
// When the operation raises, the destination is released first.
RValue* RValue_Add(RValue* destination, const RValue* left, const RValue* right);
RValue* RValue_Sub(RValue* destination, const RValue* left, const RValue* right);
RValue* RValue_Mul(RValue* destination, const RValue* left, const RValue* right);
RValue* RValue_Div(RValue* destination, const RValue* left, const RValue* right);
RValue* RValue_Mod(RValue* destination, const RValue* left, const RValue* right);

RValue* RValue_AddReal(RValue* destination, const RValue* left, double right);
RValue* RValue_AddFloat(RValue* destination, const RValue* left, float right);
RValue* RValue_SubReal(RValue* destination, const RValue* left, double right);
RValue* RValue_MulReal(RValue* destination, const RValue* left, double right);
RValue* RValue_DivReal(RValue* destination, const RValue* left, double right);
// The right side becomes an int32.
RValue* RValue_AddInt(RValue* destination, const RValue* left, int32_t right);
RValue* RValue_SubInt(RValue* destination, const RValue* left, int32_t right);
RValue* RValue_MulInt(RValue* destination, const RValue* left, int32_t right);
RValue* RValue_ModInt(RValue* destination, const RValue* left, int32_t right);
// The left side becomes a real.
RValue* RValue_IntAdd(RValue* destination, int32_t left, const RValue* right);
RValue* RValue_IntSub(RValue* destination, int32_t left, const RValue* right);
RValue* RValue_IntMul(RValue* destination, int32_t left, const RValue* right);
RValue* RValue_RealAdd(RValue* destination, double left, const RValue* right);
RValue* RValue_RealSub(RValue* destination, double left, const RValue* right);
RValue* RValue_RealMul(RValue* destination, double left, const RValue* right);
RValue* RValue_RealDiv(RValue* destination, double left, const RValue* right);

// 0 equal; -1 when a orders before b; 1 when after or merely different;
// COMPARE_INCOMPARABLE for undefined against a number, struct, bool or ref.
int32_t RValue_Compare(const RValue* a, const RValue* b, double epsilon, int32_t mode);

bool RValue_Equal(const RValue* a, const RValue* b);
bool RValue_NotEqual(const RValue* a, const RValue* b);
bool RValue_Less(const RValue* a, const RValue* b);
bool RValue_LessEqual(const RValue* a, const RValue* b);
bool RValue_Greater(const RValue* a, const RValue* b);
bool RValue_GreaterEqual(const RValue* a, const RValue* b);
// The number on the right becomes a real.
bool RValue_EqualInt(const RValue* a, int32_t b);
bool RValue_NotEqualInt(const RValue* a, int32_t b);
bool RValue_LessInt(const RValue* a, int32_t b);
bool RValue_LessEqualInt(const RValue* a, int32_t b);
bool RValue_GreaterInt(const RValue* a, int32_t b);
bool RValue_GreaterEqualInt(const RValue* a, int32_t b);
bool RValue_LessReal(const RValue* a, double b);
bool RValue_LessEqualReal(const RValue* a, double b);
bool RValue_GreaterReal(const RValue* a, double b);
bool RValue_GreaterEqualReal(const RValue* a, double b);
// The number on the right becomes an int64.
bool RValue_EqualInt64(const RValue* a, int64_t b);
bool RValue_NotEqualInt64(const RValue* a, int64_t b);
bool RValue_GreaterEqualInt64(const RValue* a, int64_t b);

// Raises "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)".
void RValue_ReportBadOperands(const char* operatorText, const RValue* left, const RValue* right);

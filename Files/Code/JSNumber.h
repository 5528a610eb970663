#pragma once
// The object model's conversions of values to primitives, numbers and texts.
//
// A struct becomes a primitive through its "valueOf" and "toString" members,
// a text becomes a number by the ECMAScript grammar, and a number becomes the
// shortest decimal text that reads back to the same double. The runtime's own
// conversions and the argument getters hand structs and digit-led texts to
// JS_ToNumber; the exception code uses JS_ToString.
//
// The out value of every conversion here is fresh storage: its old content is
// not released.
#include <cstddef>
#include <cstdint>

struct RValue;
class VQObjectBase;

// Status results of the object model's conversions.
constexpr int32_t JS_STATUS_OK = 0;
constexpr int32_t JS_STATUS_FAILED = 1;     // no primitive could be made
constexpr int32_t JS_STATUS_UNWINDING = 2;  // an interpreter exception is travelling

// Conversion hints: JS_HINT_STRING asks for a string first, every other hint
// for a number first.
constexpr int32_t JS_HINT_NUMBER = 0;
constexpr int32_t JS_HINT_STRING = 1;

// True for the primitive kinds: real, string, undefined, int32, int64, null,
// bool and reference.
bool JS_IsPrimitiveKind(uint32_t kind);

// A primitive is copied into out (with references); a struct goes through
// JS_DefaultValue; any other kind is reported and fails.
int32_t F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint);
// The primitive of a struct: "valueOf" for a number hint (NaN when it gives no
// primitive), "toString" then "valueOf" for the string hint (failure, out
// untouched, when neither gives one).
int32_t JS_DefaultValue(VQObjectBase* object, RValue* out, int32_t hint);

// out becomes a real, or an int64 for a hexadecimal text whose value lies
// outside the 32-bit range or when `want64` is set. Texts follow the
// ECMAScript grammar: white space around the number, "0x" hexadecimal,
// "Infinity" with an optional sign, else the C library's decimal reader; any
// other character left over gives NaN. Undefined gives 0. Kinds that are no
// number leave out unchanged.
int32_t JS_ToNumber(RValue* out, const RValue* value, bool want64);
// out becomes a string value: numbers in their shortest form, "undefined",
// "null", "true"/"false", a struct's primitive text, "[[unknown]]" for kinds
// without a text.
int32_t JS_ToString(RValue* out, const RValue* value);

// Writes the decimal text of `d` (NUL-terminated) and returns the address of
// its NUL, or null when the buffer is too small: below precision + 10 bytes,
// or below what the text needs. Precision <= 0 gives the shortest digits that
// read back to exactly d; a positive precision that many significant digits
// (trailing zeros dropped). Exponent form when the decimal point would lie
// more than 5 places before the first digit or more than 20 places after the
// last one.
char* JS_NumberToText(char* buffer, double d, int32_t precision, size_t size);

// White space of the number grammar: 9 to 13, 32 and 160 among the first code
// points; above them the spacing marks, space, line and paragraph separators,
// control, format, surrogate and private-use code points.
bool JS_IsWhiteSpace(uint32_t codePoint);
// True for one of the first `radix` digits of "0123456789abcdefghijklmnopqrstuv"
// or of "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ".
bool IsDigitOfRadix(int32_t character, int32_t radix);
// An infinity or a NaN.
bool Double_IsNonFinite(double d);

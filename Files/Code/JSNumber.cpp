#include "Files/Code/JSNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"

namespace {

// Code points above 160 whose general category is Mc, Zs, Zl, Zp, Cc, Cf, Cs
// or Co, as inclusive ranges in ascending order (Unicode 14 character
// database).
struct CodePointRange {
    uint32_t first;
    uint32_t last;
};
constexpr CodePointRange kWhiteSpaceRanges[] = {
    {0xAD, 0xAD}, {0x600, 0x605}, {0x61C, 0x61C}, {0x6DD, 0x6DD}, {0x70F, 0x70F}, {0x890, 0x891}, {0x8E2, 0x8E2},
    {0x903, 0x903}, {0x93B, 0x93B}, {0x93E, 0x940}, {0x949, 0x94C}, {0x94E, 0x94F}, {0x982, 0x983}, {0x9BE, 0x9C0},
    {0x9C7, 0x9C8}, {0x9CB, 0x9CC}, {0x9D7, 0x9D7}, {0xA03, 0xA03}, {0xA3E, 0xA40}, {0xA83, 0xA83}, {0xABE, 0xAC0},
    {0xAC9, 0xAC9}, {0xACB, 0xACC}, {0xB02, 0xB03}, {0xB3E, 0xB3E}, {0xB40, 0xB40}, {0xB47, 0xB48}, {0xB4B, 0xB4C},
    {0xB57, 0xB57}, {0xBBE, 0xBBF}, {0xBC1, 0xBC2}, {0xBC6, 0xBC8}, {0xBCA, 0xBCC}, {0xBD7, 0xBD7}, {0xC01, 0xC03},
    {0xC41, 0xC44}, {0xC82, 0xC83}, {0xCBE, 0xCBE}, {0xCC0, 0xCC4}, {0xCC7, 0xCC8}, {0xCCA, 0xCCB}, {0xCD5, 0xCD6},
    {0xD02, 0xD03}, {0xD3E, 0xD40}, {0xD46, 0xD48}, {0xD4A, 0xD4C}, {0xD57, 0xD57}, {0xD82, 0xD83}, {0xDCF, 0xDD1},
    {0xDD8, 0xDDF}, {0xDF2, 0xDF3}, {0xF3E, 0xF3F}, {0xF7F, 0xF7F}, {0x102B, 0x102C}, {0x1031, 0x1031},
    {0x1038, 0x1038}, {0x103B, 0x103C}, {0x1056, 0x1057}, {0x1062, 0x1064}, {0x1067, 0x106D}, {0x1083, 0x1084},
    {0x1087, 0x108C}, {0x108F, 0x108F}, {0x109A, 0x109C}, {0x1680, 0x1680}, {0x1715, 0x1715}, {0x1734, 0x1734},
    {0x17B6, 0x17B6}, {0x17BE, 0x17C5}, {0x17C7, 0x17C8}, {0x180E, 0x180E}, {0x1923, 0x1926}, {0x1929, 0x192B},
    {0x1930, 0x1931}, {0x1933, 0x1938}, {0x1A19, 0x1A1A}, {0x1A55, 0x1A55}, {0x1A57, 0x1A57}, {0x1A61, 0x1A61},
    {0x1A63, 0x1A64}, {0x1A6D, 0x1A72}, {0x1B04, 0x1B04}, {0x1B35, 0x1B35}, {0x1B3B, 0x1B3B}, {0x1B3D, 0x1B41},
    {0x1B43, 0x1B44}, {0x1B82, 0x1B82}, {0x1BA1, 0x1BA1}, {0x1BA6, 0x1BA7}, {0x1BAA, 0x1BAA}, {0x1BE7, 0x1BE7},
    {0x1BEA, 0x1BEC}, {0x1BEE, 0x1BEE}, {0x1BF2, 0x1BF3}, {0x1C24, 0x1C2B}, {0x1C34, 0x1C35}, {0x1CE1, 0x1CE1},
    {0x1CF7, 0x1CF7}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000},
    {0x302E, 0x302F}, {0xA823, 0xA824}, {0xA827, 0xA827}, {0xA880, 0xA881}, {0xA8B4, 0xA8C3}, {0xA952, 0xA953},
    {0xA983, 0xA983}, {0xA9B4, 0xA9B5}, {0xA9BA, 0xA9BB}, {0xA9BE, 0xA9C0}, {0xAA2F, 0xAA30}, {0xAA33, 0xAA34},
    {0xAA4D, 0xAA4D}, {0xAA7B, 0xAA7B}, {0xAA7D, 0xAA7D}, {0xAAEB, 0xAAEB}, {0xAAEE, 0xAAEF}, {0xAAF5, 0xAAF5},
    {0xABE3, 0xABE4}, {0xABE6, 0xABE7}, {0xABE9, 0xABEA}, {0xABEC, 0xABEC}, {0xD800, 0xF8FF}, {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB}, {0x11000, 0x11000}, {0x11002, 0x11002}, {0x11082, 0x11082}, {0x110B0, 0x110B2},
    {0x110B7, 0x110B8}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x1112C, 0x1112C}, {0x11145, 0x11146},
    {0x11182, 0x11182}, {0x111B3, 0x111B5}, {0x111BF, 0x111C0}, {0x111CE, 0x111CE}, {0x1122C, 0x1122E},
    {0x11232, 0x11233}, {0x11235, 0x11235}, {0x112E0, 0x112E2}, {0x11302, 0x11303}, {0x1133E, 0x1133F},
    {0x11341, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134D}, {0x11357, 0x11357}, {0x11362, 0x11363},
    {0x11435, 0x11437}, {0x11440, 0x11441}, {0x11445, 0x11445}, {0x114B0, 0x114B2}, {0x114B9, 0x114B9},
    {0x114BB, 0x114BE}, {0x114C1, 0x114C1}, {0x115AF, 0x115B1}, {0x115B8, 0x115BB}, {0x115BE, 0x115BE},
    {0x11630, 0x11632}, {0x1163B, 0x1163C}, {0x1163E, 0x1163E}, {0x116AC, 0x116AC}, {0x116AE, 0x116AF},
    {0x116B6, 0x116B6}, {0x11720, 0x11721}, {0x11726, 0x11726}, {0x1182C, 0x1182E}, {0x11838, 0x11838},
    {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193D, 0x1193D}, {0x11940, 0x11940}, {0x11942, 0x11942},
    {0x119D1, 0x119D3}, {0x119DC, 0x119DF}, {0x119E4, 0x119E4}, {0x11A39, 0x11A39}, {0x11A57, 0x11A58},
    {0x11A97, 0x11A97}, {0x11C2F, 0x11C2F}, {0x11C3E, 0x11C3E}, {0x11CA9, 0x11CA9}, {0x11CB1, 0x11CB1},
    {0x11CB4, 0x11CB4}, {0x11D8A, 0x11D8E}, {0x11D93, 0x11D94}, {0x11D96, 0x11D96}, {0x11EF5, 0x11EF6},
    {0x13430, 0x13438}, {0x16F51, 0x16F87}, {0x16FF0, 0x16FF1}, {0x1BCA0, 0x1BCA3}, {0x1D165, 0x1D166},
    {0x1D16D, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
};

// One UTF-8 code point at p (not past end); *length gets the bytes it takes.
// A malformed byte counts as a one-byte code point of its own value.
uint32_t DecodeUtf8(const unsigned char* p, const unsigned char* end, int* length)
{
    unsigned char c = p[0];
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0xF8 || (c >= 0x80 && c < 0xC0) || end - p <= extra) extra = 0;
    uint32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *length = 1;
            return c;
        }
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    *length = extra + 1;
    return code;
}

const char* SkipWhiteSpace(const char* p, const char* end)
{
    while (p < end) {
        int length = 1;
        uint32_t c = DecodeUtf8(reinterpret_cast<const unsigned char*>(p),
                                reinterpret_cast<const unsigned char*>(end), &length);
        if (!JS_IsWhiteSpace(c)) break;
        p += length;
    }
    return p;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void TextToNumber(RValue* out, const char* text, bool want64)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char* end = text + std::strlen(text);
    const char* p = SkipWhiteSpace(text, end);
    if (p == end) {
        RValue_InitReal(out, 0.0);
        return;
    }
    bool isInt64 = false;
    uint64_t hex = 0;
    double real = nan;
    const char* after = p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        after = p + 2;
        while (HexDigit(*after) >= 0) hex = (hex << 4) | uint64_t(HexDigit(*after++));
        if (after == p + 2) {
            RValue_InitReal(out, nan);
            return;
        }
        isInt64 = want64 || hex > uint64_t(INT32_MAX);
        real = double(hex);
    } else if (std::strncmp(p, "+Infinity", 9) == 0 || std::strncmp(p, "-Infinity", 9) == 0) {
        real = p[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        after = p + 9;
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        real = HUGE_VAL;
        after = p + 8;
    } else if (p[0] == '+' || p[0] == '-' || p[0] == '.' || (p[0] >= '0' && p[0] <= '9')) {
        char* stop = nullptr;
        real = std::strtod(p, &stop);
        after = stop;
    }
    if (after == p || SkipWhiteSpace(after, end) != end) {
        RValue_InitReal(out, nan);
        return;
    }
    if (isInt64)
        RValue_InitInt64(out, int64_t(hex));
    else
        RValue_InitReal(out, real);
}

// A value released at scope exit.
struct Temporary {
    Temporary()
    {
        v.bits = 0;
        v.flags = 0;
        v.kind = VALUE_UNSET;
    }
    ~Temporary() { RValue_ReleaseIfRef(&v); }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    RValue v;
};

enum class MemberOutcome { Primitive, NoPrimitive, Unwinding, BadKind };

// Looks the member up (hook chain, prototype chain, accessor getters) and,
// when it is a function, calls it with no arguments; a primitive result goes
// into out.
MemberOutcome TryConversionMember(VQObjectBase* object, const char* name, RValue* out)
{
    Temporary member;
    JS_GetValue(object, &member.v, name);
    uint32_t kind = RValue_Kind(&member.v);
    if (kind == VALUE_OBJECT) {
        if (!JS_IsFunctionObject(member.v.obj)) return MemberOutcome::NoPrimitive;
        Temporary result;
        RValue_InitUnset(&result.v);
        result.v.kind = VALUE_UNDEFINED;
        if (Method_CallIfCallable(object, &result.v, &member.v, 0, nullptr) == JS_STATUS_UNWINDING)
            return MemberOutcome::Unwinding;
        if (!JS_IsPrimitiveKind(RValue_Kind(&result.v))) return MemberOutcome::NoPrimitive;
        std::memcpy(out, &result.v, sizeof(RValue));
        RValue_InitUnset(&result.v);  // ownership moved to out
        return MemberOutcome::Primitive;
    }
    if (kind == VALUE_UNSET || JS_IsPrimitiveKind(kind)) return MemberOutcome::NoPrimitive;
    RuntimeError("unhandled type for JS_IsCallable %d", int(kind));
    return MemberOutcome::BadKind;
}

void InitText(RValue* out, const char* text)
{
    RValue_InitString(out, text);
    out->flags = 0;
}

// Length of the text JS_NumberToText writes for n digits at point position k.
size_t FormattedLength(int32_t n, int32_t k, bool negative)
{
    size_t length = negative ? 1 : 0;
    if (k < -5 || k > n + 20) {
        int32_t exponent = k - 1 >= 0 ? k - 1 : 1 - k;
        size_t exponentDigits = exponent >= 100 ? 3 : exponent >= 10 ? 2 : 1;
        length += size_t(n) + (n > 1 ? 1 : 0) + 2 + exponentDigits;
    } else if (k > 0) {
        length += k >= n ? size_t(k) : size_t(n) + 1;
    } else {
        length += 2 + size_t(-k) + size_t(n);
    }
    return length;
}

}  // namespace

bool JS_IsPrimitiveKind(uint32_t kind)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
        return true;
    default:
        return false;
    }
}

bool JS_IsWhiteSpace(uint32_t c)
{
    if (c <= 160) return (c >= 9 && c <= 13) || c == 32 || c == 160;
    const CodePointRange* end = kWhiteSpaceRanges + std::size(kWhiteSpaceRanges);
    const CodePointRange* range =
        std::upper_bound(kWhiteSpaceRanges, end, c, [](uint32_t code, const CodePointRange& r) { return code < r.first; });
    return range != kWhiteSpaceRanges && c <= (range - 1)->last;
}

bool IsDigitOfRadix(int32_t character, int32_t radix)
{
    static const char kLower[] = "0123456789abcdefghijklmnopqrstuv";
    static const char kUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (character <= 0 || radix <= 0) return false;
    const void* lower = std::memchr(kLower, character, size_t(std::min<int32_t>(radix, 32)));
    const void* upper = std::memchr(kUpper, character, size_t(std::min<int32_t>(radix, 36)));
    return lower != nullptr || upper != nullptr;
}

bool Double_IsNonFinite(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

int32_t F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint)
{
    uint32_t kind = RValue_Kind(value);
    if (JS_IsPrimitiveKind(kind)) {
        RValue_CopyConstruct(out, value);
        return JS_STATUS_OK;
    }
    if (kind == VALUE_OBJECT) {
        // A struct value without an object has no members to ask.
        if (value->obj == nullptr) return JS_STATUS_FAILED;
        return JS_DefaultValue(value->obj, out, hint);
    }
    RuntimeError("unhandled type for F_JS_ToPrimitive (%d)", int(kind));
    return JS_STATUS_FAILED;
}

int32_t JS_DefaultValue(VQObjectBase* object, RValue* out, int32_t hint)
{
    if (hint != JS_HINT_STRING) {
        switch (TryConversionMember(object, "valueOf", out)) {
        case MemberOutcome::Primitive: return JS_STATUS_OK;
        case MemberOutcome::Unwinding: return JS_STATUS_UNWINDING;
        case MemberOutcome::BadKind: return JS_STATUS_FAILED;
        case MemberOutcome::NoPrimitive: break;
        }
        // No "toString" fallback for numbers: a struct without a usable
        // "valueOf" is not a number.
        RValue_InitReal(out, std::numeric_limits<double>::quiet_NaN());
        out->flags = 0;
        return JS_STATUS_OK;
    }
    switch (TryConversionMember(object, "toString", out)) {
    case MemberOutcome::Primitive: return JS_STATUS_OK;
    case MemberOutcome::Unwinding: return JS_STATUS_UNWINDING;
    case MemberOutcome::BadKind:
    case MemberOutcome::NoPrimitive: break;
    }
    switch (TryConversionMember(object, "valueOf", out)) {
    case MemberOutcome::Primitive: return JS_STATUS_OK;
    case MemberOutcome::Unwinding: return JS_STATUS_UNWINDING;
    case MemberOutcome::BadKind:
    case MemberOutcome::NoPrimitive: break;
    }
    return JS_STATUS_FAILED;
}

int32_t JS_ToNumber(RValue* out, const RValue* value, bool want64)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        RValue_InitReal(out, value->real);
        return JS_STATUS_OK;
    case VALUE_INT32:
    case VALUE_REF:
        RValue_InitReal(out, double(int32_t(uint32_t(value->bits))));
        return JS_STATUS_OK;
    case VALUE_INT64:
        RValue_InitReal(out, double(value->v64));
        return JS_STATUS_OK;
    case VALUE_NULL:
    case VALUE_UNDEFINED:
        RValue_InitReal(out, 0.0);
        return JS_STATUS_OK;
    case VALUE_STRING: {
        const char* text = RValue_StringText(value);
        if (text == nullptr)
            RValue_InitReal(out, 0.0);
        else
            TextToNumber(out, text, want64);
        return JS_STATUS_OK;
    }
    case VALUE_OBJECT: {
        VQObjectBase* object = value->obj;
        if (object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE) {
            RValue_InitReal(out, double(ObjectModel_InstanceId(object)));
            return JS_STATUS_OK;
        }
        Temporary primitive;
        int32_t status = F_JS_ToPrimitive(&primitive.v, value, JS_HINT_NUMBER);
        if (status != JS_STATUS_OK) return status;
        return JS_ToNumber(out, &primitive.v, false);
    }
    default:
        return JS_STATUS_OK;
    }
}

int32_t JS_ToString(RValue* out, const RValue* value)
{
    RValue_InitUnset(out);
    out->flags = 0;
    double number;
    switch (RValue_Kind(value)) {
    case VALUE_REAL: number = value->real; break;
    case VALUE_INT32:
    case VALUE_REF: number = double(int32_t(uint32_t(value->bits))); break;
    case VALUE_INT64: number = double(value->v64); break;
    case VALUE_STRING:
        RValue_CopyConstruct(out, value);
        return JS_STATUS_OK;
    case VALUE_UNDEFINED: InitText(out, "undefined"); return JS_STATUS_OK;
    case VALUE_NULL: InitText(out, "null"); return JS_STATUS_OK;
    case VALUE_BOOL: InitText(out, value->real != 0.0 ? "true" : "false"); return JS_STATUS_OK;
    case VALUE_OBJECT: {
        Temporary primitive;
        int32_t status = F_JS_ToPrimitive(&primitive.v, value, JS_HINT_STRING);
        if (status == JS_STATUS_UNWINDING) return status;
        if (status != JS_STATUS_OK) return JS_STATUS_FAILED;
        return JS_ToString(out, &primitive.v) == JS_STATUS_OK ? JS_STATUS_OK : JS_STATUS_FAILED;
    }
    default: InitText(out, "[[unknown]]"); return JS_STATUS_OK;
    }
    if (std::isnan(number)) {
        InitText(out, "NaN");
    } else if (std::isinf(number)) {
        InitText(out, number < 0 ? "-Infinity" : "Infinity");
    } else if (number == 0.0) {
        InitText(out, "0");
    } else {
        char text[256];
        InitText(out, JS_NumberToText(text, number, 0, sizeof text) != nullptr ? text : "NaN");
    }
    return JS_STATUS_OK;
}

char* JS_NumberToText(char* buffer, double d, int32_t precision, size_t size)
{
    if (buffer == nullptr || size < size_t(std::max<int32_t>(precision, 0)) + 10) return nullptr;
    bool negative = std::signbit(d);
    char* p = buffer;
    if (Double_IsNonFinite(d)) {
        if (std::isnan(d)) {
            std::memcpy(p, "NaN", 4);
            return p + 3;
        }
        if (negative) *p++ = '-';
        std::memcpy(p, "Infinity", 9);
        return p + 8;
    }
    if (d == 0.0) {
        if (negative) *p++ = '-';
        *p++ = '0';
        *p = '\0';
        return p;
    }

    // The digits of |d| in scientific form: d[.ddd]e±x. A double has at most
    // 767 significant decimal digits, so a longer precision adds only zeros.
    char scientific[800];
    double magnitude = std::fabs(d);
    std::to_chars_result written =
        precision <= 0
            ? std::to_chars(scientific, scientific + sizeof scientific, magnitude, std::chars_format::scientific)
            : std::to_chars(scientific, scientific + sizeof scientific, magnitude, std::chars_format::scientific,
                            std::min<int32_t>(precision, 770) - 1);
    if (written.ec != std::errc()) return nullptr;
    char digits[800];
    int32_t n = 0;
    const char* s = scientific;
    for (; s < written.ptr && *s != 'e'; ++s)
        if (*s != '.') digits[n++] = *s;
    int32_t exponent = 0;
    if (s < written.ptr) {
        // The exponent: "e", a sign, then its digits up to the end written.
        const char* e = s + 1;
        bool negativeExponent = e < written.ptr && *e == '-';
        if (e < written.ptr && (*e == '-' || *e == '+')) ++e;
        std::from_chars(e, written.ptr, exponent);
        if (negativeExponent) exponent = -exponent;
    }
    while (n > 1 && digits[n - 1] == '0') --n;
    int32_t k = exponent + 1;

    if (FormattedLength(n, k, negative) + 1 > size) return nullptr;
    if (negative) *p++ = '-';
    if (k < -5 || k > n + 20) {
        *p++ = digits[0];
        if (n > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, size_t(n - 1));
            p += n - 1;
        }
        *p++ = 'e';
        *p++ = k - 1 >= 0 ? '+' : '-';
        std::to_chars_result e = std::to_chars(p, buffer + size, k - 1 >= 0 ? k - 1 : 1 - k);
        p = e.ptr;
    } else if (k > 0) {
        if (k >= n) {
            std::memcpy(p, digits, size_t(n));
            p += n;
            std::memset(p, '0', size_t(k - n));
            p += k - n;
        } else {
            std::memcpy(p, digits, size_t(k));
            p += k;
            *p++ = '.';
            std::memcpy(p, digits + k, size_t(n - k));
            p += n - k;
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', size_t(-k));
        p += -k;
        std::memcpy(p, digits, size_t(n));
        p += n;
    }
    *p = '\0';
    return p;
}

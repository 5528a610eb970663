#include "Files/Code/JSNumber.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Files/Code/Value.h"

namespace {

int32_t StructToNaN(RValue* out, const RValue*)
{
    RValue_InitReal(out, std::numeric_limits<double>::quiet_NaN());
    return JS_STATUS_OK;
}

JS_StructToNumberFn g_structToNumber = &StructToNaN;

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

// White space of the number grammar: 9 to 13, 32, 160 and the line separator
// among the first code points; above 160 the space separators, line and
// paragraph separators, format characters, surrogates and private-use code
// points.
bool IsNumberWhiteSpace(uint32_t c)
{
    if (c <= 160) return (c >= 9 && c <= 13) || c == 32 || c == 160;
    switch (c) {
    case 0x1680: case 0x180E: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
    case 0x00AD: case 0x061C: case 0x06DD: case 0x070F: case 0xFEFF:
        return true;
    default:
        break;
    }
    return (c >= 0x2000 && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xD800 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0x10FFFF);
}

const char* SkipWhiteSpace(const char* p, const char* end)
{
    while (p < end) {
        int length = 1;
        uint32_t c = DecodeUtf8(reinterpret_cast<const unsigned char*>(p),
                                reinterpret_cast<const unsigned char*>(end), &length);
        if (!IsNumberWhiteSpace(c)) break;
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

}  // namespace

void JS_SetStructToNumber(JS_StructToNumberFn convert) { g_structToNumber = convert != nullptr ? convert : &StructToNaN; }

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
    case VALUE_OBJECT:
        return g_structToNumber(out, value);
    default:
        return JS_STATUS_OK;
    }
}

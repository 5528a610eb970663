#include "Files/Support/Utf8.h"

#include <clocale>
#include <cstring>
#include <cwctype>

#include <locale.h>

namespace {

// Least form of the character locale start-up sets for the whole runner: a
// private UTF-8 locale object, so case mapping never depends on the process locale.
locale_t CharLocale()
{
    static locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        return made != locale_t(nullptr) ? made : newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    }();
    return locale;
}

// The low 6 bits of a continuation byte, or none once the text has ended.
inline uint32_t Continuation(const char*& p)
{
    if (*p == '\0') return 0;
    return uint32_t(uint8_t(*p++)) & 0x3F;
}

}  // namespace

uint32_t UTF8_NextChar(const char** cursor)
{
    const char* p = *cursor;
    uint8_t lead = uint8_t(*p);
    if (lead == 0) return 0;
    ++p;
    uint32_t code;
    switch (UTF8_CharLength(lead)) {
    case 1:
        code = lead;
        break;
    case 4:
        code = uint32_t(lead & 0x07) << 18;
        code |= Continuation(p) << 12;
        code |= Continuation(p) << 6;
        code |= Continuation(p);
        break;
    case 3:
        code = uint32_t(lead & 0x0F) << 12;
        code |= Continuation(p) << 6;
        code |= Continuation(p);
        break;
    default:
        code = uint32_t(lead & 0x1F) << 6;
        code |= Continuation(p);
        break;
    }
    *cursor = p;
    return code;
}

uint32_t UTF8_DecodeChar(const char* p) { return UTF8_NextChar(&p); }

int32_t UTF8_EncodeChar(char* buffer, uint32_t code)
{
    auto* out = reinterpret_cast<uint8_t*>(buffer);
    if (code < 0x80) {
        out[0] = uint8_t(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = uint8_t(0xC0 | ((code >> 6) & 0x1F));
        out[1] = uint8_t(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = uint8_t(0xE0 | ((code >> 12) & 0x0F));
        out[1] = uint8_t(0x80 | ((code >> 6) & 0x3F));
        out[2] = uint8_t(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = uint8_t(0xF0 | ((code >> 18) & 0x07));
    out[1] = uint8_t(0x80 | ((code >> 12) & 0x3F));
    out[2] = uint8_t(0x80 | ((code >> 6) & 0x3F));
    out[3] = uint8_t(0x80 | (code & 0x3F));
    return 4;
}

void UTF8_AppendChar(char** writer, uint32_t code) { *writer += UTF8_EncodeChar(*writer, code); }

int32_t UTF8_Length(const char* text)
{
    int32_t count = 0;
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p)
        if (*p < 0x80 || *p > 0xBF) ++count;
    return count;
}

bool UTF8_IsSpaceCode(uint32_t c)
{
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c >= 0x2000 && c <= 0x200D) return true;
    switch (c) {
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x2060:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return false;
    }
}

bool UTF8_IsUpperCode(uint32_t code) { return iswupper_l(wint_t(code), CharLocale()) != 0; }
bool UTF8_IsLowerCode(uint32_t code) { return iswlower_l(wint_t(code), CharLocale()) != 0; }
uint32_t UTF8_ToLowerCode(uint32_t code) { return uint32_t(towlower_l(wint_t(code), CharLocale())); }
uint32_t UTF8_ToUpperCode(uint32_t code) { return uint32_t(towupper_l(wint_t(code), CharLocale())); }

int32_t UTF8_CompareNoCase(const char* a, const char* b)
{
    for (;;) {
        uint32_t ca = UTF8_NextChar(&a);
        uint32_t cb = UTF8_NextChar(&b);
        if (ca == 0 || UTF8_ToLowerCode(ca) != UTF8_ToLowerCode(cb)) return int32_t(ca - cb);
    }
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        uint32_t ca = UTF8_NextChar(&a);
        uint32_t cb = UTF8_NextChar(&b);
        if (ca == 0 || ca != cb) return int32_t(ca - cb);
    }
    return 0;
}

const char* UTF8_FindLastOf(const char* text, char c1, char c2)
{
    const char* p = text + std::strlen(text);
    while (p > text) {
        p = UTF8_StepBack(text, p);
        if (*p == c1 || *p == c2) return p;
    }
    return nullptr;
}

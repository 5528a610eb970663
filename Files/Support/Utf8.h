#pragma once
// UTF-8 texts as the runner walks them. Texts are never validated: every byte
// sequence has a meaning.
//
// A character's length is decided by its first byte alone: below 0x80 one
// byte; (byte & 0xF8) == 0xF0 four; else bit 0x20 set three; else two. So a
// stray continuation byte 0x80..0x9F steps as two bytes, 0xA0..0xBF as three,
// and 0xF8..0xFF as three. A step never passes the zero byte that ends the text.
// Decoding takes the payload bits with no range or overlong checks; bytes of a
// sequence cut short by the end of the text count as zero bits.
#include <cstdint>

// The length a character starting with this byte claims (1 to 4).
inline int32_t UTF8_CharLength(uint8_t lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xF8) == 0xF0) return 4;
    return (lead & 0x20) != 0 ? 3 : 2;
}

// The start of the next character; the text's end stays where it is.
inline const char* UTF8_Step(const char* p)
{
    if (*p == '\0') return p;
    int32_t length = UTF8_CharLength(uint8_t(*p));
    for (int32_t i = 1; i < length; ++i)
        if (p[i] == '\0') return p + i;
    return p + length;
}

// One character back from p: one byte back, then back over continuation bytes
// (10xxxxxx), never before start. p == start stays.
inline const char* UTF8_StepBack(const char* start, const char* p)
{
    if (p <= start) return start;
    --p;
    while (p > start && (uint8_t(*p) & 0xC0) == 0x80) --p;
    return p;
}

// The code point of the character at p (0 at the end of the text).
uint32_t UTF8_DecodeChar(const char* p);
// The code point at *cursor; the cursor moves past the character.
uint32_t UTF8_NextChar(const char** cursor);
// Writes 1 to 4 bytes (no terminator) and returns how many.
int32_t UTF8_EncodeChar(char* buffer, uint32_t codePoint);
// Writes the character at *writer and moves the writer past it.
void UTF8_AppendChar(char** writer, uint32_t codePoint);
// The number of bytes that are not continuation bytes 0x80..0xBF.
int32_t UTF8_Length(const char* text);
// White space: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+180E,
// U+2000..U+200D, U+2028, U+2029, U+202F, U+205F, U+2060, U+3000, U+FEFF.
bool UTF8_IsSpaceCode(uint32_t codePoint);
inline bool UTF8_IsSpace(const char* p) { return UTF8_IsSpaceCode(UTF8_DecodeChar(p)); }

// Case of a code point under the UTF-8 character locale.
bool UTF8_IsUpperCode(uint32_t codePoint);
bool UTF8_IsLowerCode(uint32_t codePoint);
uint32_t UTF8_ToLowerCode(uint32_t codePoint);
uint32_t UTF8_ToUpperCode(uint32_t codePoint);

// Character by character: where the lower-case forms of a pair differ, or text
// a ends, the code point from a minus the one from b (not lower-cased).
int32_t UTF8_CompareNoCase(const char* a, const char* b);
// The same without case mapping, over at most n characters.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// The last character equal to c1 or c2 (ASCII), scanning back from the end; null when none.
const char* UTF8_FindLastOf(const char* text, char c1, char c2);

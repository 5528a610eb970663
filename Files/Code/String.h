#pragma once
// String records: the shared, reference-counted text a string value points to,
// and the operations that make, combine and read string values.
#include <cstddef>
#include <cstdint>

struct RValue;

// Bit 31 of the length: the text is a literal the record does not own.
constexpr uint32_t STRINGREF_LITERAL = 0x80000000u;

struct StringRef {
    StringRef(char* text, int32_t refCount, int32_t length) : m_text(text), m_refCount(refCount), m_length(length) {}
    // Drops one reference; an owned text is freed when that was the last one. A
    // record whose count already reached 0 is left alone.
    ~StringRef();
    StringRef(const StringRef&) = delete;
    StringRef& operator=(const StringRef&) = delete;

    bool IsLiteral() const { return (uint32_t(m_length) & STRINGREF_LITERAL) != 0; }
    int32_t Length() const { return int32_t(uint32_t(m_length) & ~STRINGREF_LITERAL); }

    char* m_text;        // NUL-terminated; may be null
    int32_t m_refCount;  // values pointing to this record
    int32_t m_length;    // bits 0-30 the length in bytes, bit 31 STRINGREF_LITERAL
};
static_assert(sizeof(StringRef) == 16);

// The shared empty text.
extern const char g_EmptyText[1];

// Count - 1 under "MemoryManagerMutex"; at 0 frees an owned text and deletes the record.
void StringRef_Release(StringRef* record);
// target = target's text followed by source's text, in a new record.
void StringRef_Concat(RValue* target, const RValue* source);

// A record over the literal (not copied), count 1, literal bit set. Only for the
// start-up initialisers of compiled string constants.
void RValue_InitConstString(RValue* value, const char* literal);
// A record with an owned copy of the text; the old content is not released.
void RValue_InitString(RValue* value, const char* text);
// Releases the old content, then as RValue_InitString (flags 0).
void RValue_AssignString(RValue* value, const char* text);
// As RValue_AssignString, adding a backslash when the path ends in neither
// a slash nor a backslash.
void RValue_SetDirectoryString(RValue* value, const char* path);
// number = the string repeated int32(number) times.
void RValue_RepeatString(RValue* number, const RValue* string);

// The text of a string value; null for other kinds or a null record.
const char* RValue_StringText(const RValue* value);
// As RValue_StringText, but the empty text instead of null.
const char* RValue_StringTextOrEmpty(const RValue* value);

// A new memory-manager copy; null stays null.
char* String_Duplicate(const char* text);
// Index of the first NUL within the first n bytes, else n.
size_t String_BoundedLength(const char* text, size_t n);

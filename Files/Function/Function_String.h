#pragma once
// The string built-ins and the value-to-text built-ins. Texts are UTF-8 and
// walked with the character rules of Files/Support/Utf8.h; positions given to
// and returned by the built-ins count characters from 1, and 0 means "not found".
#include <cstdint>

struct RValue;
struct TextBuffer;

// ---- Registrars (one per family).
void String_RegisterBuiltins();
void StringFormat_RegisterBuiltins();

// Appends the text with the first (or every) occurrence of `sub` replaced by
// `replacement`; matches never overlap and start at character boundaries. An
// empty `sub` appends the text unchanged.
void String_Replace(TextBuffer* out, const char* text, const char* sub, const char* replacement, bool firstOnly);

// Appends the format with the placeholders {0} .. {count - 1} replaced by the
// texts; {{ and }} give single braces (only when count > 0). A placeholder
// whose number is not below count, a single brace and any other text stay as
// written. A null format appends nothing.
void String_FormatPlaceholders(TextBuffer* out, const char* format, const char* const* texts, int32_t count);

// The texts of `count` argument values read with the string getter, for
// String_FormatPlaceholders; they live as long as the values.
class ArgumentTexts {
public:
    ArgumentTexts(const RValue* values, int32_t count);
    ~ArgumentTexts();
    ArgumentTexts(const ArgumentTexts&) = delete;
    ArgumentTexts& operator=(const ArgumentTexts&) = delete;
    const char* const* texts() const { return m_texts; }
    int32_t count() const { return m_count; }

private:
    int32_t m_count;
    const char** m_texts = nullptr;
};

// Reads the (format string, array of values) arguments of the "_ext"
// formatting built-ins. A wrong kind raises "<name> :: argument 0 is not a
// string" or "<name> :: argument 1 is not an array" and gives false.
bool FormatArguments_Read(const char* name, const RValue* args, const char** format, const RValue** items,
                          int32_t* count);

// The value-to-text built-ins (string, string_format, string_ext) and the
// numbered-placeholder builder they share with the debug messages.
#include <cstdio>
#include <cstring>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_String.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Support/Utf8.h"
#include "Platform/MemoryManager.h"

namespace {

// The placeholder names "{0}", "{1}", ...: one table for the process, grown to
// the largest count met so far and never shrunk. Main thread only.
struct PlaceholderName {
    char text[16];
    int32_t length;
};
PlaceholderName* g_placeholders = nullptr;
int32_t g_placeholderCount = 0;

void GrowPlaceholders(int32_t count)
{
    if (count <= g_placeholderCount) return;
    g_placeholders = static_cast<PlaceholderName*>(MemoryManager_Resize(
        g_placeholders, uint64_t(count) * sizeof(PlaceholderName), __FILE__, __LINE__));
    for (int32_t j = g_placeholderCount; j < count; ++j)
        g_placeholders[j].length = std::snprintf(g_placeholders[j].text, sizeof g_placeholders[j].text, "{%d}", j);
    g_placeholderCount = count;
}

void FormatInto(RValue& result, const char* format, const RValue* values, int32_t count)
{
    ArgumentTexts texts(values, count);
    StringBuilder out;
    String_FormatPlaceholders(out.Buffer(), format, texts.texts(), texts.count());
    out.MoveInto(&result);
}

void F_String(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0) return SetResultText(&result, g_EmptyText, 0);
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        if (argc > 1) return FormatInto(result, RValue_StringText(&args[0]), args + 1, argc - 1);
        // A string alone is returned unchanged: no quotes, no placeholders.
        if (args[0].str != nullptr) return (void)RValue_Assign(&result, &args[0]);
        return SetResultText(&result, g_EmptyText, 0);
    }
    StringBuilder out;
    TextBuffer_AppendValue(out.Buffer(), &args[0]);
    out.MoveInto(&result);
}

void F_StringFormat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (RValue_Kind(&args[0]) == VALUE_STRING) return SetResultText(&result, RValue_StringTextOrEmpty(&args[0]));
    double value = ArgAsReal(args, 0);
    int32_t total = ArgAsInt32(args, 1);
    int32_t decimals = ArgAsInt32(args, 2);
    if (total < 0) total = 0;
    if (decimals < 0) decimals = 0;
    // Places beyond what any text of 255 characters could hold are held there;
    // the text itself is measured first and never cut.
    if (total > 255) total = 255;
    if (decimals > 255) decimals = 255;
    char format[128];
    std::snprintf(format, sizeof format, "%%%d.%df", total + decimals + (decimals > 0 ? 1 : 0), decimals);
    int length = std::snprintf(nullptr, 0, format, value);
    StringBuilder out;
    if (length > 0 && out.Reserve(length)) {
        std::snprintf(out.MutableData(), size_t(length) + 1, format, value);
        out.Buffer()->length = length;
    }
    out.MoveInto(&result);
}

void F_StringExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* format = nullptr;
    const RValue* items = nullptr;
    int32_t count = 0;
    if (FormatArguments_Read("string_ext", args, &format, &items, &count))
        FormatInto(result, format, items, count);
}

}  // namespace

bool FormatArguments_Read(const char* name, const RValue* args, const char** format, const RValue** items,
                          int32_t* count)
{
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        RuntimeError("%s :: argument 0 is not a string", name);
        return false;
    }
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
        RuntimeError("%s :: argument 1 is not an array", name);
        return false;
    }
    ArrayRef* array = args[1].arr;
    *format = RValue_StringText(&args[0]);
    *count = ArrayRef_Length(array);
    *items = *count > 0 ? ArrayRef_ItemAt(array, 0) : nullptr;
    return true;
}

ArgumentTexts::ArgumentTexts(const RValue* values, int32_t count) : m_count(count > 0 ? count : 0)
{
    if (m_count == 0) return;
    m_texts = static_cast<const char**>(
        MemoryManager_Allocate(uint64_t(m_count) * sizeof(const char*), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < m_count; ++i) m_texts[i] = ArgAsString(values, i);
}

ArgumentTexts::~ArgumentTexts() { MemoryManager_Free(m_texts); }

void String_FormatPlaceholders(TextBuffer* out, const char* format, const char* const* texts, int32_t count)
{
    if (format == nullptr) return;
    if (count <= 0) {
        TextBuffer_Append(out, format);
        return;
    }
    GrowPlaceholders(count);
    const char* copied = format;
    const char* scan = format;
    for (;;) {
        bool matched = false;
        for (int32_t j = 0; j < count; ++j) {
            const PlaceholderName& name = g_placeholders[j];
            // strncmp stops at the format's end, so no byte past it is read.
            if (std::strncmp(scan, name.text, size_t(name.length)) == 0) {
                TextBuffer_Append(out, copied, size_t(scan - copied));
                TextBuffer_Append(out, texts[j]);
                scan += name.length;
                copied = scan;
                matched = true;
                break;
            }
        }
        if (!matched) {
            if ((scan[0] == '{' && scan[1] == '{') || (scan[0] == '}' && scan[1] == '}')) {
                TextBuffer_Append(out, copied, size_t(scan - copied));
                TextBuffer_Append(out, scan, 1);
                scan += 2;
                copied = scan;
            } else {
                scan = UTF8_Step(scan);
            }
        }
        while (*scan != '\0' && *scan != '{' && *scan != '}') scan = UTF8_Step(scan);
        if (*scan == '\0') break;
    }
    TextBuffer_Append(out, copied, std::strlen(copied));
}

void StringFormat_RegisterBuiltins()
{
    Function_Register("string", F_String, -1);
    Function_Register("string_format", F_StringFormat, 3);
    Function_Register("string_ext", F_StringExt, 2);
}

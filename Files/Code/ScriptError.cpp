#include "Files/Code/ScriptError.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ErrStreamConsole.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/GlobalObject.h"
#include "Platform/MemoryManager.h"

StackTraceFrame* g_StackTraceHead = nullptr;

bool g_ErrorPending = false;
bool g_ErrorReportsSuppressed = false;
bool g_ErrorOccurred = false;
bool g_ErrorShown = false;
RValue g_PendingCodeErrorText = {{0}, 0, VALUE_UNDEFINED};
RValue g_UnhandledExceptionHandler = {{0}, 0, VALUE_UNDEFINED};

namespace {

constexpr size_t kMessageBytes = 1024;
char g_lastError[kMessageBytes];

// A memory-manager copy of a formatted text.
char* FormatOwned(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* FormatOwned(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) n = 0;
    auto* text = static_cast<char*>(MemoryManager_Allocate(uint64_t(n) + 1, __FILE__, __LINE__, false));
    va_start(args, format);
    vsnprintf(text, size_t(n) + 1, format, args);
    va_end(args);
    return text;
}

const char* FrameName(const StackTraceFrame* frame) { return frame->name != nullptr ? frame->name : ""; }

void RaiseMessage(const char* message)
{
    std::snprintf(g_lastError, sizeof g_lastError, "%s", message);
    ShowRuntimeError(g_lastError, 1, 0);
}

// The text of a member of a struct, or the empty text.
const char* MemberText(VQObjectBase* object, const char* name)
{
    RValue* member = object->FindProperty(name);
    const char* text = member != nullptr ? RValue_StringText(member) : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace

// ---- Stack-trace frames.

StackTraceFrame* StackTraceFrame_Push(StackTraceFrame* frame, const char* name, int32_t line)
{
    frame->previous = g_StackTraceHead;
    frame->name = name;
    frame->line = line;
    g_StackTraceHead = frame;
    return frame;
}

void StackTraceFrame_Pop(StackTraceFrame* frame) { g_StackTraceHead = frame->previous; }

char** StackTrace_CollectLines(int32_t* count)
{
    int32_t n = 0;
    for (StackTraceFrame* frame = g_StackTraceHead; frame != nullptr; frame = frame->previous) ++n;
    *count = n;
    if (n == 0) return nullptr;
    auto* lines = static_cast<char**>(MemoryManager_Allocate(uint64_t(n) * sizeof(char*), __FILE__, __LINE__, true));
    int32_t i = 0;
    for (StackTraceFrame* frame = g_StackTraceHead; frame != nullptr; frame = frame->previous, ++i) {
        if (frame->line < 0)
            lines[i] = FormatOwned("%s", FrameName(frame));
        else
            lines[i] = FormatOwned("%s (line %d)", FrameName(frame), frame->line);
    }
    return lines;
}

void StackTrace_FreeLines(char** lines, int32_t count)
{
    if (lines == nullptr) return;
    for (int32_t i = 0; i < count; ++i) MemoryManager_Free(lines[i]);
    MemoryManager_Free(lines);
}

// ---- Raising errors.

void RuntimeError(const char* format, ...)
{
    if (g_ErrorReportsSuppressed) {
        g_ErrorPending = true;
        return;
    }
    char message[kMessageBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    RaiseMessage(message);
}

void RuntimeError_Text(const char* text)
{
    if (g_ErrorReportsSuppressed) {
        g_ErrorPending = true;
        return;
    }
    RaiseMessage(text != nullptr ? text : "");
}

void RuntimeError_Report(const char* text)
{
    if (g_ErrorReportsSuppressed) {
        g_ErrorPending = true;
        return;
    }
    std::snprintf(g_lastError, sizeof g_lastError, "%s", text != nullptr ? text : "");
    ShowRuntimeError(g_lastError, 0, 1);
}

void ScriptError_SetPendingText(const char* text) { RValue_AssignString(&g_PendingCodeErrorText, text); }

const char* RuntimeError_LastMessage() { return g_lastError; }

void RuntimeError_ClearLast() { g_lastError[0] = '\0'; }

void ScriptError_ResetForTests()
{
    g_StackTraceHead = nullptr;
    g_ErrorPending = false;
    g_ErrorReportsSuppressed = false;
    g_ErrorOccurred = false;
    g_ErrorShown = false;
    RValue_ReleaseIfRef(&g_PendingCodeErrorText);
    RValue_ReleaseIfRef(&g_UnhandledExceptionHandler);
    g_PendingCodeErrorText = RValue{{0}, 0, VALUE_UNDEFINED};
    g_UnhandledExceptionHandler = RValue{{0}, 0, VALUE_UNDEFINED};
    g_lastError[0] = '\0';
}

// ---- Script exceptions.

VQPKXException::VQPKXException(const RValue& value) { RValue_CopyConstruct(&m_value, &value); }

VQPKXException::VQPKXException(const VQPKXException& other) { RValue_CopyConstruct(&m_value, &other.m_value); }

VQPKXException::~VQPKXException() { RValue_ReleaseIfRef(&m_value); }

void Exception_Create(RValue* out, const char* message, const char* longMessage, const char* script, int32_t line,
                      char** stackLines, int32_t stackLineCount)
{
    LocalValue exception;
    JS_NewObject(&exception.v);
    VQObjectBase* object = exception.v.obj;
    object->m_className = "VQPKXException";

    // Each exception gets a holder of its own as prototype.
    LocalValue made;
    Struct_Create(&made.v);
    VQObjectBase* holder = made.v.obj;
    holder->m_prototype = nullptr;
    holder->m_className = "[[VQPKXException]]";
    holder->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    holder->m_kind = OBJECT_KIND_PROTOTYPE;
    holder->SetPropertyObject("toString", JS_MakeNativeFunction(&Struct_DefaultToString, 0, false), 6);
    holder->SetStructHooks();
    object->m_prototype = holder;
    GC_WriteBarrier(object, holder);

    object->SetPropertyString("message", message, 0);
    object->SetPropertyString("longMessage", longMessage, 0);
    object->SetPropertyString("script", script, 0);
    object->SetPropertyReal("line", double(line), 0);

    LocalValue trace;
    int32_t count = stackLines != nullptr && stackLineCount > 0 ? stackLineCount : 0;
    RValue_InitNewArray(&trace.v, 0);
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue* element = RValueArray_WriteElement(&trace.v, i);
        if (element != nullptr) {
            RValue_ReleaseIfRef(element);
            RValue_InitString(element, stackLines[i] != nullptr ? stackLines[i] : "");
            element->flags = 0;
        }
        MemoryManager_Free(stackLines[i]);
        stackLines[i] = nullptr;
    }
    object->SetPropertyValue("stacktrace", &trace.v, 0);

    RValue_ReleaseIfRef(out);
    RValue_CopyConstruct(out, &exception.v);
}

void Exception_WriteReport(const RValue* exception, TErrStreamConsole* console)
{
    VQObjectBase* object = RValue_Kind(exception) == VALUE_OBJECT ? exception->obj : nullptr;
    const char* className = object != nullptr ? object->m_className : nullptr;
    if (className != nullptr && std::strcmp(className, "VQPKXException") == 0) {
        char rule[93];
        std::memset(rule, '#', 92);
        rule[92] = '\0';
        // Report texts may carry script text: they are always arguments, never formats.
        console->Output("%s\n", rule);
        const char* longMessage = MemberText(object, "longMessage");
        console->Output("%s", longMessage);
        // An event's report ends with the message itself: the closing rule
        // still starts a line of its own.
        size_t length = std::strlen(longMessage);
        if (length > 0 && longMessage[length - 1] != '\n') console->Output("\n");
        console->Output("%s\n", rule);
        RValue* trace = object->FindProperty("stacktrace");
        if (trace != nullptr && RValue_Kind(trace) == VALUE_ARRAY && trace->arr != nullptr) {
            for (int32_t i = 0; i < trace->arr->length; ++i) {
                const char* line = RValue_StringText(&trace->arr->items[i]);
                console->Output("%s\n", line != nullptr ? line : "");
            }
        }
        return;
    }
    TextBuffer text{};
    TextBuffer_AppendValue(&text, exception);
    console->Output("%s\n", text.data != nullptr ? text.data : "");
    TextBuffer_Free(&text);
}

void Exception_ReportUnhandled(const RValue* exception)
{
    int32_t exitCode;
    if (Value_IsMethod(&g_UnhandledExceptionHandler)) {
        LocalValue result;
        RValue_InitReal(&result.v, 1.0);
        RValue argument;
        RValue_CopyConstruct(&argument, exception);
        RValue* args[1] = {&argument};
        CInstance* global = AsInstance(g_GlobalObject);
        Method_Call(global, global, &result.v, 1, &g_UnhandledExceptionHandler, args);
        RValue_ReleaseIfRef(&argument);
        g_ErrorReportsSuppressed = true;
        exitCode = RValue_ToInt32(&result.v);
    } else {
        TErrStreamConsole console;
        Exception_WriteReport(exception, &console);
        ShowErrorMessage(console.Text(), 1);
        exitCode = 1;
    }
    Runner_EndProcess(exitCode);
}

// ---- Built-ins.

void debug_get_callstack(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    (void)self;
    (void)other;
    int32_t max = argc > 0 ? RValue_ToInt32(&args[0]) : 100;
    int32_t count = 0;
    for (StackTraceFrame* frame = g_StackTraceHead; frame != nullptr; frame = frame->previous) ++count;
    int32_t shown = count < max ? count : max;
    if (shown < 0) shown = 0;
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, shown + 1);
    ArrayRef* array = result.arr;
    StackTraceFrame* frame = g_StackTraceHead;
    for (int32_t i = 0; i < shown; ++i, frame = frame->previous) {
        if (frame->line < 0) {
            RValue_InitString(&array->items[i], FrameName(frame));
            continue;
        }
        char* text = FormatOwned("%s:%d", FrameName(frame), int32_t(uint32_t(frame->line) + 1u));
        RValue_InitString(&array->items[i], text);
        MemoryManager_Free(text);
    }
}

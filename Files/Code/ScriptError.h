#pragma once
// Script errors, script exceptions and the stack-trace frames that say where
// they happened.
//
// Every compiled function links a StackTraceFrame on entry and unlinks it on
// every exit, also while an exception passes (StackTraceFrameScope does both).
// RuntimeError formats a message; before the game's variable tables exist it
// shows the error and asks the game to quit, afterwards it throws a
// VQPKXException carrying the exception struct (message, longMessage, script,
// line, stacktrace). No compiled function catches it: the runner's top-level
// phases hand it to Exception_ReportUnhandled, which ends the program.
#include <cstdint>

#include "Files/Code/Value.h"

class CInstance;
class TErrStreamConsole;

// ---- Stack-trace frames.

struct StackTraceFrame {
    StackTraceFrame* previous;  // the head before this frame
    const char* name;           // "pkx_Script_<name>", "pkx_Object_<object>_<event>", a built-in's name
    int32_t line;               // current source line (from 1); -1 for a built-in called by id
};

// The most recent frame, or null outside compiled code.
extern StackTraceFrame* g_StackTraceHead;

StackTraceFrame* StackTraceFrame_Push(StackTraceFrame* frame, const char* name, int32_t line);
void StackTraceFrame_Pop(StackTraceFrame* frame);

// A frame linked for the lifetime of a compiled function's activation.
class StackTraceFrameScope {
public:
    explicit StackTraceFrameScope(const char* name, int32_t line = 1) { StackTraceFrame_Push(&m_frame, name, line); }
    ~StackTraceFrameScope() { StackTraceFrame_Pop(&m_frame); }
    StackTraceFrameScope(const StackTraceFrameScope&) = delete;
    StackTraceFrameScope& operator=(const StackTraceFrameScope&) = delete;
    void SetLine(int32_t line) { m_frame.line = line; }
    StackTraceFrame* Frame() { return &m_frame; }

private:
    StackTraceFrame m_frame;
};

// The stack-trace lines, head first: the name alone for a negative line, else
// "%s (line %d)". Memory-manager texts in a memory-manager array; null when
// there are no frames.
char** StackTrace_CollectLines(int32_t* count);
void StackTrace_FreeLines(char** lines, int32_t count);

// ---- Raising errors.

// printf-style; the message is cut at 1023 characters.
void RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is the whole message; it is never used as a format.
void RuntimeError_Text(const char* text);

// Reports the message like RuntimeError (console, pending text, the error
// dialog, which may still end the game) but never throws: the caller goes on.
// For refusals that must leave the code around them running.
void RuntimeError_Report(const char* text);

// Error state.
extern bool g_ErrorPending;            // an error was raised while reports were suppressed
extern bool g_ErrorReportsSuppressed;  // errors only set g_ErrorPending
extern bool g_ErrorOccurred;
extern bool g_ErrorShown;              // an error is being shown; further ones are not
extern RValue g_PendingCodeErrorText;  // the last shown report (a string value)
extern RValue g_UnhandledExceptionHandler;  // set by exception_unhandled_handler

// Replaces the pending code error text.
void ScriptError_SetPendingText(const char* text);

// The message of the last RuntimeError, or the empty text; for tests.
const char* RuntimeError_LastMessage();
void RuntimeError_ClearLast();
// Back to the start state: no flags, no pending text, no handler, no frames.
void ScriptError_ResetForTests();

// ---- Script exceptions.

// The native exception of a script exception: one value, normally the
// exception struct, copied with the value rules.
class VQPKXException {
public:
    explicit VQPKXException(const RValue& value);
    VQPKXException(const VQPKXException& other);
    VQPKXException& operator=(const VQPKXException&) = delete;
    ~VQPKXException();

    const RValue& Value() const { return m_value; }

private:
    RValue m_value;
};

// out = a new exception struct of class "VQPKXException" with "message",
// "longMessage", "script", "line" and "stacktrace" (the lines, which are
// owned memory-manager texts that this frees; the array stays the caller's).
void Exception_Create(RValue* out, const char* message, const char* longMessage, const char* script, int32_t line,
                      char** stackLines, int32_t stackLineCount);

// Writes the unhandled-exception report: for an exception struct a line of
// 92 '#', the long message, the line again and every stack line; for any
// other value its text.
void Exception_WriteReport(const RValue* exception, TErrStreamConsole* console);
// Runs the game's handler when one is installed (its result is the exit
// code), else shows the report (exit code 1); then ends the process.
[[noreturn]] void Exception_ReportUnhandled(const RValue* exception);

// ---- Built-ins.

// debug_get_callstack([max]): the frames head first as "name:line" (the name
// alone for a negative line), at most max (100), followed by the number 0.
void debug_get_callstack(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

#pragma once
// Built-ins with reserved names that carry out language constructs: `new` of
// a constructor ("@@NewPKXObject@@"), array and object literals, typeof,
// instanceof, delete, throw and the try/catch/finally bookkeeping of
// interpreted code, the statics of constructors, a few test-harness
// functions, and the game's unhandled-exception handler.
//
// Compiled game code calls only "@@NewPKXObject@@" and "@@NewPKXArray@@"; the
// others serve interpreted code, which runs only what an attached debugger
// sends. Until the interpreter exists there is no interpreted call to hang a
// try block or a running code entry on: those built-ins find none and do
// nothing, and an exception unwinds straight to its "no handler" end.
#include <cstdint>

#include "Files/Code/Value.h"

class CInstance;

// Registers the 28 reserved built-ins in their fixed order.
void ReservedBuiltins_Register();

// ---- Interpreter exception state (main thread).
struct JSExceptionState {
    RValue pending;          // what was thrown
    bool exceptionPending;   // set by a throw, cleared when a catch finishes
    bool unwinding;          // set while an exception travels to a try block
    void* resumeContext;     // the interpreter context that resumes at a catch or finally
};
extern JSExceptionState g_JSException;

// Makes a "ReferenceError" error object with the message the pending
// exception and unwinds.
void JS_ThrowReferenceError(const char* message);
// Makes a copy of the value the pending exception and unwinds (the
// interpreter loops hand native script exceptions over with it).
void JS_ThrowValue(const RValue* value);
// Sends the pending exception to the nearest try block. With none, a
// runtime exception struct is thrown on as a native VQPKXException, any
// other value is reported as "Unable to find a handler for exception ...".
void VM_UnwindException();

// Back to the start state: nothing pending, no constructor count.
void ReservedBuiltins_ResetForTests();

// ---- The built-ins (result, self, other, argument count, arguments).
void F_This(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Global(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_TryHook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_TryUnhook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Throw(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_FinishCatch(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_FinishFinally(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Print(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Fail(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_TypeOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_New(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Delete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void exception_unhandled_handler(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_InstanceOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Null(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_NullObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Other(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GlobalScope(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_NewObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_NewProperty(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_CopyStatic(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SetStatic(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

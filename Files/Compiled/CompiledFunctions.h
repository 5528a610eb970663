#pragma once
// Compiled functions: the frame every compiled function links, its arguments,
// and the macros that define scripts, constructors, script-file top levels and
// object events with their compiled names and native signatures:
//
//   RValue* pkx_Script_<name>(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
//   RValue* pkx_GlobalScript_<name>(same)
//   void pkx_Object_<object>_<Event>_<n>(CInstance* self, CInstance* other)
//
// Each macro registers the function in the compiled code table of the program
// under its compiled name.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ScriptError.h"
#include "Files/Compiled/CompiledAccess.h"
#include "Files/Compiled/CompiledCalls.h"
#include "Files/Compiled/CompiledValue.h"
#include "Files/Script/CompiledGame.h"

namespace pkx {

// Links a stack-trace frame and makes self and other current; both undone on
// every exit, also while an exception passes.
class Frame {
public:
    Frame(const char* name, CInstance* self, CInstance* other) : m_saved(g_Context)
    {
        StackTraceFrame_Push(&m_frame, name, 1);
        g_Context.self = self;
        g_Context.other = other;
    }
    ~Frame()
    {
        g_Context = m_saved;
        StackTraceFrame_Pop(&m_frame);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

private:
    StackTraceFrame m_frame;
    Context m_saved;
};

// The arguments of a script: arg(i) borrows argument i (undefined past the
// count); arg.count() is argument_count.
class Arguments {
public:
    Arguments(int32_t argc, RValue** args) : m_count(argc > 0 ? argc : 0), m_args(args) {}
    Ref operator()(int32_t index) const
    {
        return Ref(index >= 0 && index < m_count ? m_args[index] : nullptr);
    }
    int32_t count() const { return m_count; }

private:
    int32_t m_count;
    RValue** m_args;
};

// A compiled function entered in the program's code table.
struct CodeRegistration {
    CodeRegistration(const char* name, CompiledFunction function, CompiledScriptRef* scriptRef);
    CompiledCodeEntry entry;
    CodeRegistration* next;
};
CodeRegistration* CodeRegistration_Chain();

using ScriptBody = Value (*)(Object self, Object other, const Arguments& arg);
using ProcedureBody = void (*)(Object self, Object other, const Arguments& arg);
using EventBody = void (*)(Object self, Object other);

// The bodies of the macros' functions: frame, current arguments, the body,
// the result. Out of line, so a game file holds only its bodies.
RValue* RunScript(const char* name, ScriptBody body, CInstance* self, CInstance* other, RValue* result, int argc,
                  RValue** args);
// A script that returns nothing: its result is undefined.
RValue* RunProcedure(const char* name, ProcedureBody body, CInstance* self, CInstance* other, RValue* result,
                     int argc, RValue** args);
// A constructor body runs after Constructor_Enter with its own static struct.
RValue* RunConstructor(const char* name, ProcedureBody body, CompiledScriptRef* ref, ScriptFunction function,
                       CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
void RunEvent(const char* name, EventBody body, CInstance* self, CInstance* other);

}  // namespace pkx

// ---- Declarations (for calling a compiled function defined in another file).
#define PKX_DECLARE_SCRIPT(name) \
    RValue* pkx_Script_##name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
#define PKX_DECLARE_EVENT(object, event, number) \
    void pkx_Object_##object##_##event##_##number(CInstance* self, CInstance* other)

// ---- References resolved once. Each is one object for the whole program (an
// inline variable), so the game declares them once, in its shared header.
// A variable by name: `PKX_VAR(hull)` then `self[hull]`.
#define PKX_VAR(name) inline ::pkx::Var name{#name}
// A variable whose name is no usable C++ name: `PKX_VAR_NAMED(var_new, "new")`.
#define PKX_VAR_NAMED(cppName, text) inline ::pkx::Var cppName{text}
// A built-in (or script or extension function) by name: `PKX_BUILTIN_REF(sqrt)` then `sqrt(x)`.
#define PKX_BUILTIN_REF(name) inline const ::pkx::BuiltinRef name{#name}
#define PKX_BUILTIN_REF_NAMED(cppName, text) inline const ::pkx::BuiltinRef cppName{text}

// ---- Definitions.

// A script and its body with the compiled name and the code table entry;
// `run` is the layer function that runs the body.
#define PKX_SCRIPT_DEFINITION(name, Result, run)                                                                  \
    static Result pkx_Body_Script_##name(pkx::Object self, pkx::Object other, const pkx::Arguments& arg);        \
    static CompiledScriptRef pkx_ScriptRef_##name = {"pkx_Script_" #name, -1};                                    \
    PKX_DECLARE_SCRIPT(name);                                                                                     \
    RValue* pkx_Script_##name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)          \
    {                                                                                                             \
        return pkx::run("pkx_Script_" #name, &pkx_Body_Script_##name, self, other, result, argc, args);           \
    }                                                                                                             \
    static const pkx::CodeRegistration pkx_Code_Script_##name(                                                    \
        "pkx_Script_" #name, reinterpret_cast<CompiledFunction>(&pkx_Script_##name), &pkx_ScriptRef_##name);      \
    static Result pkx_Body_Script_##name([[maybe_unused]] pkx::Object self, [[maybe_unused]] pkx::Object other,   \
                                         [[maybe_unused]] const pkx::Arguments& arg)

// A script returning a value: `PKX_SCRIPT(name) { ... return value; }`, with
// `self`, `other` and `arg(i)` / `arg.count()` in scope.
#define PKX_SCRIPT(name) PKX_SCRIPT_DEFINITION(name, pkx::Value, RunScript)

// A script that returns nothing: `PKX_PROCEDURE(name) { ... }`; `return;`
// leaves it and its result is undefined. (A PKX_SCRIPT body that can reach
// its end without `return value;` does not compile: see Compiled.h.)
#define PKX_PROCEDURE(name) PKX_SCRIPT_DEFINITION(name, void, RunProcedure)

// A constructor script (its body returns nothing): `new` on it gives a struct
// whose prototype is the constructor's static struct.
#define PKX_CONSTRUCTOR(name)                                                                                     \
    static void pkx_Body_Script_##name(pkx::Object self, pkx::Object other, const pkx::Arguments& arg);           \
    static CompiledScriptRef pkx_ScriptRef_##name = {"pkx_Script_" #name, -1};                                    \
    PKX_DECLARE_SCRIPT(name);                                                                                     \
    RValue* pkx_Script_##name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)          \
    {                                                                                                             \
        return pkx::RunConstructor("pkx_Script_" #name, &pkx_Body_Script_##name, &pkx_ScriptRef_##name,          \
                                   &pkx_Script_##name, self, other, result, argc, args);                          \
    }                                                                                                             \
    static const pkx::CodeRegistration pkx_Code_Script_##name(                                                    \
        "pkx_Script_" #name, reinterpret_cast<CompiledFunction>(&pkx_Script_##name), &pkx_ScriptRef_##name);      \
    static void pkx_Body_Script_##name([[maybe_unused]] pkx::Object self, [[maybe_unused]] pkx::Object other,      \
                                       [[maybe_unused]] const pkx::Arguments& arg)

// A script file's top level, run once at load with the global object as self.
#define PKX_GLOBAL_SCRIPT(name)                                                                                   \
    static void pkx_Body_GlobalScript_##name(pkx::Object self, pkx::Object other, const pkx::Arguments& arg);     \
    RValue* pkx_GlobalScript_##name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);  \
    RValue* pkx_GlobalScript_##name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)   \
    {                                                                                                             \
        return pkx::RunProcedure("pkx_GlobalScript_" #name, &pkx_Body_GlobalScript_##name, self, other, result,   \
                                 argc, args);                                                                     \
    }                                                                                                             \
    static const pkx::CodeRegistration pkx_Code_GlobalScript_##name(                                              \
        "pkx_GlobalScript_" #name, reinterpret_cast<CompiledFunction>(&pkx_GlobalScript_##name), nullptr);        \
    static void pkx_Body_GlobalScript_##name([[maybe_unused]] pkx::Object self,                                   \
                                             [[maybe_unused]] pkx::Object other,                                  \
                                             [[maybe_unused]] const pkx::Arguments& arg)

// The usual top level of a script file: binds the script, as an unbound method
// value, to the global variable of its name. Place it after the script.
#define PKX_BIND_SCRIPT(name)                                                                                     \
    static pkx::Var pkx_GlobalVar_##name(#name);                                                                  \
    PKX_GLOBAL_SCRIPT(name) { pkx::global[pkx_GlobalVar_##name] = pkx::method(pkx::undefined, &pkx_Script_##name); }

// An object event: `PKX_EVENT(oPlayer, Step, 0) { ... }` with `self` and `other` in scope.
#define PKX_EVENT(object, event, number)                                                                          \
    static void pkx_Body_Object_##object##_##event##_##number(pkx::Object self, pkx::Object other);               \
    PKX_DECLARE_EVENT(object, event, number);                                                                     \
    void pkx_Object_##object##_##event##_##number(CInstance* self, CInstance* other)                              \
    {                                                                                                             \
        pkx::RunEvent("pkx_Object_" #object "_" #event "_" #number,                                               \
                      &pkx_Body_Object_##object##_##event##_##number, self, other);                               \
    }                                                                                                             \
    static const pkx::CodeRegistration pkx_Code_Object_##object##_##event##_##number(                             \
        "pkx_Object_" #object "_" #event "_" #number,                                                             \
        reinterpret_cast<CompiledFunction>(&pkx_Object_##object##_##event##_##number), nullptr);                  \
    static void pkx_Body_Object_##object##_##event##_##number([[maybe_unused]] pkx::Object self,                  \
                                                              [[maybe_unused]] pkx::Object other)

// Records the source line the running function has reached (stack traces).
#define PKX_LINE(n) (g_StackTraceHead->line = (n))

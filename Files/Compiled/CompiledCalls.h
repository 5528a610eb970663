#pragma once
// Calls of compiled game code: built-ins by name resolved once to a table index
// (PKX_BUILTIN_REF), scripts called directly, method values, `new` of
// constructor scripts, and struct and array literals. Calls run with the self
// and other of the running compiled function (the frame keeps them current).
#include <cstdint>
#include <initializer_list>

#include "Files/Code/CallBinding.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/Method.h"
#include "Files/Compiled/CompiledAccess.h"
#include "Files/Compiled/CompiledValue.h"
#include "Files/Script/CompiledGame.h"

namespace pkx {

// The self and other of the running compiled function.
struct Context {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
};
extern Context g_Context;

// Calls a function id (a built-in index, 100000 + a script index, 500000 + an
// extension function index) with the current self and other. An id that did
// not bind raises "attempting to call unresolved function <name>".
void CallFunctionId(int32_t id, const char* name, int32_t argc, RValue** args, RValue* result);

// Builds the argument pointers of a call from its operands.
template <typename... A>
struct CallArguments {
    explicit CallArguments(A&&... arguments) : operands{In(static_cast<A&&>(arguments))...}
    {
        for (size_t i = 0; i < sizeof...(A); ++i) pointers[i] = operands[i].mutableGet();
    }
    In operands[sizeof...(A)];
    RValue* pointers[sizeof...(A)];
};
template <>
struct CallArguments<> {
    CallArguments() = default;
    RValue** pointers = nullptr;
};

// A function the compiled code calls by name: bound at load to its id by the
// compiled built-in reference list (it binds itself on first use otherwise).
class BuiltinRef : public CompiledBuiltinRef {
public:
    explicit BuiltinRef(const char* functionName);
    BuiltinRef(const BuiltinRef&) = delete;
    BuiltinRef& operator=(const BuiltinRef&) = delete;

    int32_t id() const
    {
        if (m_generation == g_NameTablesGeneration) return index;
        return Resolve();
    }

    template <typename... A>
    Value operator()(A&&... arguments) const
    {
        CallArguments<A...> call(static_cast<A&&>(arguments)...);
        Value result;
        CallFunctionId(id(), name, int32_t(sizeof...(A)), call.pointers, result.raw());
        return result;
    }

private:
    int32_t Resolve() const;
    mutable uint32_t m_generation = 0;
};

// The head of the chain of every BuiltinRef of the program.
CompiledBuiltinRef* BuiltinRef_Chain();

// ---- Scripts and method values.

// Calls a compiled script directly.
template <typename... A>
Value call(ScriptFunction script, A&&... arguments)
{
    CallArguments<A...> call(static_cast<A&&>(arguments)...);
    Value result;
    script(g_Context.self, g_Context.other, result.raw(), int32_t(sizeof...(A)), call.pointers);
    return result;
}

// Calls a callable value (a method value, or a number naming a built-in or script).
template <typename... A>
Value call(const In& callable, A&&... arguments)
{
    CallArguments<A...> call(static_cast<A&&>(arguments)...);
    Value result;
    Method_Call(g_Context.self, g_Context.other, result.raw(), int32_t(sizeof...(A)), callable.get(), call.pointers);
    return result;
}

// A method value of a compiled script, bound to `self` (or unbound).
Value method(const Object& self, ScriptFunction script);
Value method(Undefined, ScriptFunction script);

// The script id of a compiled script (100000 + position), -1 for none.
int32_t ScriptId(ScriptFunction script);

// `new`: a struct made by a constructor script (or a constructor method value)
// whose prototype is the constructor's static struct.
Value NewObject(const RValue* constructor, int32_t argc, RValue** args);
template <typename... A>
Value construct(ScriptFunction constructor, A&&... arguments)
{
    Value id = ScriptId(constructor);
    CallArguments<A...> call(static_cast<A&&>(arguments)...);
    return NewObject(id.raw(), int32_t(sizeof...(A)), call.pointers);
}
template <typename... A>
Value construct(const In& constructor, A&&... arguments)
{
    CallArguments<A...> call(static_cast<A&&>(arguments)...);
    return NewObject(constructor.get(), int32_t(sizeof...(A)), call.pointers);
}

// ---- Literals.

// One member of a struct literal: {variable, value}.
struct Field {
    template <typename T>
    Field(const Var& v, T&& x) : variable(v), value(static_cast<T&&>(x))
    {
    }
    const Var& variable;
    In value;
};
// A new struct (class "Object", the root prototype) holding the fields.
Value makeStruct(std::initializer_list<Field> fields);
// A new array holding the values in order.
Value makeArray(std::initializer_list<In> values);

}  // namespace pkx

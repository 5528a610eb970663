#include "Files/Compiled/CompiledCalls.h"

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Call.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Script/Script.h"

namespace pkx {

Context g_Context;

namespace {
CompiledBuiltinRef* g_builtinChain = nullptr;
}

// The reserved built-ins that build objects, reached like any built-in
// through the compiled code's built-in references.
static const BuiltinRef g_newObject("@@NewPKXObject@@");
static const BuiltinRef g_newArray("@@NewPKXArray@@");

BuiltinRef::BuiltinRef(const char* functionName)
    : CompiledBuiltinRef{functionName, COMPILED_INDEX_UNBOUND, g_builtinChain}
{
    g_builtinChain = this;
}

int32_t BuiltinRef::Resolve() const
{
    auto* self = const_cast<BuiltinRef*>(this);
    int32_t found = -1;
    Function_Lookup(name, &found);
    self->index = found;
    m_generation = g_NameTablesGeneration;
    return found;
}

CompiledBuiltinRef* BuiltinRef_Chain() { return g_builtinChain; }

void CallFunctionId(int32_t id, const char* name, int32_t argc, RValue** args, RValue* result)
{
    CInstance* self = g_Context.self;
    CInstance* other = g_Context.other;
    if (id >= FUNCTION_ID_EXTENSION_BASE) {
        Extension_CallFunction(self, other, result, argc, id, args);
        return;
    }
    if (id >= FUNCTION_ID_SCRIPT_BASE) {
        CScript* script = Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
        ScriptFunction function = script != nullptr ? script->Function() : nullptr;
        if (function != nullptr) {
            function(self, other, result, argc, args);
            return;
        }
    }
    Builtin_CallNamed(self, other, result, argc, id, name, args);
}

Value method(const Object& self, ScriptFunction script)
{
    Value made;
    Method_Create(made.raw(), script, self.object());
    return made;
}

Value method(Undefined, ScriptFunction script)
{
    Value made;
    Method_Create(made.raw(), script, nullptr);
    return made;
}

int32_t ScriptId(ScriptFunction script) { return Script_IdOf(Script_FindByFunction(script)); }

Value NewObject(const RValue* constructor, int32_t argc, RValue** args)
{
    // The constructor first, then its arguments.
    auto** pointers = static_cast<RValue**>(__builtin_alloca(sizeof(RValue*) * size_t(argc + 1)));
    pointers[0] = const_cast<RValue*>(constructor);
    for (int32_t i = 0; i < argc; ++i) pointers[i + 1] = args[i];
    Value result;
    CallFunctionId(g_newObject.id(), g_newObject.name, argc + 1, pointers, result.raw());
    return result;
}

Value makeStruct(std::initializer_list<Field> fields)
{
    Value made;
    JS_NewObject(made.raw());
    VQObjectBase* object = made.raw()->obj;
    ContextStackScope holder(object);
    for (const Field& field : fields) {
        RValue* slot = object->GetOrCreateSlot(field.variable.id());
        RValue_Assign(slot, field.value.get());
        slot->flags = 7;
    }
    return made;
}

Value makeArray(std::initializer_list<In> values)
{
    int32_t count = int32_t(values.size());
    auto** pointers = static_cast<RValue**>(__builtin_alloca(sizeof(RValue*) * size_t(count + 1)));
    int32_t i = 0;
    for (const In& value : values) pointers[i++] = value.mutableGet();
    Value result;
    CallFunctionId(g_newArray.id(), g_newArray.name, count, pointers, result.raw());
    return result;
}

}  // namespace pkx

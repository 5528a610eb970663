#include "Files/Compiled/CompiledCalls.h"

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Call.h"
#include "Files/Code/CallConstruct.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Script/Script.h"

namespace pkx {

Context g_Context;

namespace {

CompiledBuiltinRef* g_builtinChain = nullptr;

}  // namespace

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
    // The reserved built-in takes the constructor and its arguments as one
    // contiguous array that it borrows.
    auto* values = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(argc + 1)));
    values[0] = *constructor;
    for (int32_t i = 0; i < argc; ++i) values[i + 1] = *args[i];
    Value result;
    BuiltinNameScope name("@@NewPKXObject@@");
    NewPKXObject(*result.raw(), g_Context.self, g_Context.other, argc + 1, values);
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
    auto* borrowed = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(count + 1)));
    int32_t i = 0;
    for (const In& value : values) borrowed[i++] = *value.get();
    Value result;
    BuiltinNameScope name("@@NewPKXArray@@");
    NewPKXArray(*result.raw(), g_Context.self, g_Context.other, count, borrowed);
    return result;
}

}  // namespace pkx

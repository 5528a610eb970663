#include "Files/Compiled/CompiledFunctions.h"

#include "Files/Code/Method.h"
#include "Files/Script/Script.h"
#include "Files/Variable/BuiltinVariableState.h"

namespace pkx {

RValue* RunScript(const char* name, ScriptBody body, CInstance* self, CInstance* other, RValue* result, int argc,
                  RValue** args)
{
    Frame frame(name, self, other);
    CurrentArgumentsScope arguments(argc, args);
    Value returned = body(Object(self), Object(other), Arguments(argc, args));
    returned.MoveInto(result);
    return result;
}

RValue* RunProcedure(const char* name, ProcedureBody body, CInstance* self, CInstance* other, RValue* result,
                     int argc, RValue** args)
{
    Frame frame(name, self, other);
    CurrentArgumentsScope arguments(argc, args);
    body(Object(self), Object(other), Arguments(argc, args));
    Value().MoveInto(result);  // returns nothing: undefined
    return result;
}

RValue* RunConstructor(const char* name, ProcedureBody body, CompiledScriptRef* ref, ScriptFunction function,
                       CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    Frame frame(name, self, other);
    CurrentArgumentsScope arguments(argc, args);
    int32_t id = ref->index >= FUNCTION_ID_SCRIPT_BASE ? ref->index : ScriptId(function);
    Constructor_Enter(AsObject(self), Script_GetStaticStruct(id));
    body(Object(self), Object(other), Arguments(argc, args));
    return result;
}

void RunEvent(const char* name, EventBody body, CInstance* self, CInstance* other)
{
    Frame frame(name, self, other);
    CurrentArgumentsScope arguments(0, nullptr);  // events run without arguments
    body(Object(self), Object(other));
}

}  // namespace pkx

#pragma once
// Method values: functions bound to a struct or instance.

struct RValue;
class VQObjectBase;

// The native body of the method prototype's "toString": "function", or
// "function " followed by the method's script name when it has one.
void Method_ToString(RValue* result, VQObjectBase* method);

// The script name of a method value, or null when it has none.
// Least form: method values carry no script yet, so none has a name.
const char* Method_GetScriptName(const VQObjectBase* method);

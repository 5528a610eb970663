#include "Files/Code/Method.h"

#include "Files/Code/String.h"
#include "Files/Code/TextBuffer.h"

void Method_ToString(RValue* result, VQObjectBase* method)
{
    const char* name = method != nullptr ? Method_GetScriptName(method) : nullptr;
    if (name == nullptr || name[0] == '\0') {
        RValue_AssignString(result, "function");
        return;
    }
    TextBuffer text{};
    TextBuffer_Append(&text, "function ");
    TextBuffer_Append(&text, name);
    RValue_AssignString(result, text.data);
    TextBuffer_Free(&text);
}

const char* Method_GetScriptName(const VQObjectBase* method)
{
    (void)method;
    return nullptr;
}

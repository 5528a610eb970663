#pragma once
// Until the call machinery runs method values itself, the object model's tests
// run them through the test hook: native entries with contiguous arguments,
// compiled functions with argument pointers.
#include <vector>

#include "Files/Code/Method.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/Value.h"

inline void RunFunctionObjects(CInstance* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
                               RValue** args)
{
    if (method->m_nativeEntry != nullptr) {
        std::vector<RValue> values;
        for (int32_t i = 0; i < argc; ++i) values.push_back(*args[i]);
        method->m_nativeEntry(*result, self, other, argc, values.data());
    } else if (method->m_function != nullptr) {
        method->m_function(self, other, result, argc, args);
    }
}

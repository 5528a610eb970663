#pragma once
// The object model's tests call function objects (native entries and compiled
// functions) through the call machinery. Where the machinery still runs code
// only through its test hook, the hook installed here runs them as the real
// calls will; where it runs them itself there is no hook, and installing does
// nothing.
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
        ContextStackScope scope(AsObject(self));
        method->m_nativeEntry(*result, self, other, argc, values.data());
    } else if (method->m_function != nullptr) {
        method->m_function(self, other, result, argc, args);
    }
}

namespace object_model_test_fallback {
// Taken only when the runtime declares no run hook of its own.
inline void Method_SetRunHook(...) {}
}  // namespace object_model_test_fallback

inline void InstallFunctionObjectRunner(bool on)
{
    using namespace object_model_test_fallback;
    Method_SetRunHook(on ? &RunFunctionObjects : nullptr);
}

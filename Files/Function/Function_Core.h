#pragma once
#include <cstdint>
// The built-ins of the script runtime core: method values (`method`,
// `method_call`, `method_get_index`, `method_get_self`), weak references
// (`weak_ref_create`, `weak_ref_alive`, `weak_ref_any_alive`),
// `pkx_release_mode` and `debug_get_callstack`.

// Registers them and installs the services through which argument getters and
// calls turn a function index into a method value.
void Core_RegisterBuiltins();

struct RValue;
class CInstance;
// method(self, function): a method value of the function bound to self.
void F_Method(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

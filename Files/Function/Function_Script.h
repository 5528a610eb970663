#pragma once
// The script built-ins: `script_exists`, `script_get_name`, `script_execute`
// and `script_execute_ext`. A function is a method value, a script id
// (100000 + script index) or reference, or a built-in index.

// Enters them into the built-in function table.
void Script_RegisterBuiltins();

#pragma once
// Calls from compiled code into the runner: built-ins by table index,
// extension functions by id, and the private argument copies of a script.
//
// A built-in borrows its arguments: Builtin_Call copies the values bitwise into
// one contiguous array on the stack, taking no references, and presets the
// result to undefined. The array always holds at least the built-in's declared
// number of arguments (the missing ones undefined), so a getter never reads
// past it; the built-in still receives the real count.
#include <cstdint>

#include "Files/Code/FunctionTypes.h"

struct RValue;

// Calls built-in `index` (0 .. count - 1). An index that did not bind (-1 or
// any index outside the table) raises "attempting to call unresolved function
// with index %d" and calls nothing. Returns the result.
RValue* Builtin_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index, RValue** args);
// As Builtin_Call; an index that did not bind raises
// "attempting to call unresolved function %s" with the name the caller bound.
RValue* Builtin_CallNamed(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                          const char* name, RValue** args);

// Calls an extension function (id >= 500000): the arguments are copied with
// their own references, released afterwards; the result is not cleared first.
RValue* Extension_CallFunction(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id,
                               RValue** args);

// A compiled script's private argument array: one block of count pointers
// followed by count values, each pointer aiming at its value.
struct ScriptArguments {
    int32_t count;
    RValue** pointers;
};
// count = max(argc, declared); the first argc values are copies (with
// references) of the passed arguments, the rest undefined.
void ScriptArguments_Init(ScriptArguments* arguments, int32_t argc, int32_t declared, RValue* const* args);
// Releases every value and frees the block.
void ScriptArguments_Free(ScriptArguments* arguments);

#pragma once
// The two reserved built-ins through which compiled code builds objects:
// "@@NewPKXObject@@" (the `new` operator on a constructor function) and
// "@@NewPKXArray@@" (array literals). They have the built-in signature; the
// registration of every reserved built-in (in its fixed order) enters these
// two bodies first.
#include <cstdint>

#include "Files/Code/FunctionTypes.h"

struct RValue;

// Argument 0: the constructor (a method value, or a script id); the rest are
// its arguments. The result is the new struct, whose prototype is the
// constructor's static struct.
void NewPKXObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The result is a new array holding the arguments in order.
void NewPKXArray(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Registers "@@NewPKXObject@@" and "@@NewPKXArray@@" (for runs and tests that
// do without the full set of reserved built-ins).
void CallConstruct_Register();

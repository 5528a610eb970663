#pragma once
// The interface the game's compiled code is written against.
//
// Every script and object event of the game is a compiled function with its
// compiled name and native signature, written with a macro that also links
// its stack-trace frame (unlinked on every exit, exceptions included) and
// makes its self and other current for the calls it makes:
//
//   PKX_SCRIPT(name) { ... return value; }     RValue* pkx_Script_<name>(self, other, result, argc, args)
//   PKX_CONSTRUCTOR(name) { ... }              a constructor script (used with construct / `new`)
//   PKX_GLOBAL_SCRIPT(name) { ... }            RValue* pkx_GlobalScript_<name>(...), run once at load
//   PKX_BIND_SCRIPT(name)                      the usual top level: global.<name> = method(undefined, script)
//   PKX_EVENT(object, Event, n) { ... }        void pkx_Object_<object>_<Event>_<n>(self, other)
//
// Inside: `self` and `other` (structs or instances), `arg(i)` and `arg.count()`.
// Values are `Value`s: they release themselves, copy like the runtime's assign,
// and have the script language's operators (+ - * / % div mod, comparisons with
// the math epsilon, & | ^ ~ << >>, unary -; && || ! through truth values).
// Names are resolved once, never looked up per access:
//
//   PKX_VAR(diff);                 a variable: self[diff], other[diff], global[diff], value[diff], builtin[x]
//   PKX_BUILTIN_REF(clamp);        a built-in by name, called like a C++ function: clamp(v, lo, hi)
//
// and scripts, method values and literals read close to the script:
// call(pkx_Script_x, a, b), call(methodValue, a), method(self, pkx_Script_x),
// construct(pkx_Script_Vec2, x, y), makeStruct({{x, 1}, {y, 2}}),
// makeArray({1, 2, "three"_s}); "text"_s is a string constant made once.
//
// Example:
//
//   using namespace pkx;
//   using namespace pkx::literals;
//   PKX_VAR(diff);
//   PKX_VAR(turn);
//   PKX_BUILTIN_REF(angle_difference);
//   PKX_BUILTIN_REF(clamp);
//
//   // turnAngleTowards(angle, target, maxTurn): steer the heading toward target by at most maxTurn
//   PKX_SCRIPT(turnAngleTowards) {
//       Value angle = arg(0), target = arg(1), maxTurn = arg(2);
//       self[diff] = angle_difference(target, angle);
//       self[turn] = clamp(self[diff], -maxTurn, maxTurn);
//       return self[turn];
//   }
//
// Rules: keep what a proxy reads in a Value (never `auto` a proxy such as
// self[x] or v[i]: it refers to temporaries of its expression); call the
// runtime's RValue operations only through this layer.
//
// With-blocks: pkx::With(target, [&] { ... }) (CompiledWith.h) switches the
// self and other kept in pkx::g_Context for each target.
#include "Files/Compiled/CompiledAccess.h"
#include "Files/Compiled/CompiledAssets.h"
#include "Files/Compiled/CompiledCalls.h"
#include "Files/Compiled/CompiledFunctions.h"
#include "Files/Compiled/CompiledProgram.h"
#include "Files/Compiled/CompiledValue.h"
#include "Files/Compiled/CompiledWith.h"

// A script body that can reach its end without returning a value would crash
// at run time: in compiled code it is an error.
#pragma GCC diagnostic error "-Wreturn-type"

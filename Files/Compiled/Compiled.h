#pragma once
// The interface the game's compiled code is written against.
//
// ---- Files and names
//
// Every game file includes game/Game.h: this layer plus game/Names.h, the one
// list of the variables, built-ins, scripts and assets the game names, each
// declared once for the whole game. All game code lives in namespace `game`,
// where those names hide the C library's (floor, round, abs, sin, time,
// random, index, log, exp, y1, div, select, ...). Game files share no
// file-local names of their own outside a namespace named after the file, so
// they compile together in unity batches.
//
//   PKX_VAR(hull);                 a variable: self[hull], other[hull], global[hull], value[hull], builtin[room]
//   PKX_VAR_NAMED(var_new, "new")  a variable whose name is no C++ name
//   PKX_BUILTIN_REF(clamp);        a built-in by name, called like a C++ function: clamp(v, lo, hi)
//   PKX_DECLARE_SCRIPT(name);      a script defined in another file: call(pkx_Script_name, ...)
//   PKX_ASSET(object, oBullet);    an asset by name (also sprite, sound, room, path, font, timeline,
//                                  shader, sequence, animcurve, particle_system, tileset)
//
// Names are resolved once per load, never looked up per access. A declaration
// is an inline variable: one object for the program, so declare each name
// once (in game/Names.h); a second declaration in the same unit does not
// compile.
//
// ---- Scripts and events
//
//   PKX_SCRIPT(name) { ... return value; }     RValue* pkx_Script_<name>(self, other, result, argc, args)
//   PKX_PROCEDURE(name) { ... }                a script that returns nothing: its result is undefined
//   PKX_CONSTRUCTOR(name) { ... }              a constructor script (construct / `new`)
//   PKX_GLOBAL_SCRIPT(name) { ... }            RValue* pkx_GlobalScript_<name>(...), run once at load
//   PKX_BIND_SCRIPT(name)                      the usual top level: global.<name> = method(undefined, script)
//   PKX_EVENT(object, Event, n) { ... }        void pkx_Object_<object>_<Event>_<n>(self, other)
//
// Each links its stack-trace frame (unlinked on every exit, exceptions
// included) and makes its self and other current for the calls it makes.
// Inside: `self` and `other` (Objects: structs or instances), `arg(i)` and
// `arg.count()`. A PKX_SCRIPT body that can reach its end without returning a
// value does not compile (-Werror=return-type, also switched on below for
// every file that includes this header): write PKX_PROCEDURE for scripts that
// return nothing.
//
// ---- Values
//
// `Value` owns one value and releases it at every scope exit; copies follow
// the runtime's assignment, and it has the script language's operators
// (+ - * / % div mod, comparisons with the math epsilon, & | ^ ~ << >>,
// unary -; && || ! through truth values). Integer constants are exact: one
// that fits int32 is an int32, any other an int64 (unsigned ones too), so
// hashes and seeds multiply exactly; two int32 operands divide as integers
// (7 / 2 is 3): write 7.0 where the script's division is meant. "text"_s is a
// string constant made once; asText(v) is the script's string(v).
//
// Held values: a Value that lives outside the running thread's stack (a C++
// static, a member of a heap object, an element of a container) is a
// collector root for as long as it lives, so a table cached in a static
// survives every collection. Values on the stack are not roots (no
// collection runs while compiled code runs).
//
// ---- Variables
//
// self[v], other[v], global[v], value[v], arg(i)[v] and builtin[v] are
// proxies: a read borrows the member where it lives, a store follows the
// member-store rule (holder on the context stack, the value copied aside
// before the old one is released), compound assignments work in place.
// Access chains on every proxy, each step by its own rule: list[i][hp],
// global[a][b][c], self[grid][i] += 1. A read of a variable that was never
// set raises the runtime's error "Variable <scope>.<name>(<id>, <index>) not
// set before reading it."; a store needs no earlier value.
//
// The built-in instance variables x, y, hspeed, vspeed, speed, direction,
// image_speed, image_xscale, image_yscale, image_angle and image_alpha
// (pkx::instance_vars) read and write an instance's fields directly (through
// its own setters); on a struct they are ordinary members.
//
// Rules: keep what a proxy reads in a Value (never `auto` a proxy: it refers
// to temporaries of its expression); call the runtime's RValue operations only
// through this layer.
//
// ---- Calls, literals, assets
//
// call(pkx_Script_x, a, b), call(methodValue, a), method(self, pkx_Script_x),
// construct(pkx_Script_Vec2, x, y), makeStruct({{x, 1}, {y, 2}}),
// makeArray({1, 2, "three"_s}). object(oBullet) is the asset's reference
// value, object(12) the reference of object 12; a declared asset also reads
// as its reference wherever a value goes (instance_create_depth(x, y, 0,
// oBullet)). The load reports every declared name it cannot resolve in one
// error line; such an asset reads as index -1.
//
// ---- with
//
//   PKX_WITH(target) {
//       self[hp] -= 1;                  // the target
//       if (other[shield] > 0) break;   // the enclosing code's self
//   }
//
// `self` is each target in turn and `other` the enclosing self, by
// construction; `continue`, `break` and `return` (which leaves the enclosing
// script) behave as in the script. pkx::With(target, [&](Object self, Object
// other) { ... }) is the function form (see CompiledWith.h).
//
// ---- Example
//
//   // turnAngleTowards(angle, target, maxTurn): steer the heading toward target by at most maxTurn
//   PKX_SCRIPT(turnAngleTowards) {
//       Value angle = arg(0), target = arg(1), maxTurn = arg(2);
//       self[diff] = angle_difference(target, angle);
//       self[turn] = clamp(self[diff], -maxTurn, maxTurn);
//       if (is_nan(self[turn])) self[turn] = 0;
//       return self[turn];
//   }
//
// ---- Build cost
//
// This header parses in about a tenth of a second: it includes no standard
// header beyond <concepts>, <type_traits>, <iosfwd> and <initializer_list>
// (a file that builds std::string texts includes <string> itself), and every
// operation, release and frame is a call into the layer, so a game file
// compiles only its own bodies. The exceptions are the few lines that make the
// common case cheap: reals (and a real with an int32) compared and combined in
// place, an own member found through the bucket its variable last sat in, an
// instance field read where it lives; every other case is a call.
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

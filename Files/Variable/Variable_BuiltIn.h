#pragma once
// The built-in variables the runtime implements: x, speed, alarm, sprite_index,
// room, score, argument0, mouse_x and the rest. Each is one entry of the
// built-in variable table with a getter and, unless it is read-only, a setter.
//
// The 92 instance variables come first (x is index 0, drawn_by_sequence 91),
// so that only they reach an instance's getters and setters; the global ones
// follow from index 92, then the operating-system, rollback and wallpaper
// variables of their own subsystems. Compiled code binds the names once at
// load, so the indices never change during a run.
//
// Conventions of the getters and setters: numbers are reals unless a variable
// says otherwise, flags the reals 0 or 1, asset and resource indices reference
// values with their reference type's tag; a written value is taken through
// RValue_ToReal; "round" rounds to nearest with ties to even.
#include <cstdint>

// Start-up: empties the table, then registers the instance variables and the
// global ones, in that order.
void BuiltinVariables_Init();
// The 92 instance variables, x first.
void BuiltinVariables_RegisterInstance();
// Records the instance/global boundary (the entries registered so far), then
// the global variables, then the operating-system, rollback and wallpaper
// variables.
void BuiltinVariables_RegisterGlobal();
// The 28 physics instance variables (phy_rotation ... phy_col_normal_y),
// registered by BuiltinVariables_RegisterInstance after iap_data.
void BuiltinVariables_RegisterPhysics();

// The number of instance variables.
constexpr int32_t BUILTIN_INSTANCE_VARIABLE_COUNT = 92;

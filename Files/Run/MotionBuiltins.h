#pragma once
// The motion built-ins: setting and adding motion, random placement, wrapping
// around the room, the stepwise move with sliding (move_and_collide), the
// snapped-position test and the distances from self's box to a point or to
// other instances. They act on self through the instance layer's setters and
// place tests; heading for a point, snapping, contact, outside and bounce moves
// are the instance commands' own (InstanceCommands.h).
#include <cstdint>

class CInstance;

// Direct entry of compiled code: what motion_set does. The direction is
// taken modulo 360 (in double precision) before it becomes the instance's
// single-precision direction; then the speed is set.
void MotionSet(CInstance* instance, double direction, float speed);

// Enters the motion built-ins into the built-in table.
void Motion_RegisterBuiltins();

// Enters the motion-planning built-ins (mp_*, path_start, path_end).
void MotionPlanning_RegisterBuiltins();

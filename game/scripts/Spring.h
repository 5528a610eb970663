#pragma once
// The spring of centerVelocity and centerVelocityEdge.
#include "game/Game.h"

namespace game {

// Adds to the caller's hspeed and vspeed a critically damped pull of
// stiffness k toward (goalX, goalY); applied only toward the goal, and not
// at all within a hair of it.
void PullVelocityToward(Object self, const Value& goalX, const Value& goalY, const Value& k);

}  // namespace game

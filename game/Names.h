#pragma once
// The names the game's code shares, each declared once for the whole game:
// variables, built-ins, scripts and assets. Keep each list in name order.
// (Built-in instance variables with direct accessors, x, y, speed, ..., come
// from the layer: pkx::instance_vars.)
#include "Files/Compiled/Compiled.h"

namespace game {

// ---- Variables.
PKX_VAR(room);
PKX_VAR(room_last);
PKX_VAR(steps);

// ---- Built-ins.
PKX_BUILTIN_REF(game_end);
PKX_BUILTIN_REF(game_get_speed);
PKX_BUILTIN_REF(room_goto_next);
PKX_BUILTIN_REF(show_debug_message);

// ---- Scripts (defined in game/scripts).

// ---- Assets.

}  // namespace game

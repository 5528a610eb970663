#pragma once
// What every file of the game's code includes: the compiled-code layer and
// the names the game shares (game/Names.h), all in namespace `game`, where
// they hide the C library's names (floor, index, log, y1, select, time, ...).
#include "Files/Compiled/Compiled.h"

namespace game {
using namespace pkx;
using namespace pkx::literals;
using namespace pkx::instance_vars;
}  // namespace game

#include "game/Names.h"

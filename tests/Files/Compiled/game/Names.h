#pragma once
// The test game's shared names, declared once as a game's header does: its
// files (ShipHull.inc, ShipShield.inc) compile together in one unity batch
// (GameBatch.cpp) and use the C library's names as their own.
#include "Files/Compiled/Compiled.h"

namespace testgame {
using namespace pkx;
using namespace pkx::literals;
using namespace pkx::instance_vars;

// ---- Variables.
PKX_VAR(div);
PKX_VAR(exp);
PKX_VAR(grid);
PKX_VAR(hp);
PKX_VAR(index);
PKX_VAR(list);
PKX_VAR(log);
PKX_VAR(never_set);
PKX_VAR(select);
PKX_VAR(shield);
PKX_VAR(y1);

// ---- Built-ins.
PKX_BUILTIN_REF(abs);
PKX_BUILTIN_REF(floor);
PKX_BUILTIN_REF(random);
PKX_BUILTIN_REF(round);
PKX_BUILTIN_REF(sin);
PKX_BUILTIN_REF(time);

// ---- Scripts.
PKX_DECLARE_SCRIPT(cachedTable);
PKX_DECLARE_SCRIPT(collidingNames);
PKX_DECLARE_SCRIPT(damageOthers);
PKX_DECLARE_SCRIPT(fmix32);
PKX_DECLARE_SCRIPT(hullDamage);
PKX_DECLARE_SCRIPT(shieldDamage);

}  // namespace testgame

// Two files of the test game compiled as one unit, the way the game's files
// are batched: shared names come from the game's header, declared once.
#include "tests/Files/Compiled/game/ShipHull.inc"
#include "tests/Files/Compiled/game/ShipShield.inc"

// A few scripts and events written the way the game's compiled code is
// written, for the tests of the compiled-code layer.
#include "Files/Compiled/Compiled.h"

using namespace pkx;
using namespace pkx::literals;

PKX_VAR(diff);
PKX_VAR(turn);
PKX_VAR(x);
PKX_VAR(y);
PKX_VAR(hspeed);
PKX_VAR(hits);
PKX_VAR(hp);
PKX_VAR_NAMED(logText, "log");  // "log" is also the C library's logarithm
PKX_VAR(steps);
PKX_BUILTIN_REF(angle_difference);
PKX_BUILTIN_REF(clamp);
PKX_BUILTIN_REF(is_nan);
PKX_BUILTIN_REF(array_length);
PKX_BUILTIN_REF(fail_with);

// turnAngleTowards(angle, target, maxTurn): steer the heading toward target by at most maxTurn
PKX_SCRIPT(turnAngleTowards)
{
    Value angle = arg(0), target = arg(1), maxTurn = arg(2);
    self[diff] = angle_difference(target, angle);
    self[turn] = clamp(self[diff], -maxTurn, maxTurn);
    if (is_nan(self[turn])) self[turn] = 0;
    return self[turn];
}
PKX_BIND_SCRIPT(turnAngleTowards)

// Vec2(x, y): a constructor.
PKX_CONSTRUCTOR(Vec2)
{
    self[x] = arg(0);
    self[y] = arg(1);
}
PKX_BIND_SCRIPT(Vec2)

// vecLength(v)
PKX_SCRIPT(vecLength)
{
    Value v = arg(0);
    Value squares = v[x] * v[x] + v[y] * v[y];
    return squares.toReal() < 0 ? Value(0) : Value(__builtin_sqrt(squares.toReal()));
}
PKX_BIND_SCRIPT(vecLength)

// sumArray(array): the sum of the elements.
PKX_SCRIPT(sumArray)
{
    Value total = 0;
    int32_t n = toInt(array_length(arg(0)));
    for (int32_t i = 0; i < n; ++i) total += arg(0)[i];
    return total;
}

// greet(name)
PKX_SCRIPT(greet)
{
    PKX_LINE(2);
    return "Hello, "_s + arg(0) + "!"_s;
}

// applyTwice(f, v): f(f(v))
PKX_SCRIPT(applyTwice) { return call(arg(0), call(arg(0), arg(1))); }

// makePoint(x, y): a struct literal.
PKX_SCRIPT(makePoint) { return makeStruct({{x, arg(0)}, {y, arg(1)}, {logText, makeArray({"made"_s})}}); }

// The step of a ship: moves, counts hits in an array member, keeps a log.
PKX_EVENT(oShip, Step, 0)
{
    self[x] += self[hspeed];
    ++self[steps];
    self[hits][2] = 5;
    self[hits][0] += 1;
    self[logText][0] = "step "_s + asText(self[steps]);  // texts join only with texts
    if (self[hp] <= 0) self[hp] = 0;
}

// An event that fails half-way, holding values and a pushed holder.
PKX_EVENT(oShip, Other, 10)
{
    Value kept = "kept "_s + asText(self[hp]);
    self[logText][1] = kept;
    self[hp] -= 1;
    fail_with("ship failed"_s, kept);
    self[hp] = 1000;  // never reached
}

#pragma once
// The math and random families of built-ins, and the direct entries compiled
// code calls natively with plain numbers instead of going through the built-in
// table. Each entry is the single implementation of its built-in (the built-in
// reads its arguments and calls the entry), so results and generator draws are
// the same whichever way a script reaches them.
//
// The value entries write into a result the caller provides; its old content
// is released first.
#include <cstdint>

struct RValue;

// ---- Registrars (one per family).
void Math_RegisterBuiltins();
void Random_RegisterBuiltins();

// ---- Direct entries.
double MathAbs(double x);
// 1 for x > 0, 0 for x = 0, -1 for x < 0 and for NaN.
double MathSign(double x);
// t = (min > value ? min : value); max < t ? max : t.
double MathClamp(double value, double min, double max);
double MathCos(double x);
double DegToRad(double x);
// Single precision: length x cos(direction in degrees), snapped (below).
float LengthdirX(float length, float direction);
// Single precision: -(length x sin(direction in degrees)), snapped.
float LengthdirY(float length, float direction);
// Single precision: degrees in [0, 360), counter-clockwise on a screen whose y
// axis points down.
float PointDirection(float x1, float y1, float x2, float y2);

// x x one draw in [0, 1).
double RandomReal(double x);
// A real between a and b, bounds in either order; one draw.
double RandomRange(double a, double b);
// An integer from 0 to n inclusive, on either side of 0; two draws.
double IRandom(int64_t n);
// An integer between a and b inclusive, bounds in either order; two draws.
double IRandomRange(int64_t a, int64_t b);
// A copy of one of the values, drawn once; count 0 gives the real 0 without a draw.
void ChooseValue(RValue* result, int32_t count, RValue** values);
// A copy of the value with the largest (smallest) number; ties keep the earlier
// value, NaN never wins; count 0 gives the real 0. Each value is read on its
// own, so argument errors name argument 0.
void MaxOfValues(RValue* result, int32_t count, RValue** values);
void MinOfValues(RValue* result, int32_t count, RValue** values);

// The snap of the single-precision direction helpers: a product just past an
// integer toward larger magnitude (fraction below 0.0001) becomes that integer.
float Math_SnapToInteger(float product);

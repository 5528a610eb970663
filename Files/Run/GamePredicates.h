#pragma once
// The geometry predicates (point in rectangle, circle or triangle; rectangle
// against rectangle, circle or triangle), the main thread's sleep, the
// scheduler resolution and replacing the running game with another.
//
// Geometry results: 0 outside or disjoint, 1 inside or contained, 2 overlapping.
#include <cstdint>

// Inside when u >= 0, t >= 0 and u + t < 1 in the triangle's own coordinates:
// the two edges from the first corner count, the third edge does not; a
// degenerate triangle contains nothing.
bool PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3);
// The smallest and largest dot product of the points with the axis.
void Polygon_ProjectOnAxis(const float* xs, const float* ys, int32_t count, float ax, float ay, float* lo, float* hi);

int32_t Geometry_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                      float dy2);
int32_t Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r);
int32_t Geometry_RectangleInTriangle(double sx1, double sy1, double sx2, double sy2, double x1, double y1, double x2,
                                     double y2, double x3, double y3);

// The scheduler resolution set by scheduler_resolution_set, or -1.
int32_t Scheduler_Resolution();
// Releases a set resolution (the sleep margin back to its value before).
void Scheduler_Reset();

// Tests: what sleep hands to the sleeper (microseconds, before the 3-second
// cut); null puts the runner's own sleep back.
using GameSleeper = void (*)(int64_t micros);
void GameSleep_SetSleeper(GameSleeper sleeper);

// sleep, scheduler_resolution_set and _get, game_change and the six predicates.
void GamePredicates_RegisterBuiltins();

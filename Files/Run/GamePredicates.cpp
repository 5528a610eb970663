#include "Files/Run/GamePredicates.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Run/SleepSettings.h"
#include "Files/Support/GameChange.h"
#include "Files/Support/Timing.h"

namespace {

// The timer resolutions the scheduler accepts, in milliseconds. Linux timers
// need no resolution request, so the range only bounds the remembered value.
constexpr int32_t kMinResolution = 1;
constexpr int32_t kMaxResolution = 1000000;

int32_t g_resolution = -1;
int32_t g_marginBefore = 0;

void RealSleep(int64_t micros) { Timing_Sleep(micros, false); }
GameSleeper g_sleeper = &RealSleep;

void SetResult(RValue& result, int32_t value) { RValue_SetRealFromInt(&result, value); }

bool PointInRect(float px, float py, float x1, float y1, float x2, float y2)
{
    return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}

void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float v[6];
    for (int32_t i = 0; i < 6; ++i) v[i] = ArgAsFloat(args, i);
    SetResult(result, PointInRect(v[0], v[1], v[2], v[3], v[4], v[5]) ? 1 : 0);
}

void F_PointInCircle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float v[5];
    for (int32_t i = 0; i < 5; ++i) v[i] = ArgAsFloat(args, i);
    const float dx = v[0] - v[2], dy = v[1] - v[3];
    SetResult(result, std::sqrt(dx * dx + dy * dy) <= v[4] ? 1 : 0);
}

void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double v[8];
    for (int32_t i = 0; i < 8; ++i) v[i] = ArgAsReal(args, i);
    SetResult(result, PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1 : 0);
}

void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float v[8];
    for (int32_t i = 0; i < 8; ++i) v[i] = ArgAsFloat(args, i);
    SetResult(result, Geometry_RectangleInRectangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}

void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    float v[7];
    for (int32_t i = 0; i < 7; ++i) v[i] = ArgAsFloat(args, i);
    SetResult(result, Geometry_RectangleInCircle(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
}

void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double v[10];
    for (int32_t i = 0; i < 10; ++i) v[i] = ArgAsReal(args, i);
    SetResult(result, Geometry_RectangleInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
}

void F_Sleep(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t millis = ArgAsInt32(args, 0);
    if (millis <= 0) return;
    // In 64 bits: a large count of milliseconds does not overflow.
    g_sleeper(int64_t(millis) * 1000);
}

void F_SchedulerResolutionSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t millis = ArgAsInt32(args, 0);
    Scheduler_Reset();
    if (millis <= 0) return;
    g_resolution = std::clamp(millis, kMinResolution, kMaxResolution);
    g_DebugConsole.Output("Setting scheduler resolution to %d\n", g_resolution);
    g_marginBefore = SleepMargin.load();
    SleepMargin.store(std::min(g_marginBefore, g_resolution));
}

void F_SchedulerResolutionGet(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetResult(result, g_resolution);
}

void F_GameChange(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string folder = ArgAsString(args, 0);
    const std::string parameters = ArgAsString(args, 1);
    // Returns only when the new process could not be started (logged there).
    GameChange_Launch(nullptr, parameters.c_str(), folder.c_str());
}

}  // namespace

bool PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double ex = x2 - x1, ey = y2 - y1;
    const double fx = x3 - x1, fy = y3 - y1;
    const double wx = px - x1, wy = py - y1;
    const double dEE = ex * ex + ey * ey;
    const double dFF = fx * fx + fy * fy;
    const double dEF = ex * fx + ey * fy;
    const double wE = wx * ex + wy * ey;
    const double wF = wx * fx + wy * fy;
    const double k = 1.0 / (dEE * dFF - dEF * dEF);
    const double u = (dEE * wF - wE * dEF) * k;
    const double t = (wE * dFF - wF * dEF) * k;
    // NaN and the infinities of a degenerate triangle fail these comparisons.
    return u >= 0.0 && t >= 0.0 && u + t < 1.0;
}

void Polygon_ProjectOnAxis(const float* xs, const float* ys, int32_t count, float ax, float ay, float* lo, float* hi)
{
    float low = xs[0] * ax + ys[0] * ay;
    float high = low;
    for (int32_t i = 1; i < count; ++i) {
        const float d = xs[i] * ax + ys[i] * ay;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    *lo = low;
    *hi = high;
}

int32_t Geometry_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                      float dy2)
{
    if (sx1 > sx2) std::swap(sx1, sx2);
    if (sy1 > sy2) std::swap(sy1, sy2);
    if (dx1 > dx2) std::swap(dx1, dx2);
    if (dy1 > dy2) std::swap(dy1, dy2);
    auto inDest = [&](float x, float y) { return PointInRect(x, y, dx1, dy1, dx2, dy2); };
    auto inSource = [&](float x, float y) { return PointInRect(x, y, sx1, sy1, sx2, sy2); };
    const int32_t inside = int32_t(inDest(sx1, sy1)) + int32_t(inDest(sx2, sy1)) + int32_t(inDest(sx2, sy2)) +
                           int32_t(inDest(sx1, sy2));
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    if (inSource(dx1, dy1) || inSource(dx2, dy1) || inSource(dx2, dy2) || inSource(dx1, dy2)) return 2;
    // Crossing bars: where an x edge of one meets a y edge of the other.
    const float sxs[2] = {sx1, sx2}, sys[2] = {sy1, sy2}, dxs[2] = {dx1, dx2}, dys[2] = {dy1, dy2};
    for (float dx : dxs)
        for (float sy : sys)
            if (inDest(dx, sy) && inSource(dx, sy)) return 2;
    for (float sx : sxs)
        for (float dy : dys)
            if (inDest(sx, dy) && inSource(sx, dy)) return 2;
    return 0;
}

int32_t Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r)
{
    const float nx = std::min(sx2, std::max(sx1, cx));
    const float ny = std::min(sy2, std::max(sy1, cy));
    const float rr = r * r;
    auto d2 = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    if (d2(nx, ny) > rr) return 0;
    const bool all = d2(sx1, sy1) <= rr && d2(sx2, sy1) <= rr && d2(sx2, sy2) <= rr && d2(sx1, sy2) <= rr;
    return all ? 1 : 2;
}

int32_t Geometry_RectangleInTriangle(double sx1, double sy1, double sx2, double sy2, double x1, double y1, double x2,
                                     double y2, double x3, double y3)
{
    const double cxs[4] = {sx1, sx2, sx2, sx1};
    const double cys[4] = {sy1, sy1, sy2, sy2};
    int32_t inside = 0;
    for (int32_t i = 0; i < 4; ++i) inside += PointInTriangle(cxs[i], cys[i], x1, y1, x2, y2, x3, y3) ? 1 : 0;
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    const float txs[3] = {float(x1), float(x2), float(x3)};
    const float tys[3] = {float(y1), float(y2), float(y3)};
    const float rxs[4] = {float(sx1), float(sx2), float(sx2), float(sx1)};
    const float rys[4] = {float(sy1), float(sy1), float(sy2), float(sy2)};
    float axes[5][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    for (int32_t e = 0; e < 3; ++e) {
        const int32_t b = (e + 1) % 3;
        axes[2 + e][0] = -(tys[b] - tys[e]);
        axes[2 + e][1] = txs[b] - txs[e];
    }
    for (const auto& axis : axes) {
        float tLo, tHi, rLo, rHi;
        Polygon_ProjectOnAxis(txs, tys, 3, axis[0], axis[1], &tLo, &tHi);
        Polygon_ProjectOnAxis(rxs, rys, 4, axis[0], axis[1], &rLo, &rHi);
        if (tLo >= rHi || rLo >= tHi) return 0;
    }
    return 2;
}

int32_t Scheduler_Resolution() { return g_resolution; }

void Scheduler_Reset()
{
    if (g_resolution < 0) return;
    g_DebugConsole.Output("Unsetting previous scheduler resolution of %d\n", g_resolution);
    SleepMargin.store(g_marginBefore);
    g_resolution = -1;
}

void GameSleep_SetSleeper(GameSleeper sleeper) { g_sleeper = sleeper != nullptr ? sleeper : &RealSleep; }

void GamePredicates_RegisterBuiltins()
{
    Function_Register("game_change", &F_GameChange, 2);
    Function_Register("sleep", &F_Sleep, 1);
    Function_Register("scheduler_resolution_set", &F_SchedulerResolutionSet, 1);
    Function_Register("scheduler_resolution_get", &F_SchedulerResolutionGet, 0);
    Function_Register("point_in_rectangle", &F_PointInRectangle, 6);
    Function_Register("point_in_circle", &F_PointInCircle, 5);
    Function_Register("point_in_triangle", &F_PointInTriangle, 8);
    Function_Register("rectangle_in_rectangle", &F_RectangleInRectangle, 8);
    Function_Register("rectangle_in_circle", &F_RectangleInCircle, 7);
    Function_Register("rectangle_in_triangle", &F_RectangleInTriangle, 10);
}

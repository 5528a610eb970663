#include "Files/Motion/MotionPlanning.h"

#include <algorithm>
#include <cmath>

#include "Files/Object/Instance.h"
#include "Files/Path/Path.h"
#include "Files/Run/InstanceCommands.h"

namespace {

constexpr float kPi = 3.1415927f;

PotentialSettings g_Settings{30.0f, 10.0f, 3.0f, true};

// The obstacle rule shared by every planner.
bool IsFree(CInstance* instance, float x, float y, int32_t object, bool checkAll)
{
    if (object == MP_ALL) {
        return checkAll ? CInstance_PlaceEmpty(instance, x, y, MP_ALL) : CInstance_PlaceFree(instance, x, y);
    }
    return !CInstance_PlaceMeetingObject(instance, object, x, y);
}

void MoveTo(CInstance* instance, float x, float y)
{
    instance->SetDirection(MotionPlanning_PointDirection(instance->i_x, instance->i_y, x, y));
    instance->SetPosition(x, y);
}

bool OnGoal(const CInstance* instance, float goalX, float goalY)
{
    return instance->i_x == goalX && instance->i_y == goalY;
}

float Distance(const CInstance* instance, float goalX, float goalY)
{
    const float dx = goalX - instance->i_x;
    const float dy = goalY - instance->i_y;
    return std::sqrt(dx * dx + dy * dy);
}

// One straight step (2.2 and 2.3): moves when the target is free; true when
// the goal was within reach.
bool StraightStep(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object, bool checkAll)
{
    const float d = Distance(instance, goalX, goalY);
    float tx = goalX, ty = goalY;
    const bool within = d <= stepSize;
    if (!within) {
        tx = instance->i_x + (goalX - instance->i_x) * stepSize / d;
        ty = instance->i_y + (goalY - instance->i_y) * stepSize / d;
    }
    if (IsFree(instance, tx, ty, object, checkAll)) MoveTo(instance, tx, ty);
    return within;
}

float Normalise(float degrees)
{
    // Bounded: a non-finite or huge angle would never settle.
    if (!std::isfinite(degrees)) return degrees;
    degrees = std::fmod(degrees, 360.0f);
    while (degrees <= 0.0f) degrees += 360.0f;
    while (degrees >= 360.0f) degrees -= 360.0f;
    return degrees;
}

void SearchDirection(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object, bool checkAll)
{
    const float g = MotionPlanning_PointDirection(instance->i_x, instance->i_y, goalX, goalY);
    for (float d = 0.0f; d < 180.0f; d += g_Settings.rotationStep) {
        if (MotionPlanning_TryDirection(g - d, instance, stepSize, object, checkAll)) return;
        if (MotionPlanning_TryDirection(g + d, instance, stepSize, object, checkAll)) return;
    }
    if (g_Settings.rotateOnSpot) instance->SetDirection(instance->i_direction + g_Settings.maxRotation);
}

// Clears the path for a new plan: straight, open, starting where the
// instance stands.
void StartPath(CPath* path, const CInstance* instance)
{
    path->Clear();
    path->SetKind(CPath::kStraight);
    path->SetClosed(false);
    path->AddPoint(instance->i_x, instance->i_y, 100.0f);
}

}  // namespace

float MotionPlanning_PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx != 0.0f) {
        const float a = std::atan2(dy, dx) * 180.0f / kPi;
        return a <= 0.0f ? -a : 360.0f - a;
    }
    if (dy > 0.0f) return 270.0f;
    if (dy < 0.0f) return 90.0f;
    return 0.0f;
}

bool MotionPlanning_LinearStep(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object,
                               bool checkAll)
{
    if (OnGoal(instance, goalX, goalY)) return true;
    return StraightStep(instance, goalX, goalY, stepSize, object, checkAll);
}

bool MotionPlanning_LinearPath(CInstance* instance, CPath* path, float goalX, float goalY, float stepSize,
                               int32_t object, bool checkAll)
{
    if (path == nullptr || !(stepSize > 0.0f)) return false;
    const float x0 = instance->i_x, y0 = instance->i_y, direction0 = instance->i_direction;
    StartPath(path, instance);
    bool success = false;
    for (;;) {
        if (OnGoal(instance, goalX, goalY)) {
            path->AddPoint(goalX, goalY, 100.0f);
            success = true;
            break;
        }
        const float x = instance->i_x, y = instance->i_y;
        if (StraightStep(instance, goalX, goalY, stepSize, object, checkAll)) {
            path->AddPoint(goalX, goalY, 100.0f);
            success = true;
            break;
        }
        if (instance->i_x == x && instance->i_y == y) break;
        path->AddPoint(instance->i_x, instance->i_y, 100.0f);
    }
    instance->SetPosition(x0, y0);
    instance->SetDirection(direction0);
    return success;
}

void MotionPlanning_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool rotateOnSpot)
{
    // NaN is raised too: a rotation step that is not a number would never end
    // the direction search.
    g_Settings.maxRotation = maxRotation >= 1.0f ? maxRotation : 1.0f;
    g_Settings.rotationStep = rotationStep >= 1.0f ? rotationStep : 1.0f;
    g_Settings.lookAhead = lookAhead >= 1.0f ? lookAhead : 1.0f;
    g_Settings.rotateOnSpot = rotateOnSpot;
}

PotentialSettings MotionPlanning_GetPotentialSettings() { return g_Settings; }

bool MotionPlanning_TryDirection(float direction, CInstance* instance, float stepSize, int32_t object, bool checkAll)
{
    const float a = Normalise(direction);
    const float b = Normalise(instance->i_direction);
    float turn = std::fabs(a - b);
    if (turn > 180.0f) turn = 360.0f - turn;
    if (!(turn <= g_Settings.maxRotation)) return false;
    const float r = direction * kPi / 180.0f;
    const float c = std::cos(r);
    const float s = std::sin(r);
    const float reach = stepSize * g_Settings.lookAhead;
    if (!IsFree(instance, instance->i_x + c * reach, instance->i_y - s * reach, object, checkAll)) return false;
    const float x = instance->i_x + c * stepSize;
    const float y = instance->i_y - s * stepSize;
    if (!IsFree(instance, x, y, object, checkAll)) return false;
    instance->SetDirection(direction);
    instance->SetPosition(x, y);
    return true;
}

bool MotionPlanning_PotentialStep(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object,
                                  bool checkAll)
{
    if (OnGoal(instance, goalX, goalY)) return true;
    if (Distance(instance, goalX, goalY) > stepSize) {
        SearchDirection(instance, goalX, goalY, stepSize, object, checkAll);
        return false;
    }
    if (IsFree(instance, goalX, goalY, object, checkAll)) MoveTo(instance, goalX, goalY);
    return true;
}

bool MotionPlanning_PotentialPath(CInstance* instance, CPath* path, float goalX, float goalY, float stepSize,
                                  float lengthFactor, int32_t object, bool checkAll)
{
    if (path == nullptr || !(lengthFactor >= 1.0f) || !(stepSize > 0.0f)) return false;
    const float x0 = instance->i_x, y0 = instance->i_y, direction0 = instance->i_direction;
    const float limit = Distance(instance, goalX, goalY) * lengthFactor;
    StartPath(path, instance);
    bool success = false;
    float previous = path->GetLength();
    int32_t stalls = 0;
    for (;;) {
        if (OnGoal(instance, goalX, goalY)) {
            path->AddPoint(goalX, goalY, 100.0f);
            success = true;
            break;
        }
        if (Distance(instance, goalX, goalY) <= stepSize) {
            if (IsFree(instance, goalX, goalY, object, checkAll)) MoveTo(instance, goalX, goalY);
            path->AddPoint(goalX, goalY, 100.0f);
            success = true;
            break;
        }
        SearchDirection(instance, goalX, goalY, stepSize, object, checkAll);
        path->AddPoint(instance->i_x, instance->i_y, 100.0f);
        const float length = path->GetLength();
        if (length > limit) break;
        if (length != previous) {
            previous = length;
            stalls = 0;
            continue;
        }
        if (++stalls >= 101) break;
    }
    instance->SetPosition(x0, y0);
    instance->SetDirection(direction0);
    return success;
}

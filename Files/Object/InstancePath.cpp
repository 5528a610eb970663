// Path and timeline state of an instance: the property setters, path start
// and end, and the per-step path advance with its end actions.
#include <cmath>

#include "Files/Object/Instance.h"
#include "Files/Path/Path.h"

namespace {

constexpr float kPi = 3.1415927f;

float Clamp01(float v)
{
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}

}  // namespace

InstanceMotionState* CInstance::MotionState()
{
    if (pPath == nullptr) {
        pPath = new InstanceMotionState;
        Instance_NoteMotion();
    }
    return pPath;
}

void CInstance::SetPathIndex(int32_t index) { MotionState()->i_pathindex = index; }
void CInstance::SetPathPosition(float position) { MotionState()->i_pathposition = Clamp01(position); }
void CInstance::SetPathPositionPrevious(float position) { MotionState()->i_pathpositionprevious = Clamp01(position); }
void CInstance::SetPathSpeed(float speed) { MotionState()->i_pathspeed = speed; }
void CInstance::SetPathScale(float scale) { MotionState()->i_pathscale = scale; }
void CInstance::SetPathOrientation(float orientation) { MotionState()->i_pathorientation = orientation; }
void CInstance::SetPathEndAction(int32_t action) { MotionState()->i_pathend = action; }
void CInstance::SetPathOriginX(float x) { MotionState()->i_pathxstart = x; }
void CInstance::SetPathOriginY(float y) { MotionState()->i_pathystart = y; }
void CInstance::SetTimelineIndex(int32_t index) { MotionState()->i_timelineindex = index; }
void CInstance::SetTimelinePrevPosition(float position) { MotionState()->i_timelineprevposition = position; }
void CInstance::SetTimelinePosition(float position) { MotionState()->i_timelineposition = position; }
void CInstance::SetTimelineSpeed(float speed) { MotionState()->i_timelinespeed = speed; }

void CInstance::StartPath(int32_t pathIndex, float speed, float scale, float orientation, bool relative,
                          int32_t endAction)
{
    SetPathIndex(pathIndex);
    if (pathIndex < 0) return;
    CPath* path = Path_Find(pathIndex);
    if (path == nullptr || path->GetLength() <= 0.0f) {
        SetPathIndex(-1);
        return;
    }
    SetPathSpeed(speed);
    SetPathPosition(speed >= 0.0f ? 0.0f : 1.0f);
    SetPathPositionPrevious(pPath->i_pathposition);
    SetPathScale(scale);
    if (scale < 0.0f) {
        SetPathIndex(-1);
        return;
    }
    SetPathOrientation(orientation);
    SetPathEndAction(endAction);
    if (relative) {
        SetPathOriginX(i_x);
        SetPathOriginY(i_y);
        return;
    }
    PathPoint at = path->GetPosition(speed >= 0.0f ? 0.0f : 1.0f);
    SetPosition(at.x, at.y);
    PathPoint origin = path->GetPosition(0.0f);
    SetPathOriginX(origin.x);
    SetPathOriginY(origin.y);
}

bool CInstance::AdvancePath()
{
    InstanceMotionState* state = pPath;
    if (state == nullptr) return false;
    CPath* path = Path_Find(state->i_pathindex);
    if (path == nullptr) return false;
    float length = path->GetLength();
    if (length <= 0.0f) return false;

    float theta = state->i_pathorientation * kPi / 180.0f;
    float c = std::cos(theta);
    float s = std::sin(theta);
    float scale = state->i_pathscale;

    PathPoint at = path->GetPosition(state->i_pathposition);
    SetPathPosition(state->i_pathposition + (at.speed / (scale * 100.0f)) * state->i_pathspeed / length);

    bool ended = false;
    float position = state->i_pathposition;
    if (position == 1.0f || position == 0.0f) {
        float speed = state->i_pathspeed;
        ended = speed != 0.0f;
        bool atStart = position == 0.0f && speed < 0.0f;
        bool atEnd = position == 1.0f && speed > 0.0f;
        switch (state->i_pathend) {
        case 0:
            if (atStart || atEnd) SetPathIndex(-1);
            break;
        case 1:
            if (atStart) SetPathPosition(1.0f);
            else if (atEnd) SetPathPosition(0.0f);
            break;
        case 2:
            if (atStart || atEnd) {
                PathPoint first = path->GetPosition(0.0f);
                PathPoint last = path->GetPosition(1.0f);
                float dx = last.x - first.x;
                float dy = last.y - first.y;
                float rx = (c * dx + s * dy) * scale;
                float ry = (c * dy - s * dx) * scale;
                if (atStart) {
                    SetPathOriginX(state->i_pathxstart - rx);
                    SetPathOriginY(state->i_pathystart - ry);
                    SetPathPosition(1.0f);
                } else {
                    SetPathOriginX(state->i_pathxstart + rx);
                    SetPathOriginY(state->i_pathystart + ry);
                    SetPathPosition(0.0f);
                }
            }
            break;
        case 3:
            if (atStart) SetPathSpeed(std::fabs(speed));
            else if (atEnd) SetPathSpeed(-std::fabs(speed));
            break;
        default:
            SetPathPosition(1.0f);
            SetPathIndex(-1);
            break;
        }
    }

    PathPoint now = path->GetPosition(state->i_pathposition);
    PathPoint first = path->GetPosition(0.0f);
    float dx = now.x - first.x;
    float dy = now.y - first.y;
    float targetX = (c * dx + s * dy) * scale + state->i_pathxstart;
    float targetY = (c * dy - s * dx) * scale + state->i_pathystart;

    float h = targetX - i_x;
    if (!(i_hspeed == h)) {
        i_hspeed = h;
        UpdateDirectionFromHV();
    }
    float v = targetY - i_y;
    if (!(i_vspeed == v)) {
        i_vspeed = v;
        UpdateDirectionFromHV();
    }
    if (i_speed != 0.0f) {
        i_speed = 0.0f;
        UpdateHVFromDirection();
    }
    SetPosition(targetX, targetY);
    return ended;
}

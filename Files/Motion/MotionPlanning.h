#pragma once
// Motion planning: straight and potential-field planners that move an
// instance towards a goal around other instances, one step per call or as a
// whole path simulated from the instance's position (which is put back
// afterwards). Single precision throughout.
#include <cstdint>

class CInstance;
class CPath;

// Object argument meaning every instance.
constexpr int32_t MP_ALL = -3;

// Degrees from (x1, y1) to (x2, y2), y growing downwards; 0 for one point.
float MotionPlanning_PointDirection(float x1, float y1, float x2, float y2);
// True when the goal was within one step (reached, or blocked on the way in).
bool MotionPlanning_LinearStep(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object,
                               bool checkAll);
// The straight road into `path`; true when the goal was reached.
bool MotionPlanning_LinearPath(CInstance* instance, CPath* path, float goalX, float goalY, float stepSize,
                               int32_t object, bool checkAll);
// The global potential-field settings; each number raised to at least 1.
void MotionPlanning_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool rotateOnSpot);
struct PotentialSettings {
    float maxRotation;
    float rotationStep;
    float lookAhead;
    bool rotateOnSpot;
};
PotentialSettings MotionPlanning_GetPotentialSettings();
// True when the instance moved one step in that direction.
bool MotionPlanning_TryDirection(float direction, CInstance* instance, float stepSize, int32_t object, bool checkAll);
bool MotionPlanning_PotentialStep(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object,
                                  bool checkAll);
// Fails when the road grows longer than the straight distance times
// `lengthFactor`, or stalls for 101 rounds.
bool MotionPlanning_PotentialPath(CInstance* instance, CPath* path, float goalX, float goalY, float stepSize,
                                  float lengthFactor, int32_t object, bool checkAll);

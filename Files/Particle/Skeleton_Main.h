#pragma once
// Skeletal animation as start-up and the collision tests use it.
//
// Least form until skeletal animation is built: no skeleton loading errors,
// no skeleton exists, so posing changes nothing, a skeleton yields no bounds
// and hits nothing.
#include <cstdint>
inline int32_t Skeleton_LoadErrorCount() { return 0; }
inline const char* Skeleton_LastLoadError() { return ""; }

class CSprite;
struct MaskPose;
inline bool Skeleton_Pose(void* /*skeleton*/, float /*frame*/, float /*x*/, float /*y*/, float /*xscale*/,
                          float /*yscale*/, float /*angle*/)
{
    return false;
}
inline bool Skeleton_GetBounds(void* /*skeleton*/, float /*box*/[4]) { return false; }
inline bool Skeleton_HitsPoint(void* /*skeleton*/, float /*x*/, float /*y*/) { return false; }
inline bool Skeleton_HitsRect(void* /*skeleton*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/)
{
    return false;
}
inline bool Skeleton_HitsLine(void* /*skeleton*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/)
{
    return false;
}
inline bool Skeleton_HitsEllipse(void* /*skeleton*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/)
{
    return false;
}
inline bool Skeleton_HitsSkeleton(void* /*skeleton*/, void* /*other*/) { return false; }
inline bool Skeleton_HitsMask(void* /*skeleton*/, const CSprite* /*sprite*/, const MaskPose& /*pose*/)
{
    return false;
}


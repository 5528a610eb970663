#pragma once
// Path assets: control points (x, y, speed) and the polyline computed from
// them, with the distance along it at every point. Instances follow a path by
// the fraction of its length.
//
// Least form until paths are built: the table is empty at start (the loader
// skips "PATH"), paths are made with Path_Add, and every path computes as the
// straight kind (its control points in order, closed paths back to the first).
#include <cstdint>
#include <vector>

struct PathPoint {
    float x;
    float y;
    float speed;
};

class CPath {
public:
    // Index of the new point.
    int32_t AddPoint(float x, float y, float speed);
    void Clear();
    void SetClosed(bool closed);
    bool IsClosed() const { return m_closed; }
    int32_t GetCount() const { return int32_t(m_controls.size()); }
    float GetLength() const { return m_totalLength; }
    // The point at a fraction of the length (clamped into [0, 1]), with its
    // speed factor in percent; (0, 0, 100) for a path without points.
    PathPoint GetPosition(float fraction) const;
    float GetX(float fraction) const { return GetPosition(fraction).x; }
    float GetY(float fraction) const { return GetPosition(fraction).y; }

private:
    struct Computed {
        float x, y, speed, length;
    };
    void Compute();

    std::vector<PathPoint> m_controls;
    std::vector<Computed> m_computed;
    bool m_closed = true;
    float m_totalLength = 0.0f;
};

// Appends a new empty path; returns its index.
int32_t Path_Add();
// Null for an index outside the table or an empty slot.
CPath* Path_Find(int32_t index);
bool Path_Exists(int32_t index);
// Destroys every path and empties the table.
void Path_FreeAll();

// As loading and shutdown use them.
inline void Path_Init() { Path_FreeAll(); }
inline void Path_Free() { Path_FreeAll(); }

// Path slots (debug_event's resource report).
int32_t Path_Count();

// Motion-planning grids: the used slots, *highest the highest used index (-1
// when none), *allocated the table's size. None exist until motion planning
// is built.
inline int32_t MotionGrid_CountLive(int32_t* highest, int32_t* allocated)
{
    if (highest != nullptr) *highest = -1;
    if (allocated != nullptr) *allocated = 0;
    return 0;
}

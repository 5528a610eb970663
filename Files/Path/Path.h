#pragma once
// Path assets: control points (x, y, speed) and the polyline computed from
// them (the control points themselves, or a smoothed curve), with the distance
// along it at every point. Instances follow a path by the fraction of its
// length. The path table keeps the slots of deleted paths empty: a path's
// index is its slot number.
#include <cstdint>
#include <vector>

class ChunkReader;

struct PathPoint {
    float x;
    float y;
    float speed;
};

class CPath {
public:
    static constexpr int32_t kStraight = 0;
    static constexpr int32_t kSmooth = 1;
    static constexpr int32_t kMaxPrecision = 8;

    // Fills the path from the entry at absolute offset `entry` of the game
    // data file; false (the load error set, naming the chunk) when the entry
    // or its points lie outside the file.
    bool LoadFromEntry(ChunkReader& chunk, uint32_t entry);

    // ---- Editing; each changes the polyline (rebuilt when next asked for).
    // Index of the new point.
    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t index, float x, float y, float speed);
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    void Clear();
    void Append(const CPath* other);
    void Assign(const CPath& source);
    void Shift(float dx, float dy);
    void Scale(float sx, float sy);
    void Rotate(float degrees);
    void Mirror();
    void Flip();
    void Reverse();
    void SetClosed(bool closed);
    // 0 or 1; anything else becomes 0.
    void SetKind(int32_t kind);
    // Clamped to 0..8.
    void SetPrecision(int32_t precision);

    // ---- Queries.
    bool IsClosed() const { return m_closed; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetPrecision() const { return m_precision; }
    int32_t GetCount() const { return int32_t(m_controls.size()); }
    float GetLength() const
    {
        Refresh();
        return m_totalLength;
    }
    // The control point, or (0, 0, 1) outside the points.
    PathPoint GetPoint(int32_t index) const;
    // The point at a fraction of the length (clamped into [0, 1]), with its
    // speed factor in percent; (0, 0, 100) for a path without points.
    PathPoint GetPosition(float fraction) const;
    float GetX(float fraction) const { return GetPosition(fraction).x; }
    float GetY(float fraction) const { return GetPosition(fraction).y; }
    float GetSpeed(float fraction) const { return GetPosition(fraction).speed; }
    // Centre of the control points' bounding box; (0, 0) without points.
    void GetCenter(float* x, float* y) const;

    // The computed polyline (tests and drawing).
    int32_t GetComputedCount() const
    {
        Refresh();
        return int32_t(m_computed.size());
    }
    // Point i of the polyline and its distance from the first point.
    PathPoint GetComputed(int32_t index, float* length = nullptr) const;

    // Draws the polyline as one line strip in the draw colour, its start moved
    // to (x, y) unless `absolute`; the vertices are DrawVertices'.
    void Draw(float x, float y, bool absolute) const;
    // The line strip's vertices as Draw places them.
    std::vector<PathPoint> DrawVertices(float x, float y, bool absolute) const;

private:
    struct Computed {
        float x, y, speed, length;
    };
    // Every edit marks the polyline stale; the first query after it rebuilds
    // it, so a run of edits (a path reshaped point by point every frame) costs
    // one rebuild.
    void Refresh() const
    {
        if (m_stale) Compute();
    }
    void Compute() const;
    void ComputeSmooth() const;
    void Subdivide(int32_t depth, PathPoint a, PathPoint b, PathPoint c) const;
    void AddComputed(const PathPoint& p) const;
    // Moves the control points so that the centre lies at the origin, runs
    // `f` on each, moves them back.
    template <typename F>
    void TransformAboutCenter(F f);

    std::vector<PathPoint> m_controls;
    mutable std::vector<Computed> m_computed;
    int32_t m_kind = kStraight;
    bool m_closed = true;
    int32_t m_precision = 4;
    mutable float m_totalLength = 0.0f;
    mutable bool m_stale = false;
};

// ---- The path table.

// Reads the "PATH" chunk: the table is exactly as long as its slot count,
// empty offsets give empty slots. False when the chunk is damaged.
bool Path_Load(ChunkReader& chunk);
// Appends a new path named "__newpath<index>"; returns its index.
int32_t Path_Add();
// A copy of the path in a new slot; -1 when the source does not exist.
int32_t Path_Duplicate(int32_t index);
// Copies the source into the target (made when its slot is empty); false for
// a missing source, a target outside the table or a path given to itself.
bool Path_Assign(int32_t target, int32_t source);
// Destroys the path; its slot stays, empty.
bool Path_Delete(int32_t index);
// Null for an index outside the table or an empty slot.
CPath* Path_Find(int32_t index);
bool Path_Exists(int32_t index);
// Slots, empty ones included.
int32_t Path_Count();
// Slots holding a path (debug_event's resource report).
int32_t Path_CountExisting();
// The name, or "<undefined>".
const char* Path_GetName(int32_t index);
// The first existing slot with exactly this name, else -1.
int32_t Path_FindByName(const char* name);
// Appends every existing index in order.
void Path_ListIds(std::vector<int32_t>& ids);
// Destroys every path and empties the table.
void Path_FreeAll();
// Start-up: the table holds no paths and no capacity.
void Path_ForgetTable();

// As loading and shutdown use them.
inline void Path_Init() { Path_FreeAll(); }
inline void Path_Free() { Path_FreeAll(); }

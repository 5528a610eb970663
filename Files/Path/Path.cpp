#include "Files/Path/Path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/ScriptError.h"
#include "Files/Graphics/Shapes.h"
#include "Files/Runner/ChunkReader.h"

namespace {

struct PathSlot {
    CPath* path = nullptr;
    std::string name;
    bool named = false;
};

std::vector<PathSlot> g_Paths;

PathPoint Mid(const PathPoint& a, const PathPoint& b)
{
    return PathPoint{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

float LegSquared(const PathPoint& a, const PathPoint& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return dx * dx + dy * dy;
}

float ReadF32(const uint8_t* p)
{
    const uint32_t bits = ReadLE32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string NewPathName(int32_t index)
{
    char text[256];
    std::snprintf(text, sizeof text, "__newpath%d", index);
    return text;
}

}  // namespace

// ---- Loading.

bool CPath::LoadFromEntry(ChunkReader& chunk, uint32_t entry)
{
    if (!chunk.FileRange(entry, 20, "path entry")) return false;
    const uint8_t* p = chunk.Image() + entry;
    const uint32_t count = ReadLE32(p + 16);
    if (!chunk.FileRange(uint64_t(entry) + 20, uint64_t(count) * 12, "path points")) return false;
    // Kind and precision obey the same rules as at run time: an unclamped
    // precision lets the smooth subdivision grow without bound.
    SetKind(int32_t(ReadLE32(p + 4)));
    m_closed = ReadLE32(p + 8) != 0;
    SetPrecision(int32_t(std::min<uint32_t>(ReadLE32(p + 12), uint32_t(kMaxPrecision))));
    m_controls.clear();
    m_controls.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* q = p + 20 + 12 * size_t(i);
        m_controls.push_back(PathPoint{ReadF32(q), ReadF32(q + 4), ReadF32(q + 8)});
    }
    m_stale = true;
    return true;
}

// ---- Editing.

int32_t CPath::AddPoint(float x, float y, float speed)
{
    const int32_t index = GetCount();
    InsertPoint(index, x, y, speed);
    return index;
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed)
{
    if (index < 0 || index > GetCount()) return;
    if (m_controls.size() == m_controls.capacity()) m_controls.reserve(m_controls.size() + 6);
    m_controls.insert(m_controls.begin() + index, PathPoint{x, y, speed});
    m_stale = true;
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed)
{
    if (index < 0 || index >= GetCount()) return;
    m_controls[size_t(index)] = PathPoint{x, y, speed};
    m_stale = true;
}

void CPath::DeletePoint(int32_t index)
{
    if (index < 0 || index >= GetCount()) return;
    m_controls.erase(m_controls.begin() + index);
    m_stale = true;
}

void CPath::Clear()
{
    std::vector<PathPoint>().swap(m_controls);
    std::vector<Computed>().swap(m_computed);
    m_totalLength = 0.0f;
    m_stale = false;
}

void CPath::Append(const CPath* other)
{
    if (other == nullptr || other->m_controls.empty()) return;
    // Copied first: the other path may be this one.
    const std::vector<PathPoint> points = other->m_controls;
    m_controls.insert(m_controls.end(), points.begin(), points.end());
    m_stale = true;
}

void CPath::Assign(const CPath& source)
{
    if (&source == this) return;
    m_kind = source.m_kind;
    m_closed = source.m_closed;
    m_precision = source.m_precision;
    m_controls = source.m_controls;
    m_controls.shrink_to_fit();
    m_stale = true;
}

void CPath::Shift(float dx, float dy)
{
    for (PathPoint& p : m_controls) {
        p.x += dx;
        p.y += dy;
    }
    m_stale = true;
}

template <typename F>
void CPath::TransformAboutCenter(F f)
{
    float cx = 0.0f;
    float cy = 0.0f;
    GetCenter(&cx, &cy);
    for (PathPoint& p : m_controls) {
        p.x -= cx;
        p.y -= cy;
        f(p);
        p.x += cx;
        p.y += cy;
    }
    m_stale = true;
}

void CPath::Scale(float sx, float sy)
{
    TransformAboutCenter([&](PathPoint& p) {
        p.x *= sx;
        p.y *= sy;
    });
}

void CPath::Rotate(float degrees)
{
    const float r = degrees * 3.1415927f / 180.0f;
    const float c = std::cos(r);
    const float s = std::sin(r);
    TransformAboutCenter([&](PathPoint& p) {
        const float x = p.x * c + p.y * s;
        const float y = p.y * c - p.x * s;
        p.x = x;
        p.y = y;
    });
}

void CPath::Mirror()
{
    TransformAboutCenter([](PathPoint& p) { p.x = -p.x; });
}

void CPath::Flip()
{
    TransformAboutCenter([](PathPoint& p) { p.y = -p.y; });
}

void CPath::Reverse()
{
    if (m_controls.size() < 2) return;
    std::reverse(m_controls.begin(), m_controls.end());
    m_stale = true;
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    m_stale = true;
}

void CPath::SetKind(int32_t kind)
{
    m_kind = (kind == kStraight || kind == kSmooth) ? kind : kStraight;
    m_stale = true;
}

void CPath::SetPrecision(int32_t precision)
{
    m_precision = std::clamp(precision, 0, kMaxPrecision);
    m_stale = true;
}

// ---- The polyline.

void CPath::AddComputed(const PathPoint& p) const
{
    if (m_computed.size() == m_computed.capacity()) m_computed.reserve(m_computed.size() + 11);
    m_computed.push_back(Computed{p.x, p.y, p.speed, 0.0f});
}

void CPath::Subdivide(int32_t depth, PathPoint a, PathPoint b, PathPoint c) const
{
    // The quadratic curve from a to c pulled towards b, halved until the
    // control legs are at most 4 units long or the depth runs out.
    while (depth > 0) {
        const PathPoint m{(a.x + 2.0f * b.x + c.x) / 4.0f, (a.y + 2.0f * b.y + c.y) / 4.0f,
                          (a.speed + 2.0f * b.speed + c.speed) / 4.0f};
        if (LegSquared(a, b) > 16.0f) Subdivide(depth - 1, a, Mid(a, b), m);
        AddComputed(m);
        if (LegSquared(c, b) <= 16.0f) return;
        a = m;
        b = Mid(b, c);
        --depth;
    }
}

void CPath::ComputeSmooth() const
{
    const size_t n = m_controls.size();
    if (n == 0) return;
    const auto at = [&](size_t i) -> const PathPoint& { return m_controls[i % n]; };
    if (!m_closed) AddComputed(m_controls.front());
    const size_t segments = m_closed ? n : (n >= 2 ? n - 2 : 0);
    for (size_t i = 0; i < segments; ++i)
        Subdivide(m_precision, Mid(at(i), at(i + 1)), at(i + 1), Mid(at(i + 1), at(i + 2)));
    if (m_closed) {
        if (!m_computed.empty()) {
            const Computed first = m_computed.front();
            AddComputed(PathPoint{first.x, first.y, first.speed});
        }
    } else {
        AddComputed(m_controls.back());
    }
}

void CPath::Compute() const
{
    m_stale = false;
    m_computed.clear();
    if (m_kind == kSmooth) {
        ComputeSmooth();
    } else {
        for (const PathPoint& p : m_controls) AddComputed(p);
        if (m_closed && !m_controls.empty()) AddComputed(m_controls.front());
    }
    for (size_t i = 1; i < m_computed.size(); ++i) {
        const float dx = m_computed[i].x - m_computed[i - 1].x;
        const float dy = m_computed[i].y - m_computed[i - 1].y;
        m_computed[i].length = m_computed[i - 1].length + std::sqrt(dx * dx + dy * dy);
    }
    m_totalLength = m_computed.empty() ? 0.0f : m_computed.back().length;
}

// ---- Queries.

PathPoint CPath::GetPoint(int32_t index) const
{
    if (index < 0 || index >= GetCount()) return PathPoint{0.0f, 0.0f, 1.0f};
    return m_controls[size_t(index)];
}

PathPoint CPath::GetComputed(int32_t index, float* length) const
{
    Refresh();
    if (index < 0 || index >= GetComputedCount()) {
        if (length != nullptr) *length = 0.0f;
        return PathPoint{0.0f, 0.0f, 0.0f};
    }
    const Computed& c = m_computed[size_t(index)];
    if (length != nullptr) *length = c.length;
    return PathPoint{c.x, c.y, c.speed};
}

PathPoint CPath::GetPosition(float f) const
{
    Refresh();
    if (m_computed.empty()) return PathPoint{0.0f, 0.0f, 100.0f};
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    const Computed& first = m_computed.front();
    if (m_computed.size() == 1 || m_totalLength == 0.0f || f <= 0.0f) return PathPoint{first.x, first.y, first.speed};
    if (f == 1.0f) {
        const Computed& last = m_computed.back();
        return PathPoint{last.x, last.y, last.speed};
    }
    const float length = m_totalLength * f;
    const size_t count = m_computed.size();
    size_t i = 0;
    while (i + 2 < count && !(m_computed[i + 1].length > length)) ++i;
    const Computed& a = m_computed[i];
    const Computed& b = m_computed[i + 1];
    const float span = b.length - a.length;
    if (span == 0.0f) return PathPoint{a.x, a.y, a.speed};
    const float t = (length - a.length) / span;
    return PathPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.speed + (b.speed - a.speed) * t};
}

void CPath::GetCenter(float* x, float* y) const
{
    float maxX = -100000000.0f, maxY = -100000000.0f;
    float minX = 100000000.0f, minY = 100000000.0f;
    for (const PathPoint& p : m_controls) {
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
    }
    if (m_controls.empty()) {
        *x = 0.0f;
        *y = 0.0f;
        return;
    }
    *x = (maxX + minX) / 2.0f;
    *y = (maxY + minY) / 2.0f;
}

std::vector<PathPoint> CPath::DrawVertices(float x, float y, bool absolute) const
{
    Refresh();
    std::vector<PathPoint> vertices;
    int64_t k = int64_t(std::nearbyint(double(m_totalLength) / 4.0));
    if (k <= 0) return vertices;
    if (!absolute) {
        const PathPoint start = GetPosition(0.0f);
        x -= start.x;
        y -= start.y;
    }
    const int64_t steps = k;
    if (m_closed) ++k;
    vertices.reserve(size_t(k));
    for (int64_t j = 0; j < k; ++j) {
        const PathPoint p = GetPosition(float(double(j) / double(steps)));
        vertices.push_back(PathPoint{p.x + x, p.y + y, p.speed});
    }
    return vertices;
}

void CPath::Draw(float x, float y, bool absolute) const
{
    const std::vector<PathPoint> vertices = DrawVertices(x, y, absolute);
    std::vector<float> points;
    points.reserve(vertices.size() * 2);
    for (const PathPoint& p : vertices) {
        points.push_back(p.x);
        points.push_back(p.y);
    }
    DrawLineStrip(points.data(), int32_t(vertices.size()));
}

// ---- The table.

bool Path_Load(ChunkReader& chunk)
{
    uint32_t slots = 0;
    if (!chunk.U32(0, slots, "path count") || !chunk.CountFits(4, slots, 4, "path offsets")) return false;
    Path_FreeAll();
    g_Paths.resize(slots);
    for (uint32_t i = 0; i < slots; ++i) {
        const uint32_t entry = ReadLE32(chunk.Image() + chunk.Payload() + 4 + 4 * size_t(i));
        if (entry == 0) continue;
        uint32_t nameOffset = 0;
        const char* name = nullptr;
        if (!chunk.FileU32(entry, nameOffset, "path name offset") || !chunk.Text(nameOffset, name, "path name"))
            return false;
        auto* path = new CPath();
        g_Paths[i].path = path;
        g_Paths[i].named = name != nullptr;
        g_Paths[i].name = name != nullptr ? name : "";
        if (!path->LoadFromEntry(chunk, entry)) return false;
    }
    return true;
}

int32_t Path_Add()
{
    const int32_t index = int32_t(g_Paths.size());
    if (g_Paths.size() == g_Paths.capacity()) {
        size_t grown = g_Paths.capacity() + g_Paths.capacity() / 2;
        if (grown < g_Paths.size() + 1) grown = g_Paths.size() + 11;
        g_Paths.reserve(grown);
    }
    g_Paths.push_back(PathSlot{new CPath(), NewPathName(index), true});
    return index;
}

int32_t Path_Duplicate(int32_t index)
{
    const CPath* source = Path_Find(index);
    if (source == nullptr) return -1;
    const int32_t added = int32_t(g_Paths.size());
    auto* path = new CPath();
    path->Assign(*source);
    g_Paths.push_back(PathSlot{path, NewPathName(added), true});
    return added;
}

bool Path_Assign(int32_t target, int32_t source)
{
    const CPath* from = Path_Find(source);
    if (from == nullptr || target < 0 || size_t(target) >= g_Paths.size()) return false;
    if (target == source) {
        RuntimeError("ERROR: Can not assign a path to itself!");
        return false;
    }
    PathSlot& slot = g_Paths[size_t(target)];
    if (slot.path == nullptr) slot.path = new CPath();
    slot.path->Assign(*from);
    return true;
}

bool Path_Delete(int32_t index)
{
    CPath* path = Path_Find(index);
    if (path == nullptr) return false;
    PathSlot& slot = g_Paths[size_t(index)];
    delete path;
    slot.path = nullptr;
    slot.name.clear();
    slot.named = false;
    return true;
}

CPath* Path_Find(int32_t index)
{
    if (index < 0 || size_t(index) >= g_Paths.size()) return nullptr;
    return g_Paths[size_t(index)].path;
}

bool Path_Exists(int32_t index) { return Path_Find(index) != nullptr; }

int32_t Path_Count() { return int32_t(g_Paths.size()); }

int32_t Path_CountExisting()
{
    return int32_t(std::count_if(g_Paths.begin(), g_Paths.end(), [](const PathSlot& s) { return s.path != nullptr; }));
}

const char* Path_GetName(int32_t index)
{
    if (!Path_Exists(index) || !g_Paths[size_t(index)].named) return "<undefined>";
    return g_Paths[size_t(index)].name.c_str();
}

int32_t Path_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_Paths.size(); ++i)
        if (g_Paths[i].path != nullptr && g_Paths[i].named && g_Paths[i].name == name) return int32_t(i);
    return -1;
}

void Path_ListIds(std::vector<int32_t>& ids)
{
    for (size_t i = 0; i < g_Paths.size(); ++i)
        if (g_Paths[i].path != nullptr) ids.push_back(int32_t(i));
}

void Path_FreeAll()
{
    for (PathSlot& slot : g_Paths) delete slot.path;
    std::vector<PathSlot>().swap(g_Paths);
}

void Path_ForgetTable()
{
    // The slots hold their paths and names together: forgetting a slot's path
    // without freeing it would lose it, so whatever a table holds this early
    // is released, leaving no paths and no capacity.
    Path_FreeAll();
}

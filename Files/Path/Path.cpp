#include "Files/Path/Path.h"

#include <cmath>

namespace {
std::vector<CPath*> g_Paths;
}  // namespace

int32_t CPath::AddPoint(float x, float y, float speed)
{
    m_controls.push_back(PathPoint{x, y, speed});
    Compute();
    return int32_t(m_controls.size()) - 1;
}

void CPath::Clear()
{
    m_controls.clear();
    Compute();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Compute();
}

void CPath::Compute()
{
    m_computed.clear();
    for (const PathPoint& p : m_controls) m_computed.push_back(Computed{p.x, p.y, p.speed, 0.0f});
    if (m_closed && !m_controls.empty()) {
        const PathPoint& p = m_controls.front();
        m_computed.push_back(Computed{p.x, p.y, p.speed, 0.0f});
    }
    for (size_t i = 1; i < m_computed.size(); ++i) {
        float dx = m_computed[i].x - m_computed[i - 1].x;
        float dy = m_computed[i].y - m_computed[i - 1].y;
        m_computed[i].length = m_computed[i - 1].length + std::sqrt(dx * dx + dy * dy);
    }
    m_totalLength = m_computed.empty() ? 0.0f : m_computed.back().length;
}

PathPoint CPath::GetPosition(float f) const
{
    if (m_computed.empty()) return PathPoint{0.0f, 0.0f, 100.0f};
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    const Computed& first = m_computed.front();
    if (m_computed.size() == 1 || m_totalLength == 0.0f || f <= 0.0f) return PathPoint{first.x, first.y, first.speed};
    if (f == 1.0f) {
        const Computed& last = m_computed.back();
        return PathPoint{last.x, last.y, last.speed};
    }
    float length = m_totalLength * f;
    size_t count = m_computed.size();
    size_t i = 0;
    while (i + 2 < count && !(m_computed[i + 1].length > length)) ++i;
    const Computed& a = m_computed[i];
    const Computed& b = m_computed[i + 1];
    float span = b.length - a.length;
    if (span == 0.0f) return PathPoint{a.x, a.y, a.speed};
    float t = (length - a.length) / span;
    return PathPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.speed + (b.speed - a.speed) * t};
}

int32_t Path_Add()
{
    g_Paths.push_back(new CPath);
    return int32_t(g_Paths.size()) - 1;
}

CPath* Path_Find(int32_t index)
{
    if (index < 0 || size_t(index) >= g_Paths.size()) return nullptr;
    return g_Paths[size_t(index)];
}

bool Path_Exists(int32_t index) { return Path_Find(index) != nullptr; }

void Path_FreeAll()
{
    for (CPath* path : g_Paths) delete path;
    g_Paths.clear();
    g_Paths.shrink_to_fit();
}

int32_t Path_Count() { return int32_t(g_Paths.size()); }

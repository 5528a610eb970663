// The convex outline of a sprite's first frame: the outermost opaque pixel
// at each end of every row, wrapped by a Graham scan, then optionally cut
// down to a maximum point count by merging the shortest edges.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

struct HullPoint {
    float x, y, angle;
};

// Merges the two ends of the shortest edge into its midpoint until the hull
// has at most `maximum` points.
void Reduce(std::vector<HullPoint>& hull, int32_t maximum)
{
    auto edgeLength = [&hull](size_t i) {
        const HullPoint& a = hull[i];
        const HullPoint& b = hull[(i + 1) % hull.size()];
        const float dx = b.x - a.x, dy = b.y - a.y;
        return dx * dx + dy * dy;
    };
    std::vector<float> lengths(hull.size());
    for (size_t i = 0; i < hull.size(); ++i) lengths[i] = edgeLength(i);
    while (hull.size() > size_t(maximum) && hull.size() > 1) {
        const size_t e = size_t(std::min_element(lengths.begin(), lengths.end()) - lengths.begin());
        const size_t next = (e + 1) % hull.size();
        HullPoint& a = hull[e];
        const HullPoint& b = hull[next];
        const HullPoint mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0.0f};
        size_t merged;
        if (next == 0) {
            // The closing edge: the hull's first point goes.
            hull.back() = mid;
            hull.erase(hull.begin());
            lengths.erase(lengths.begin());
            merged = hull.size() - 1;
        } else {
            a = mid;
            hull.erase(hull.begin() + std::ptrdiff_t(next));
            lengths.erase(lengths.begin() + std::ptrdiff_t(e));
            merged = e;
        }
        // The two edges that meet the merged point.
        const size_t n = hull.size();
        lengths.resize(n);
        lengths[(merged + n - 1) % n] = edgeLength((merged + n - 1) % n);
        lengths[merged] = edgeLength(merged);
    }
}

}  // namespace

std::vector<float> Sprite_ComputeConvexHull(int32_t spriteIndex, int32_t maximum)
{
    std::vector<float> out;
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr) return out;
    if (sprite->bitmaps.empty() && !sprite->GenerateBitmaps()) return out;
    const CBitmap32* bitmap = sprite->bitmaps.empty() ? nullptr : sprite->bitmaps[0];
    if (bitmap == nullptr || bitmap->Pixels() == nullptr) return out;
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    const uint32_t* pixels = bitmap->Pixels();

    // Rows from the box's bottom up, each giving its rightmost then leftmost
    // opaque column; rows and columns outside the bitmap are skipped.
    std::vector<HullPoint> points;
    // The box truncated and held inside the bitmap (NaN counts as 0).
    auto within = [](float v, int32_t limit) {
        return !(v > 0.0f) ? 0 : v >= float(limit) ? limit : int32_t(v);
    };
    const int32_t top = within(sprite->bboxTop, h - 1), bottom = within(sprite->bboxBottom, h - 1);
    const int32_t left = within(sprite->bboxLeft, w - 1), right = within(sprite->bboxRight, w - 1);
    for (int32_t y = bottom; y >= top; --y) {
        const uint32_t* row = pixels + size_t(y) * size_t(w);
        int32_t c = -1, d = -1;
        for (int32_t x = left; x <= right; ++x) {
            if ((row[x] >> 24) == 0) continue;
            if (c < 0) c = x;
            d = x;
        }
        if (c < 0) continue;
        if (d != c) points.push_back({float(d), float(y), 0.0f});
        points.push_back({float(c), float(y), 0.0f});
    }
    if (points.empty()) return out;

    const HullPoint p0 = points[0];
    points[0].angle = 8.0f;
    for (size_t i = 1; i < points.size(); ++i) {
        HullPoint& p = points[i];
        p.angle = p.y == p0.y ? -6.2831855f : float(std::atan2(double(p.y - p0.y), double(p.x - p0.x)));
    }
    std::stable_sort(points.begin(), points.end(), [](const HullPoint& a, const HullPoint& b) { return a.angle > b.angle; });

    std::vector<HullPoint> hull;
    for (const HullPoint& p : points) {
        while (hull.size() >= 2) {
            const HullPoint& last = hull[hull.size() - 1];
            const HullPoint& prev = hull[hull.size() - 2];
            if ((last.x - prev.x) * (p.y - last.y) - (last.y - prev.y) * (p.x - last.x) < 0.0f) break;
            hull.pop_back();
        }
        hull.push_back(p);
    }
    if (maximum > 0 && hull.size() > size_t(maximum)) Reduce(hull, maximum);
    out.reserve(hull.size() * 2);
    for (const HullPoint& p : hull) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    return out;
}

#include "Files/Object/RotatedBox.h"

#include <cmath>

#include "Files/Object/Instance.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

struct Axis {
    float x;
    float y;
};

// The unit normal of the edge from (ax, ay) to (bx, by); (0, 0) for a
// zero-length edge, on which every projection is 0 and nothing separates.
Axis NormalOf(float ax, float ay, float bx, float by)
{
    float nx = -(by - ay);
    float ny = bx - ax;
    float length = std::sqrt(nx * nx + ny * ny);
    if (!(length > 0.0f)) return Axis{0.0f, 0.0f};
    return Axis{nx / length, ny / length};
}

void Project(const RotatedBox& box, Axis axis, float& lo, float& hi)
{
    float p[4] = {box.x0 * axis.x + box.y0 * axis.y, box.x1 * axis.x + box.y1 * axis.y,
                  box.x2 * axis.x + box.y2 * axis.y, box.x3 * axis.x + box.y3 * axis.y};
    lo = hi = p[0];
    for (int i = 1; i < 4; ++i) {
        lo = std::fmin(lo, p[i]);
        hi = std::fmax(hi, p[i]);
    }
}

// A box squashed to a segment keeps the segment's direction as its missing
// axis; one squashed to a point takes the room axes.
void AxesOf(const RotatedBox& box, Axis axes[2])
{
    axes[0] = NormalOf(box.x0, box.y0, box.x1, box.y1);
    axes[1] = NormalOf(box.x1, box.y1, box.x2, box.y2);
    bool flat0 = axes[0].x == 0.0f && axes[0].y == 0.0f;
    bool flat1 = axes[1].x == 0.0f && axes[1].y == 0.0f;
    if (flat0 && flat1) {
        axes[0] = Axis{0.0f, 1.0f};
        axes[1] = Axis{1.0f, 0.0f};
    } else if (flat0) {
        axes[0] = Axis{-axes[1].y, axes[1].x};
    } else if (flat1) {
        axes[1] = Axis{-axes[0].y, axes[0].x};
    }
}

bool Separated(float aLo, float aHi, float bLo, float bHi) { return aHi < bLo || bHi < aLo; }

}  // namespace

bool RotatedBox::Overlaps(const RotatedBox& other) const
{
    Axis axes[4];
    AxesOf(*this, axes);
    AxesOf(other, axes + 2);
    for (const Axis& axis : axes) {
        float aLo, aHi, bLo, bHi;
        Project(*this, axis, aLo, aHi);
        Project(other, axis, bLo, bHi);
        if (Separated(aLo, aHi, bLo, bHi)) return false;
    }
    return true;
}

bool RotatedBox::OverlapsEllipse(float centreX, float centreY, float radiusX, float radiusY)
{
    // Squash x so that the ellipse becomes a circle of radius |radiusY|.
    float f = radiusX != 0.0f ? std::fabs(radiusY / radiusX) : 0.0f;
    if (!std::isfinite(f)) f = 0.0f;
    x0 *= f;
    x1 *= f;
    x2 *= f;
    x3 *= f;
    float cx = centreX * f;
    float r = std::fabs(radiusY);
    Axis axes[2];
    AxesOf(*this, axes);
    for (const Axis& axis : axes) {
        float lo, hi;
        Project(*this, axis, lo, hi);
        float p = cx * axis.x + centreY * axis.y;
        if (p - r > hi || p + r < lo) return false;
    }
    return true;
}

bool RotatedBox::OverlapsSegment(float ax, float ay, float bx, float by) const
{
    Axis axes[3];
    AxesOf(*this, axes);
    axes[2] = NormalOf(ax, ay, bx, by);
    for (const Axis& axis : axes) {
        float lo, hi;
        Project(*this, axis, lo, hi);
        float pa = ax * axis.x + ay * axis.y;
        float pb = bx * axis.x + by * axis.y;
        if (Separated(lo, hi, std::fmin(pa, pb), std::fmax(pa, pb))) return false;
    }
    return true;
}

bool RotatedBox::ContainsPoint(float x, float y) const
{
    Axis axes[2];
    AxesOf(*this, axes);
    for (const Axis& axis : axes) {
        float lo, hi;
        Project(*this, axis, lo, hi);
        float p = x * axis.x + y * axis.y;
        if (p < lo || p > hi) return false;
    }
    return true;
}

void CInstance::GetRotatedBox(RotatedBox& out) const
{
    const CSprite* sprite = Sprite_Get(i_maskindex >= 0 ? i_maskindex : i_spriteindex);
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    if (sprite != nullptr) {
        if (sprite->UsesNineSlice()) {
            float box[4];
            sprite->GetScaledBBox(box, i_imagescalex, i_imagescaley);
            left = box[0];
            top = box[1];
            right = box[2];
            bottom = box[3];
        } else {
            float ox = float(sprite->xorigin);
            float oy = float(sprite->yorigin);
            left = (std::fmin(sprite->bboxLeft, sprite->bboxRight) - ox) * i_imagescalex;
            right = (std::fmax(sprite->bboxLeft, sprite->bboxRight) - ox + 1.0f) * i_imagescalex;
            top = (std::fmin(sprite->bboxTop, sprite->bboxBottom) - oy) * i_imagescaley;
            bottom = (std::fmax(sprite->bboxTop, sprite->bboxBottom) - oy + 1.0f) * i_imagescaley;
        }
    }
    float theta = -i_imageangle * 3.1415927f / 180.0f;
    float c = std::cos(theta);
    float s = std::sin(theta);
    auto map = [&](float lx, float ly, float& rx, float& ry) {
        rx = i_x + c * lx - s * ly;
        ry = i_y + s * lx + c * ly;
    };
    map(left, top, out.x0, out.y0);
    map(right, top, out.x1, out.y1);
    map(right, bottom, out.x2, out.y2);
    map(left, bottom, out.x3, out.y3);
}

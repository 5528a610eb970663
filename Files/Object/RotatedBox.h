#pragma once
// An instance's collision box as its sprite's bounding rectangle scaled and
// rotated with the instance, and the separating-axis tests that confirm a
// collision after the axis-aligned broad phase. Single precision throughout.
//
// A box scaled to nothing along one edge is tested as the segment it became
// (its missing axis runs along that segment), one scaled to a point as a
// point; a segment of equal endpoints is tested as a point.

struct RotatedBox {
    // Corners in the order left-top, right-top, right-bottom, left-bottom of
    // the unrotated local box.
    float x0, y0, x1, y1, x2, y2, x3, y3;

    bool Overlaps(const RotatedBox& other) const;
    // Scales the box's x coordinates in place (pass a temporary).
    bool OverlapsEllipse(float centreX, float centreY, float radiusX, float radiusY);
    bool OverlapsSegment(float ax, float ay, float bx, float by) const;
    bool ContainsPoint(float x, float y) const;
};

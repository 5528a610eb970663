// Pixel-exact collision tests, run after a caller found that boxes overlap.
//
// Two families: the compatibility tests sample whole pixel coordinates and
// treat boxes as closed; the standard tests sample pixel centres (k + 0.5)
// against half-open ranges. A missing mask counts as solid over the box.
// Positions and boxes far outside the integer range collide with nothing.
#include <algorithm>
#include <cmath>

#include "Files/Code/Operators.h"
#include "Files/Debug/Profiler.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr double kLimit = 1.0e9;

bool Near(double v) { return v > -kLimit && v < kLimit; }
template <typename... T>
bool Near(double v, T... rest)
{
    return Near(v) && Near(rest...);
}
bool NearBox(const float* b) { return Near(b[0], b[1], b[2], b[3]); }

// Whole numbers of reals that lie in range (the callers check first).
int32_t Trunc(double v) { return Near(v) ? int32_t(v) : (v > 0 ? INT32_MAX : INT32_MIN); }
int32_t Floor(double v) { return Trunc(std::floor(v)); }
// The biased floor and ceiling of the standard family.
int32_t BFloor(float v) { return Trunc(double(v) + 32768.0) - 32768; }
int32_t BCeil(float v) { return 32768 - Trunc(32768.0 - double(v)); }

struct Rotation {
    float s = 0.0f, c = 1.0f;
    explicit Rotation(float degrees)
    {
        const float theta = -degrees * kPi / 180.0f;
        s = std::sin(theta);
        c = std::cos(theta);
    }
    float X(float dx, float dy) const { return dy * s + dx * c; }
    float Y(float dx, float dy) const { return dy * c - dx * s; }
};

const SpriteMask* MaskOf(const SpriteMask& m) { return m.present ? &m : nullptr; }

bool InRange(const CSprite* s, float xf, float yf)
{
    return xf >= s->bboxLeft && xf < s->bboxRight + 1.0f && yf >= s->bboxTop && yf < s->bboxBottom + 1.0f;
}

// The tile pixel of a room point: the affine map fixed by corners 0, 1 and 3.
struct TileMap {
    const TileQuad& q;
    const TileQuad& t;
    float tx(float cx, float cy) const
    {
        return t.x0 + (cx - q.x0) * (t.x1 - t.x0) / (q.x1 - q.x0) + (cy - q.y0) * (t.x3 - t.x0) / (q.y3 - q.y0);
    }
    float ty(float cx, float cy) const
    {
        return t.y0 + (cx - q.x0) * (t.y1 - t.y0) / (q.x1 - q.x0) + (cy - q.y0) * (t.y3 - t.y0) / (q.y3 - q.y0);
    }
    float MinX() const { return std::min({t.x0, t.x1, t.x2}); }
    float MaxX() const { return std::max({t.x0, t.x1, t.x2}); }
    float MinY() const { return std::min({t.y0, t.y1, t.y2}); }
    float MaxY() const { return std::max({t.y0, t.y1, t.y2}); }
    bool InHalfOpen(float x, float y) const { return x >= MinX() && x < MaxX() && y >= MinY() && y < MaxY(); }
    bool InClosed(float x, float y) const { return x >= MinX() && x <= MaxX() && y >= MinY() && y <= MaxY(); }
};

bool TileSample(const CSprite* tileSprite, const SpriteMask* tileMask, float tx, float ty)
{
    return tileMask == nullptr || CSprite::Sample(tileSprite, tileMask, Trunc(tx), Trunc(ty));
}

// The whole pixel of a mapped coordinate in a closed extent: the far edge
// belongs to the last pixel.
int32_t EdgePixel(float v, float max) { return Trunc(v) == Trunc(max) ? Trunc(max - 1.0f) : Trunc(v); }

}  // namespace

bool CSprite::PreciseCollisionCompat(const CSprite* s1, int32_t f1, const float* box1, float x1, float y1, float xs1,
                                     float ys1, float a1, const CSprite* s2, int32_t f2, const float* box2, float x2,
                                     float y2, float xs2, float ys2, float a2)
{
    ProfileSectionScope profile(PROFILE_PreciseCollision);
    if (s2 == nullptr || s1->frameCount <= 0 || s2->frameCount <= 0) return false;
    if (xs1 == 0.0f || ys1 == 0.0f || xs2 == 0.0f || ys2 == 0.0f) return false;
    if (!NearBox(box1) || !NearBox(box2) || !Near(x1, y1, x2, y2)) return false;
    const int32_t i0 = Trunc(std::max(box1[0], box2[0])), i1 = Trunc(std::min(box1[2], box2[2]));
    const int32_t j0 = Trunc(std::max(box1[1], box2[1])), j1 = Trunc(std::min(box1[3], box2[3]));
    const SpriteMask m1 = s1->GetMask(f1), m2 = s2->GetMask(f2);
    const SpriteMask* M[2] = {MaskOf(m1), MaskOf(m2)};
    const CSprite* S[2] = {s1, s2};
    const float lo = float(1.0 - g_MathEpsilon), hi = float(1.0 + g_MathEpsilon);
    auto unit = [&](float v) { return v >= lo && v <= hi; };
    const bool nearUnit = unit(xs1) && unit(ys1) && unit(xs2) && unit(ys2);
    const bool rotated = !(double(a1) >= -g_MathEpsilon && double(a1) <= g_MathEpsilon) ||
                         !(double(a2) >= -g_MathEpsilon && double(a2) <= g_MathEpsilon);
    const float X[2] = {x1, x2}, Y[2] = {y1, y2}, XS[2] = {xs1, xs2}, YS[2] = {ys1, ys2};
    const Rotation R[2] = {Rotation(a1), Rotation(a2)};
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            bool pass = true;
            for (int32_t k = 0; k < 2 && pass; ++k) {
                int32_t sx, sy;
                if (nearUnit && !rotated) {
                    sx = Trunc(double(i) - std::rint(double(X[k])) + S[k]->xorigin);
                    sy = Trunc(double(j) - std::rint(double(Y[k])) + S[k]->yorigin);
                } else {
                    const float ix = 1.0f / XS[k], iy = 1.0f / YS[k];
                    const float xk = ix < 0.0f ? X[k] - 1.0f : X[k], yk = iy < 0.0f ? Y[k] - 1.0f : Y[k];
                    if (!rotated) {
                        sx = Trunc((float(i) - xk) * ix + float(S[k]->xorigin));
                        sy = Trunc((float(j) - yk) * iy + float(S[k]->yorigin));
                    } else {
                        const float dx = float(i) - xk, dy = float(j) - yk;
                        const float xf = R[k].X(dx, dy) * ix + float(S[k]->xorigin);
                        const float yf = R[k].Y(dx, dy) * iy + float(S[k]->yorigin);
                        if (!(xf >= 0.0f && xf < float(S[k]->width) && yf >= 0.0f && yf < float(S[k]->height))) {
                            pass = false;
                            break;
                        }
                        sx = Trunc(xf);
                        sy = Trunc(yf);
                    }
                }
                pass = M[k] == nullptr || Sample(S[k], M[k], sx, sy);
            }
            if (pass) return true;
        }
    return false;
}

bool CSprite::PreciseCollision(const CSprite* s1, int32_t f1, const float* box1, float x1, float y1, float xs1,
                               float ys1, float a1, const CSprite* s2, int32_t f2, const float* box2, float x2,
                               float y2, float xs2, float ys2, float a2)
{
    ProfileSectionScope profile(PROFILE_PreciseCollision);
    if (s2 == nullptr || xs1 == 0.0f || ys1 == 0.0f || xs2 == 0.0f || ys2 == 0.0f) return false;
    if (!NearBox(box1) || !NearBox(box2) || !Near(x1, y1, x2, y2)) return false;
    const SpriteMask m1 = s1->GetMask(f1), m2 = s2->GetMask(f2);
    const SpriteMask* M[2] = {MaskOf(m1), MaskOf(m2)};
    const CSprite* S[2] = {s1, s2};
    const float X[2] = {x1, x2}, Y[2] = {y1, y2};
    const float IX[2] = {1.0f / xs1, 1.0f / xs2}, IY[2] = {1.0f / ys1, 1.0f / ys2};
    const bool rot[2] = {std::fabs(double(a1)) > g_MathEpsilon, std::fabs(double(a2)) > g_MathEpsilon};
    const Rotation R[2] = {Rotation(a1), Rotation(a2)};
    const float cx0 = float(BFloor(std::max(box1[0], box2[0]))) + 0.5f;
    const float cxEnd = float(BCeil(std::min(box1[2], box2[2])));
    const float cy0 = float(BFloor(std::max(box1[1], box2[1]))) + 0.5f;
    const float cyEnd = float(BCeil(std::min(box1[3], box2[3])));
    for (float cx = cx0; cx < cxEnd; cx += 1.0f) {
        // Unrotated sprites map a column once.
        float colX[2] = {0.0f, 0.0f};
        bool columnOk = true;
        for (int32_t k = 0; k < 2; ++k) {
            if (rot[k]) continue;
            colX[k] = (cx - X[k]) * IX[k] + float(S[k]->xorigin);
            if (!(colX[k] >= S[k]->bboxLeft && colX[k] < S[k]->bboxRight + 1.0f)) columnOk = false;
        }
        if (!columnOk) continue;
        for (float cy = cy0; cy < cyEnd; cy += 1.0f) {
            bool pass = true;
            for (int32_t k = 0; k < 2 && pass; ++k) {
                float xf, yf;
                if (rot[k]) {
                    const float dx = cx - X[k], dy = cy - Y[k];
                    xf = R[k].X(dx, dy) * IX[k] + float(S[k]->xorigin);
                    yf = R[k].Y(dx, dy) * IY[k] + float(S[k]->yorigin);
                } else {
                    xf = colX[k];
                    yf = (cy - Y[k]) * IY[k] + float(S[k]->yorigin);
                }
                pass = InRange(S[k], xf, yf) && (M[k] == nullptr || Sample(S[k], M[k], Trunc(xf), Trunc(yf)));
            }
            if (pass) return true;
        }
    }
    return false;
}

namespace {

bool PointTest(const CSprite* s, int32_t f, float h, float l, float xs, float ys, float a)
{
    float X, Y;
    if (std::fabs(a) < 0.0001f) {
        X = h / xs;
        Y = l / ys;
    } else {
        const Rotation r(a);
        X = (h * r.c + l * r.s) / xs;
        Y = (l * r.c - h * r.s) / ys;
    }
    const SpriteMask m = s->GetMask(f);
    return CSprite::MaskPointTest(s, Floor(double(X) + s->xorigin), Floor(double(Y) + s->yorigin), MaskOf(m));
}

}  // namespace

bool CSprite::PointCollisionCompat(const CSprite* s, int32_t f, const float*, int32_t x, int32_t y, float xs, float ys,
                                   float a, int32_t px, int32_t py)
{
    if (s->frameCount <= 0) return false;
    const float h = float(px) - (float(x) - 0.5f), l = float(py) - (float(y) - 0.5f);
    return PointTest(s, f, h, l, xs, ys, a);
}

bool CSprite::PointCollision(const CSprite* s, int32_t f, const float*, int32_t x, int32_t y, float xs, float ys,
                             float a, float px, float py)
{
    if (s->frameCount <= 0 || !Near(px, py)) return false;
    return PointTest(s, f, px - float(x), py - float(y), xs, ys, a);
}

bool CSprite::RectCollisionCompat(const CSprite* s, int32_t f, const float* box, int32_t x, int32_t y, float xs,
                                  float ys, float a, const float rect[4])
{
    const SpriteMask m = s->GetMask(f);
    if (!m.present) return true;
    if (s->frameCount <= 0) return false;
    if (!NearBox(box) || !NearBox(rect)) return false;
    const int32_t i0 = Trunc(std::max(box[0], rect[0])), i1 = Trunc(std::min(box[2], rect[2]));
    const int32_t j0 = Trunc(std::max(box[1], rect[1])), j1 = Trunc(std::min(box[3], rect[3]));
    const bool plain = xs == 1.0f && ys == 1.0f && std::fabs(a) < 0.0001f;
    const Rotation r(a);
    const float ox = float(s->xorigin), oy = float(s->yorigin);
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const float dx = float(i) - (float(x) - 0.5f), dy = float(j) - (float(y) - 0.5f);
            int32_t sx, sy;
            if (plain) {
                sx = Trunc(dx + ox);
                sy = Trunc(dy + oy);
            } else {
                sx = Floor(double(r.X(dx, dy) / xs + ox));
                if (float(sx) < s->bboxLeft || float(sx) > s->bboxRight) continue;
                sy = Floor(double(r.Y(dx, dy) / ys + oy));
            }
            if (Sample(s, &m, sx, sy)) return true;
        }
    return false;
}

bool CSprite::RectCollision(const CSprite* s, int32_t f, const float* box, float x, float y, float xs, float ys,
                            float a, const float rect[4])
{
    const SpriteMask m = s->GetMask(f);
    if (!m.present) return true;
    if (s->frameCount <= 0) return false;
    if (!NearBox(box) || !NearBox(rect) || !Near(x, y)) return false;
    const bool rotated = std::fabs(double(a)) > g_MathEpsilon;
    const Rotation r(a);
    const float ix = 1.0f / xs, iy = 1.0f / ys, ox = float(s->xorigin), oy = float(s->yorigin);
    const float cxEnd = float(BCeil(std::min(box[2], rect[2]))), cyEnd = float(BCeil(std::min(box[3], rect[3])));
    for (float cx = float(BFloor(std::max(box[0], rect[0]))) + 0.5f; cx < cxEnd; cx += 1.0f) {
        if (cx < rect[0] || cx > rect[2]) continue;
        for (float cy = float(BFloor(std::max(box[1], rect[1]))) + 0.5f; cy < cyEnd; cy += 1.0f) {
            if (cy < rect[1] || cy > rect[3]) continue;
            const float dx = cx - x, dy = cy - y;
            const float xf = rotated ? r.X(dx, dy) * ix + ox : dx * ix + ox;
            const float yf = rotated ? r.Y(dx, dy) * iy + oy : dy * iy + oy;
            if (InRange(s, xf, yf) && Sample(s, &m, Trunc(xf), Trunc(yf))) return true;
        }
    }
    return false;
}

namespace {

// Walks a line through the sprite, the longer axis in steps of one; `offset`
// is 0.5 for the compatibility family (whole-pixel positions), else 0.
bool WalkLine(const CSprite* s, const SpriteMask& m, const float* box, float x, float y, float xs, float ys, float a,
              float x1, float y1, float x2, float y2, bool whole)
{
    const Rotation r(a);
    const float offset = whole ? 0.5f : 0.0f;
    const float ox = float(s->xorigin), oy = float(s->yorigin);
    auto step = [&](float px, float py) {
        const float dx = px - (x - offset), dy = py - (y - offset);
        const int32_t sx = Floor(double(r.X(dx, dy) / xs + ox));
        if (float(sx) < s->bboxLeft || float(sx) > s->bboxRight) return false;
        const int32_t sy = Floor(double(r.Y(dx, dy) / ys + oy));
        return CSprite::Sample(s, &m, sx, sy);
    };
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        float xa = x1, ya = y1, xb = x2, yb = y2;
        if (xa > xb) {
            std::swap(xa, xb);
            std::swap(ya, yb);
        }
        const float slope = (yb - ya) / (xb - xa);
        if (whole) {
            for (int32_t i = Trunc(std::max(box[0], xa)), e = Trunc(std::min(box[2], xb)); i <= e; ++i)
                if (step(float(i), (float(i) - xa) * slope + ya)) return true;
        } else {
            for (float v = std::max(box[0], xa), e = std::min(box[2], xb); v <= e; v += 1.0f)
                if (step(v, (v - xa) * slope + ya)) return true;
        }
    } else {
        float xa = x1, ya = y1, xb = x2, yb = y2;
        if (ya > yb) {
            std::swap(xa, xb);
            std::swap(ya, yb);
        }
        const float slope = (xb - xa) / (yb - ya);
        if (whole) {
            for (int32_t j = Trunc(std::max(box[1], ya)), e = Trunc(std::min(box[3], yb)); j <= e; ++j)
                if (step((float(j) - ya) * slope + xa, float(j))) return true;
        } else {
            for (float v = std::max(box[1], ya), e = std::min(box[3], yb); v <= e; v += 1.0f)
                if (step((v - ya) * slope + xa, v)) return true;
        }
    }
    return false;
}

}  // namespace

bool CSprite::LineCollisionCompat(const CSprite* s, int32_t f, const float* box, int32_t x, int32_t y, float xs,
                                  float ys, float a, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const SpriteMask m = s->GetMask(f);
    if (!m.present) return true;
    if (s->frameCount <= 0) return false;
    if (!NearBox(box)) return false;
    if (x1 == x2 || y1 == y2) {
        const float rect[4] = {float(x1), float(std::min(y1, y2)), float(x2), float(std::max(y1, y2))};
        return RectCollisionCompat(s, f, box, x, y, xs, ys, a, rect);
    }
    return WalkLine(s, m, box, float(x), float(y), xs, ys, a, float(x1), float(y1), float(x2), float(y2), true);
}

bool CSprite::LineCollision(const CSprite* s, int32_t f, const float* box, float x, float y, float xs, float ys,
                            float a, float x1, float y1, float x2, float y2)
{
    const SpriteMask m = s->GetMask(f);
    if (!m.present) return true;
    if (s->frameCount <= 0) return false;
    if (!NearBox(box) || !Near(x, y, x1, y1) || !Near(x2, y2)) return false;
    if (x1 == x2 && y1 == y2) return PointTest(s, f, x1 - float(Trunc(x)), y1 - float(Trunc(y)), xs, ys, a);
    return WalkLine(s, m, box, x, y, xs, ys, a, x1, y1, x2, y2, false);
}

bool CSprite::EllipseCollision(const CSprite* s, int32_t f, const float* box, int32_t x, int32_t y, float xs,
                               float ys, float a, const float e[4])
{
    const SpriteMask m = s->GetMask(f);
    if (!m.present) return true;
    if (s->frameCount <= 0) return false;
    if (!NearBox(box) || !NearBox(e)) return false;
    const float cx = (e[0] + e[2]) / 2.0f, cy = (e[1] + e[3]) / 2.0f;
    const float rx = (e[2] - e[0]) / 2.0f, ry = (e[3] - e[1]) / 2.0f;
    const bool plain = xs == 1.0f && ys == 1.0f && std::fabs(a) < 0.0001f;
    const Rotation r(a);
    const float ox = float(s->xorigin), oy = float(s->yorigin);
    for (int32_t i = Trunc(std::max(box[0], e[0])), i1 = Trunc(std::min(box[2], e[2])); i <= i1; ++i)
        for (int32_t j = Trunc(std::max(box[1], e[1])), j1 = Trunc(std::min(box[3], e[3])); j <= j1; ++j) {
            const float u = (float(i) - cx) / rx, v = (float(j) - cy) / ry;
            if (!(u * u + v * v <= 1.0f)) continue;
            int32_t sx, sy;
            if (plain) {
                sx = Trunc(double(i) - x + s->xorigin);
                sy = Trunc(double(j) - y + s->yorigin);
            } else {
                const float dx = float(i) - (float(x) - 0.5f), dy = float(j) - (float(y) - 0.5f);
                sx = Floor(double(r.X(dx, dy) / xs + ox));
                if (float(sx) < s->bboxLeft || float(sx) > s->bboxRight) continue;
                sy = Floor(double(r.Y(dx, dy) / ys + oy));
            }
            if (Sample(s, &m, sx, sy)) return true;
        }
    return false;
}

bool CSprite::TileCollision(const CSprite* s, int32_t f, const float* box, float x, float y, float xs, float ys,
                            float a, const TileQuad& q, const TileQuad& t, const SpriteMask* tileMask,
                            const CSprite* tileSprite)
{
    ProfileSectionScope profile(PROFILE_PreciseCollision);
    if (!NearBox(box) || !Near(x, y, q.x0, q.y0) || !Near(q.x2, q.y2)) return false;
    const SpriteMask mask = s->GetMask(f);
    const SpriteMask* M = MaskOf(mask);
    float L = s->bboxLeft, T = s->bboxTop, R = s->bboxRight + 1.0f, B = s->bboxBottom + 1.0f;
    if (s->collisionKind == COLLISION_KIND_PRECISE) {
        L = std::max(0.0f, L);
        R = std::min(float(s->width), R);
        T = std::max(0.0f, T);
        B = std::min(float(s->height), B);
    }
    const TileMap map{q, t};
    const bool rotated = std::fabs(double(a)) > g_MathEpsilon;
    const Rotation r(a);
    const float ix = 1.0f / xs, iy = 1.0f / ys, ox = float(s->xorigin), oy = float(s->yorigin);
    const float cxEnd = float(BCeil(std::min(box[2], q.x2))), cyEnd = float(BCeil(std::min(box[3], q.y2)));
    for (float cx = float(BFloor(std::max(box[0], q.x0))) + 0.5f; cx < cxEnd; cx += 1.0f) {
        const float colX = (cx - x) * ix + ox;
        if (!rotated && !(colX >= L && colX < R)) continue;
        for (float cy = float(BFloor(std::max(box[1], q.y0))) + 0.5f; cy < cyEnd; cy += 1.0f) {
            const float tx = map.tx(cx, cy), ty = map.ty(cx, cy);
            if (rotated) {
                const float dx = cx - x, dy = cy - y;
                const float xf = r.X(dx, dy) * ix + ox, yf = r.Y(dx, dy) * iy + oy;
                if (!(xf >= L && xf < R && yf >= T && yf < B)) continue;
                if (M != nullptr && !Sample(s, M, Trunc(xf), Trunc(yf))) continue;
                if (!map.InHalfOpen(tx, ty)) continue;
                if (TileSample(tileSprite, tileMask, tx, ty)) return true;
            } else {
                if (M != nullptr) {
                    const float yf = (cy - y) * iy + oy;
                    if (!(yf >= T && yf < B) || !Sample(s, M, Trunc(colX), Trunc(yf))) continue;
                }
                if (tileMask == nullptr) return true;
                if (map.InHalfOpen(tx, ty) && Sample(tileSprite, tileMask, Trunc(tx), Trunc(ty))) return true;
            }
        }
    }
    return false;
}

namespace {

bool TileMaskArea(const CSprite* tileSprite, const SpriteMask* tileMask, const TileQuad& q, const TileQuad& t,
                  const float e[4], bool ellipse)
{
    if (!NearBox(e) || !Near(q.x0, q.y0, q.x2, q.y2)) return false;
    const TileMap map{q, t};
    const float cx = (e[0] + e[2]) / 2.0f, cy = (e[1] + e[3]) / 2.0f;
    const float rx = (e[2] - e[0]) / 2.0f, ry = (e[3] - e[1]) / 2.0f;
    const float xEnd = float(BCeil(std::min(e[2], q.x2))), yEnd = float(BCeil(std::min(e[3], q.y2)));
    for (float px = float(BFloor(std::max(e[0], q.x0))) + 0.5f; ellipse ? px <= xEnd : px < xEnd; px += 1.0f)
        for (float py = float(BFloor(std::max(e[1], q.y0))) + 0.5f; ellipse ? py <= yEnd : py < yEnd; py += 1.0f) {
            if (ellipse) {
                const float u = (px - cx) / rx, v = (py - cy) / ry;
                if (!(u * u + v * v <= 1.0f)) continue;
            }
            const float tx = map.tx(px, py), ty = map.ty(px, py);
            if (!map.InHalfOpen(tx, ty)) continue;
            if (TileSample(tileSprite, tileMask, tx, ty)) return true;
        }
    return false;
}

}  // namespace

bool CSprite::TileMaskEllipseCollision(const CSprite* tileSprite, const SpriteMask* tileMask, const TileQuad& q,
                                       const TileQuad& t, float left, float top, float right, float bottom)
{
    ProfileSectionScope profile(PROFILE_PreciseCollision);
    const float e[4] = {left, top, right, bottom};
    return TileMaskArea(tileSprite, tileMask, q, t, e, true);
}

bool CSprite::TileMaskRectCollision(const CSprite* tileSprite, const SpriteMask* tileMask, const TileQuad& q,
                                    const TileQuad& t, float left, float top, float right, float bottom)
{
    ProfileSectionScope profile(PROFILE_PreciseCollision);
    const float e[4] = {left, top, right, bottom};
    return TileMaskArea(tileSprite, tileMask, q, t, e, false);
}

bool CSprite::TileMaskLineCollision(const CSprite* tileSprite, const SpriteMask* tileMask, const TileQuad& q,
                                    const TileQuad& t, float x1, float y1, float x2, float y2)
{
    if (!Near(x1, y1, x2, y2) || !Near(q.x0, q.y0, q.x1, q.y2)) return false;
    const TileMap map{q, t};
    auto probe = [&](float px, float py) {
        const float tx = map.tx(px, py), ty = map.ty(px, py);
        if (!map.InClosed(tx, ty)) return false;
        return MaskPointTest(tileSprite, EdgePixel(tx, map.MaxX()), EdgePixel(ty, map.MaxY()), tileMask);
    };
    if (x1 == x2 && y1 == y2) return probe(x2, y2);
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        const float slope = (y2 - y1) / (x2 - x1);
        for (int32_t i = Trunc(std::max(q.x0, x1)), e = Trunc(std::min(q.x1, x2)); i <= e; ++i)
            if (probe(float(i), (float(i) - x1) * slope + y1)) return true;
    } else {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = (x2 - x1) / (y2 - y1);
        for (float v = std::max(q.y0, y1), e = std::min(q.y2, y2); v <= e; v += 1.0f)
            if (probe((v - y1) * slope + x1, v)) return true;
    }
    return false;
}

bool Tile_EllipseCollision(const TileQuad& q, float left, float top, float right, float bottom)
{
    ProfileSectionScope profile(PROFILE_PreciseCollision);
    if (!Near(left, top, right, bottom) || !Near(q.x0, q.y0, q.x2, q.y2)) return false;
    const float cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
    const float rx = (right - left) / 2.0f, ry = (bottom - top) / 2.0f;
    const int32_t xEnd = BCeil(std::min(right, q.x2)), yEnd = BCeil(std::min(bottom, q.y2));
    for (int32_t k = Trunc(float(BFloor(std::max(left, q.x0))) + 0.5f); k <= xEnd; ++k)
        for (int32_t r = Trunc(float(BFloor(std::max(top, q.y0))) + 0.5f); r <= yEnd; ++r) {
            const float u = (float(k) - cx) / rx, v = (float(r) - cy) / ry;
            if (u * u + v * v <= 1.0f) return true;
        }
    return false;
}

bool Tile_LineCollision(const TileQuad& q, float x1, float y1, float x2, float y2)
{
    if (!Near(x1, y1, x2, y2) || !Near(q.x0, q.y0, q.x1, q.y2)) return false;
    if (x1 == x2 && y1 == y2) return q.x0 <= x1 && x1 < q.x1 && q.y0 <= y2 && y2 < q.y2;
    auto inside = [&](float px, float py) { return px >= q.x0 && px <= q.x1 && py >= q.y0 && py <= q.y2; };
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = (y2 - y1) / (x2 - x1);
        for (int32_t i = Trunc(std::max(q.x0, x1)), e = Trunc(std::min(q.x1, x2)); i <= e; ++i)
            if (inside(float(i), (float(i) - x1) * slope + y1)) return true;
    } else {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = (x2 - x1) / (y2 - y1);
        for (int32_t j = Trunc(std::max(q.y0, y1)), e = Trunc(std::min(q.y2, y2)); j <= e; ++j)
            if (inside((float(j) - y1) * slope + x1, float(j))) return true;
    }
    return false;
}

#pragma once
// Sprite assets as the collision code sees them: size, origin, bounding box,
// frame count, kind and collision kind, nine-slice borders and the per-frame
// collision masks, plus the sprite table that indices name.
//
// Least form until sprites are loaded from the game data: the table starts
// empty and is filled by whoever makes sprites (tests, later the loader). The
// whole module is header-only so that it needs no build area of its own yet.
#include <cmath>
#include <cstdint>
#include <vector>

// Sprite kinds.
constexpr int32_t SPRITE_KIND_BITMAP = 0;
constexpr int32_t SPRITE_KIND_SKELETON = 2;
// Collision kinds.
constexpr int32_t COLLISION_KIND_BOX = 0;
constexpr int32_t COLLISION_KIND_PRECISE = 1;
constexpr int32_t COLLISION_KIND_ROTATED = 2;
constexpr int32_t COLLISION_KIND_SKELETON = 3;

struct CNineSliceData {
    bool enabled = false;
    // Border widths in sprite pixels; they keep their size when scaled.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Where and how an instance shows a sprite frame: the input of every mask test.
struct MaskPose {
    float imageIndex;
    const float* bbox;  // the instance's box: left, top, right, bottom
    float x;
    float y;
    float xscale;
    float yscale;
    float angle;  // degrees, counter-clockwise on screen
};

class CSprite {
public:
    int32_t width = 0;
    int32_t height = 0;
    int32_t xorigin = 0;
    int32_t yorigin = 0;
    // Bounding box in sprite pixels, right and bottom inclusive.
    float bboxLeft = 0.0f;
    float bboxTop = 0.0f;
    float bboxRight = 0.0f;
    float bboxBottom = 0.0f;
    int32_t frameCount = 0;
    int32_t kind = SPRITE_KIND_BITMAP;
    int32_t collisionKind = COLLISION_KIND_BOX;
    CNineSliceData nineSlice;
    void* skeletonData = nullptr;
    // Collision masks, width × height bytes (non-zero: solid pixel); one mask
    // per frame, or a single mask shared by every frame. Without masks a
    // precise sprite is solid over its bounding box.
    std::vector<std::vector<uint8_t>> masks;

    bool UsesNineSlice() const { return nineSlice.enabled; }

    // The bounding box relative to the origin for the given scales, far edges
    // exclusive (left, top, right, bottom), left <= right and top <= bottom.
    // Nine-slice borders keep their size; only the middle stretches.
    void GetScaledBBox(float xscale, float yscale, float out[4]) const
    {
        float x0 = ScaleAxis(std::fmin(bboxLeft, bboxRight), float(width), float(xorigin), xscale,
                             float(nineSlice.left), float(nineSlice.right));
        float x1 = ScaleAxis(std::fmax(bboxLeft, bboxRight) + 1.0f, float(width), float(xorigin), xscale,
                             float(nineSlice.left), float(nineSlice.right));
        float y0 = ScaleAxis(std::fmin(bboxTop, bboxBottom), float(height), float(yorigin), yscale,
                             float(nineSlice.top), float(nineSlice.bottom));
        float y1 = ScaleAxis(std::fmax(bboxTop, bboxBottom) + 1.0f, float(height), float(yorigin), yscale,
                             float(nineSlice.top), float(nineSlice.bottom));
        out[0] = std::fmin(x0, x1);
        out[2] = std::fmax(x0, x1);
        out[1] = std::fmin(y0, y1);
        out[3] = std::fmax(y0, y1);
    }

    // Whether sprite pixel (u, v) of the frame is solid for collisions.
    bool SolidAt(int32_t frame, int32_t u, int32_t v) const
    {
        if (float(u) < std::fmin(bboxLeft, bboxRight) || float(u) > std::fmax(bboxLeft, bboxRight)) return false;
        if (float(v) < std::fmin(bboxTop, bboxBottom) || float(v) > std::fmax(bboxTop, bboxBottom)) return false;
        if (collisionKind != COLLISION_KIND_PRECISE || masks.empty()) return true;
        if (u < 0 || v < 0 || u >= width || v >= height) return false;
        const std::vector<uint8_t>& mask = masks[size_t(frame) % masks.size()];
        size_t at = size_t(v) * size_t(width) + size_t(u);
        return at < mask.size() && mask[at] != 0;
    }

    // Whether the solid pixel under room point (px, py) is set, with the
    // sprite shown as the pose says.
    bool SolidAtRoomPoint(const MaskPose& pose, float px, float py) const
    {
        if (pose.xscale == 0.0f || pose.yscale == 0.0f) return false;
        float a = -pose.angle * 3.1415927f / 180.0f;
        float c = std::cos(a);
        float s = std::sin(a);
        float dx = px - pose.x;
        float dy = py - pose.y;
        float lx = (c * dx + s * dy) / pose.xscale + float(xorigin);
        float ly = (-s * dx + c * dy) / pose.yscale + float(yorigin);
        if (!(lx > -1.0e9f && lx < 1.0e9f && ly > -1.0e9f && ly < 1.0e9f)) return false;
        return SolidAt(FrameOf(pose.imageIndex), int32_t(std::floor(lx)), int32_t(std::floor(ly)));
    }

    int32_t FrameOf(float imageIndex) const
    {
        int32_t count = frameCount > 0 ? frameCount : 1;
        float f = std::floor(imageIndex);
        if (!(f > -2.0e9f && f < 2.0e9f)) return 0;
        int32_t i = int32_t(f) % count;
        return i < 0 ? i + count : i;
    }

    // ---- The per-pixel tests. The real-valued variants sample room pixel
    // centres; the integer variants take positions already rounded by the
    // caller and sample whole room pixels.

    // Instance against instance over the overlap of both boxes.
    bool MaskCollide(const MaskPose& pose, const CSprite* other, const MaskPose& otherPose) const
    {
        return CollideOver(pose, other, otherPose, 0.5f);
    }
    bool MaskCollideInt(const MaskPose& pose, const CSprite* other, const MaskPose& otherPose) const
    {
        return CollideOver(pose, other, otherPose, 0.0f);
    }
    bool MaskPoint(const MaskPose& pose, float px, float py) const { return SolidAtRoomPoint(pose, px, py); }
    bool MaskPointInt(const MaskPose& pose, float px, float py) const
    {
        return SolidAtRoomPoint(pose, std::nearbyint(px), std::nearbyint(py));
    }
    // The rectangle is normalised (x1 <= x2, y1 <= y2), far edges inclusive.
    bool MaskRect(const MaskPose& pose, float x1, float y1, float x2, float y2) const
    {
        return RectOver(pose, x1, y1, x2, y2, 0.5f, nullptr);
    }
    bool MaskRectInt(const MaskPose& pose, float x1, float y1, float x2, float y2) const
    {
        return RectOver(pose, x1, y1, x2, y2, 0.0f, nullptr);
    }
    // The segment is sampled at steps of at most half a pixel.
    bool MaskLine(const MaskPose& pose, float x1, float y1, float x2, float y2) const
    {
        float dx = x2 - x1;
        float dy = y2 - y1;
        float length = std::sqrt(dx * dx + dy * dy);
        if (!(length < 1.0e6f)) return false;
        int32_t steps = int32_t(std::ceil(length * 2.0f));
        for (int32_t i = 0; i <= steps; ++i) {
            float t = steps == 0 ? 0.0f : float(i) / float(steps);
            if (SolidAtRoomPoint(pose, x1 + dx * t, y1 + dy * t)) return true;
        }
        return false;
    }
    bool MaskLineInt(const MaskPose& pose, float x1, float y1, float x2, float y2) const
    {
        return MaskLine(pose, std::nearbyint(x1), std::nearbyint(y1), std::nearbyint(x2), std::nearbyint(y2));
    }
    // The ellipse inscribed in the rounded rectangle (x1, y1)-(x2, y2).
    bool MaskEllipse(const MaskPose& pose, float x1, float y1, float x2, float y2) const
    {
        float e[4] = {(x1 + x2) * 0.5f, (y1 + y2) * 0.5f, std::fabs(x2 - x1) * 0.5f, std::fabs(y2 - y1) * 0.5f};
        return RectOver(pose, std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2), 0.5f, e);
    }

private:
    static float ScaleAxis(float u, float size, float origin, float scale, float border0, float border1)
    {
        float mapped = u * std::fabs(scale);
        float mappedOrigin = origin * std::fabs(scale);
        float middle = size - border0 - border1;
        if (border0 + border1 > 0.0f && middle > 0.0f) {
            float stretched = size * std::fabs(scale) - border0 - border1;
            auto map = [&](float p) {
                if (p <= border0) return p;
                if (p >= size - border1) return size * std::fabs(scale) - (size - p);
                return border0 + (p - border0) * stretched / middle;
            };
            mapped = map(u);
            mappedOrigin = map(origin);
        }
        float r = mapped - mappedOrigin;
        return scale < 0.0f ? -r : r;
    }

    static bool Finite4(float a, float b, float c, float d)
    {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
    }

    bool CollideOver(const MaskPose& pose, const CSprite* other, const MaskPose& otherPose, float centre) const
    {
        float l = std::fmax(pose.bbox[0], otherPose.bbox[0]);
        float t = std::fmax(pose.bbox[1], otherPose.bbox[1]);
        float r = std::fmin(pose.bbox[2], otherPose.bbox[2]);
        float b = std::fmin(pose.bbox[3], otherPose.bbox[3]);
        if (!Finite4(l, t, r, b)) return false;
        for (double j = std::floor(double(t)); j <= double(b); j += 1.0)
            for (double i = std::floor(double(l)); i <= double(r); i += 1.0) {
                float px = float(i + double(centre));
                float py = float(j + double(centre));
                if (SolidAtRoomPoint(pose, px, py) && other->SolidAtRoomPoint(otherPose, px, py)) return true;
            }
        return false;
    }

    // Pixels of the rectangle within the pose's box; with an ellipse
    // (centre x, centre y, radius x, radius y) only the pixels inside it.
    bool RectOver(const MaskPose& pose, float x1, float y1, float x2, float y2, float centre,
                  const float* ellipse) const
    {
        float l = std::fmax(pose.bbox[0], x1);
        float t = std::fmax(pose.bbox[1], y1);
        float r = std::fmin(pose.bbox[2], x2);
        float b = std::fmin(pose.bbox[3], y2);
        if (!Finite4(l, t, r, b)) return false;
        for (double j = std::floor(double(t)); j <= double(b); j += 1.0)
            for (double i = std::floor(double(l)); i <= double(r); i += 1.0) {
                float px = float(i + double(centre));
                float py = float(j + double(centre));
                if (ellipse != nullptr) {
                    if (ellipse[2] <= 0.0f || ellipse[3] <= 0.0f) return false;
                    float ex = (px - ellipse[0]) / ellipse[2];
                    float ey = (py - ellipse[1]) / ellipse[3];
                    if (ex * ex + ey * ey > 1.0f) continue;
                }
                if (SolidAtRoomPoint(pose, px, py)) return true;
            }
        return false;
    }
};

// ---- The sprite table.

inline std::vector<CSprite*> g_SpriteTable;

inline CSprite* Sprite_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_SpriteTable.size()) return nullptr;
    return g_SpriteTable[size_t(index)];
}
inline bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }
// Adds a sprite the table then owns; returns its index.
inline int32_t Sprite_Add(CSprite* sprite)
{
    g_SpriteTable.push_back(sprite);
    return int32_t(g_SpriteTable.size()) - 1;
}
// Deletes every sprite and empties the table.
inline void Sprite_ClearTable()
{
    for (CSprite* sprite : g_SpriteTable) delete sprite;
    g_SpriteTable.clear();
}

// Called after a sprite's collision mask, origin or box changed; every
// instance of the current room showing it recomputes its box (defined with
// the bounding-box code).
void InvalidateInstanceMasksForSprite(int32_t spriteIndex);

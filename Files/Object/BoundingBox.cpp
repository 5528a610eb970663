// Bounding boxes and the collision tests of one instance. Every test rejects
// with four comparisons against the box first; only then does the collision
// kind of the collision sprite decide the narrow phase.
#include "Files/Object/BoundingBox.h"

#include <cmath>
#include <utility>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Object/RotatedBox.h"
#include "Files/Option/Options.h"
#include "Files/Particle/Skeleton_Main.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

constexpr float kPi = 3.1415927f;

float Round(float v) { return std::nearbyint(v); }

// Whole numbers of positions; a position far outside the int range gives the
// range's end, which no box reaches.
int32_t ToIntClamped(double v)
{
    if (!(v > -2147483520.0)) return INT32_MIN;
    if (!(v < 2147483520.0)) return INT32_MAX;
    return int32_t(v);
}
int32_t RoundToInt(float v) { return ToIntClamped(std::nearbyint(double(v))); }
int32_t TruncToInt(float v) { return ToIntClamped(double(v)); }

using ProfileSection = ProfileSectionScope;

bool HasFrames(const CSprite* sprite) { return sprite != nullptr && sprite->frameCount > 0; }

int32_t CollisionSpriteIndex(const CInstance* instance)
{
    return instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex;
}

bool Gone(const CInstance* instance)
{
    return (instance->m_Instflags & (INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED)) != 0;
}

// The pose a mask test sees; the integer variants take rounded positions.
MaskPose PoseOf(const CInstance* instance, bool rounded)
{
    return MaskPose{instance->i_imageindex,
                    instance->i_bbox,
                    rounded ? Round(instance->i_x) : instance->i_x,
                    rounded ? Round(instance->i_y) : instance->i_y,
                    instance->i_imagescalex,
                    instance->i_imagescaley,
                    instance->i_imageangle};
}

// The frame a mask test reads: the image index truncated.
int32_t FrameOf(const CInstance* instance) { return TruncToInt(instance->i_imageindex); }

}  // namespace

bool Collision_PixelInclusive() { return g_GameOptions.collisionRules; }

CSprite* CInstance_GetCollisionSprite(const CInstance* instance) { return Sprite_Get(CollisionSpriteIndex(instance)); }

void* CInstance_GetActiveSkeleton(const CInstance* instance)
{
    if (instance->i_maskindex >= 0) return instance->maskSkeleton;
    const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    if (sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON && sprite->collisionKind == COLLISION_KIND_SKELETON)
        return instance->spriteSkeleton;
    return nullptr;
}

float CInstance_GetSkeletonFrame(CInstance* instance)
{
    const CSprite* mask = Sprite_Get(instance->i_maskindex);
    if (instance->i_maskindex >= 0 && mask != nullptr && mask->collisionKind == COLLISION_KIND_SKELETON) return 0.0f;
    float frame = instance->i_imageindex + instance->imageWrap;
    instance->imageWrap = 0.0f;
    return frame;
}

bool CInstance::UsesSkeletonCollision() const
{
    if (i_maskindex >= 0) {
        const CSprite* mask = Sprite_Get(i_maskindex);
        return mask != nullptr && mask->collisionKind == COLLISION_KIND_SKELETON;
    }
    const CSprite* sprite = Sprite_Get(i_spriteindex);
    return spriteSkeleton != nullptr && sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON &&
           sprite->collisionKind == COLLISION_KIND_SKELETON;
}

void CInstance::ComputeBoundingBox(bool updateTree)
{
    ProfileSection section(PROFILE_Compute_BoundingBox);
    const float old[4] = {i_bbox[0], i_bbox[1], i_bbox[2], i_bbox[3]};
    const CSprite* S = CInstance_GetCollisionSprite(this);
    const bool option = Collision_PixelInclusive();

    if (UsesSkeletonCollision()) {
        void* skeleton = CInstance_GetActiveSkeleton(this);
        float frame = CInstance_GetSkeletonFrame(this);
        float bounds[4];
        bool posed = false;
        if (skeleton != nullptr) {
            Skeleton_Pose(skeleton, frame, i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle);
            posed = Skeleton_GetBounds(skeleton, bounds);
        }
        if (!posed) {
            i_bbox[0] = i_bbox[2] = i_x;
            i_bbox[1] = i_bbox[3] = i_y;
            m_Instflags &= ~(INSTANCE_PRECISE_BBOX | INSTANCE_BBOX_DIRTY);
            return;
        }
        for (int i = 0; i < 4; ++i) i_bbox[i] = bounds[i];
        m_Instflags |= INSTANCE_PRECISE_BBOX;
    } else if (S == nullptr) {
        // No sprite: the box is the position, and the tree entry stays.
        i_bbox[0] = i_bbox[2] = i_x;
        i_bbox[1] = i_bbox[3] = i_y;
        m_Instflags &= ~(INSTANCE_PRECISE_BBOX | INSTANCE_BBOX_DIRTY);
        return;
    } else if (i_imageangle == 0.0f) {
        if (S->UsesNineSlice()) {
            float box[4];
            S->GetScaledBBox(box, i_imagescalex, i_imagescaley);
            i_bbox[0] = box[0] + i_x;
            i_bbox[1] = box[1] + i_y;
            i_bbox[2] = box[2] + i_x;
            i_bbox[3] = box[3] + i_y;
        } else {
            float left = (S->bboxLeft - float(S->xorigin)) * i_imagescalex + i_x;
            float right = left + i_imagescalex * (S->bboxRight - S->bboxLeft + 1.0f);
            float top = (S->bboxTop - float(S->yorigin)) * i_imagescaley + i_y;
            float bottom = top + i_imagescaley * (S->bboxBottom - S->bboxTop + 1.0f);
            if (option) {
                left = Round(left);
                right = Round(right);
                top = Round(top);
                bottom = Round(bottom);
            }
            if (left > right) std::swap(left, right);
            if (top > bottom) std::swap(top, bottom);
            if (option) {
                right -= 1.0f;
                bottom -= 1.0f;
            }
            i_bbox[0] = left;
            i_bbox[1] = top;
            i_bbox[2] = right;
            i_bbox[3] = bottom;
        }
    } else {
        float l, r, t, b;
        if (S->UsesNineSlice()) {
            float box[4];
            S->GetScaledBBox(box, i_imagescalex, i_imagescaley);
            l = box[0];
            t = box[1];
            r = box[2] + (option ? 1.0f : 0.0f);
            b = box[3] + (option ? 1.0f : 0.0f);
        } else {
            l = i_imagescalex * (std::fmin(S->bboxLeft, S->bboxRight) - float(S->xorigin));
            r = i_imagescalex * (std::fmax(S->bboxLeft, S->bboxRight) - float(S->xorigin) + 1.0f);
            t = i_imagescaley * (std::fmin(S->bboxTop, S->bboxBottom) - float(S->yorigin));
            b = i_imagescaley * (std::fmax(S->bboxTop, S->bboxBottom) - float(S->yorigin) + 1.0f);
        }
        float a = i_imageangle * kPi / 180.0f;
        float c = std::cos(a);
        float s = std::sin(a);
        float left = i_x + std::fmin(c * l, c * r) + std::fmin(s * t, s * b);
        float right = i_x + std::fmax(c * l, c * r) + std::fmax(s * t, s * b);
        float top = i_y + std::fmin(c * t, c * b) - std::fmax(s * l, s * r);
        float bottom = i_y + std::fmax(c * t, c * b) - std::fmin(s * l, s * r);
        if (option) {
            left = Round(left);
            top = Round(top);
            right = Round(right) - 1.0f;
            bottom = Round(bottom) - 1.0f;
        }
        i_bbox[0] = left;
        i_bbox[1] = top;
        i_bbox[2] = right;
        i_bbox[3] = bottom;
    }
    if (S != nullptr && !UsesSkeletonCollision()) {
        if (S->collisionKind == COLLISION_KIND_PRECISE) m_Instflags |= INSTANCE_PRECISE_BBOX;
        else m_Instflags &= ~INSTANCE_PRECISE_BBOX;
    }
    m_Instflags &= ~INSTANCE_BBOX_DIRTY;

    float top = i_bbox[1], bottom = i_bbox[3], left = i_bbox[0], right = i_bbox[2];
    if (!std::isfinite(top) || !std::isfinite(bottom) || !std::isfinite(left) || !std::isfinite(right)) {
        if (object != nullptr)
            RuntimeError(
                "Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f bottom %f left "
                "%f right %f\n",
                id, i_objectindex, object->name != nullptr ? object->name : "", double(top), double(bottom),
                double(left), double(right));
        else
            RuntimeError(
                "Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f left %f "
                "right %f\n",
                id, i_objectindex, double(top), double(bottom), double(left), double(right));
        return;
    }
    if (updateTree) UpdateCollisionTree(old);
}

void CInstance::RefreshBBoxForQuery(bool updateTree)
{
    // The mask skeleton is made by the skeletal animation layer; until it
    // exists there is none to bring up to date.
    if ((m_Instflags & INSTANCE_BBOX_DIRTY) == 0) {
        if (!UsesSkeletonCollision()) return;
        void* skeleton = CInstance_GetActiveSkeleton(this);
        if (skeleton == nullptr) return;
        if (!Skeleton_Pose(skeleton, CInstance_GetSkeletonFrame(this), i_x, i_y, i_imagescalex, i_imagescaley,
                           i_imageangle))
            return;
    }
    ComputeBoundingBox(updateTree);
}

bool CInstance::SkeletonCollides(CInstance* a, CInstance* b, bool precise)
{
    a->RefreshBBoxForQuery(true);
    b->RefreshBBoxForQuery(true);
    const bool option = Collision_PixelInclusive();
    const float m = option ? 1.0f : -0.00001f;
    const float* A = a->i_bbox;
    const float* B = b->i_bbox;
    if (B[0] >= A[2] + m || A[0] >= B[2] + 1.0f || B[1] >= A[3] + m || A[1] >= B[3] + 1.0f) return false;
    const CSprite* sb = CInstance_GetCollisionSprite(b);
    if (!HasFrames(sb)) return false;
    if (!precise) return true;
    void* skeleton = CInstance_GetActiveSkeleton(a);
    if (b->UsesSkeletonCollision()) return Skeleton_HitsSkeleton(skeleton, CInstance_GetActiveSkeleton(b));
    if (sb->collisionKind == COLLISION_KIND_PRECISE) return Skeleton_HitsMask(skeleton, sb, PoseOf(b, option));
    return true;
}

bool CInstance::Collides(CInstance* a, CInstance* b, bool refreshBoxes)
{
    if (a == b || Gone(a) || Gone(b)) return false;
    ProfileSection section(PROFILE_Collision_Instance);
    if (a->UsesSkeletonCollision()) return SkeletonCollides(a, b, true);
    if (b->UsesSkeletonCollision()) return SkeletonCollides(b, a, true);
    if (refreshBoxes) {
        if ((b->m_Instflags & INSTANCE_BBOX_DIRTY) != 0) b->ComputeBoundingBox(true);
        if ((a->m_Instflags & INSTANCE_BBOX_DIRTY) != 0) a->ComputeBoundingBox(true);
    }
    const bool option = Collision_PixelInclusive();
    const float m = option ? 1.0f : 0.0f;
    const float* A = a->i_bbox;
    const float* B = b->i_bbox;
    if (B[0] >= A[2] + m || A[0] >= B[2] + m || B[1] >= A[3] + m || A[1] >= B[3] + m) return false;
    const CSprite* sa = CInstance_GetCollisionSprite(a);
    const CSprite* sb = CInstance_GetCollisionSprite(b);
    if (!HasFrames(sa) || !HasFrames(sb)) return false;
    const int32_t ka = sa->collisionKind;
    const int32_t kb = sb->collisionKind;
    const bool precise = ka == COLLISION_KIND_PRECISE || kb == COLLISION_KIND_PRECISE;
    if (ka == COLLISION_KIND_ROTATED || kb == COLLISION_KIND_ROTATED ||
        (precise && (a->i_imageangle != 0.0f || b->i_imageangle != 0.0f))) {
        RotatedBox ra, rb;
        a->GetRotatedBox(ra);
        b->GetRotatedBox(rb);
        if (!ra.Overlaps(rb)) return false;
    }
    if (precise) {
        auto test = option ? &CSprite::PreciseCollisionCompat : &CSprite::PreciseCollision;
        return test(sa, FrameOf(a), a->i_bbox, a->i_x, a->i_y, a->i_imagescalex, a->i_imagescaley, a->i_imageangle,
                    sb, FrameOf(b), b->i_bbox, b->i_x, b->i_y, b->i_imagescalex, b->i_imagescaley, b->i_imageangle);
    }
    if (option) return true;
    // Real-valued boxes collide only when their overlap covers a pixel centre.
    return std::floor(std::fmax(A[0], B[0]) + 0.49999f) != std::floor(std::fmin(A[2], B[2]) + 0.5f) &&
           std::floor(std::fmax(A[1], B[1]) + 0.49999f) != std::floor(std::fmin(A[3], B[3]) + 0.5f);
}

bool CInstance::CollisionPoint(float px, float py, bool precise)
{
    RefreshBBoxForQuery(true);
    const bool option = Collision_PixelInclusive();
    const float m = option ? 1.0f : 0.0f;
    if (px >= i_bbox[2] + m || px < i_bbox[0] || py >= i_bbox[3] + m || py < i_bbox[1] || Gone(this)) return false;
    const CSprite* sprite = CInstance_GetCollisionSprite(this);
    if (!HasFrames(sprite)) return false;
    if (sprite->collisionKind == COLLISION_KIND_ROTATED) {
        RotatedBox box;
        GetRotatedBox(box);
        if (!box.ContainsPoint(px, py)) return false;
    }
    if (!precise) return true;
    if (UsesSkeletonCollision()) return Skeleton_HitsPoint(CInstance_GetActiveSkeleton(this), px, py);
    if (sprite->collisionKind == COLLISION_KIND_PRECISE) {
        if (option)
            return CSprite::PointCollisionCompat(sprite, FrameOf(this), i_bbox, RoundToInt(i_x), RoundToInt(i_y),
                                                 i_imagescalex, i_imagescaley, i_imageangle, RoundToInt(px),
                                                 RoundToInt(py));
        return CSprite::PointCollision(sprite, FrameOf(this), i_bbox, TruncToInt(i_x), TruncToInt(i_y), i_imagescalex,
                                       i_imagescaley, i_imageangle, px, py);
    }
    return true;
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise)
{
    RefreshBBoxForQuery(true);
    const bool option = Collision_PixelInclusive();
    const float m = option ? 1.0f : 0.0f;
    const float minX = std::fmin(x1, x2), maxX = std::fmax(x1, x2);
    const float minY = std::fmin(y1, y2), maxY = std::fmax(y1, y2);
    if (minX >= i_bbox[2] + m || i_bbox[0] > maxX || minY >= i_bbox[3] + m || i_bbox[1] > maxY || Gone(this))
        return false;
    const CSprite* sprite = CInstance_GetCollisionSprite(this);
    if (!HasFrames(sprite)) return false;
    if (sprite->collisionKind == COLLISION_KIND_ROTATED) {
        RotatedBox box;
        GetRotatedBox(box);
        const RotatedBox query{x1, y1, x2, y1, x1, y2, x2, y2};
        if (!box.Overlaps(query)) return false;
    }
    if (precise && (m_Instflags & INSTANCE_PRECISE_BBOX) != 0) {
        if (UsesSkeletonCollision()) return Skeleton_HitsRect(CInstance_GetActiveSkeleton(this), x1, y1, x2, y2);
        if (option) {
            const float rect[4] = {Round(minX), Round(minY), Round(maxX), Round(maxY)};
            return CSprite::RectCollisionCompat(sprite, FrameOf(this), i_bbox, RoundToInt(i_x), RoundToInt(i_y),
                                                i_imagescalex, i_imagescaley, i_imageangle, rect);
        }
        const float rect[4] = {minX, minY, maxX, maxY};
        return CSprite::RectCollision(sprite, FrameOf(this), i_bbox, i_x, i_y, i_imagescalex, i_imagescaley,
                                      i_imageangle, rect);
    }
    if (option) return true;
    return std::floor(std::fmax(minX, i_bbox[0]) + 0.5f) != std::floor(std::fmin(maxX, i_bbox[2]) + 0.5f) &&
           std::floor(std::fmax(minY, i_bbox[1]) + 0.5f) != std::floor(std::fmin(maxY, i_bbox[3]) + 0.5f);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise)
{
    RefreshBBoxForQuery(true);
    const bool option = Collision_PixelInclusive();
    const float left = i_bbox[0], top = i_bbox[1], right = i_bbox[2], bottom = i_bbox[3];
    const float minX = std::fmin(x1, x2), maxX = std::fmax(x1, x2);
    const float minY = std::fmin(y1, y2), maxY = std::fmax(y1, y2);
    if (option) {
        if (minX >= right + 1.0f || left > maxX || minY >= bottom + 1.0f) return false;
    } else {
        if (right <= minX || left > maxX || bottom <= minY) return false;
    }
    if (top > maxY || Gone(this)) return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Clip the segment to the box's columns.
    if (left > x1) {
        y1 = y1 + (left - x1) * (y2 - y1) / (x2 - x1);
        x1 = left;
    }
    const float g = option ? right + 1.0f : right - 0.00001f;
    if (x2 > g) {
        if (x2 != x1) y2 = y1 + (g - x1) * (y2 - y1) / (x2 - x1);
        x2 = g;
    }
    if (y1 < top && y2 < top) return false;
    if (option ? (y1 >= bottom + 1.0f && y2 >= bottom + 1.0f) : (y1 > bottom && y2 > bottom)) return false;
    const CSprite* sprite = CInstance_GetCollisionSprite(this);
    if (!HasFrames(sprite)) return false;
    if (sprite->collisionKind == COLLISION_KIND_ROTATED) {
        RotatedBox box;
        GetRotatedBox(box);
        if (!box.OverlapsSegment(x1, y1, x2, y2)) return false;
    }
    if (!precise || (m_Instflags & INSTANCE_PRECISE_BBOX) == 0) return true;
    if (UsesSkeletonCollision()) return Skeleton_HitsLine(CInstance_GetActiveSkeleton(this), x1, y1, x2, y2);
    if (option)
        return CSprite::LineCollisionCompat(sprite, FrameOf(this), i_bbox, RoundToInt(i_x), RoundToInt(i_y),
                                            i_imagescalex, i_imagescaley, i_imageangle, RoundToInt(x1),
                                            RoundToInt(y1), RoundToInt(x2), RoundToInt(y2));
    return CSprite::LineCollision(sprite, FrameOf(this), i_bbox, i_x, i_y, i_imagescalex, i_imagescaley,
                                  i_imageangle, x1, y1, x2, y2);
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise)
{
    RefreshBBoxForQuery(true);
    const bool option = Collision_PixelInclusive();
    const float e = option ? 1.0f : -0.00001f;
    const float left = i_bbox[0], top = i_bbox[1], right = i_bbox[2], bottom = i_bbox[3];
    const float minX = std::fmin(x1, x2), maxX = std::fmax(x1, x2);
    const float minY = std::fmin(y1, y2), maxY = std::fmax(y1, y2);
    if (minX >= right + e || left > maxX || minY >= bottom + e || top > maxY || Gone(this)) return false;
    const float rx1 = Round(x1), ry1 = Round(y1), rx2 = Round(x2), ry2 = Round(y2);
    if (rx1 == rx2 || ry1 == ry2) return CollisionRectangle(x1, y1, x2, y2, precise);
    const float cx = (rx1 + rx2) * 0.5f, cy = (ry1 + ry2) * 0.5f;
    const float rx = std::fabs(rx2 - rx1) * 0.5f, ry = std::fabs(ry2 - ry1) * 0.5f;
    const float ux = (x1 + x2) * 0.5f, uy = (y1 + y2) * 0.5f;
    if ((ux < left || ux > right) && (uy < top || uy > bottom)) {
        // The centre lies diagonally off the box: a corner must be inside.
        auto inside = [&](float px, float py) {
            float dx = (px - cx) / rx;
            float dy = (py - cy) / ry;
            return dx * dx + dy * dy <= 1.0f;
        };
        if (!inside(left, top) && !inside(left, bottom) && !inside(right, top) && !inside(right, bottom)) return false;
    }
    const CSprite* sprite = CInstance_GetCollisionSprite(this);
    if (!HasFrames(sprite)) return false;
    if (sprite->collisionKind == COLLISION_KIND_ROTATED) {
        RotatedBox box;
        GetRotatedBox(box);
        if (!box.OverlapsEllipse(ux, uy, std::fabs(x1 - x2) * 0.5f, std::fabs(y2 - y1) * 0.5f)) return false;
    }
    if (!precise || (m_Instflags & INSTANCE_PRECISE_BBOX) == 0) return true;
    if (UsesSkeletonCollision()) return Skeleton_HitsEllipse(CInstance_GetActiveSkeleton(this), rx1, ry1, rx2, ry2);
    const float ellipse[4] = {std::fmin(rx1, rx2), std::fmin(ry1, ry2), std::fmax(rx1, rx2), std::fmax(ry1, ry2)};
    return CSprite::EllipseCollision(sprite, FrameOf(this), i_bbox, RoundToInt(i_x), RoundToInt(i_y), i_imagescalex,
                                     i_imagescaley, i_imageangle, ellipse);
}

void InvalidateInstanceMasksForSprite(int32_t spriteIndex)
{
    if (!g_RoomLink.exists) return;
    for (CInstance* head : {g_RoomLink.activeHead, g_RoomLink.deactivatedHead})
        for (CInstance* instance = head; instance != nullptr; instance = instance->next) {
            if (CollisionSpriteIndex(instance) != spriteIndex) continue;
            instance->m_Instflags |= INSTANCE_BBOX_DIRTY;
            instance->MarkCollisionDirty();
        }
}

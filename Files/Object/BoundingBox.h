#pragma once
// Bounding boxes of instances and the tests of an instance against another
// instance, a point, a rectangle, a segment and an ellipse (the members are
// declared in Instance.h). A box is an axis-aligned rectangle in room
// coordinates (i_bbox: left, top, right, bottom) computed from the collision
// sprite - the mask sprite, else the sprite - with position, scales and angle,
// or from a posed skeleton. The collision kind of the collision sprite picks
// the narrow phase: box only, per-pixel mask, rotated box or skeleton.
//
// The pixel-inclusive option (option bit 27) makes boxes whole pixels with
// inclusive far edges (stored as right - 1 and bottom - 1) and far-edge
// comparisons of the broad phases add 1; without it boxes are real-valued with
// exclusive far edges.
#include <cstdint>

class CInstance;
class CSprite;

// Whether the pixel-inclusive collision option is on.
bool Collision_PixelInclusive();
// The sprite an instance collides as, or null.
CSprite* CInstance_GetCollisionSprite(const CInstance* instance);
// The skeleton an instance collides with: the mask skeleton when a mask is
// set, else the sprite skeleton when its sprite collides by skeleton.
void* CInstance_GetActiveSkeleton(const CInstance* instance);
// The frame that poses the collision skeleton; uses up the pending wrap.
float CInstance_GetSkeletonFrame(CInstance* instance);

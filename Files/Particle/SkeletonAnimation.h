#pragma once
// Per-instance skeleton animation state as instances use it.
//
// Least form until skeletal animation is built: no sprite is of the skeleton
// kind, so no instance ever holds an animation and these are never reached
// with one.
inline void SkeletonAnimation_Free(void* /*animation*/) {}
// A new copy of an animation state, or null.
inline void* SkeletonAnimation_Clone(const void* /*animation*/) { return nullptr; }
// The animation for a sprite of the skeleton kind, made on first request;
// null for every other sprite.
inline void* SkeletonAnimation_InitForSprite(int /*spriteIndex*/) { return nullptr; }

#pragma once
// Particle systems and skeletal animation as start-up and shutdown use them.
//
// Least form until they are built: no systems ("PSEM" and "PSYS" are accepted
// and skipped by the loader), no textures, and no skeleton loading errors.
#include <cstdint>

inline void Particle_Init() {}
// Particle system assets: their count, whether an index names one, and a new
// system instance of an asset made for a layer element (its index, -1 when
// none). Least form: no asset exists.
inline int32_t ParticleSystemAsset_Count() { return 0; }
inline bool ParticleSystemAsset_Exists(int32_t /*index*/) { return false; }
inline int32_t ParticleSystemAsset_CreateInstance(int32_t /*index*/, void* /*element*/) { return -1; }
inline void Particle_CreateTextures() {}
// After the embedded images are read the particle system looks up its shape
// images among them; least form: it has none to look up.
inline void Particle_FindShapeImages() {}
inline void Particle_Free() {}
// The particle systems' step of every frame, and the destruction of one system.
inline void ParticleSystems_Step() {}
inline void ParticleSystem_Destroy(int32_t /*id*/) {}
inline int32_t Skeleton_LoadErrorCount() { return 0; }
inline const char* Skeleton_LastLoadError() { return ""; }

// ---- Posed skeletons as the collision tests use them. Least form until
// skeletal animation is built: no skeleton exists, so posing changes nothing,
// a skeleton yields no bounds and hits nothing.
class CSprite;
struct MaskPose;
inline bool Skeleton_Pose(void* /*skeleton*/, float /*frame*/, float /*x*/, float /*y*/, float /*xscale*/,
                          float /*yscale*/, float /*angle*/)
{
    return false;
}
inline bool Skeleton_GetBounds(void* /*skeleton*/, float /*box*/[4]) { return false; }
inline bool Skeleton_HitsPoint(void* /*skeleton*/, float /*x*/, float /*y*/) { return false; }
inline bool Skeleton_HitsRect(void* /*skeleton*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/)
{
    return false;
}
inline bool Skeleton_HitsLine(void* /*skeleton*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/)
{
    return false;
}
inline bool Skeleton_HitsEllipse(void* /*skeleton*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/)
{
    return false;
}
inline bool Skeleton_HitsSkeleton(void* /*skeleton*/, void* /*other*/) { return false; }
inline bool Skeleton_HitsMask(void* /*skeleton*/, const CSprite* /*sprite*/, const MaskPose& /*pose*/)
{
    return false;
}

// Particle system instances and particle types: the used slots, *highest the
// highest used index (-1 when none), *allocated the table's size; and the
// particle emitters. None exist in the least form.
inline int32_t ParticleSystem_CountLive(int32_t* highest, int32_t* allocated)
{
    if (highest != nullptr) *highest = -1;
    if (allocated != nullptr) *allocated = 0;
    return 0;
}
inline int32_t ParticleType_CountLive(int32_t* highest, int32_t* allocated)
{
    if (highest != nullptr) *highest = -1;
    if (allocated != nullptr) *allocated = 0;
    return 0;
}
inline int32_t ParticleEmitter_Count() { return 0; }

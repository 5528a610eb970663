#pragma once
// Particle systems and skeletal animation as start-up and shutdown use them.
//
// Least form until they are built: no systems ("PSEM" and "PSYS" are accepted
// and skipped by the loader), no textures, and no skeleton loading errors.
#include <cstdint>

inline void Particle_Init() {}
inline void Particle_CreateTextures() {}
inline void Particle_Free() {}
// The particle systems' step of every frame, and the destruction of one system.
inline void ParticleSystems_Step() {}
inline void ParticleSystem_Destroy(int32_t /*id*/) {}
inline int32_t Skeleton_LoadErrorCount() { return 0; }
inline const char* Skeleton_LastLoadError() { return ""; }

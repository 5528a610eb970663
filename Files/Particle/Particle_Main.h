#pragma once
// Particle systems and skeletal animation as start-up and shutdown use them.
//
// Least form until they are built: no systems ("PSEM" and "PSYS" are accepted
// and skipped by the loader), no textures, and no skeleton loading errors.
#include <cstdint>

inline void Particle_Init() {}
inline void Particle_CreateTextures() {}
inline void Particle_Free() {}
inline int32_t Skeleton_LoadErrorCount() { return 0; }
inline const char* Skeleton_LastLoadError() { return ""; }

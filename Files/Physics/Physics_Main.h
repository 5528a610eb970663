#pragma once
// The physics world of a room as rooms use it.
//
// Least form until physics is built: no world is made (a room whose record
// asks for one keeps its physics settings and has no world).
#include <cstdint>

class CPhysicsWorld;

// A world with the pixels-to-metres scale and the update speed (steps per
// second); null when none can be made.
inline CPhysicsWorld* Physics_CreateWorld(float /*pixToMeters*/, int32_t /*updateSpeed*/) { return nullptr; }
inline void Physics_SetGravity(CPhysicsWorld* /*world*/, float /*x*/, float /*y*/) {}
// Destroys a world; null is ignored.
inline void Physics_DestroyWorld(CPhysicsWorld* /*world*/) {}

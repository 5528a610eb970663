#pragma once
// The physics world of a room and the bodies instances have in it, as rooms
// and the instance layer use them.
//
// Least form until physics is built: no world is made (a room whose record
// asks for one keeps its physics settings and has no world), so no instance
// is given a body and none ever holds a physics object.
#include <cstdint>

class CPhysicsWorld;

// A world with the pixels-to-metres scale and the update speed (steps per
// second); null when none can be made.
inline CPhysicsWorld* Physics_CreateWorld(float /*pixToMeters*/, int32_t /*updateSpeed*/) { return nullptr; }
inline void Physics_SetGravity(CPhysicsWorld* /*world*/, float /*x*/, float /*y*/) {}
// Destroys a world; null is ignored.
inline void Physics_DestroyWorld(CPhysicsWorld* /*world*/) {}

class CRoom;
class CInstance;

// The room's physics world, or null.
inline void* Physics_RoomWorld(CRoom* /*room*/) { return nullptr; }
// The world's pixels-to-metres scale.
inline float PhysicsWorld_PixToMeters(void* /*world*/) { return 0.1f; }
// Destroys a physics object (its joints, its body and its fixture map) and
// frees it.
inline void PhysicsObject_DestroyAndFree(void* /*physicsObject*/) {}
// Builds a fixture from the instance's object settings (circle radius and
// centre, or the polygon points in the order given), binds it to the
// instance in the world with the offset, and deletes the template.
struct PhysicsShapeRequest {
    int32_t shape;  // 0 circle, 1 box, 2 polygon
    float radius;
    float centreX;
    float centreY;
    const float* points;  // x, y pairs, already scaled
    int32_t pointCount;
};
inline void PhysicsWorld_BindShape(void* /*world*/, CInstance* /*instance*/, const PhysicsShapeRequest& /*shape*/) {}

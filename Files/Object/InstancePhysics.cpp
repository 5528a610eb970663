// The physics body an instance gets from its object's physics settings.
#include <cmath>
#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceImage.h"
#include "Files/Object/Object.h"
#include "Files/Physics/Physics_Main.h"

void CInstance::CreatePhysicsBody(CRoom* room)
{
    if (object == nullptr || !object->usesPhysics || Instance_SpriteFrameCount(i_spriteindex) < 0 || room == nullptr)
        return;
    void* world = Physics_RoomWorld(room);
    if (world == nullptr) return;
    if (object->shapePointCount <= 0 || object->shapePoints == nullptr) {
        DebugConsole().Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    float s = PhysicsWorld_PixToMeters(world);
    const ShapePoint* points = object->shapePoints;
    int32_t count = object->shapePointCount;
    PhysicsShapeRequest request{object->shape, 0.0f, 0.0f, 0.0f, nullptr, 0};
    std::vector<float> scaled;
    if (object->shape == 0) {
        const char* name = object->name != nullptr ? object->name : "";
        if (count < 2) {
            RuntimeError("Corrupt shape data for %s\n", name);
            return;
        }
        if (std::fabs(i_imagescalex - i_imagescaley) >= 1e-4f) {
            RuntimeError("Image scale for physics object using circle collision should not vary across axes: %s\n",
                         name);
            return;
        }
        request.radius = s * points[1].x * i_imagescalex;
        request.centreX = -points[0].x * i_imagescalex;
        request.centreY = -points[0].y * i_imagescalex;
    } else {
        // A mirrored instance adds its points last to first so that the
        // winding order does not flip.
        bool reverse = i_imagescalex * i_imagescaley < 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            const ShapePoint& p = points[reverse ? count - 1 - i : i];
            scaled.push_back(s * p.x * i_imagescalex);
            scaled.push_back(s * p.y * i_imagescaley);
        }
        request.points = scaled.data();
        request.pointCount = count;
    }
    PhysicsWorld_BindShape(world, this, request);
}

void CInstance::RecreatePhysicsBody(CRoom* room)
{
    if (physicsObject != nullptr) {
        PhysicsObject_DestroyAndFree(physicsObject);
        physicsObject = nullptr;
    }
    if (object != nullptr && object->usesPhysics) CreatePhysicsBody(room);
}

#pragma once
// Instances: live copies of objects. An instance is a collected object of
// kind 1 and derives from VQObjectBase alone, so that an instance pointer and
// its collected-object pointer are the same address (AsInstance/AsObject).
#include <cstddef>
#include <cstdint>

#include "Files/Code/InstanceList.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Particle/SkeletonAnimation.h"

class CObject;
class CCode;
class CRoom;
class IBuffer;

// Path and timeline state of an instance, made the first time one of its
// properties is written and kept until the instance is freed.
struct InstanceMotionState {
    int32_t i_pathindex = -1;
    float i_pathposition = 0.0f;
    float i_pathpositionprevious = 0.0f;
    float i_pathspeed = 0.0f;
    float i_pathscale = 0.0f;  // a path start sets it
    float i_pathorientation = 0.0f;
    int32_t i_pathend = 0;  // 0 stop, 1 restart, 2 continue, 3 reverse
    float i_pathxstart = 0.0f;
    float i_pathystart = 0.0f;
    int32_t i_timelineindex = -1;
    float i_timelineprevposition = 0.0f;
    float i_timelineposition = 0.0f;
    float i_timelinespeed = 1.0f;
};

// Instance flags (m_Instflags).
constexpr uint32_t INSTANCE_DELETED = 0x1;
constexpr uint32_t INSTANCE_DEACTIVATED = 0x2;
constexpr uint32_t INSTANCE_CREATED = 0x4;
constexpr uint32_t INSTANCE_BBOX_DIRTY = 0x8;
constexpr uint32_t INSTANCE_VISIBLE = 0x10;
constexpr uint32_t INSTANCE_SOLID = 0x20;
constexpr uint32_t INSTANCE_PERSISTENT = 0x40;
constexpr uint32_t INSTANCE_DESTROYING = 0x80;
constexpr uint32_t INSTANCE_PRECISE_BBOX = 0x200;
constexpr uint32_t INSTANCE_ON_LAYER = 0x400;
constexpr uint32_t INSTANCE_TIMELINE_RUNNING = 0x800;
constexpr uint32_t INSTANCE_TIMELINE_LOOPS = 0x1000;
constexpr uint32_t INSTANCE_OUTSIDE_ROOM = 0x2000;
constexpr uint32_t INSTANCE_PLAIN_DRAW = 0x4000;
constexpr uint32_t INSTANCE_IN_COLLISION_TREE = 0x8000;
constexpr uint32_t INSTANCE_SEQUENCE_CREATED = 0x10000;
constexpr uint32_t INSTANCE_IN_SEQUENCE = 0x20000;
constexpr uint32_t INSTANCE_OBJECT_CHANGED = 0x40000;
constexpr uint32_t INSTANCE_IN_DEACTIVATED_LIST = 0x80000;
constexpr uint32_t INSTANCE_DESTROY_DEFERRED = 0x100000;
constexpr uint32_t INSTANCE_MANAGED = 0x200000;
constexpr uint32_t INSTANCE_DEFERRED_RUNS_DESTROY = 0x400000;
constexpr uint32_t INSTANCE_SEQUENCE_CREATED2 = 0x800000;
constexpr uint32_t INSTANCE_DRAWN_BY_SEQUENCE = 0x1000000;
constexpr uint32_t INSTANCE_COLLISION_SPACE1 = 0x2000000;
constexpr uint32_t INSTANCE_COLLISION_SPACE2 = 0x4000000;
// Deleted, deactivated or deferred-destroyed: no longer taking part.
constexpr uint32_t INSTANCE_GONE = 0x100003;

// An intrusive list link: points to itself while unlinked.
struct InstanceLink {
    InstanceLink* next;
    InstanceLink* previous;
    void* list;
};

class alignas(64) CInstance : public VQSelfDeletingObject {
public:
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
    ~CInstance() override;

    void PreFree() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    // Object pointer, object lists (when asked) and the object's defaults.
    void SetObjectIndex(int32_t objectIndex, bool addToObjectLists);
    void ChangeObjectCore(int32_t objectIndex);
    void RelinkObjectLists();
    void Deactivate();
    void Activate();
    void SetDeactivatedFlag(bool deactivate);
    // Out of the pending change lists, the collision tree and the object's
    // instance lists (the room's sweep, before the instance goes to the
    // collector). The room unlinks it from its own lists itself.
    void UnlinkFromRoom();

    // ---- Copy, sprite, paths, timelines and physics.
    // Makes this instance a copy of `source` (its id included; the caller puts
    // its own back). Physics, sequence, pass stamp and list links stay.
    void CopyFrom(const CInstance* source, bool addToObjectLists);
    // Every member of the struct becomes a named variable of the instance;
    // without keepExisting the instance's own variables are dropped first.
    static void CopySlotsFromStruct(CInstance* instance, VQObjectBase* source, bool keepExisting);
    void SetSpriteIndex(int32_t sprite);
    // The skeleton animation of a skeleton sprite, made on first request.
    void* GetSkeletonAnimation()
    {
        if (spriteSkeleton == nullptr) spriteSkeleton = SkeletonAnimation_InitForSprite(i_spriteindex);
        return spriteSkeleton;
    }
    // The path state, made with its initial values when absent.
    InstanceMotionState* MotionState();
    void SetPathIndex(int32_t index);
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    void SetPathSpeed(float speed);
    void SetPathScale(float scale);
    void SetPathOrientation(float orientation);
    void SetPathEndAction(int32_t action);
    void SetPathOriginX(float x);
    void SetPathOriginY(float y);
    void SetTimelineIndex(int32_t index);
    void SetTimelinePrevPosition(float position);
    void SetTimelinePosition(float position);
    void SetTimelineSpeed(float speed);
    // path_start / path_end (index -1).
    void StartPath(int32_t pathIndex, float speed, float scale, float orientation, bool relative, int32_t endAction);
    // One path step; true when an end was reached with a non-zero path speed.
    bool AdvancePath();
    void CreatePhysicsBody(CRoom* room);

    // ---- The saved-game record (InstanceSaveState.cpp).
    // Writes one record at the buffer's position (the box recomputed first when dirty).
    void WriteSaveState(IBuffer* buffer);
    // Reads one record into this instance; load adds it to its object's lists
    // unless the record says deactivated. False, with a message on the debug
    // console, for a record that is damaged or ends early (what was read
    // before the damage stays).
    bool ReadSaveState(IBuffer* buffer, bool load);
    void RecreatePhysicsBody(CRoom* room);

    // ---- Motion and image properties (single precision throughout).
    void SetDirection(float direction);
    void SetSpeed(float speed);
    void SetHSpeed(float hspeed);
    void SetVSpeed(float vspeed);
    void UpdateDirectionFromHV();
    void UpdateHVFromDirection();
    void SetPosition(float x, float y);
    void SetFriction(float friction);
    void SetGravity(float gravity);
    void ApplyFrictionGravity();
    void AddMotion(float direction, float amount);
    void SetImageAngle(float angle);
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void UpdateSimpleDrawFlag();
    void SetMaskIndex(int32_t mask);
    void SetAlarm(int32_t index, int32_t value);
    int32_t GetAlarm(int32_t index) const;
    // The collision tree is told the instance moved or changed shape.
    void MarkCollisionDirty();

    // ---- Bounding box, collision tree entry and collision tests
    // (BoundingBox.cpp, Collision.cpp, RotatedBox.cpp).
    void QueueCollisionCheck();
    void UpdateCollisionTree(const float oldBox[4]);
    void RemoveFromCollisionTree();
    void RefreshCollision();
    void ComputeBoundingBox(bool updateTree);
    void RefreshBBoxForQuery(bool updateTree);
    static bool Collides(CInstance* a, CInstance* b, bool refreshBoxes);
    static bool SkeletonCollides(CInstance* a, CInstance* b, bool precise);
    bool CollisionPoint(float x, float y, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    void GetRotatedBox(struct RotatedBox& out) const;
    bool UsesSkeletonCollision() const;
    // ---- End of the collision block.

    // The fields the frame's per-instance passes read come first, in the two
    // cache lines after the collected-object head (instances are aligned to
    // a line). The first holds what the event passes and a Step event that
    // moves the instance read (the position setter marks the collision state
    // through the object), and the sprite and image a draw reads; the second
    // what the image and position walk and the motion pass add.
    int64_t passStamp;
    CInstance* next = nullptr;
    InstanceMotionState* pPath = nullptr;
    CObject* object = nullptr;
    uint32_t m_Instflags = INSTANCE_DRAWN_BY_SEQUENCE;
    int32_t i_objectindex;
    float i_x;
    float i_y;
    int32_t i_spriteindex = -1;
    float i_imageindex = 0.0f;
    float i_imagespeed = 1.0f;
    int32_t id;
    // Second line.
    void* spriteSkeleton = nullptr;
    CInstance* prev = nullptr;
    float i_hspeed = 0.0f;
    float i_vspeed = 0.0f;
    float i_friction = 0.0f;
    float i_gravity = 0.0f;
    float i_xprevious;
    float i_yprevious;
    // ---- End of the hot block (kInstanceHotBytes).
    float i_xstart;
    float i_ystart;
    void* physicsObject = nullptr;
    void* maskSkeleton = nullptr;
    VQObjectBase* sequenceInstance = nullptr;
    float i_sequencePos = 0.0f;
    float i_lastSequencePos = 0.0f;
    float i_sequenceDir = 1.0f;
    float imageWrap = 0.0f;
    float i_imagescalex = 1.0f;
    float i_imagescaley = 1.0f;
    float i_imageangle = 0.0f;
    float i_imagealpha = 1.0f;
    uint32_t i_imageblend = 0xFFFFFF;
    float i_direction = 0.0f;
    float i_speed = 0.0f;
    float i_gravitydir = 270.0f;
    float i_bbox[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t timer[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int64_t destroyFrame = -1;
    CCode* creationCode = nullptr;
    CCode* preCreationCode = nullptr;
    CObject* previousObject = nullptr;
    int32_t layerId = -1;
    int32_t i_maskindex = -1;
    uint16_t m_nMouseOver = 2;
    InstanceLink collisionCheckLink;
    InstanceLink bboxRefreshLink;
    InstanceLink withLink;
    float i_depth = 0.0f;
    float i_lastImageNumber = -1.0f;
    int32_t collisionPass = -1;
};

// The hot block at the start of an instance's own fields, from passStamp to
// the end of i_yprevious, and its size; its first line ends with id.
constexpr size_t kInstanceHotBytes = 104;
constexpr size_t kInstanceFirstLineBytes = 64;
inline const void* Instance_HotBlock(const CInstance* instance) { return &instance->passStamp; }

// The dispatch pass counter new instances take as their stamp.
extern int64_t g_InstancePassCounter;
// The pending lists and the two list-changed bytes.
extern InstanceList g_ActivationChangeList;
extern InstanceList g_ObjectChangeList;
extern InstanceList g_DepthChangeList;
extern bool g_InstanceListsChanged;
extern bool g_InstanceListsChangedForDraw;

// The prototype every instance shares: a method holder of class
// "[[Instance]]", made on first use. Dropped (not freed) when the runtime's
// roots are cleared; the collector owns it.
VQObjectBase* Instance_PrototypeHolder();
void Instance_DropPrototypeHolder();

// The id map: live instances by id.
void CInstance_AddToIdMap(CInstance* instance);
void CInstance_RemoveFromIdMap(CInstance* instance);
CInstance* CInstance_FindById(int32_t id);
// Every instance of the id map, bucket by bucket from the first, each
// bucket's chain from its head. The visit must not change the map.
void CInstance_ForEachInIdMap(void (*visit)(CInstance* instance, void* context), void* context);
// The motion pass of a step, for each active instance of the current room:
// friction and gravity, the path step (with the path-end event), integration.
// It takes its pass value always, but walks only while g_InstanceMotionNoted
// is set.
void Instances_MotionPass();
// Whether the motion pass can have something to do. The update step clears it
// when its image walk found no instance that the pass would move, and sets it
// again once its motion phase is over; in between, everything that can give
// an instance motion notes it (speeds, friction, gravity, a path or timeline,
// a NaN position, a new, copied, loaded or reactivated instance).
extern bool g_InstanceMotionNoted;
inline void Instance_NoteMotion() { g_InstanceMotionNoted = true; }
// Whether the motion pass would change the instance as it is now: a speed,
// friction (NaN included) or gravity, path state, a skeleton animation, or a
// NaN position (x + 0 is then never x, and the position is set again).
inline bool Instance_HasMotion(CInstance* instance)
{
    return instance->i_hspeed != 0.0f || instance->i_vspeed != 0.0f || !(instance->i_friction == 0.0f) ||
           instance->i_gravity != 0.0f || instance->pPath != nullptr || !(instance->i_x == instance->i_x) ||
           !(instance->i_y == instance->i_y) || instance->GetSkeletonAnimation() != nullptr;
}
// At the start of every update, before any Begin Step event (the frame calls
// it for each active instance): the instance remembers its position and path
// position as the previous ones.
inline void Instance_SavePreviousPosition(CInstance* instance)
{
    instance->i_xprevious = instance->i_x;
    instance->i_yprevious = instance->i_y;
    if (instance->pPath != nullptr) instance->pPath->i_pathpositionprevious = instance->pPath->i_pathposition;
}
// Empties the pending lists (game end and tests).
void Instance_ClearPendingLists();

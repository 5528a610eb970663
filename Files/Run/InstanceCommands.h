#pragma once
// The instance commands behind the built-ins that create, change, copy and
// destroy instances and that ask where instances are: creation by depth or by
// layer with an initialisation struct, object change, destruction at a point,
// counting, nearest and furthest, the place and move tests, and the point,
// line, rectangle and ellipse queries with their list forms.
//
// Everything works on the current room; with no current room the commands
// give their empty result. Errors are runtime errors and the command then
// gives its empty result too.
//
// Targets: -3 every instance of the current room (its active list in order),
// 100000 or more one instance id, any other value an object index (that
// object's instances and those of its descendants). An instance "takes part"
// when none of the flags 0x100003 (deleted, deactivated, deferred destroy) is
// set; queries skip the others.
#include <cstdint>
#include <cstring>

#include "Files/Object/Instance.h"

class CDS_List;
class CInstance;
class CLayer;
class CObject;
class CRoom;
struct RValue;
class VQObjectBase;

constexpr int32_t COMMAND_TARGET_ALL = -3;
constexpr int32_t COMMAND_FIRST_INSTANCE_ID = 100000;

// ---- Creation.
// Made in the current room at (x, y), then PreCreate, the struct's members as
// instance variables, the created flag and Create. A sequence instance, when
// given, becomes the owner of the new instance.
CInstance* Command_CreateInstanceDepth(int32_t objectIndex, float x, float y, int32_t depth,
                                       VQObjectBase* sequenceInstance, VQObjectBase* initStruct);
// On a layer of the current room given by id or by name. The steps after
// PreCreate run only when that dispatch was not refused.
CInstance* Command_CreateInstanceLayer(int32_t objectIndex, float x, float y, int32_t layerId,
                                       VQObjectBase* sequenceInstance, VQObjectBase* initStruct);
CInstance* Command_CreateInstanceLayerNamed(int32_t objectIndex, float x, float y, const char* layerName,
                                            VQObjectBase* sequenceInstance, VQObjectBase* initStruct);
// instance_copy: a new instance with self's state, alarms and variables (its
// own id), placed on a layer afresh; with runEvents PreCreate, the created
// flag and Create follow. *noRoom is set when there is no current room.
CInstance* Command_CopyInstance(CInstance* self, bool runEvents, bool* noRoom = nullptr);

// The step of creation after PreCreate: each member of the struct, in the
// order of its member table, is set as the instance variable of the same slot
// (built-in variables through their setters). A method member bound to the
// struct itself ends up bound to the instance: the instance gets a copy bound
// to it, and the struct's own method is rebound too.
void Command_ApplyInitStruct(CInstance* instance, VQObjectBase* initStruct);

// ---- Collision targets: how a query finds the candidates of its target.
constexpr int32_t COLLISION_TARGET_NONE = -1;   // nothing can match
constexpr int32_t COLLISION_TARGET_TREES = 1;   // search the collision trees
constexpr int32_t COLLISION_TARGET_LISTS = 2;   // test the target's instances one by one
// Instance ids, and objects marked managed while rollback manages objects,
// are tested one by one. For -3 the trees take every instance once (every
// object is marked as taking part in queries); for an object the object and
// its descendants are marked and their instances entered. An object index
// naming no object, or an object without instances, gives NONE; *object is
// the object found.
int32_t Command_ResolveCollisionTarget(int32_t target, CObject** object);

// ---- Change and destruction.
// instance_change: with performEvents Destroy and CleanUp run first (unless
// the instance is being destroyed) and PreCreate and Create of the new
// object after.
void CInstance_ChangeObject(CInstance* self, int32_t objectIndex, bool performEvents);
// Every instance of the current room whose mask holds the point (precise).
void Command_ChangeAtPosition(float x, float y, int32_t objectIndex, bool performEvents);
void Command_DestroyAtPosition(float x, float y);

// ---- Counting and finding.
// For an object: its instances that take part, plus those changed into it
// or activated during this step that its lists do not hold yet.
int32_t Command_InstanceNumber(int32_t target);
// Squared distance from the point; the first instance in list order wins ties.
// An instance id, or any other negative target than -3, gives null.
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);
// The n-th (from 0) instance of the target that takes part, else null.
CInstance* Command_InstanceFind(int32_t target, int32_t n);

// ---- Queries. Without a list the first hit is the result; with a list
// every hit is appended (as an instance value) and the result is null.
// `space` is a collision space (0..2).
CInstance* Command_InstancePosition(float x, float y, int32_t space, int32_t target, CDS_List* list);
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  CDS_List* list);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t space,
                                      int32_t target, bool precise, bool notMe, CDS_List* list);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, CDS_List* list);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t space,
                                 int32_t target, bool precise, bool notMe, CDS_List* list);

// ---- Place tests: self is tried at (x, y) and put back afterwards; only
// instances of self's collision space are compared, never self.
// Puts self at (x, y) for a test and back afterwards, box and flags included.
class TrialPosition {
public:
    TrialPosition(CInstance* self, float x, float y) : m_self(self), m_x(self->i_x), m_y(self->i_y)
    {
        self->RefreshBBoxForQuery(true);
        std::memcpy(m_box, self->i_bbox, sizeof m_box);
        m_flags = self->m_Instflags & (INSTANCE_BBOX_DIRTY | INSTANCE_PRECISE_BBOX);
        self->i_x = x;
        self->i_y = y;
        self->ComputeBoundingBox(false);
    }
    ~TrialPosition()
    {
        m_self->i_x = m_x;
        m_self->i_y = m_y;
        std::memcpy(m_self->i_bbox, m_box, sizeof m_box);
        m_self->m_Instflags = (m_self->m_Instflags & ~(INSTANCE_BBOX_DIRTY | INSTANCE_PRECISE_BBOX)) | m_flags;
    }
    TrialPosition(const TrialPosition&) = delete;
    TrialPosition& operator=(const TrialPosition&) = delete;

private:
    CInstance* m_self;
    float m_x;
    float m_y;
    float m_box[4];
    uint32_t m_flags;
};

CInstance* CInstance_PlaceList(CInstance* self, float x, float y, int32_t target, CDS_List* list);
bool CInstance_PlaceMeetingObject(CInstance* self, int32_t target, float x, float y);
// True when nothing of the target collides (no current room: true).
bool CInstance_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
// True when no solid instance collides.
bool CInstance_PlaceFree(CInstance* self, float x, float y);

// ---- Movement. `all` tests against every instance, else solid ones only.
// Steps of one pixel along the direction (degrees); a distance of 0 or less
// allows 1000 steps.
void CInstance_MoveContact(CInstance* self, float direction, float maxDistance, bool all);
void CInstance_MoveOutside(CInstance* self, float direction, float maxDistance, bool all);
void CInstance_MoveBounce(CInstance* self, bool advanced, bool all);
void CInstance_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void CInstance_MoveSnap(CInstance* self, float hstep, float vstep);

// ---- The room's side of creation (the room's instance management).
CInstance* InstanceCommands_RoomCreate(CRoom* room, float x, float y, CLayer* layer, int32_t objectIndex);
CInstance* InstanceCommands_RoomCreateAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex);
void InstanceCommands_RoomAdd(CRoom* room, CInstance* instance);
// The next instance id (the game's last id, raised first).
int32_t InstanceCommands_NextInstanceId();

// ---- Direct entries for compiled code; each answers as its built-in.
// instance_destroy: optional target (default -1) and run-destroy flag (default true).
void InstanceDestroy(CInstance* self, CInstance* other, int32_t argc, RValue* args);
bool InstanceExists(CInstance* self, CInstance* other, int32_t target);
void InstanceActivateObject(CInstance* self, CInstance* other, int32_t target);
void InstanceChange(CInstance* instance, int32_t objectIndex, bool runEvents);

// Enters the instance built-ins into the built-in table.
void InstanceCommands_RegisterBuiltins();

#pragma once
// Reading and writing variables by slot id: on one object (a struct, an
// instance or the global object), on a numeric target (an instance id, an
// object index, all instances, the global scope), and the interpreter's
// variants. The array index is an element index, or ARRAY_INDEX_NONE for the
// whole variable.
//
// Instances, objects and room lists belong to the instances area; it installs
// InstanceTargetServices. Until it does, numeric targets other than -4 and -5
// find nothing.
#include <cstdint>

struct RValue;
class CInstance;
class VQObjectBase;

// Instance flags that take an instance out of the game.
constexpr uint32_t INSTANCE_FLAG_MARKED_FOR_DELETION = 0x1;
constexpr uint32_t INSTANCE_FLAG_DEACTIVATED = 0x2;
constexpr uint32_t INSTANCE_FLAG_CREATED = 0x4;
constexpr uint32_t INSTANCE_FLAG_DESTROY_PENDING = 0x100000;

// Target numbers.
constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;

// The lists an instance walk visits.
enum InstanceWalkList : int32_t {
    INSTANCE_LIST_OBJECT = 0,         // the object's instances and its descendants' (oldest first)
    INSTANCE_LIST_OBJECT_CHANGE = 1,  // queued object changes
    INSTANCE_LIST_ACTIVATION = 2,     // queued activation changes
    INSTANCE_LIST_ACTIVE = 3,         // the room's active list (object index not used)
};

struct InstanceTargetServices {
    CInstance* (*findById)(int32_t id);
    uint32_t (*flags)(CInstance* instance);
    int32_t (*objectIndexOf)(CInstance* instance);
    // The object's name, or null when no object has that index.
    const char* (*objectName)(int32_t objectIndex);
    // True when the object is the ancestor or one of its descendants.
    bool (*objectIsOrDescends)(int32_t objectIndex, int32_t ancestor);
    // Calls visit for each instance of the list until it returns false.
    void (*forEach)(int32_t list, int32_t objectIndex, bool (*visit)(CInstance* instance, void* user), void* user);
    bool (*hasRoom)();
};
void InstanceTargets_SetServices(const InstanceTargetServices* services);

// Set by the interpreter's target lookups when a target names no instance.
extern bool g_InstanceNotFound;

// debug_event "VMBadRefsIgnore" / "VMBadRefsCrash": when on, a variable that
// cannot be resolved reads as undefined instead of raising an error (off at
// start).
inline bool g_VariableUnresolvedAsUndefined = false;

// ---- One object.
bool Variable_GetOnObject(VQObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool prepare,
                          bool extra);
bool Variable_SetOnObject(VQObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value);

// ---- Targets.
bool Variable_GetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, bool prepare,
                          bool extra);
void Variable_GetOnTargetWithSelf(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out,
                                  CInstance* self, CInstance* other);
bool Variable_SetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_SetOnTargetDirect(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value);
// The first instance a target number designates, or null.
CInstance* Instance_FindForTarget(int32_t target);

// ---- Interpreter helpers.
bool Variable_GetOnInstanceTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool prepare,
                                  bool extra);
// Reads by target number and reports the failure (unknown instance, unknown
// variable, index out of range).
bool Variable_GetOnTargetOrReport(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
const char* Variable_TargetObjectName(CInstance* self, CInstance* other, int32_t target);
// Raises the read of a variable that was never set:
// "Variable <scope>.<name>(<slot id>, <index>) not set before reading it."
void Variable_ReportUnsetRead(VQObjectBase* object, int32_t id, int32_t arrayIndex);
bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out, bool prepare, bool extra);
bool Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value);

// ---- Saved games: the global-variables block.
class IBuffer;
void Variable_SaveGlobals(IBuffer* buffer);
// False when the block was written by a game with another number of globals
// or is damaged; what was read before the damage stays.
bool Variable_LoadGlobals(IBuffer* buffer);
// A value read back from a saved game: pointers and unknown kinds become
// undefined, also inside arrays; a saved game never hands out raw addresses.
void SavedValue_Sanitise(RValue* value, int32_t depth);
// The compiled game's global variable count (the saved block's first number).
extern int32_t g_GlobalVariableCount;

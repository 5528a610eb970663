// The instance built-ins: argument conversion around the instance commands.
// Instance results are references (instance tag, index = the id); noone is
// such a reference with index -4.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/RoomLink.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CollisionQueries.h"
#include "Files/Run/InstanceCommands.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

constexpr int32_t kNoone = -4;

void SetInstanceRef(RValue& result, int32_t id)
{
    RValue_SetRef(&result, REFTYPE_TAG_INSTANCE, id);
}

void SetInstanceOrNoone(RValue& result, const CInstance* instance)
{
    SetInstanceRef(result, instance != nullptr ? instance->id : kNoone);
}

void SetTruth(RValue& result, bool truth) { RValue_SetReal(&result, truth ? 1.0 : 0.0); }

bool TakesPart(const CInstance* instance)
{
    return instance != nullptr && instance->m_kind == OBJECT_KIND_INSTANCE &&
           (instance->m_Instflags & INSTANCE_GONE) == 0;
}

// The fifth argument of the creation built-ins: a struct, else reported and dropped.
VQObjectBase* InitStructArg(int32_t argc, RValue* args)
{
    if (argc < 5) return nullptr;
    if (RValue_Kind(&args[4]) != VALUE_OBJECT || args[4].obj == nullptr) {
        RuntimeError("argument 5 needs to be a struct");
        return nullptr;
    }
    return args[4].obj;
}

// ---- Creation, copy, change, destruction.

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VQObjectBase* init = InitStructArg(argc, args);
    CInstance* instance = Command_CreateInstanceDepth(ArgAsInt32(args, 3), ArgAsFloat(args, 0), ArgAsFloat(args, 1),
                                                      ArgAsInt32(args, 2), nullptr, init);
    SetInstanceRef(result, instance != nullptr ? instance->id : -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VQObjectBase* init = InitStructArg(argc, args);
    const float x = ArgAsFloat(args, 0);
    const float y = ArgAsFloat(args, 1);
    const int32_t object = ArgAsInt32(args, 3);
    CInstance* instance =
        RValue_Kind(&args[2]) == VALUE_STRING
            ? Command_CreateInstanceLayerNamed(object, x, y, ArgAsString(args, 2), nullptr, init)
            : Command_CreateInstanceLayer(object, x, y, ArgAsInt32(args, 2), nullptr, init);
    SetInstanceOrNoone(result, instance);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    bool noRoom = false;
    CInstance* copy = Command_CopyInstance(self, ArgAsBool(args, 0), &noRoom);
    if (noRoom) RValue_SetReal(&result, -1.0);
    else SetInstanceOrNoone(result, copy);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    InstanceChange(self, ArgAsInt32(args, 0), ArgAsBool(args, 1));
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    InstanceDestroy(self, other, argc, args);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Command_DestroyAtPosition(ArgAsFloat(args, 0), ArgAsFloat(args, 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Command_ChangeAtPosition(ArgAsFloat(args, 0), ArgAsFloat(args, 1), ArgAsInt32(args, 2), ArgAsBool(args, 3));
}

// ---- Counting and finding.

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const uint32_t kind = RValue_Kind(&args[0]);
    if (kind == VALUE_UNDEFINED || kind == VALUE_ARRAY) return SetTruth(result, false);
    if (kind == VALUE_REF) {
        const uint32_t tag = uint32_t(args[0].bits >> 32);
        if (tag != REFTYPE_TAG_INSTANCE && tag != 0x1000000) return SetTruth(result, false);
    }
    SetTruth(result, InstanceExists(self, other, ArgAsInt32(args, 0)));
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t target = ArgAsInt32(args, 0);
    if (target == -1) return SetTruth(result, TakesPart(self));
    if (target == -2) return SetTruth(result, TakesPart(other));
    RValue_SetRealFromInt(&result, Command_InstanceNumber(target));
}

void F_InstanceFind(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetInstanceOrNoone(result, Command_InstanceFind(ArgAsInt32(args, 0), ArgAsInt32(args, 1)));
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetInstanceOrNoone(result, Command_InstanceNearest(ArgAsFloat(args, 0), ArgAsFloat(args, 1), ArgAsInt32(args, 2)));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetInstanceOrNoone(result,
                       Command_InstanceFurthest(ArgAsFloat(args, 0), ArgAsFloat(args, 1), ArgAsInt32(args, 2)));
}

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t n = ArgAsInt32(args, 0);
    CInstance* found = nullptr;
    if (g_RoomLink.exists && n >= 0) {
        int32_t i = 0;
        for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr; instance = instance->next, ++i)
            if (i == n) {
                found = instance;
                break;
            }
    }
    SetInstanceOrNoone(result, found);
}

// ---- Activation.

bool Activatable(const CInstance* instance)
{
    return instance != nullptr && (instance->m_Instflags & INSTANCE_DEACTIVATED) != 0 &&
           (instance->m_Instflags & (INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED)) == 0;
}

// Every deactivated instance of the room: those on its deactivated list and
// those deactivated this step that are still on its active list.
template <typename Fn>
void ForEachDeactivated(Fn&& fn)
{
    if (!g_RoomLink.exists) return;
    for (CInstance* instance = g_RoomLink.deactivatedHead; instance != nullptr;) {
        CInstance* next = instance->next;
        fn(instance);
        instance = next;
    }
    for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr;) {
        CInstance* next = instance->next;
        if ((instance->m_Instflags & INSTANCE_DEACTIVATED) != 0) fn(instance);
        instance = next;
    }
}

void F_InstanceDeactivateAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const bool keepSelf = ArgAsBool(args, 0);
    if (!g_RoomLink.exists) return;
    for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr; instance = instance->next)
        if (TakesPart(instance)) instance->Deactivate();
    // Activated this step and still on the deactivated list.
    for (CInstance* instance = g_RoomLink.deactivatedHead; instance != nullptr; instance = instance->next)
        if (TakesPart(instance)) instance->Deactivate();
    if (keepSelf && self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE &&
        (self->m_Instflags & (INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED)) == 0)
        self->Activate();
}

void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    InstanceIterator it;
    InstanceIterator_Init(&it, ArgAsInt32(args, 0), self, other, false);
    for (CInstance* instance = it.Next(); instance != nullptr; it.Advance(), instance = it.Next())
        if (TakesPart(instance)) instance->Deactivate();
}

void F_InstanceActivateAll(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    ForEachDeactivated([](CInstance* instance) {
        if (Activatable(instance)) instance->Activate();
    });
}

void F_InstanceActivateObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    InstanceActivateObject(self, other, ArgAsInt32(args, 0));
}

// The region of the last region call, shared by both region built-ins.
struct ActivationRegion {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool inside = false;
};
ActivationRegion g_region;

void StoreRegion(const RValue* args)
{
    g_region.left = ArgAsFloat(args, 0);
    g_region.top = ArgAsFloat(args, 1);
    g_region.right = g_region.left + ArgAsFloat(args, 2);
    g_region.bottom = g_region.top + ArgAsFloat(args, 3);
    g_region.inside = ArgAsBool(args, 4);
}

// Whether the instance's box lies wholly outside the region (touching an
// edge counts as inside).
bool BoxOutsideRegion(CInstance* instance)
{
    if ((instance->m_Instflags & INSTANCE_BBOX_DIRTY) != 0) instance->ComputeBoundingBox(true);
    const float left = float(instance->i_bbox[0]), top = float(instance->i_bbox[1]);
    const float right = float(instance->i_bbox[2]), bottom = float(instance->i_bbox[3]);
    return top > g_region.bottom || g_region.top > bottom || left > g_region.right || g_region.left > right;
}

void F_InstanceDeactivateRegion(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    StoreRegion(args);
    const bool keepSelf = ArgAsBool(args, 5);
    if (!g_RoomLink.exists) return;
    auto test = [](CInstance* instance) {
        if (TakesPart(instance) && BoxOutsideRegion(instance) != g_region.inside) instance->Deactivate();
    };
    for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr; instance = instance->next) test(instance);
    // Activated this step and still on the deactivated list.
    for (CInstance* instance = g_RoomLink.deactivatedHead; instance != nullptr; instance = instance->next)
        test(instance);
    if (keepSelf && self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE && Activatable(self)) self->Activate();
}

void F_InstanceActivateRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    StoreRegion(args);
    ForEachDeactivated([](CInstance* instance) {
        if (!Activatable(instance)) return;
        bool outside;
        if (Sprite_Exists(instance->i_spriteindex) || Sprite_Exists(instance->i_maskindex)) {
            outside = BoxOutsideRegion(instance);
        } else {
            // Without a sprite or mask the position alone decides.
            const float x = instance->i_x, y = instance->i_y;
            outside = y > g_region.bottom || g_region.top > y || x > g_region.right || x < g_region.left;
        }
        if (outside != g_region.inside) instance->Activate();
    });
}

// ---- Movement.

void F_MoveContactAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    CInstance_MoveContact(self, ArgAsFloat(args, 0), ArgAsFloat(args, 1), true);
}
void F_MoveContactSolid(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    CInstance_MoveContact(self, ArgAsFloat(args, 0), ArgAsFloat(args, 1), false);
}
void F_MoveOutsideAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    CInstance_MoveOutside(self, ArgAsFloat(args, 0), ArgAsFloat(args, 1), true);
}
void F_MoveOutsideSolid(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    CInstance_MoveOutside(self, ArgAsFloat(args, 0), ArgAsFloat(args, 1), false);
}
void F_MoveBounceAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    CInstance_MoveBounce(self, ArgAsBool(args, 0), true);
}
void F_MoveBounceSolid(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    CInstance_MoveBounce(self, ArgAsBool(args, 0), false);
}
void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    CInstance_MoveTowardsPoint(self, ArgAsFloat(args, 0), ArgAsFloat(args, 1), ArgAsFloat(args, 2));
}
void F_MoveSnap(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    CInstance_MoveSnap(self, ArgAsFloat(args, 0), ArgAsFloat(args, 1));
}

}  // namespace

// ---- Direct entries for compiled code.

void InstanceDestroy(CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    const int32_t target = argc >= 1 ? ArgAsInt32(args, 0) : -1;
    const bool runDestroy = argc >= 2 ? ArgAsBool(args, 1) : true;
    DestroyInstances(self, other, target, runDestroy, false);
}

bool InstanceExists(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -1) return TakesPart(self);
    if (target == -2) return TakesPart(other);
    return Command_InstanceNumber(target) > 0;
}

void InstanceActivateObject(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -1 || target == -2) {
        CInstance* instance = target == -1 ? self : other;
        if (instance != nullptr && instance->m_kind == OBJECT_KIND_INSTANCE &&
            (instance->m_Instflags & (INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED)) == 0)
            instance->Activate();
        return;
    }
    if (target >= COMMAND_FIRST_INSTANCE_ID) {
        CInstance* instance = CInstance_FindById(target);
        if (Activatable(instance)) instance->Activate();
        return;
    }
    if (target != COMMAND_TARGET_ALL && target < 0) return;
    ForEachDeactivated([target](CInstance* instance) {
        if (Activatable(instance) && (target == COMMAND_TARGET_ALL || Instance_BelongsTo(instance, target)))
            instance->Activate();
    });
}

void InstanceChange(CInstance* instance, int32_t objectIndex, bool runEvents)
{
    CInstance_ChangeObject(instance, objectIndex, runEvents);
}

void InstanceCommands_RegisterBuiltins()
{
    Function_Register("instance_create_depth", &F_InstanceCreateDepth, 4);
    Function_Register("instance_create_layer", &F_InstanceCreateLayer, 4);
    Function_Register("instance_copy", &F_InstanceCopy, 1);
    Function_Register("instance_change", &F_InstanceChange, 2);
    Function_Register("instance_destroy", &F_InstanceDestroy, -1);
    Function_Register("instance_exists", &F_InstanceExists, 1);
    Function_Register("instance_number", &F_InstanceNumber, 1);
    Function_Register("instance_find", &F_InstanceFind, 2);
    Function_Register("instance_nearest", &F_InstanceNearest, 3);
    Function_Register("instance_furthest", &F_InstanceFurthest, 3);
    Function_Register("instance_id_get", &F_InstanceIdGet, 1);
    Function_Register("instance_deactivate_all", &F_InstanceDeactivateAll, 1);
    Function_Register("instance_deactivate_object", &F_InstanceDeactivateObject, 1);
    Function_Register("instance_activate_all", &F_InstanceActivateAll, 0);
    Function_Register("instance_deactivate_region", &F_InstanceDeactivateRegion, 6);
    Function_Register("instance_activate_region", &F_InstanceActivateRegion, 5);
    Function_Register("instance_activate_object", &F_InstanceActivateObject, 1);
    Function_Register("position_destroy", &F_PositionDestroy, 2);
    Function_Register("position_change", &F_PositionChange, 4);
    CollisionQueries_RegisterBuiltins();
    Function_Register("move_contact_all", &F_MoveContactAll, 2);
    Function_Register("move_contact_solid", &F_MoveContactSolid, 2);
    Function_Register("move_outside_all", &F_MoveOutsideAll, 2);
    Function_Register("move_outside_solid", &F_MoveOutsideSolid, 2);
    Function_Register("move_bounce_all", &F_MoveBounceAll, 1);
    Function_Register("move_bounce_solid", &F_MoveBounceSolid, 1);
    Function_Register("move_towards_point", &F_MoveTowardsPoint, 3);
    Function_Register("move_snap", &F_MoveSnap, 2);
}

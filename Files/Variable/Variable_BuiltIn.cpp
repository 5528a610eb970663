// The built-in variable table's registration and the instance variables.
#include "Files/Variable/Variable_BuiltIn.h"

#include <cmath>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Graphics_API/Graphics_Variables.h"
#include "Files/Network/Network_Variables.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceImage.h"
#include "Files/Object/Object.h"
#include "Files/Room/RoomVariables.h"
#include "Files/Run/FrameStats.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Variable/BuiltinVariableHelpers.h"
#include "Files/Variable/BuiltinVariables.h"

using namespace builtin_variables;

namespace {

// Instance variables run only on instances (the table sends nothing else
// below the boundary); anything else reads and writes nothing.
CInstance* Self(CInstance* self)
{
    if (self == nullptr || AsObject(self)->m_kind != OBJECT_KIND_INSTANCE) return nullptr;
    return self;
}

float Float(const RValue* value) { return float(Real(value)); }

#define INSTANCE_OR_FAIL(name) \
    CInstance* name = Self(self); \
    if (name == nullptr) return false

// ---- Position and motion.

bool GetX(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRealFromFloat(out, i->i_x);
    return true;
}
bool SetX(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->SetPosition(Float(value), i->i_y);
    return true;
}
bool GetY(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRealFromFloat(out, i->i_y);
    return true;
}
bool SetY(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->SetPosition(i->i_x, Float(value));
    return true;
}

// Plain float fields: read the field, store the value.
#define FLOAT_FIELD(getter, setter, field)                        \
    bool getter(CInstance* self, int32_t, RValue* out)            \
    {                                                             \
        INSTANCE_OR_FAIL(i);                                      \
        RValue_SetRealFromFloat(out, i->field);                   \
        return true;                                              \
    }                                                             \
    bool setter(CInstance* self, int32_t, RValue* value)          \
    {                                                             \
        INSTANCE_OR_FAIL(i);                                      \
        i->field = Float(value);                                  \
        return true;                                              \
    }

FLOAT_FIELD(GetXPrevious, SetXPrevious, i_xprevious)
FLOAT_FIELD(GetYPrevious, SetYPrevious, i_yprevious)
FLOAT_FIELD(GetXStart, SetXStart, i_xstart)
FLOAT_FIELD(GetYStart, SetYStart, i_ystart)
FLOAT_FIELD(GetGravityDirection, SetGravityDirection, i_gravitydir)
FLOAT_FIELD(GetImageSpeed, SetImageSpeed, i_imagespeed)

// Float fields whose write goes through the instance's setter.
#define FLOAT_PROPERTY(getter, setter, field, method)             \
    bool getter(CInstance* self, int32_t, RValue* out)            \
    {                                                             \
        INSTANCE_OR_FAIL(i);                                      \
        RValue_SetRealFromFloat(out, i->field);                   \
        return true;                                              \
    }                                                             \
    bool setter(CInstance* self, int32_t, RValue* value)          \
    {                                                             \
        INSTANCE_OR_FAIL(i);                                      \
        i->method(Float(value));                                  \
        return true;                                              \
    }

FLOAT_PROPERTY(GetHSpeed, SetHSpeed, i_hspeed, SetHSpeed)
FLOAT_PROPERTY(GetVSpeed, SetVSpeed, i_vspeed, SetVSpeed)
FLOAT_PROPERTY(GetDirection, SetDirection, i_direction, SetDirection)
FLOAT_PROPERTY(GetSpeed, SetSpeed, i_speed, SetSpeed)
FLOAT_PROPERTY(GetFriction, SetFriction, i_friction, SetFriction)
FLOAT_PROPERTY(GetGravity, SetGravity, i_gravity, SetGravity)
FLOAT_PROPERTY(GetImageXScale, SetImageXScale, i_imagescalex, SetImageXScale)
FLOAT_PROPERTY(GetImageYScale, SetImageYScale, i_imagescaley, SetImageYScale)
FLOAT_PROPERTY(GetImageAngle, SetImageAngle, i_imageangle, SetImageAngle)

// Read-only flags.
#define FLAG_READ(getter, bit)                                    \
    bool getter(CInstance* self, int32_t, RValue* out)            \
    {                                                             \
        INSTANCE_OR_FAIL(i);                                      \
        SetFlag(out, (i->m_Instflags & (bit)) != 0);              \
        return true;                                              \
    }

FLAG_READ(GetInCollisionTree, INSTANCE_IN_COLLISION_TREE)
FLAG_READ(GetSolid, INSTANCE_SOLID)
FLAG_READ(GetVisible, INSTANCE_VISIBLE)
FLAG_READ(GetManaged, INSTANCE_MANAGED)
FLAG_READ(GetPersistent, INSTANCE_PERSISTENT)
FLAG_READ(GetTimelineRunning, INSTANCE_TIMELINE_RUNNING)
FLAG_READ(GetTimelineLoop, INSTANCE_TIMELINE_LOOPS)
FLAG_READ(GetInSequence, INSTANCE_IN_SEQUENCE)
FLAG_READ(GetDrawnBySequence, INSTANCE_DRAWN_BY_SEQUENCE)

void PutFlag(CInstance* i, uint32_t bit, bool set)
{
    if (set)
        i->m_Instflags |= bit;
    else
        i->m_Instflags &= ~bit;
}

// ---- Identity, flags and box.

bool GetObjectIndex(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRef(out, TAG_OBJECT, i->i_objectindex);
    return true;
}

bool GetId(CInstance* self, int32_t, RValue* out)
{
    // A plain struct (or anything else that is no instance) has no id.
    if (Self(self) == nullptr) {
        RValue_SetReal(out, -1.0);
        return true;
    }
    RValue_SetRef(out, TAG_INSTANCE, self->id);
    return true;
}

// Alarm numbers above 11 (compared unsigned, so also the whole-value index)
// address alarm 0.
int32_t AlarmNumber(int32_t arrayIndex) { return uint32_t(arrayIndex) > 11u ? 0 : arrayIndex; }

bool GetAlarm(CInstance* self, int32_t arrayIndex, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRealFromInt(out, i->GetAlarm(AlarmNumber(arrayIndex)));
    return true;
}
bool SetAlarm(CInstance* self, int32_t arrayIndex, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->SetAlarm(AlarmNumber(arrayIndex), TruncToInt32(Real(value)));
    return true;
}

bool SetSolid(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    if (FloatFlag(value)) {
        i->m_Instflags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        i->MarkCollisionDirty();
        return true;
    }
    i->m_Instflags &= ~INSTANCE_SOLID;
    bool objectInTree =
        i->object != nullptr && (i->object->flags & (OBJECT_IN_COLLISION_EVENTS | OBJECT_IN_COLLISION_QUERIES)) != 0;
    if (!g_CollisionQueriedAll && !objectInTree) i->RemoveFromCollisionTree();
    return true;
}

bool SetVisible(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    PutFlag(i, INSTANCE_VISIBLE, FloatFlag(value));
    return true;
}
bool SetPersistent(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    PutFlag(i, INSTANCE_PERSISTENT, FloatFlag(value));
    return true;
}

bool GetDepth(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRealFromFloat(out, i->i_depth);
    return true;
}
bool SetDepth(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    float depth = Float(value);
    if (depth == i->i_depth) return true;
    i->i_depth = depth;
    InstanceList_AddUnique(&g_DepthChangeList, i);
    return true;
}

bool ReadBoxEdge(CInstance* self, int32_t edge, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    if ((i->m_Instflags & INSTANCE_BBOX_DIRTY) != 0) i->ComputeBoundingBox(true);
    RValue_SetRealFromFloat(out, i->i_bbox[edge]);
    return true;
}
bool GetBBoxLeft(CInstance* self, int32_t, RValue* out) { return ReadBoxEdge(self, 0, out); }
bool GetBBoxTop(CInstance* self, int32_t, RValue* out) { return ReadBoxEdge(self, 1, out); }
bool GetBBoxRight(CInstance* self, int32_t, RValue* out) { return ReadBoxEdge(self, 2, out); }
bool GetBBoxBottom(CInstance* self, int32_t, RValue* out) { return ReadBoxEdge(self, 3, out); }

// ---- Sprite and image.

int32_t SpriteArgument(RValue* value)
{
    return ArgAsRefIndexBounded(value, 0, TAG_SPRITE, Sprite_SlotCount(), nullptr, true, false);
}

bool GetSpriteIndex(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRef(out, TAG_SPRITE, i->i_spriteindex);
    return true;
}
bool SetSpriteIndex(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->SetSpriteIndex(SpriteArgument(value));
    return true;
}

bool GetImageIndex(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRealFromFloat(out, CInstance_GetImageIndex(i));
    return true;
}
bool SetImageIndex(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->i_imageindex = Float(value);
    i->imageWrap = 0.0f;
    return true;
}

bool GetImageSingle(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    if (i->i_imagespeed != 0.0f)
        RValue_SetReal(out, -1.0);
    else
        RValue_SetRealFromFloat(out, CInstance_GetImageIndex(i));
    return true;
}
bool SetImageSingle(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    double frame = Real(value);
    if (frame < 0.0) {
        i->i_imagespeed = 1.0f;
        return true;
    }
    i->i_imageindex = float(frame);
    i->imageWrap = 0.0f;
    i->i_imagespeed = 0.0f;
    return true;
}

bool GetImageNumber(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRealFromFloat(out, CInstance_GetImageNumber(i));
    return true;
}

// The sprite's figure scaled by the instance's scale; 0 without a sprite.
template <typename Figure>
bool ReadSpriteFigure(CInstance* self, RValue* out, Figure figure)
{
    INSTANCE_OR_FAIL(i);
    const CSprite* sprite = Sprite_Get(i->i_spriteindex);
    RValue_SetRealFromFloat(out, sprite != nullptr ? figure(i, *sprite) : 0.0f);
    return true;
}
bool GetSpriteWidth(CInstance* self, int32_t, RValue* out)
{
    return ReadSpriteFigure(self, out,
                            [](CInstance* i, const CSprite& s) { return float(s.width) * i->i_imagescalex; });
}
bool GetSpriteHeight(CInstance* self, int32_t, RValue* out)
{
    return ReadSpriteFigure(self, out,
                            [](CInstance* i, const CSprite& s) { return float(s.height) * i->i_imagescaley; });
}
bool GetSpriteXOffset(CInstance* self, int32_t, RValue* out)
{
    return ReadSpriteFigure(self, out,
                            [](CInstance* i, const CSprite& s) { return float(s.xorigin) * i->i_imagescalex; });
}
bool GetSpriteYOffset(CInstance* self, int32_t, RValue* out)
{
    return ReadSpriteFigure(self, out,
                            [](CInstance* i, const CSprite& s) { return float(s.yorigin) * i->i_imagescaley; });
}

bool GetImageAlpha(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRealFromFloat(out, i->i_imagealpha);
    return true;
}
bool SetImageAlpha(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->i_imagealpha = Float(value);
    i->UpdateSimpleDrawFlag();
    return true;
}

bool GetImageBlend(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetReal(out, double(i->i_imageblend));
    return true;
}
bool SetImageBlend(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->i_imageblend = ArgAsUInt32(value, 0);
    i->UpdateSimpleDrawFlag();
    return true;
}

bool GetMaskIndex(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRef(out, TAG_SPRITE, i->i_maskindex);
    return true;
}
bool SetMaskIndex(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->SetMaskIndex(SpriteArgument(value));
    return true;
}

// ---- Path and timeline: every write goes through the instance's own state
// (made by the first write); reads without a state give the start values
// shown to scripts (path_scale 1, timeline position and speed -1).

const InstanceMotionState& PathOrDefaults(CInstance* i)
{
    static const InstanceMotionState kUnused = [] {
        InstanceMotionState s;
        s.i_pathscale = 1.0f;
        s.i_timelineposition = -1.0f;
        s.i_timelinespeed = -1.0f;
        return s;
    }();
    return i->pPath != nullptr ? *i->pPath : kUnused;
}

bool GetPathIndex(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRef(out, TAG_PATH, PathOrDefaults(i).i_pathindex);
    return true;
}

#define PATH_FLOAT(getter, setter, field, method)                 \
    bool getter(CInstance* self, int32_t, RValue* out)            \
    {                                                             \
        INSTANCE_OR_FAIL(i);                                      \
        RValue_SetRealFromFloat(out, PathOrDefaults(i).field);    \
        return true;                                              \
    }                                                             \
    bool setter(CInstance* self, int32_t, RValue* value)          \
    {                                                             \
        INSTANCE_OR_FAIL(i);                                      \
        i->method(Float(value));                                  \
        return true;                                              \
    }

PATH_FLOAT(GetPathPosition, SetPathPosition, i_pathposition, SetPathPosition)
PATH_FLOAT(GetPathPositionPrevious, SetPathPositionPrevious, i_pathpositionprevious, SetPathPositionPrevious)
PATH_FLOAT(GetPathSpeed, SetPathSpeed, i_pathspeed, SetPathSpeed)
PATH_FLOAT(GetPathScale, SetPathScale, i_pathscale, SetPathScale)
PATH_FLOAT(GetPathOrientation, SetPathOrientation, i_pathorientation, SetPathOrientation)
PATH_FLOAT(GetTimelinePosition, SetTimelinePosition, i_timelineposition, SetTimelinePosition)
PATH_FLOAT(GetTimelineSpeed, SetTimelineSpeed, i_timelinespeed, SetTimelineSpeed)

int32_t RoundFloat(const RValue* value) { return SaturateInt32(std::nearbyintf(Float(value))); }

bool GetPathEndAction(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRealFromInt(out, PathOrDefaults(i).i_pathend);
    return true;
}
bool SetPathEndAction(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->SetPathEndAction(RoundFloat(value));
    return true;
}

bool GetTimelineIndex(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    RValue_SetRealFromInt(out, PathOrDefaults(i).i_timelineindex);
    return true;
}
bool SetTimelineIndex(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->SetTimelineIndex(RoundFloat(value));
    return true;
}

// The timeline flags also make the path state, as every path or timeline write does.
bool SetTimelineRunning(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->MotionState();
    PutFlag(i, INSTANCE_TIMELINE_RUNNING, RoundedFlag(value));
    return true;
}
bool SetTimelineLoop(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    i->MotionState();
    PutFlag(i, INSTANCE_TIMELINE_LOOPS, RoundedFlag(value));
    return true;
}

// ---- Asynchronous event data.

bool GetAsyncLoad(CInstance*, int32_t, RValue* out)
{
    RValue_SetRef(out, TAG_DS_MAP, g_AsyncLoadMapIndex);
    return true;
}
bool GetEventData(CInstance*, int32_t, RValue* out)
{
    RValue_SetRef(out, TAG_DS_MAP, g_AsyncEventMaps.eventData);
    return true;
}
bool GetIapData(CInstance*, int32_t, RValue* out)
{
    RValue_SetRef(out, TAG_DS_MAP, g_AsyncEventMaps.iapData);
    return true;
}

// ---- Frame, layer and sequence.

bool GetDisplayAA(CInstance*, int32_t, RValue* out)
{
    RValue_SetRealFromInt(out, Graphics_DisplayAALevels());
    return true;
}
bool GetDeltaTime(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, double(FrameStats_DeltaMicros()));
    return true;
}
bool GetWebGLEnabled(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 1.0);
    return true;
}

bool OnRoomLayer(CInstance* i)
{
    return (i->m_Instflags & INSTANCE_ON_LAYER) != 0 && RoomVariables_LayerExists(i->layerId);
}

bool GetLayer(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    bool shown = OnRoomLayer(i) && !RoomVariables_LayerIsForDepth(i->layerId);
    RValue_SetRef(out, TAG_LAYER, shown ? i->layerId : -1);
    return true;
}
bool SetLayer(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    int32_t layerId = int32_t(uint32_t(uint64_t(ArgAsRefIndexValidated(value, 0, TAG_LAYER, nullptr, true, false))));
    RoomVariables_RemoveInstanceFromLayer(i);
    i->layerId = layerId;
    if (RoomVariables_HasRoom() && RoomVariables_LayerExists(layerId)) RoomVariables_AddInstanceToLayer(i, layerId);
    return true;
}

bool GetOnUILayer(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    int32_t kind = OnRoomLayer(i) ? RoomVariables_LayerKind(i->layerId) : 0;
    SetFlag(out, kind == 2 || kind == 4);
    return true;
}

bool GetSequenceInstance(CInstance* self, int32_t, RValue* out)
{
    INSTANCE_OR_FAIL(i);
    if (i->sequenceInstance == nullptr)
        SetUndefined(out);
    else
        RValue_SetObject(out, i->sequenceInstance);
    return true;
}

bool SetDrawnBySequence(CInstance* self, int32_t, RValue* value)
{
    INSTANCE_OR_FAIL(i);
    PutFlag(i, INSTANCE_DRAWN_BY_SEQUENCE, ArgAsBool(value, 0));
    return true;
}

}  // namespace

void BuiltinVariables_Init()
{
    BuiltinVariable_Clear();
    BuiltinVariables_RegisterInstance();
    BuiltinVariables_RegisterGlobal();
}

void BuiltinVariables_RegisterInstance()
{
    // Position and motion.
    BuiltinVariable_Add("x", &GetX, &SetX);
    BuiltinVariable_Add("y", &GetY, &SetY);
    BuiltinVariable_Add("xprevious", &GetXPrevious, &SetXPrevious);
    BuiltinVariable_Add("yprevious", &GetYPrevious, &SetYPrevious);
    BuiltinVariable_Add("xstart", &GetXStart, &SetXStart);
    BuiltinVariable_Add("ystart", &GetYStart, &SetYStart);
    BuiltinVariable_Add("hspeed", &GetHSpeed, &SetHSpeed);
    BuiltinVariable_Add("vspeed", &GetVSpeed, &SetVSpeed);
    BuiltinVariable_Add("direction", &GetDirection, &SetDirection);
    BuiltinVariable_Add("speed", &GetSpeed, &SetSpeed);
    BuiltinVariable_Add("friction", &GetFriction, &SetFriction);
    BuiltinVariable_Add("gravity", &GetGravity, &SetGravity);
    BuiltinVariable_Add("gravity_direction", &GetGravityDirection, &SetGravityDirection);
    // Identity, flags and box.
    BuiltinVariable_Add("in_collision_tree", &GetInCollisionTree, nullptr);
    BuiltinVariable_Add("object_index", &GetObjectIndex, nullptr);
    BuiltinVariable_Add("id", &GetId, nullptr);
    BuiltinVariable_Add("alarm", &GetAlarm, &SetAlarm);
    BuiltinVariable_Add("solid", &GetSolid, &SetSolid);
    BuiltinVariable_Add("visible", &GetVisible, &SetVisible);
    BuiltinVariable_Add("managed", &GetManaged, nullptr);
    BuiltinVariable_Add("persistent", &GetPersistent, &SetPersistent);
    BuiltinVariable_Add("depth", &GetDepth, &SetDepth);
    BuiltinVariable_Add("bbox_left", &GetBBoxLeft, nullptr);
    BuiltinVariable_Add("bbox_right", &GetBBoxRight, nullptr);
    BuiltinVariable_Add("bbox_top", &GetBBoxTop, nullptr);
    BuiltinVariable_Add("bbox_bottom", &GetBBoxBottom, nullptr);
    // Sprite and image.
    BuiltinVariable_Add("sprite_index", &GetSpriteIndex, &SetSpriteIndex);
    BuiltinVariable_Add("image_index", &GetImageIndex, &SetImageIndex);
    BuiltinVariable_Add("image_single", &GetImageSingle, &SetImageSingle);
    BuiltinVariable_Add("image_number", &GetImageNumber, nullptr);
    BuiltinVariable_Add("sprite_width", &GetSpriteWidth, nullptr);
    BuiltinVariable_Add("sprite_height", &GetSpriteHeight, nullptr);
    BuiltinVariable_Add("sprite_xoffset", &GetSpriteXOffset, nullptr);
    BuiltinVariable_Add("sprite_yoffset", &GetSpriteYOffset, nullptr);
    BuiltinVariable_Add("image_xscale", &GetImageXScale, &SetImageXScale);
    BuiltinVariable_Add("image_yscale", &GetImageYScale, &SetImageYScale);
    BuiltinVariable_Add("image_angle", &GetImageAngle, &SetImageAngle);
    BuiltinVariable_Add("image_alpha", &GetImageAlpha, &SetImageAlpha);
    BuiltinVariable_Add("image_blend", &GetImageBlend, &SetImageBlend);
    BuiltinVariable_Add("image_speed", &GetImageSpeed, &SetImageSpeed);
    BuiltinVariable_Add("mask_index", &GetMaskIndex, &SetMaskIndex);
    // Path and timeline.
    BuiltinVariable_Add("path_index", &GetPathIndex, nullptr);
    BuiltinVariable_Add("path_position", &GetPathPosition, &SetPathPosition);
    BuiltinVariable_Add("path_positionprevious", &GetPathPositionPrevious, &SetPathPositionPrevious);
    BuiltinVariable_Add("path_speed", &GetPathSpeed, &SetPathSpeed);
    BuiltinVariable_Add("path_scale", &GetPathScale, &SetPathScale);
    BuiltinVariable_Add("path_orientation", &GetPathOrientation, &SetPathOrientation);
    BuiltinVariable_Add("path_endaction", &GetPathEndAction, &SetPathEndAction);
    BuiltinVariable_Add("timeline_index", &GetTimelineIndex, &SetTimelineIndex);
    BuiltinVariable_Add("timeline_position", &GetTimelinePosition, &SetTimelinePosition);
    BuiltinVariable_Add("timeline_speed", &GetTimelineSpeed, &SetTimelineSpeed);
    BuiltinVariable_Add("timeline_running", &GetTimelineRunning, &SetTimelineRunning);
    BuiltinVariable_Add("timeline_loop", &GetTimelineLoop, &SetTimelineLoop);
    // Asynchronous event data.
    BuiltinVariable_Add("async_load", &GetAsyncLoad, nullptr);
    BuiltinVariable_Add("event_data", &GetEventData, nullptr);
    BuiltinVariable_Add("iap_data", &GetIapData, nullptr);
    // Physics.
    BuiltinVariables_RegisterPhysics();
    // Frame, layer and sequence.
    BuiltinVariable_Add("display_aa", &GetDisplayAA, nullptr);
    BuiltinVariable_Add("delta_time", &GetDeltaTime, nullptr);
    BuiltinVariable_Add("webgl_enabled", &GetWebGLEnabled, nullptr);
    BuiltinVariable_Add("layer", &GetLayer, &SetLayer);
    BuiltinVariable_Add("on_ui_layer", &GetOnUILayer, nullptr);
    BuiltinVariable_Add("in_sequence", &GetInSequence, nullptr);
    BuiltinVariable_Add("sequence_instance", &GetSequenceInstance, nullptr);
    BuiltinVariable_Add("drawn_by_sequence", &GetDrawnBySequence, &SetDrawnBySequence);
}

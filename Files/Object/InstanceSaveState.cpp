// The saved instance record of a saved game: one instance's built-in state,
// its path and timeline state, its layer and its own variables, in a fixed
// order of little-endian numbers and serialised values.
//
// Reading trusts nothing: a record that ends early, counts larger than the
// bytes left, slot ids outside the variable tables, an object index that names
// no object or values nested too deep stop the read with a message, and every
// value lands in the instance's own storage.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/SlotMap.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/VariableNames.h"

namespace {

// Every number goes to the buffer as a real and is converted there.
void Put(IBuffer* buffer, int32_t type, double number)
{
    RValue field;
    field.flags = 0;
    RValue_InitReal(&field, number);
    buffer->Write(type, &field);
}

// The bookkeeping bits that say which of the runner's lists and trees hold the
// instance: they describe the running room, not the saved one, and keep their
// current values.
constexpr uint32_t kMembershipFlags = INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE | INSTANCE_IN_DEACTIVATED_LIST;

class RecordReader {
public:
    explicit RecordReader(IBuffer* buffer) : m_buffer(buffer) {}

    bool Fail(const char* what)
    {
        if (m_ok) DebugConsole_Printf("Saved instance record is damaged: %s\n", what);
        m_ok = false;
        return false;
    }
    bool Ok() const { return m_ok; }

    double Number(int32_t type)
    {
        if (!m_ok) return 0.0;
        LocalValue field;
        if (m_buffer->Read(type, &field.v) != BUFFER_OK) {
            Fail("it ends early");
            return 0.0;
        }
        return RValue_ToReal(&field.v);
    }
    int32_t S32() { return int32_t(Number(buffer_s32)); }
    uint32_t U32() { return uint32_t(Number(buffer_u32)); }
    float F32() { return float(Number(buffer_f32)); }

    int64_t BytesLeft() const
    {
        const int64_t left = int64_t(m_buffer->size) - m_buffer->position;
        return left > 0 ? left : 0;
    }
    IBuffer* Buffer() { return m_buffer; }

private:
    IBuffer* m_buffer;
    bool m_ok = true;
};

// The stored value of a variable: the dense entry when the instance has one
// for the slot, else the map's cell.
RValue* StoredValue(VQObjectBase* object, const VarSlotBucket& bucket)
{
    if (object->m_denseSlots != nullptr && bucket.key >= 0 && uint32_t(bucket.key) < object->m_denseCount)
        return &object->m_denseSlots[bucket.key];
    return bucket.cell;
}

bool IsVariableSlot(int32_t id)
{
    return id >= VARIABLE_NAMED_FIRST_ID && id - VARIABLE_NAMED_FIRST_ID < VariableNames_UsedCount();
}

}  // namespace

void CInstance::WriteSaveState(IBuffer* buffer)
{
    if (m_Instflags & INSTANCE_BBOX_DIRTY) ComputeBoundingBox(true);
    Put(buffer, buffer_s32, id);
    Put(buffer, buffer_u32, m_Instflags);
    Put(buffer, buffer_s32, i_objectindex);
    Put(buffer, buffer_s32, i_spriteindex);
    for (float f : {i_imageindex, i_imagespeed, i_imagescalex, i_imagescaley, i_imageangle, i_imagealpha})
        Put(buffer, buffer_f32, f);
    Put(buffer, buffer_u32, i_imageblend);
    Put(buffer, buffer_s32, i_maskindex);
    for (float f : {i_depth, i_x, i_y, i_xstart, i_ystart, i_xprevious, i_yprevious, i_direction, i_speed, i_friction,
                    i_gravitydir, i_gravity, i_hspeed, i_vspeed, i_bbox[0], i_bbox[2], i_bbox[1], i_bbox[3]})
        Put(buffer, buffer_f32, f);
    Put(buffer, buffer_s32, (m_Instflags & INSTANCE_PERSISTENT) ? 1 : 0);
    Put(buffer, buffer_s32, (m_Instflags & INSTANCE_VISIBLE) ? 1 : 0);
    for (int32_t alarm : timer) Put(buffer, buffer_s32, alarm);
    Put(buffer, buffer_s32, pPath != nullptr ? 1 : 0);
    if (pPath != nullptr) {
        const InstanceMotionState& m = *pPath;
        Put(buffer, buffer_s32, m.i_pathindex);
        for (float f : {m.i_pathposition, m.i_pathpositionprevious, m.i_pathspeed, m.i_pathscale, m.i_pathorientation})
            Put(buffer, buffer_f32, f);
        Put(buffer, buffer_s32, m.i_pathend);
        Put(buffer, buffer_f32, m.i_pathxstart);
        Put(buffer, buffer_f32, m.i_pathystart);
        Put(buffer, buffer_s32, m.i_timelineindex);
        for (float f : {m.i_timelineprevposition, m.i_timelineposition, m.i_timelinespeed})
            Put(buffer, buffer_f32, f);
    }
    Put(buffer, buffer_s32, layerId);
    const VarSlotMap* map = m_slotMap;
    Put(buffer, buffer_s32, map != nullptr ? map->count : 0);
    if (map == nullptr) return;
    for (int32_t i = 0; i < map->capacity; ++i) {
        const VarSlotBucket& bucket = map->buckets[i];
        if (bucket.hash == 0) continue;
        Put(buffer, buffer_s32, bucket.key);
        RValue_WriteToBuffer(StoredValue(this, bucket), buffer);
    }
}

bool CInstance::ReadSaveState(IBuffer* buffer, bool load)
{
    Instance_NoteMotion();
    RecordReader in(buffer);
    const int32_t savedId = in.S32();
    const uint32_t savedFlags = in.U32();
    const int32_t objectIndex = in.S32();
    if (!in.Ok()) return false;
    if (!Object_Exists(objectIndex)) return in.Fail("its object index names no object");
    // The id map files an instance under its id: one listed there moves with it.
    const bool listed = CInstance_FindById(id) == this;
    if (listed) CInstance_RemoveFromIdMap(this);
    id = savedId;
    if (listed) CInstance_AddToIdMap(this);
    const uint32_t kept = m_Instflags & kMembershipFlags;
    m_Instflags = (savedFlags & ~kMembershipFlags) | kept;
    SetObjectIndex(objectIndex, load && (savedFlags & INSTANCE_DEACTIVATED) == 0);
    // The object's defaults do not overrule the saved word.
    m_Instflags = (savedFlags & ~kMembershipFlags) | (m_Instflags & kMembershipFlags);
    i_lastImageNumber = -1.0f;

    i_spriteindex = in.S32();
    for (float* f : {&i_imageindex, &i_imagespeed, &i_imagescalex, &i_imagescaley, &i_imageangle, &i_imagealpha})
        *f = in.F32();
    i_imageblend = in.U32();
    i_maskindex = in.S32();
    float box[4];
    for (float* f : {&i_depth, &i_x, &i_y, &i_xstart, &i_ystart, &i_xprevious, &i_yprevious, &i_direction, &i_speed,
                     &i_friction, &i_gravitydir, &i_gravity, &i_hspeed, &i_vspeed, &box[0], &box[2], &box[1], &box[3]})
        *f = in.F32();
    const int32_t persistent = in.S32(), visible = in.S32();
    int32_t alarms[12];
    for (int32_t& alarm : alarms) alarm = in.S32();
    const int32_t hasMotion = in.S32();
    if (!in.Ok()) return false;
    for (int32_t i = 0; i < 4; ++i) i_bbox[i] = box[i];
    m_Instflags = persistent ? (m_Instflags | INSTANCE_PERSISTENT) : (m_Instflags & ~INSTANCE_PERSISTENT);
    m_Instflags = visible ? (m_Instflags | INSTANCE_VISIBLE) : (m_Instflags & ~INSTANCE_VISIBLE);
    for (int32_t i = 0; i < 12; ++i) timer[i] = alarms[i];
    MarkCollisionDirty();

    if (hasMotion == 1) {
        const int32_t pathIndex = in.S32();
        const float position = in.F32(), previous = in.F32(), speed = in.F32(), scale = in.F32(),
                    orientation = in.F32();
        const int32_t endAction = in.S32();
        const float originX = in.F32(), originY = in.F32();
        const int32_t timeline = in.S32();
        const float timelinePrevious = in.F32(), timelinePosition = in.F32(), timelineSpeed = in.F32();
        if (!in.Ok()) return false;
        SetPathIndex(pathIndex);
        SetPathPosition(position);
        SetPathPositionPrevious(previous);
        SetPathSpeed(speed);
        SetPathScale(scale);
        SetPathOrientation(orientation);
        SetPathEndAction(endAction);
        SetPathOriginX(originX);
        SetPathOriginY(originY);
        SetTimelineIndex(timeline);
        SetTimelinePrevPosition(timelinePrevious);
        SetTimelinePosition(timelinePosition);
        SetTimelineSpeed(timelineSpeed);
    } else if (hasMotion != 0) {
        return in.Fail("its path state marker is neither 0 nor 1");
    }

    const int32_t layer = in.S32();
    const int32_t count = in.S32();
    if (!in.Ok()) return false;
    // The layer an instance is on is the room's to say; a free instance takes the saved one.
    if ((m_Instflags & INSTANCE_ON_LAYER) == 0) layerId = layer;
    // Each variable takes at least its slot id and a value kind.
    if (count < 0 || int64_t(count) * 8 > in.BytesLeft()) return in.Fail("its variable count exceeds the record");
    for (int32_t i = 0; i < count; ++i) {
        const int32_t slot = in.S32();
        if (!in.Ok()) return false;
        if (!IsVariableSlot(slot)) return in.Fail("a variable's slot id is outside the variable tables");
        LocalValue value;
        const bool read = RValue_ReadFromBuffer(&value.v, buffer);
        SavedValue_Sanitise(&value.v, 0);
        if (!read) return in.Fail("a variable's value is cut short or nested too deep");
        // Structs and methods have no saved form: the variable keeps what it holds.
        if (RValue_Kind(&value.v) == VALUE_OBJECT) continue;
        ContextStackScope holder(this);
        RValueArray_SetElement(GetOrCreateSlot(slot), &value.v, this, ARRAY_INDEX_NONE);
    }
    return true;
}

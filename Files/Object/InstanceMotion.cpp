// The kinematic model of an instance. Everything is single precision, and
// values within 0.0001 of an integer snap to it so that axis-aligned motion
// stays exact.
#include <cmath>

#include "Files/Code/ScriptError.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceWalkAhead.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Physics/Physics_Main.h"

namespace {

constexpr float kPi = 3.1415927f;

float Snap(float v)
{
    float r = std::nearbyintf(v);
    return std::fabs(v - r) < 9.9999997e-05f ? r : v;
}

// Different in the setters' sense: NaN always counts as a change.
bool Differs(float a, float b) { return !(a == b); }

}  // namespace

void CInstance::SetDirection(float direction)
{
    float d = std::fmod(direction, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;
    i_direction = d;
    UpdateHVFromDirection();
}

void CInstance::SetSpeed(float speed)
{
    if (!Differs(speed, i_speed)) return;
    i_speed = speed;
    UpdateHVFromDirection();
}

void CInstance::SetHSpeed(float hspeed)
{
    if (!Differs(hspeed, i_hspeed)) return;
    i_hspeed = hspeed;
    UpdateDirectionFromHV();
}

void CInstance::SetVSpeed(float vspeed)
{
    if (!Differs(vspeed, i_vspeed)) return;
    i_vspeed = vspeed;
    UpdateDirectionFromHV();
}

void CInstance::UpdateDirectionFromHV()
{
    if (i_hspeed == 0.0f) {
        if (i_vspeed > 0.0f) i_direction = 270.0f;
        else if (i_vspeed < 0.0f) i_direction = 90.0f;
    } else {
        float a = std::atan2(i_vspeed, i_hspeed) * 180.0f / kPi;
        i_direction = a <= 0.0f ? -a : 360.0f - a;
    }
    i_direction = std::fmod(Snap(i_direction), 360.0f);
    i_speed = Snap(std::sqrt(i_hspeed * i_hspeed + i_vspeed * i_vspeed));
    m_Instflags |= INSTANCE_BBOX_DIRTY;
    MarkCollisionDirty();
    Instance_NoteMotion();
}

void CInstance::UpdateHVFromDirection()
{
    float r = i_direction * kPi / 180.0f;
    i_hspeed = Snap(std::cos(r) * i_speed);
    i_vspeed = Snap(std::sin(r) * -i_speed);
    m_Instflags |= INSTANCE_BBOX_DIRTY;
    MarkCollisionDirty();
    Instance_NoteMotion();
}

void CInstance::SetPosition(float x, float y)
{
    // An instance with a skeleton animation is marked on every call.
    if (x == i_x && y == i_y && GetSkeletonAnimation() == nullptr) return;
    m_Instflags |= INSTANCE_BBOX_DIRTY;
    i_x = x;
    i_y = y;
    // A NaN position is set again by every motion pass.
    if (!(x == x && y == y)) Instance_NoteMotion();
    MarkCollisionDirty();
}

void CInstance::SetFriction(float friction)
{
    i_friction = friction;
    Instance_NoteMotion();
}

void CInstance::SetGravity(float gravity)
{
    i_gravity = gravity;
    Instance_NoteMotion();
}

void CInstance::ApplyFrictionGravity()
{
    if (i_friction != 0.0f || std::isnan(i_friction)) {
        float s = i_speed;
        float n = s > 0.0f ? s - i_friction : s + i_friction;
        if ((s > 0.0f && n < 0.0f) || (s < 0.0f && n > 0.0f)) {
            i_speed = 0.0f;
            UpdateHVFromDirection();
        } else if (s != 0.0f && n != s) {
            i_speed = n;
            UpdateHVFromDirection();
        }
    }
    if (i_gravity != 0.0f) AddMotion(i_gravitydir, i_gravity);
}

void CInstance::AddMotion(float direction, float amount)
{
    float r = direction * kPi / 180.0f;
    i_hspeed += std::cos(r) * amount;
    i_vspeed -= std::sin(r) * amount;
    UpdateDirectionFromHV();
}

void CInstance::UpdateSimpleDrawFlag()
{
    bool plain = i_imagescalex == 1.0f && i_imagescaley == 1.0f && i_imageangle == 0.0f && i_imageblend == 0xFFFFFF &&
                 i_imagealpha == 1.0f;
    if (plain) m_Instflags |= INSTANCE_PLAIN_DRAW;
    else m_Instflags &= ~INSTANCE_PLAIN_DRAW;
}

void CInstance::SetImageAngle(float angle)
{
    if (angle == i_imageangle) return;
    if (std::isnan(angle)) RuntimeError("Attempting to set image angle to NaN");
    i_imageangle = angle;
    UpdateSimpleDrawFlag();
    m_Instflags |= INSTANCE_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::SetImageXScale(float scale)
{
    if (scale == i_imagescalex) return;
    i_imagescalex = scale;
    UpdateSimpleDrawFlag();
    m_Instflags |= INSTANCE_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::SetImageYScale(float scale)
{
    if (scale == i_imagescaley) return;
    i_imagescaley = scale;
    UpdateSimpleDrawFlag();
    m_Instflags |= INSTANCE_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::SetMaskIndex(int32_t mask)
{
    if (mask == i_maskindex) return;
    m_Instflags |= INSTANCE_BBOX_DIRTY;
    i_maskindex = mask;
    MarkCollisionDirty();
}

void CInstance::SetAlarm(int32_t index, int32_t value)
{
    if (index >= 0 && index < 12) timer[index] = value;
}

int32_t CInstance::GetAlarm(int32_t index) const { return uint32_t(index) < 12u ? timer[index] : -1; }

void CInstance::SetDeactivatedFlag(bool deactivate)
{
    uint32_t before = m_Instflags;
    if (!deactivate && (m_Instflags & INSTANCE_DEACTIVATED) != 0) {
        MarkCollisionDirty();
        Instance_NoteMotion();
    }
    if (deactivate) m_Instflags |= INSTANCE_DEACTIVATED;
    else m_Instflags &= ~INSTANCE_DEACTIVATED;
    if (m_Instflags != before) g_InstanceListsChanged = g_InstanceListsChangedForDraw = true;
}

void Instances_MotionPass()
{
    // A room with a physics world moves its instances by the world step.
    if (!g_RoomLink.exists || Physics_RoomWorld(g_RoomLink.room) != nullptr) return;
    // Instances made during the pass carry a later stamp and get no path end.
    int64_t pass = g_InstancePassCounter++;
    if (!g_InstanceMotionNoted) return;
    static InstanceWalkAhead ahead(kInstanceHotBytes);
    ahead.Begin();
    for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr;) {
        ahead.Visit(Instance_HotBlock(instance));
        CInstance* next = instance->next;
        // Most instances have no friction, gravity or path: the calls are
        // made only where there is something to do (a NaN friction counts).
        if (!(instance->i_friction == 0.0f) || instance->i_gravity != 0.0f) instance->ApplyFrictionGravity();
        if (instance->pPath != nullptr && instance->AdvancePath() && pass >= instance->passStamp)
            PerformEventSafe(instance, instance, EVENT_OTHER, EVENT_OTHER_PATH_END);
        const float x = instance->i_x + instance->i_hspeed, y = instance->i_y + instance->i_vspeed;
        if (!(x == instance->i_x && y == instance->i_y) || instance->GetSkeletonAnimation() != nullptr)
            instance->SetPosition(x, y);
        instance = next;
    }
    ahead.End();
}

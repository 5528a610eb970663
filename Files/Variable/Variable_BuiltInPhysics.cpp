// The physics instance variables (phy_rotation ... phy_col_normal_y).
//
// Until the physics world and bodies exist no instance has a body and no room
// has a world: every read yields undefined, and every write is refused with
// the message for an object without physics, or (position, velocity and speed
// writes in a room) for a room without physics; with no room at all those
// writes do nothing.
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/RoomVariables.h"
#include "Files/Variable/BuiltinVariableHelpers.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/Variable_BuiltIn.h"

using namespace builtin_variables;

namespace {

bool ReadNoBody(CInstance*, int32_t, RValue* out)
{
    SetUndefined(out);
    return true;
}

const char* ObjectName(CInstance* self)
{
    if (self == nullptr || AsObject(self)->m_kind != OBJECT_KIND_INSTANCE || self->object == nullptr ||
        self->object->name == nullptr)
        return "<undefined>";
    return self->object->name;
}

// Setters that need the instance's body.
bool WriteBodyProperty(CInstance* self, int32_t, RValue*)
{
    RuntimeError("Can not set the physics property for object \"%s\", as physics have not been enabled for this "
                 "object.",
                 ObjectName(self));
    return false;
}

// Setters that need the room's world first, then the body.
bool WriteWorldProperty(CInstance* self, int32_t arrayIndex, RValue* value)
{
    if (!RoomVariables_HasRoom()) return true;
    // No room has a physics world yet.
    (void)self;
    (void)arrayIndex;
    (void)value;
    RuntimeError("Can not set any physics properties as physics has not been in this room.");
    return false;
}

}  // namespace

void BuiltinVariables_RegisterPhysics()
{
    BuiltinVariable_Add("phy_rotation", &ReadNoBody, &WriteBodyProperty);
    BuiltinVariable_Add("phy_position_x", &ReadNoBody, &WriteWorldProperty);
    BuiltinVariable_Add("phy_position_y", &ReadNoBody, &WriteWorldProperty);
    BuiltinVariable_Add("phy_angular_velocity", &ReadNoBody, &WriteBodyProperty);
    BuiltinVariable_Add("phy_linear_velocity_x", &ReadNoBody, &WriteWorldProperty);
    BuiltinVariable_Add("phy_linear_velocity_y", &ReadNoBody, &WriteWorldProperty);
    BuiltinVariable_Add("phy_speed_x", &ReadNoBody, &WriteWorldProperty);
    BuiltinVariable_Add("phy_speed_y", &ReadNoBody, &WriteWorldProperty);
    BuiltinVariable_Add("phy_angular_damping", &ReadNoBody, &WriteBodyProperty);
    BuiltinVariable_Add("phy_linear_damping", &ReadNoBody, &WriteBodyProperty);
    BuiltinVariable_Add("phy_bullet", &ReadNoBody, &WriteBodyProperty);
    BuiltinVariable_Add("phy_fixed_rotation", &ReadNoBody, &WriteBodyProperty);
    BuiltinVariable_Add("phy_active", &ReadNoBody, &WriteBodyProperty);
    BuiltinVariable_Add("phy_mass", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_inertia", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_com_x", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_com_y", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_speed", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_dynamic", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_kinematic", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_sleeping", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_position_xprevious", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_position_yprevious", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_collision_points", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_collision_x", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_collision_y", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_col_normal_x", &ReadNoBody, nullptr);
    BuiltinVariable_Add("phy_col_normal_y", &ReadNoBody, nullptr);
}

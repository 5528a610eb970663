// The gesture settings built-ins: a setter and a getter for each threshold
// of gesture recognition. Setters store without a range check; times are
// given and read in seconds and kept in whole microseconds.
#include <cmath>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/Value.h"
#include "Files/IO/Gestures.h"

namespace {

#define GFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)

int64_t Micros(RValue* a) { return int64_t(std::trunc(ArgAsReal(a, 0) * 1000000.0)); }
float F(RValue* a) { return float(ArgAsReal(a, 0)); }
void Seconds(RValue& result, int64_t micros) { RValue_SetReal(&result, double(micros) / 1000000.0); }
void Real(RValue& result, double value) { RValue_SetReal(&result, value); }

GestureSettings& G = g_GestureSettings;

GFN(SetDragTime) { G.dragTime = Micros(a); }
GFN(SetDragDistance) { G.dragDistance = F(a); }
GFN(SetFlickSpeed) { G.flickSpeed = F(a); }
GFN(SetDoubleTapTime) { G.doubleTapTime = Micros(a); }
GFN(SetDoubleTapDistance) { G.doubleTapDistance = F(a); }
GFN(SetPinchDistance) { G.pinchDistance = F(a); }
GFN(SetPinchAngleTowards) { G.pinchAngleTowards = F(a); }
GFN(SetPinchAngleAway) { G.pinchAngleAway = F(a); }
GFN(SetRotateTime) { G.rotateTime = Micros(a); }
GFN(SetRotateAngle) { G.rotateAngle = F(a); }
GFN(SetTapCount) { G.tapCount = ArgAsBool(a, 0); }

GFN(GetDragTime) { Seconds(result, G.dragTime); }
GFN(GetDragDistance) { Real(result, G.dragDistance); }
GFN(GetFlickSpeed) { Real(result, G.flickSpeed); }
GFN(GetDoubleTapTime) { Seconds(result, G.doubleTapTime); }
GFN(GetDoubleTapDistance) { Real(result, G.doubleTapDistance); }
GFN(GetPinchDistance) { Real(result, G.pinchDistance); }
GFN(GetPinchAngleTowards) { Real(result, G.pinchAngleTowards); }
GFN(GetPinchAngleAway) { Real(result, G.pinchAngleAway); }
GFN(GetRotateTime) { Seconds(result, G.rotateTime); }
GFN(GetRotateAngle) { Real(result, G.rotateAngle); }
GFN(GetTapCount) { Real(result, G.tapCount ? 1.0 : 0.0); }

}  // namespace

void RegisterGestureFunctions()
{
    Function_Register("gesture_drag_time", SetDragTime, 1);
    Function_Register("gesture_drag_distance", SetDragDistance, 1);
    Function_Register("gesture_flick_speed", SetFlickSpeed, 1);
    Function_Register("gesture_double_tap_time", SetDoubleTapTime, 1);
    Function_Register("gesture_double_tap_distance", SetDoubleTapDistance, 1);
    Function_Register("gesture_pinch_distance", SetPinchDistance, 1);
    Function_Register("gesture_pinch_angle_towards", SetPinchAngleTowards, 1);
    Function_Register("gesture_pinch_angle_away", SetPinchAngleAway, 1);
    Function_Register("gesture_rotate_time", SetRotateTime, 1);
    Function_Register("gesture_rotate_angle", SetRotateAngle, 1);
    Function_Register("gesture_tap_count", SetTapCount, 1);
    Function_Register("gesture_get_drag_time", GetDragTime, 0);
    Function_Register("gesture_get_drag_distance", GetDragDistance, 0);
    Function_Register("gesture_get_flick_speed", GetFlickSpeed, 0);
    Function_Register("gesture_get_double_tap_time", GetDoubleTapTime, 0);
    Function_Register("gesture_get_double_tap_distance", GetDoubleTapDistance, 0);
    Function_Register("gesture_get_pinch_distance", GetPinchDistance, 0);
    Function_Register("gesture_get_pinch_angle_towards", GetPinchAngleTowards, 0);
    Function_Register("gesture_get_pinch_angle_away", GetPinchAngleAway, 0);
    Function_Register("gesture_get_rotate_time", GetRotateTime, 0);
    Function_Register("gesture_get_rotate_angle", GetRotateAngle, 0);
    Function_Register("gesture_get_tap_count", GetTapCount, 0);
}

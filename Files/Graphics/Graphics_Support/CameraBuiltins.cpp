// The script functions over cameras (by camera id, through the camera
// manager) and over the eight views of the current room (the same as reading
// or writing the view built-in variables of that view).
//
// Camera functions start with the result -1 and leave it there on every
// failure; an id that names no camera is silently ignored.
#include <cstdint>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Variable/BuiltinVariableHelpers.h"
#include "Files/Graphics/Graphics_Support/CameraBuiltins.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Variable/BuiltinVariables.h"

namespace {

#define CAMERA_BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* a)

bool CountIs(int32_t argc, int32_t wanted, const char* name)
{
    if (argc == wanted) return true;
    RuntimeError("%s() - wrong number of arguments", name);
    return false;
}

// The camera argument 0 names, or null.
CCamera* CameraArg(const RValue* a) { return g_CameraManager.GetCamera(ArgAsInt32(a, 0)); }

// Result -1, the count checked, the camera looked up; null ends the call.
CCamera* Begin(RValue& result, int32_t argc, int32_t wanted, const RValue* a, const char* name)
{
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, wanted, name)) return nullptr;
    return CameraArg(a);
}

void ReturnMatrix(RValue& result, const Matrix44& m)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, 16);
    for (int32_t i = 0; i < 16; ++i) RValue_SetReal(ArrayRef_ItemAt(result.arr, i), double(m.m[i]));
}

// ---- Creating, destroying, applying.

CAMERA_BUILTIN(CameraCreate)
{
    (void)self, (void)other, (void)a;
    RValue_SetReal(&result, -1.0);
    if (argc != 0) {
        RuntimeError("camera_create() - doesn't take any arguments");
        return;
    }
    CCamera* camera = g_CameraManager.Create();
    if (camera != nullptr) RValue_SetRealFromInt(&result, camera->GetId());
}

CAMERA_BUILTIN(CameraCreateView)
{
    (void)self, (void)other;
    RValue_SetReal(&result, -1.0);
    if (argc < 4) {
        RuntimeError("camera_create_view() - must have at least 4 arguments");
        return;
    }
    CCamera* camera = g_CameraManager.Create();
    if (camera == nullptr) return;
    camera->viewX = ArgAsFloat(a, 0);
    camera->viewY = ArgAsFloat(a, 1);
    camera->viewWidth = ArgAsFloat(a, 2);
    camera->viewHeight = ArgAsFloat(a, 3);
    camera->target = argc > 5 ? ArgAsInt32(a, 5) : -1;
    camera->angle = argc > 4 ? ArgAsFloat(a, 4) : 0.0f;
    camera->speedX = argc > 6 ? ArgAsFloat(a, 6) : -1.0f;
    camera->speedY = argc > 7 ? ArgAsFloat(a, 7) : -1.0f;
    camera->borderX = argc > 8 ? ArgAsFloat(a, 8) : 0.0f;
    camera->borderY = argc > 9 ? ArgAsFloat(a, 9) : 0.0f;
    camera->Rebuild();
    RValue_SetRealFromInt(&result, camera->GetId());
}

CAMERA_BUILTIN(CameraDestroy)
{
    (void)self, (void)other;
    CCamera* camera = Begin(result, argc, 1, a, "camera_destroy");
    if (camera == nullptr) return;
    if (g_CameraManager.activeCamera == camera) g_CameraManager.activeCamera = nullptr;
    g_CameraManager.Destroy(camera->GetId());
}

CAMERA_BUILTIN(CameraApply)
{
    (void)self, (void)other;
    if (CCamera* camera = Begin(result, argc, 1, a, "camera_apply")) camera->Apply();
}

CAMERA_BUILTIN(CameraCopyTransforms)
{
    (void)self, (void)other;
    RValue_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "camera_copy_transforms")) return;
    CCamera* destination = g_CameraManager.GetCamera(ArgAsInt32(a, 0));
    CCamera* source = g_CameraManager.GetCamera(ArgAsInt32(a, 1));
    if (destination == nullptr) {
        RuntimeError("camera_copy_transforms() - camera to copy to doesn't exist");
        return;
    }
    if (source == nullptr) {
        RuntimeError("camera_copy_transforms() - camera to copy from doesn't exist");
        return;
    }
    if (source == destination) {
        RuntimeError("camera_copy_transforms() - source and destination cameras are the same");
        return;
    }
    destination->viewX = source->viewX;
    destination->viewY = source->viewY;
    destination->viewWidth = source->viewWidth;
    destination->viewHeight = source->viewHeight;
    destination->speedX = source->speedX;
    destination->speedY = source->speedY;
    destination->borderX = source->borderX;
    destination->borderY = source->borderY;
    destination->angle = source->angle;
    destination->SetViewMat(source->viewMat);
    destination->SetProjMat(source->projMat);
}

CAMERA_BUILTIN(CameraGetActive)
{
    (void)self, (void)other, (void)argc, (void)a;
    CCamera* camera = g_CameraManager.GetActiveCamera();
    RValue_SetRealFromInt(&result, camera != nullptr ? camera->GetId() : -1);
}

CAMERA_BUILTIN(CameraGetDefault)
{
    (void)self, (void)other, (void)argc, (void)a;
    CCamera* camera = g_CameraManager.GetCamera(g_DefaultCameraId);
    RValue_SetRealFromInt(&result, camera != nullptr ? camera->GetId() : -1);
}

CAMERA_BUILTIN(CameraSetDefault)
{
    (void)self, (void)other, (void)result;
    if (argc < 1) return;
    const int32_t id = ArgAsInt32(a, 0);
    if (g_CameraManager.GetCamera(id) != nullptr) g_DefaultCameraId = id;
}

// ---- Matrices.

void SetMatrix(RValue& result, int32_t argc, RValue* a, const char* name, bool projection)
{
    CCamera* camera = Begin(result, argc, 2, a, name);
    if (camera == nullptr) return;
    const RValue* array = &a[1];
    if (RValue_Kind(array) != VALUE_ARRAY || array->arr == nullptr || array->arr->items == nullptr) {
        RuntimeError("%s() - array invalid (has it been created properly?)", name);
        return;
    }
    if (ArrayRef_Length(array->arr) != 16) {
        RuntimeError("%s() - must be 16 entries in array", name);
        return;
    }
    Matrix44 m;
    for (int32_t i = 0; i < 16; ++i) m.m[i] = float(RValue_ToReal(ArrayRef_ItemAt(array->arr, i)));
    // The pending view values must not later overwrite the given matrix.
    if (camera->viewDirty) camera->Rebuild();
    if (projection)
        camera->SetProjMat(m);
    else
        camera->SetViewMat(m);
}

CAMERA_BUILTIN(CameraSetViewMat)
{
    (void)self, (void)other;
    SetMatrix(result, argc, a, "camera_set_view_mat", false);
}

CAMERA_BUILTIN(CameraSetProjMat)
{
    (void)self, (void)other;
    SetMatrix(result, argc, a, "camera_set_proj_mat", true);
}

CAMERA_BUILTIN(CameraGetViewMat)
{
    (void)self, (void)other;
    CCamera* camera = Begin(result, argc, 1, a, "camera_get_view_mat");
    if (camera == nullptr) return;
    if (camera->viewDirty) camera->Rebuild();
    ReturnMatrix(result, camera->viewMat);
}

CAMERA_BUILTIN(CameraGetProjMat)
{
    (void)self, (void)other;
    CCamera* camera = Begin(result, argc, 1, a, "camera_get_proj_mat");
    if (camera == nullptr) return;
    if (camera->viewDirty) camera->Rebuild();
    // The projection as the renderer receives it: y flipped.
    Matrix44 m = camera->projMat;
    for (int32_t row = 0; row < 4; ++row) m.m[row * 4 + 1] = -m.m[row * 4 + 1];
    ReturnMatrix(result, m);
}

// ---- Scripts.

enum class ScriptSlot { Update, Begin, End };

void SetScript(RValue& result, int32_t argc, RValue* a, const char* name, ScriptSlot slot)
{
    CCamera* camera = Begin(result, argc, 2, a, name);
    if (camera == nullptr) return;
    switch (slot) {
    case ScriptSlot::Update: camera->SetUpdateScript(&a[1], name); break;
    case ScriptSlot::Begin: camera->SetBeginScript(&a[1], name); break;
    case ScriptSlot::End: camera->SetEndScript(&a[1], name); break;
    }
}

void GetScript(RValue& result, int32_t argc, RValue* a, const char* name, ScriptSlot slot)
{
    CCamera* camera = Begin(result, argc, 1, a, name);
    if (camera == nullptr) return;
    const RValue* value = slot == ScriptSlot::Update  ? &camera->updateScript
                          : slot == ScriptSlot::Begin ? &camera->beginScript
                                                      : &camera->endScript;
    RValue_Assign(&result, value);
}

CAMERA_BUILTIN(CameraSetUpdateScript) { (void)self, (void)other; SetScript(result, argc, a, "camera_set_update_script", ScriptSlot::Update); }
CAMERA_BUILTIN(CameraSetBeginScript) { (void)self, (void)other; SetScript(result, argc, a, "camera_set_begin_script", ScriptSlot::Begin); }
CAMERA_BUILTIN(CameraSetEndScript) { (void)self, (void)other; SetScript(result, argc, a, "camera_set_end_script", ScriptSlot::End); }
CAMERA_BUILTIN(CameraGetUpdateScript) { (void)self, (void)other; GetScript(result, argc, a, "camera_get_update_script", ScriptSlot::Update); }
CAMERA_BUILTIN(CameraGetBeginScript) { (void)self, (void)other; GetScript(result, argc, a, "camera_get_begin_script", ScriptSlot::Begin); }
CAMERA_BUILTIN(CameraGetEndScript) { (void)self, (void)other; GetScript(result, argc, a, "camera_get_end_script", ScriptSlot::End); }

// ---- View values.

// Two floats into a pair of fields; `dirty` marks the matrices for a rebuild.
#define CAMERA_SET_PAIR(fn, name, first, second, dirty)                      \
    CAMERA_BUILTIN(fn)                                                       \
    {                                                                        \
        (void)self, (void)other;                                             \
        CCamera* camera = Begin(result, argc, 3, a, name);                   \
        if (camera == nullptr) return;                                       \
        camera->first = ArgAsFloat(a, 1);                                    \
        camera->second = ArgAsFloat(a, 2);                                   \
        if (dirty) camera->viewDirty = true;                                 \
    }

CAMERA_SET_PAIR(CameraSetViewPos, "camera_set_view_pos", viewX, viewY, true)
CAMERA_SET_PAIR(CameraSetViewSize, "camera_set_view_size", viewWidth, viewHeight, true)
CAMERA_SET_PAIR(CameraSetViewSpeed, "camera_set_view_speed", speedX, speedY, false)
CAMERA_SET_PAIR(CameraSetViewBorder, "camera_set_view_border", borderX, borderY, false)

CAMERA_BUILTIN(CameraSetViewAngle)
{
    (void)self, (void)other;
    CCamera* camera = Begin(result, argc, 2, a, "camera_set_view_angle");
    if (camera == nullptr) return;
    camera->angle = ArgAsFloat(a, 1);
    camera->viewDirty = true;
}

CAMERA_BUILTIN(CameraSetViewTarget)
{
    (void)self, (void)other;
    CCamera* camera = Begin(result, argc, 2, a, "camera_set_view_target");
    if (camera == nullptr) return;
    camera->target = ArgAsInt32(a, 1);
}

#define CAMERA_GET_FIELD(fn, name, field)                                    \
    CAMERA_BUILTIN(fn)                                                       \
    {                                                                        \
        (void)self, (void)other;                                             \
        CCamera* camera = Begin(result, argc, 1, a, name);                   \
        if (camera != nullptr) RValue_SetRealFromFloat(&result, camera->field); \
    }

CAMERA_GET_FIELD(CameraGetViewX, "camera_get_view_x", viewX)
CAMERA_GET_FIELD(CameraGetViewY, "camera_get_view_y", viewY)
CAMERA_GET_FIELD(CameraGetViewWidth, "camera_get_view_width", viewWidth)
CAMERA_GET_FIELD(CameraGetViewHeight, "camera_get_view_height", viewHeight)
CAMERA_GET_FIELD(CameraGetViewSpeedX, "camera_get_view_speed_x", speedX)
CAMERA_GET_FIELD(CameraGetViewSpeedY, "camera_get_view_speed_y", speedY)
CAMERA_GET_FIELD(CameraGetViewBorderX, "camera_get_view_border_x", borderX)
CAMERA_GET_FIELD(CameraGetViewBorderY, "camera_get_view_border_y", borderY)
CAMERA_GET_FIELD(CameraGetViewAngle, "camera_get_view_angle", angle)

CAMERA_BUILTIN(CameraGetViewTarget)
{
    (void)self, (void)other;
    CCamera* camera = Begin(result, argc, 1, a, "camera_get_view_target");
    if (camera == nullptr) return;
    if (camera->target < 0)
        RValue_SetRealFromInt(&result, camera->target);
    else
        RValue_SetRef(&result, REFTYPE_TAG_INSTANCE, camera->target);
}

// ---- Views of the current room, through the view built-in variables (which
// also map view indices outside 0..7 to view 0 and know the no-room values).

int32_t ViewIndex(int32_t argc, const RValue* a) { return argc > 0 ? ArgAsInt32(a, 0) : 0; }

void GetView(RValue& result, CInstance* self, int32_t argc, const RValue* a, const char* variable)
{
    const int32_t index = BuiltinVariable_Find(variable);
    if (index >= 0) BuiltinVariable_Get(self, index, ViewIndex(argc, a), &result);
}

void SetView(CInstance* self, int32_t argc, RValue* a, const char* variable)
{
    if (argc < 2) return;
    const int32_t index = BuiltinVariable_Find(variable);
    if (index >= 0) BuiltinVariable_Set(self, index, ViewIndex(argc, a), &a[1]);
}

#define VIEW_ACCESS(getter, setter, variable)                                                            \
    CAMERA_BUILTIN(getter)                                                                               \
    {                                                                                                    \
        (void)other;                                                                                     \
        GetView(result, self, argc, a, variable);                                                        \
    }                                                                                                    \
    CAMERA_BUILTIN(setter)                                                                               \
    {                                                                                                    \
        (void)other, (void)result;                                                                       \
        SetView(self, argc, a, variable);                                                                \
    }

VIEW_ACCESS(ViewGetCamera, ViewSetCamera, "view_camera")
VIEW_ACCESS(ViewGetVisible, ViewSetVisible, "view_visible")
VIEW_ACCESS(ViewGetXPort, ViewSetXPort, "view_xport")
VIEW_ACCESS(ViewGetYPort, ViewSetYPort, "view_yport")
VIEW_ACCESS(ViewGetWPort, ViewSetWPort, "view_wport")
VIEW_ACCESS(ViewGetHPort, ViewSetHPort, "view_hport")
VIEW_ACCESS(ViewGetSurfaceId, ViewSetSurfaceId, "view_surface_id")

}  // namespace

void Camera_RegisterBuiltins()
{
    static const struct {
        const char* name;
        BuiltinFunction function;
        int32_t count;
    } kTable[] = {
        {"camera_create", CameraCreate, 0},
        {"camera_create_view", CameraCreateView, 4},
        {"camera_destroy", CameraDestroy, 1},
        {"camera_apply", CameraApply, 1},
        {"camera_copy_transforms", CameraCopyTransforms, 2},
        {"camera_get_active", CameraGetActive, 0},
        {"camera_get_default", CameraGetDefault, 0},
        {"camera_set_default", CameraSetDefault, 1},
        {"camera_set_view_mat", CameraSetViewMat, 2},
        {"camera_set_proj_mat", CameraSetProjMat, 2},
        {"camera_set_update_script", CameraSetUpdateScript, 2},
        {"camera_set_begin_script", CameraSetBeginScript, 2},
        {"camera_set_end_script", CameraSetEndScript, 2},
        {"camera_set_view_pos", CameraSetViewPos, 3},
        {"camera_set_view_size", CameraSetViewSize, 3},
        {"camera_set_view_speed", CameraSetViewSpeed, 3},
        {"camera_set_view_border", CameraSetViewBorder, 3},
        {"camera_set_view_angle", CameraSetViewAngle, 2},
        {"camera_set_view_target", CameraSetViewTarget, 2},
        {"camera_get_view_mat", CameraGetViewMat, 1},
        {"camera_get_proj_mat", CameraGetProjMat, 1},
        {"camera_get_update_script", CameraGetUpdateScript, 1},
        {"camera_get_begin_script", CameraGetBeginScript, 1},
        {"camera_get_end_script", CameraGetEndScript, 1},
        {"camera_get_view_x", CameraGetViewX, 1},
        {"camera_get_view_y", CameraGetViewY, 1},
        {"camera_get_view_width", CameraGetViewWidth, 1},
        {"camera_get_view_height", CameraGetViewHeight, 1},
        {"camera_get_view_speed_x", CameraGetViewSpeedX, 1},
        {"camera_get_view_speed_y", CameraGetViewSpeedY, 1},
        {"camera_get_view_border_x", CameraGetViewBorderX, 1},
        {"camera_get_view_border_y", CameraGetViewBorderY, 1},
        {"camera_get_view_angle", CameraGetViewAngle, 1},
        {"camera_get_view_target", CameraGetViewTarget, 1},
        {"view_get_camera", ViewGetCamera, 1},
        {"view_get_visible", ViewGetVisible, 1},
        {"view_get_xport", ViewGetXPort, 1},
        {"view_get_yport", ViewGetYPort, 1},
        {"view_get_wport", ViewGetWPort, 1},
        {"view_get_hport", ViewGetHPort, 1},
        {"view_get_surface_id", ViewGetSurfaceId, 1},
        {"view_set_camera", ViewSetCamera, 2},
        {"view_set_visible", ViewSetVisible, 2},
        {"view_set_xport", ViewSetXPort, 2},
        {"view_set_yport", ViewSetYPort, 2},
        {"view_set_wport", ViewSetWPort, 2},
        {"view_set_hport", ViewSetHPort, 2},
        {"view_set_surface_id", ViewSetSurfaceId, 2},
    };
    for (const auto& entry : kTable) Function_Register(entry.name, entry.function, entry.count);
}

#include "Files/Graphics/Graphics_Support/Camera.h"

#include <algorithm>
#include <cmath>

#include "Files/Code/Conversion.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ScriptError.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Support/CameraRoom.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Script/Script.h"

// ---------------------------------------------------------------------------
// Camera_GCProxy

Camera_GCProxy::Camera_GCProxy(CCamera* camera) : m_camera(camera) {}

Camera_GCProxy::~Camera_GCProxy()
{
    if (m_camera != nullptr && m_camera->proxy == this) m_camera->proxy = nullptr;
    m_camera = nullptr;
}

bool Camera_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    bool marked = VQObjectBase::Mark(bitmap, bitCount);
    if (marked && m_camera != nullptr) {
        GC_QueueMarkValue(&m_camera->beginScript, this);
        GC_QueueMarkValue(&m_camera->endScript, this);
        GC_QueueMarkValue(&m_camera->updateScript, this);
    }
    return marked;
}

// ---------------------------------------------------------------------------
// CCamera

CCamera::CCamera()
{
    RValue_InitReal(&beginScript, -1.0);
    beginScript.flags = 0;
    RValue_InitReal(&endScript, -1.0);
    endScript.flags = 0;
    RValue_InitReal(&updateScript, -1.0);
    updateScript.flags = 0;
}

CCamera::~CCamera() { Release(); }

void CCamera::Release()
{
    if (proxy != nullptr) {
        Camera_GCProxy* released = proxy;
        released->m_camera = nullptr;
        proxy = nullptr;
        GC_RemoveFromRootContainer(released);
    }
    RValue* scripts[3] = {&beginScript, &endScript, &updateScript};
    for (RValue* script : scripts) {
        RValue_ReleaseIfRef(script);
        RValue_InitUndefined(script);
    }
}

bool Camera_MatricesAre2D(const Matrix44& view, const Matrix44& projection)
{
    // A NaN compares unequal to 0, so it counts as non-zero.
    static const int32_t projectionElements[] = {11, 4, 8, 1, 9, 2, 6};
    for (int32_t element : projectionElements)
        if (!(projection.m[element] == 0.0f)) return false;
    return view.m[2] == 0.0f && view.m[6] == 0.0f;
}

void CCamera::CombineMatrices()
{
    viewProjMat = Matrix_Multiply(viewMat, projMat);
    Matrix44 inverse = viewProjMat;
    if (inverse.Invert()) invViewProjMat = inverse;
    is2D = Camera_MatricesAre2D(viewMat, projMat);
}

void CCamera::SetViewMat(const Matrix44& matrix)
{
    viewMat = matrix;
    Matrix44 inverse = matrix;
    if (inverse.Invert()) invViewMat = inverse;
    CombineMatrices();
}

void CCamera::SetProjMat(const Matrix44& matrix)
{
    projMat = matrix;
    Matrix44 inverse = matrix;
    if (inverse.Invert()) invProjMat = inverse;
    CombineMatrices();
}

namespace {

Vec3 UpVector(float angleDegrees)
{
    float a = angleDegrees * CAMERA_DEG_TO_RAD;
    return Vec3{std::sin(-a), std::cos(-a), 0.0f};
}

}  // namespace

void CCamera::BuildOrtho(float cx, float cy)
{
    Matrix44 view = Matrix_BuildLookAt(Vec3{cx, cy, CAMERA_ORTHO_EYE_Z}, Vec3{cx, cy, 0.0f}, UpVector(angle));
    Matrix44 projection = Matrix_BuildOrtho(viewWidth, viewHeight, 0.0f, CAMERA_FAR);
    SetViewMat(view);
    SetProjMat(projection);
    viewDirty = false;
}

void CCamera::BuildPerspective(float cx, float cy)
{
    Matrix44 view = Matrix_BuildLookAt(Vec3{cx, cy, -viewWidth}, Vec3{cx, cy, 0.0f}, UpVector(angle));
    Matrix44 projection = Matrix_BuildPerspective(1.0f, -viewHeight / viewWidth, 1.0f, CAMERA_FAR);
    SetViewMat(view);
    SetProjMat(projection);
    viewDirty = false;
}

void CCamera::Rebuild()
{
    float cx = viewX + viewWidth * 0.5f;
    float cy = viewY + viewHeight * 0.5f;
    // Element 11 is 1 in a perspective projection; NaN is not 0 either.
    if (projMat.m[11] == 0.0f)
        BuildOrtho(cx, cy);
    else
        BuildPerspective(cx, cy);
}

void CCamera::Apply()
{
    if (viewDirty) Rebuild();
    Graphics::SetCullRectFromMatrices(viewMat, projMat, &invViewMat, &invViewProjMat);
    // The renderer's y axis points up; rooms have y down.
    Matrix44 flip = Matrix44::Identity();
    flip.m[5] = -1.0f;
    Matrix44 projection = Matrix_Multiply(projMat, flip);
    Graphics::SetMatrices(nullptr, &viewMat, &projection);
}

void CCamera::CopyViewFrom(const CCamera& source)
{
    projMat = source.projMat;
    viewMat = source.viewMat;
    viewProjMat = source.viewProjMat;
    invProjMat = source.invProjMat;
    invViewMat = source.invViewMat;
    invViewProjMat = source.invViewProjMat;
    viewX = source.viewX;
    viewY = source.viewY;
    viewWidth = source.viewWidth;
    viewHeight = source.viewHeight;
    angle = source.angle;
}

// ---- Scripts

bool CCamera::RunScriptValue(const RValue* value)
{
    // Event code run by the script sees the camera id as the event object.
    struct RestoreEventObject {
        int32_t saved;
        ~RestoreEventObject() { g_EventObject = saved; }
    } restore{g_EventObject};
    g_EventObject = id;

    CInstance* self = g_CameraManager.scriptInstance;
    if (RValue_Kind(value) == VALUE_OBJECT) {
        LocalValue result;
        Method_CallIfCallable(self != nullptr ? AsObject(self) : nullptr, &result.v, value, 0, nullptr);
        return true;
    }
    int32_t index = RValue_ToInt32(value);
    if (index == -1) return false;
    if (self != nullptr) {
        int32_t scriptId = index < 100000 ? index + 100000 : index;
        LocalValue result;
        Script_Call(scriptId, self, self, 0, &result.v, nullptr);
    }
    return true;
}

bool CCamera::RunBeginScript() { return RunScriptValue(&beginScript); }
bool CCamera::RunEndScript() { return RunScriptValue(&endScript); }

void CCamera::SetScriptValue(RValue* slot, const RValue* value, const char* caller)
{
    bool accepted = false;
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: accepted = true; break;
    case VALUE_OBJECT: accepted = Value_IsMethod(value); break;
    case VALUE_REF: accepted = uint32_t(value->bits >> 32) == REFTYPE_TAG_SCRIPT; break;
    default: break;
    }
    if (!accepted) {
        RuntimeError("%s :: invalid script reference", caller);
        return;
    }
    if (RValue_Kind(value) == VALUE_OBJECT && proxy == nullptr) proxy = new Camera_GCProxy(this);
    if (proxy == nullptr) {
        RValue_Assign(slot, value);
        return;
    }
    ContextStackScope holder(proxy);
    RValue_Assign(slot, value);
}

void CCamera::SetBeginScript(const RValue* value, const char* caller) { SetScriptValue(&beginScript, value, caller); }
void CCamera::SetEndScript(const RValue* value, const char* caller) { SetScriptValue(&endScript, value, caller); }
void CCamera::SetUpdateScript(const RValue* value, const char* caller)
{
    SetScriptValue(&updateScript, value, caller);
}

// ---- Following

namespace {

// Whether an instance takes part in the game (not marked for deletion, not
// deactivated, no deferred destruction).
bool Followable(const CInstance* instance)
{
    return instance != nullptr && (instance->m_Instflags & INSTANCE_GONE) == 0;
}

CInstance* FindTarget(int32_t target)
{
    if (target >= 100000) {
        CInstance* instance = CInstance_FindById(target);
        return Followable(instance) ? instance : nullptr;
    }
    CObject* object = Object_Get(target);
    if (object == nullptr) return nullptr;
    for (InstanceListNode* node = object->instances.head; node != nullptr; node = node->next)
        if (Followable(node->instance)) return node->instance;
    return nullptr;
}

// One axis of the follow rule: the new position of the view edge.
float FollowAxis(float position, float current, float size, float border, float speed, bool haveRoom,
                 float roomSize)
{
    float next;
    if (2.0f * border >= size)
        next = position - size / 2.0f;
    else if (current > position - border)
        next = position - border;
    else if (position + border > current + size)
        next = position + border - size;
    else
        next = current;
    next = std::max(0.0f, next);
    if (haveRoom && next + size > roomSize) next = roomSize - size;
    if (speed >= 0.0f) {
        if (current > next && current - next > speed) next = current - speed;
        if (next > current && next - current > speed) next = current + speed;
    }
    return next;
}

}  // namespace

void CCamera::Follow()
{
    if (target < 0) return;
    CInstance* instance = FindTarget(target);
    if (instance == nullptr) return;
    // The view follows the box's owner as it is now, not as it was drawn last.
    if ((instance->m_Instflags & INSTANCE_BBOX_DIRTY) != 0) instance->ComputeBoundingBox(true);
    float ix = std::floor(instance->i_x);
    float iy = std::floor(instance->i_y);
    float w = viewWidth;
    float h = viewHeight;
    int32_t roomWidth = 0;
    int32_t roomHeight = 0;
    bool haveRoom = CameraRoom_GetSize(&roomWidth, &roomHeight);
    float newX = FollowAxis(ix, viewX, w, borderX, speedX, haveRoom, float(roomWidth));
    float newY = FollowAxis(iy, viewY, h, borderY, speedY, haveRoom, float(roomHeight));
    viewX = newX;
    viewY = newY;
    float cx = newX + w / 2.0f;
    float cy = newY + h / 2.0f;
    if (projMat.m[11] == 0.0f)
        BuildOrtho(cx, cy);
    else
        BuildPerspective(cx, cy);
}

void CCamera::Update()
{
    int32_t ownId = id;
    if (RunScriptValue(&updateScript)) {
        // The script may have destroyed this very camera.
        if (ownId >= 0 && g_CameraManager.CameraInSlot(ownId) != this) return;
    } else {
        Follow();
    }
    if (viewDirty) Rebuild();
}

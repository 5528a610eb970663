#pragma once
// A camera: what part of a room a view shows. It holds a view rectangle in
// room coordinates with an angle, the view and projection matrices built from
// it (or set directly by scripts) with their inverses, three optional scripts
// run around drawing (begin, end, update), and the rules to follow an object
// or instance within borders at a limited speed.
//
// Cameras are owned by the camera manager (CameraManager.h); a camera's id is
// its slot there.
#include <cstdint>

#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"

class CCamera;
class CInstance;
class IBuffer;
class SavedStateReader;

// The collector's view of a camera: keeps the camera's script values alive
// while they hold methods. Made the first time a method is stored; sits in the
// root container until the camera is released.
class Camera_GCProxy : public GCRootProxy {
public:
    explicit Camera_GCProxy(CCamera* camera);
    // A proxy freed while still attached (a teardown that frees every object)
    // detaches from its camera so the camera never keeps a dangling proxy.
    ~Camera_GCProxy() override;

    // The base marking and, when that marked it, the three script values.
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    CCamera* m_camera;
};

// The centre of the plane and the eye distances the builds use.
constexpr float CAMERA_ORTHO_EYE_Z = -16000.0f;
constexpr float CAMERA_FAR = 32000.0f;
constexpr float CAMERA_DEG_TO_RAD = 0.017453292f;

class CCamera {
public:
    CCamera();
    // Releases the camera (see Release).
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // ---- Matrices.
    // viewMat := matrix with its inverse, then the combined matrix, its
    // inverse and is2D. A singular matrix leaves its inverse as it was.
    void SetViewMat(const Matrix44& matrix);
    void SetProjMat(const Matrix44& matrix);
    // Eye 16000 in front of the plane at (cx, cy), ortho projection of the
    // view size; viewDirty cleared.
    void BuildOrtho(float cx, float cy);
    // Eye viewWidth in front of the plane at (cx, cy), perspective projection
    // that spans the view rectangle there; viewDirty cleared.
    void BuildPerspective(float cx, float cy);
    // Ortho when projMat element 11 is 0, else perspective, about the centre
    // of the view rectangle.
    void Rebuild();
    // Makes the matrices current on the renderer (rebuilding first when the
    // view values changed) and recomputes the frame's cull rectangle. Does not
    // make the camera active.
    void Apply();
    // The update script when there is one, else following the target; then a
    // rebuild when the view values changed.
    void Update();

    // ---- Scripts. Each runs with the manager's script instance as self and
    // other and the camera id as the current event object; true when one ran.
    bool RunBeginScript();
    bool RunEndScript();
    // The setters accept a number (script index, -1 none), a callable method
    // or a script reference; anything else raises
    // "<caller> :: invalid script reference" and keeps the old value.
    void SetBeginScript(const RValue* value, const char* caller);
    void SetEndScript(const RValue* value, const char* caller);
    void SetUpdateScript(const RValue* value, const char* caller);

    // ---- Accessors used by drawing, input and surfaces.
    int32_t GetId() const { return id; }
    float GetViewX() const { return viewX; }
    float GetViewY() const { return viewY; }
    float GetViewWidth() const { return viewWidth; }
    float GetViewHeight() const { return viewHeight; }
    float GetAngle() const { return angle; }
    bool Is2D() const { return is2D; }
    bool IsViewDriven() const { return viewDirty; }
    Matrix44 GetProjMat() const { return projMat; }
    Matrix44 GetViewMat() const { return viewMat; }
    Matrix44 GetViewProjMat() const { return viewProjMat; }
    Matrix44 GetInverseViewProjMat() const { return invViewProjMat; }
    // Write the field only (viewDirty is not set).
    void SetViewX(float value) { viewX = value; }
    void SetViewY(float value) { viewY = value; }
    void SetViewWidth(float value) { viewWidth = value; }
    void SetViewHeight(float value) { viewHeight = value; }
    void SetAngle(float value) { angle = value; }
    // The six matrices and the view rectangle with its angle.
    void CopyViewFrom(const CCamera& source);

    // The camera's record in a saved game: id, the six matrices, the view
    // values, target, the three scripts as numbers (-1 for a method), is2D and
    // viewDirty. Reading stores the matrices as they are.
    void WriteState(IBuffer* buffer) const;
    bool ReadState(SavedStateReader& in);
    // The proxy loses its back reference and leaves the root container; the
    // script values are released and become undefined.
    void Release();

    Camera_GCProxy* proxy = nullptr;
    Matrix44 projMat = Matrix44::Identity();
    Matrix44 viewMat = Matrix44::Identity();
    Matrix44 viewProjMat = Matrix44::Identity();
    Matrix44 invProjMat = Matrix44::Identity();
    Matrix44 invViewMat = Matrix44::Identity();
    Matrix44 invViewProjMat = Matrix44::Identity();
    float viewX = 0.0f;
    float viewY = 0.0f;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    float speedX = 0.0f;  // greatest move per update when following; below 0 no limit
    float speedY = 0.0f;
    float borderX = 0.0f;
    float borderY = 0.0f;
    float angle = 0.0f;  // degrees
    int32_t target = -1;  // object index (below 100000) or instance id; below 0 none
    int32_t id = -1;
    RValue beginScript;   // script index (-1 none) or a method value
    RValue endScript;
    RValue updateScript;
    bool is2D = true;
    bool viewDirty = false;
    bool isClone = false;
    bool keepAtRoomEnd = false;

private:
    void SetScriptValue(RValue* slot, const RValue* value, const char* caller);
    bool RunScriptValue(const RValue* value);
    void CombineMatrices();
    void Follow();
};

// Whether the matrices are plain 2D: projection elements 11, 4, 8, 1, 9, 2, 6
// and view elements 2 and 6 all 0 (a NaN counts as non-zero).
bool Camera_MatricesAre2D(const Matrix44& view, const Matrix44& projection);

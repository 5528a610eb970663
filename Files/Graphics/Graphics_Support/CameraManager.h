#pragma once
// The camera manager: one per process. It owns every camera in a table of
// slots indexed by camera id, keeps the cameras the current room's views use
// (entry 0 the default camera, entries 1..8 views 0..7), knows the camera
// active for drawing, and creates and destroys cameras as rooms start and end.
//
// The slots up to firstDynamicSlot hold the default camera and the view
// cameras of the room assets, made while the game data loads; they live until
// the manager is cleared. Room starts clone
// them; room ends destroy the clones not kept. Cameras made by scripts live
// until destroyed. Main thread only.
#include <cstdint>

#include "Files/Graphics/Graphics_Support/Camera.h"

class CInstance;
class IBuffer;
struct CView;

constexpr int32_t CAMERA_VIEW_ENTRIES = 9;

class CameraManager {
public:
    // Cameras left at process exit stay reachable from the manager; shutdown
    // calls CameraManager_Free.
    CameraManager() = default;
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // A new camera in the first empty slot from firstDynamicSlot up; when
    // none is empty the table doubles and the camera takes the first new slot.
    CCamera* Create();
    // The camera with that id, or null: the last found slot, the view
    // entries, then every slot (a hit there becomes the last found).
    CCamera* GetCamera(int32_t id);
    // The slot holding that id, or -1.
    int32_t FindSlot(int32_t id);
    CCamera* GetActiveCamera() const { return activeCamera; }
    void SetActiveCamera(int32_t id) { activeCamera = GetCamera(id); }
    // Made on first demand.
    CCamera* GetFallbackCamera();
    // Nothing for -1 or an unknown id.
    void Destroy(int32_t id);
    // A camera from a view as read from the ROOM chunk: its rectangle,
    // speeds, borders and followed object, angle 0, built orthographic.
    CCamera* CreateFromView(const CView& view);
    // A copy of the camera with that id (null when none): view values,
    // scripts and matrices, marked as a clone.
    CCamera* CloneCamera(int32_t id);
    // Room start: the script instance, then the view entries.
    void RoomStart();
    // Entry 0 the default camera, entries 1..8 the cameras of the current
    // room's views; nothing without a current room.
    void RefreshViewCameras();
    // Room end: the script instance is dropped, clones not kept are
    // destroyed, the view entries cleared.
    void RoomEnd();
    // Before the game data file is read: every camera released.
    void Clear();
    // Process exit: every camera released, no active camera.
    void Free();
    // After the ROOM chunk: the slots up to the last camera made hold the
    // view cameras of the room assets.
    void MarkAssetCamerasLoaded() { firstDynamicSlot = lastFound; }

    // ---- Saved games (CameraSaveState.cpp): the slot count, then per slot a
    // flag and the camera's record. Reading replaces every camera; false, with
    // a line on the error console, for a damaged block (a camera id outside
    // the saved slots among them).
    void WriteState(IBuffer* buffer);
    bool ReadState(IBuffer* buffer);
    // Puts a camera into a slot (its id becomes the slot), destroying the one
    // there and growing the table as needed; slot -1 takes the first free slot
    // from firstDynamicSlot up; another slot below 0 leaves the camera out.
    void InsertAt(CCamera* camera, int32_t slot);

    // Number of slots and the camera in a slot (null when empty or outside).
    int32_t Capacity() const { return capacity; }
    CCamera* CameraInSlot(int32_t slot) const;

    CCamera* activeCamera = nullptr;
    // Self and other of camera scripts: made at room start (internal object,
    // id 0, in no object list), kept in the root container until dropped.
    CInstance* scriptInstance = nullptr;
    CCamera** cameras = nullptr;  // made with one slot on first use
    int32_t capacity = 1;
    CCamera* viewCameras[CAMERA_VIEW_ENTRIES] = {};
    int32_t firstDynamicSlot = 0;
    int32_t lastFound = -1;
    CCamera* fallbackCamera = nullptr;

private:
    void EnsureTable();
    void ReleaseCamera(int32_t slot);
    // The camera in a slot released, surfaces that use it told.
    void DestroySlot(int32_t slot);
    void DropScriptInstance();
};

extern CameraManager g_CameraManager;

// The frame draw's default camera id (camera_set_default / camera_get_default);
// -1 none.
extern int32_t g_DefaultCameraId;

// Loading: the manager cleared before the game data file is read, then the
// default camera made.
void CameraManager_Reset();
void Camera_CreateDefault();
// Room loading: the camera of a loaded view (its id), and the end of the ROOM
// chunk, after which the cameras made so far belong to the room assets.
int32_t CameraManager_CreateFromView(const CView* view);
void CameraManager_EndRoomLoading();
// Shutdown.
void CameraManager_Free();

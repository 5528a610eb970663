#include "Files/Graphics/Graphics_Support/CameraManager.h"

#include <cstring>

#include "Files/Code/Collector.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Support/CameraRoom.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Class.h"

CameraManager g_CameraManager;
int32_t g_DefaultCameraId = -1;

void CameraManager::EnsureTable()
{
    if (cameras != nullptr) return;
    if (capacity < 1) capacity = 1;
    cameras = new CCamera*[size_t(capacity)]();
}

CCamera* CameraManager::CameraInSlot(int32_t slot) const
{
    if (cameras == nullptr || slot < 0 || slot >= capacity) return nullptr;
    return cameras[slot];
}

CCamera* CameraManager::Create()
{
    EnsureTable();
    int32_t slot = -1;
    for (int32_t i = firstDynamicSlot < 0 ? 0 : firstDynamicSlot; i < capacity; ++i) {
        if (cameras[i] == nullptr) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        int32_t grown = capacity * 2;
        auto** table = new CCamera*[size_t(grown)]();
        std::memcpy(table, cameras, sizeof(CCamera*) * size_t(capacity));
        delete[] cameras;
        cameras = table;
        slot = capacity;
        capacity = grown;
    }
    auto* camera = new CCamera();
    camera->id = slot;
    cameras[slot] = camera;
    lastFound = slot;
    return camera;
}

int32_t CameraManager::FindSlot(int32_t id)
{
    if (CCamera* cached = CameraInSlot(lastFound); cached != nullptr && cached->id == id) return lastFound;
    for (int32_t i = 0; cameras != nullptr && i < capacity; ++i)
        if (cameras[i] != nullptr && cameras[i]->id == id) return i;
    return -1;
}

CCamera* CameraManager::GetCamera(int32_t id)
{
    if (CCamera* cached = CameraInSlot(lastFound); cached != nullptr && cached->id == id) return cached;
    for (CCamera* entry : viewCameras)
        if (entry != nullptr && entry->id == id) return entry;
    if (id == -1) return nullptr;
    for (int32_t i = 0; cameras != nullptr && i < capacity; ++i) {
        if (cameras[i] != nullptr && cameras[i]->id == id) {
            lastFound = i;
            return cameras[i];
        }
    }
    return nullptr;
}

CCamera* CameraManager::GetFallbackCamera()
{
    if (fallbackCamera == nullptr) fallbackCamera = Create();
    return fallbackCamera;
}

void CameraManager::ReleaseCamera(int32_t slot)
{
    CCamera* camera = cameras[slot];
    if (camera == nullptr) return;
    // A stale entry anywhere would point at freed memory.
    if (activeCamera == camera) activeCamera = nullptr;
    if (fallbackCamera == camera) fallbackCamera = nullptr;
    for (CCamera*& entry : viewCameras)
        if (entry == camera) entry = nullptr;
    delete camera;  // releases the proxy and the script values
    cameras[slot] = nullptr;
    if (lastFound == slot) lastFound = -1;
}

void CameraManager::Destroy(int32_t id)
{
    if (id == -1) return;
    int32_t slot = FindSlot(id);
    if (slot < 0) return;
    Surface_ForgetCamera(id);
    ReleaseCamera(slot);
    RefreshViewCameras();
}

CCamera* CameraManager::CreateFromView(const CView& view)
{
    CCamera* camera = Create();
    camera->viewX = view.xview;
    camera->viewY = view.yview;
    camera->viewWidth = view.wview;
    camera->viewHeight = view.hview;
    camera->speedX = float(view.hspeed);
    camera->speedY = float(view.vspeed);
    camera->borderX = float(view.hborder);
    camera->borderY = float(view.vborder);
    camera->angle = 0.0f;
    camera->target = view.object;
    camera->BuildOrtho(camera->viewX + camera->viewWidth * 0.5f, camera->viewY + camera->viewHeight * 0.5f);
    return camera;
}

CCamera* CameraManager::CloneCamera(int32_t id)
{
    CCamera* source = GetCamera(id);
    if (source == nullptr) return nullptr;
    CCamera* camera = Create();
    camera->viewX = source->viewX;
    camera->viewY = source->viewY;
    camera->viewWidth = source->viewWidth;
    camera->viewHeight = source->viewHeight;
    camera->speedX = source->speedX;
    camera->speedY = source->speedY;
    camera->borderX = source->borderX;
    camera->borderY = source->borderY;
    camera->angle = source->angle;
    camera->target = source->target;
    camera->SetBeginScript(&source->beginScript, "camera_set_begin_script");
    camera->SetEndScript(&source->endScript, "camera_set_end_script");
    camera->SetUpdateScript(&source->updateScript, "camera_set_update_script");
    camera->SetViewMat(source->viewMat);
    camera->SetProjMat(source->projMat);
    camera->isClone = true;
    camera->keepAtRoomEnd = source->keepAtRoomEnd;
    return camera;
}

void CameraManager::RoomStart()
{
    if (scriptInstance == nullptr) {
        scriptInstance = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
        // Nothing else refers to it; the root container keeps the collector
        // from freeing it while camera scripts may still run with it.
        GC_AddToRootContainer(AsObject(scriptInstance));
    }
    RefreshViewCameras();
}

void CameraManager::RefreshViewCameras()
{
    if (!CameraRoom_Exists()) return;
    int32_t slot = FindSlot(g_DefaultCameraId);
    viewCameras[0] = g_DefaultCameraId == -1 || slot < 0 ? nullptr : cameras[slot];
    for (int32_t view = 0; view < CAMERA_VIEW_ENTRIES - 1; ++view) {
        int32_t id = CameraRoom_ViewCameraId(view);
        slot = id == -1 ? -1 : FindSlot(id);
        viewCameras[view + 1] = slot < 0 ? nullptr : cameras[slot];
    }
}

void CameraManager::DropScriptInstance()
{
    CInstance* instance = scriptInstance;
    if (instance == nullptr) return;
    scriptInstance = nullptr;
    GC_RemoveFromRootContainer(AsObject(instance));
    // Without the collector nothing else would ever free it.
    if (!GC_IsEnabled()) AsObject(instance)->FreeObject(false);
}

void CameraManager::RoomEnd()
{
    DropScriptInstance();
    for (int32_t i = firstDynamicSlot < 0 ? 0 : firstDynamicSlot; cameras != nullptr && i < capacity; ++i) {
        CCamera* camera = cameras[i];
        if (camera != nullptr && camera->isClone && !camera->keepAtRoomEnd) Destroy(camera->id);
    }
    for (CCamera*& entry : viewCameras) entry = nullptr;
}

void CameraManager::Clear()
{
    for (int32_t i = 0; cameras != nullptr && i < capacity; ++i) ReleaseCamera(i);
    activeCamera = nullptr;
    DropScriptInstance();
    fallbackCamera = nullptr;
    lastFound = -1;
    for (CCamera*& entry : viewCameras) entry = nullptr;
}

void CameraManager::Free()
{
    Clear();
    delete[] cameras;
    cameras = nullptr;
    capacity = 1;
    firstDynamicSlot = 0;
}

void CameraManager_Reset() { g_CameraManager.Clear(); }

void Camera_CreateDefault() { g_DefaultCameraId = g_CameraManager.Create()->id; }

int32_t CameraManager_CreateFromView(const CView* view) { return g_CameraManager.CreateFromView(*view)->id; }

void CameraManager_EndRoomLoading() { g_CameraManager.MarkAssetCamerasLoaded(); }

void CameraManager_Free() { g_CameraManager.Free(); }

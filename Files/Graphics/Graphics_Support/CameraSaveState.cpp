// The cameras of a saved game.
#include <initializer_list>

#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/SavedStateReader.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Support/Camera.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Surface.h"

namespace {

// Bytes of one camera record: 112 four-byte values.
constexpr int64_t kCameraRecordBytes = 112 * 4;

}  // namespace

void CCamera::WriteState(IBuffer* buffer) const
{
    SavedStateWriter out(buffer);
    out.S32(id);
    for (const Matrix44* m : {&projMat, &viewMat, &viewProjMat, &invProjMat, &invViewMat, &invViewProjMat})
        for (float f : m->m) out.F32(f);
    for (float f : {viewX, viewY, viewWidth, viewHeight, speedX, speedY, borderX, borderY, angle}) out.F32(f);
    out.S32(target);
    for (const RValue* script : {&beginScript, &endScript, &updateScript}) out.S32(SavedState_ScriptNumber(script));
    out.Flag(is2D);
    out.Flag(viewDirty);
}

bool CCamera::ReadState(SavedStateReader& in)
{
    id = in.S32();
    for (Matrix44* m : {&projMat, &viewMat, &viewProjMat, &invProjMat, &invViewMat, &invViewProjMat})
        for (float& f : m->m) f = in.F32();
    for (float* f : {&viewX, &viewY, &viewWidth, &viewHeight, &speedX, &speedY, &borderX, &borderY, &angle})
        *f = in.F32();
    target = in.S32();
    for (RValue* script : {&beginScript, &endScript, &updateScript}) RValue_SetReal(script, in.S32());
    is2D = in.Flag();
    viewDirty = in.Flag();
    return in.Ok();
}

void CameraManager::WriteState(IBuffer* buffer)
{
    EnsureTable();
    SavedStateWriter out(buffer);
    out.S32(capacity);
    for (int32_t slot = 0; slot < capacity; ++slot) {
        const CCamera* camera = cameras[slot];
        out.Flag(camera != nullptr);
        if (camera != nullptr) camera->WriteState(buffer);
    }
}

bool CameraManager::ReadState(IBuffer* buffer)
{
    EnsureTable();
    for (int32_t slot = 0; slot < capacity; ++slot) DestroySlot(slot);
    RefreshViewCameras();
    SavedStateReader in(buffer, "cameras");
    const int32_t slots = in.Count(4, "its slot count exceeds the block");
    for (int32_t i = 0; i < slots && in.Ok(); ++i) {
        if (!in.Flag()) continue;
        if (in.BytesLeft() < kCameraRecordBytes) return in.Fail("a camera record ends early");
        auto* camera = new CCamera();
        camera->ReadState(in);
        // An id beyond the saved slots would grow the table without bound.
        if (!in.Ok() || camera->id < 0 || camera->id >= slots) {
            delete camera;
            return in.Fail("a camera id lies outside the saved slots");
        }
        InsertAt(camera, camera->id);
    }
    return in.Ok();
}

void CameraManager::InsertAt(CCamera* camera, int32_t slot)
{
    if (camera == nullptr) return;
    EnsureTable();
    if (slot == -1) {
        for (int32_t i = firstDynamicSlot < 0 ? 0 : firstDynamicSlot; i < capacity; ++i) {
            if (cameras[i] == nullptr) {
                slot = i;
                break;
            }
        }
        if (slot == -1) slot = capacity;
        lastFound = slot;
    }
    if (slot < 0) {
        delete camera;
        return;
    }
    if (slot >= capacity) {
        const int32_t grown = slot >= 2 * capacity ? slot + 16 : 2 * capacity;
        auto** table = new CCamera*[size_t(grown)]();
        for (int32_t i = 0; i < capacity; ++i) table[i] = cameras[i];
        delete[] cameras;
        cameras = table;
        capacity = grown;
    }
    const int32_t found = lastFound;
    DestroySlot(slot);
    lastFound = found;
    camera->id = slot;
    cameras[slot] = camera;
    RefreshViewCameras();
}

void CameraManager::DestroySlot(int32_t slot)
{
    if (cameras[slot] == nullptr) return;
    Surface_ForgetCamera(cameras[slot]->id);
    ReleaseCamera(slot);
}

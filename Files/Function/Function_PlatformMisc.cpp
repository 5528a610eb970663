// Virtual keys, cloud saves, analytics, input recording and the store rating
// of the platform-service family, and the view-to-window point conversions.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/PlatformServices.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/InputRecorder.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

#define PFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

int32_t I(RValue* a, int32_t i) { return ArgAsInt32(a, i); }

// ---- Virtual keys: a handle is the slot index plus 1.
int32_t VirtualKeyIndex(RValue* a)
{
    const int32_t handle = I(a, 0);
    if (handle < 1 || handle > VIRTUAL_KEY_COUNT) {
        RuntimeError("Illegal virtual key handle");
        return -1;
    }
    return handle - 1;
}
PFN(VirtualKeyAdd)
{
    RValue_SetReal(&result, -1.0);
    if (VirtualKey_FindFree() < 0) return;
    const int32_t x = I(a, 0), y = I(a, 1), w = I(a, 2), h = I(a, 3), key = I(a, 4);
    const int32_t index = VirtualKey_Add(x, y, w, h, key);
    RValue_SetReal(&result, index < 0 ? -1.0 : double(index + 1));
}
PFN(VirtualKeyDelete)
{
    const int32_t i = VirtualKeyIndex(a);
    if (i >= 0) VirtualKey_Delete(i);
}
PFN(VirtualKeyShow)
{
    const int32_t i = VirtualKeyIndex(a);
    if (i >= 0) VirtualKey_SetShown(i, true);
}
PFN(VirtualKeyHide)
{
    const int32_t i = VirtualKeyIndex(a);
    if (i >= 0) VirtualKey_SetShown(i, false);
}

// ---- Cloud saves. The identifier is the one the next asynchronous request
// will take; with no service here no request is made and it does not move.
bool CloudArgumentsOk(int32_t argc, RValue* a)
{
    if (argc != 2) {
        RuntimeError("Illegal argument count");
        return false;
    }
    if (RValue_Kind(&a[0]) != VALUE_STRING && RValue_Kind(&a[1]) != VALUE_STRING) {
        RuntimeError("Illegal argument type");
        return false;
    }
    return true;
}

PFN(CloudFileSave)
{
    RValue_SetReal(&result, 0.0);
    if (!CloudArgumentsOk(argc, a)) return;
    const char* name = ArgAsString(a, 0);
    std::string path;
    if (SaveFileExists(name))
        ResolveSavePath(path, name);
    else if (BundleFileExists(name))
        ResolveBundlePath(path, name);
    if (path.empty()) {
        RunConsole_Error().Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    int32_t size = 0;
    char* data = ReadWholeFile(path.c_str(), &size);
    if (data == nullptr) {
        RunConsole_Error().Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    const int32_t id = HTTP_NextRequestId();
    Platform_CloudSaveData(data, ArgAsString(a, 1), &CloudFuncAsync);
    RValue_SetReal(&result, double(id));
    MemoryManager_Free(data);
}

PFN(CloudStringSave)
{
    RValue_SetReal(&result, 0.0);
    if (!CloudArgumentsOk(argc, a)) return;
    const int32_t id = HTTP_NextRequestId();
    const std::string data = ArgAsString(a, 0);
    Platform_CloudSaveData(data.c_str(), ArgAsString(a, 1), &CloudFuncAsync);
    RValue_SetReal(&result, double(id));
}

PFN(CloudSynchronise)
{
    const int32_t id = HTTP_NextRequestId();
    Platform_CloudSynchronise(&CloudFuncAsync);
    RValue_SetReal(&result, double(id));
}

// ---- Analytics.
PFN(AnalyticsEvent) { Platform_AnalyticsEvent(ArgAsString(a, 0)); }

PFN(AnalyticsEventExt)
{
    const std::string name = ArgAsString(a, 0);
    const int32_t pairs = argc > 1 ? (argc - 1) / 2 : 0;
    std::vector<AnalyticsPair> good;
    bool bad = false;
    for (int32_t k = 0; k < pairs; ++k) {
        const RValue& key = a[1 + 2 * k];
        const RValue& value = a[2 + 2 * k];
        if (RValue_Kind(&key) != VALUE_STRING || RValue_Kind(&value) != VALUE_REAL) {
            bad = true;
            continue;
        }
        good.push_back({RValue_StringTextOrEmpty(&key), value.real});
    }
    if (bad) {
        RuntimeError("malformed analytics parameter must be string, number pair");
        return;
    }
    if (good.empty())
        Platform_AnalyticsEvent(name.c_str());
    else
        Platform_AnalyticsEventExt(name.c_str(), int32_t(good.size()), good.data());
}

// ---- Input recording.
PFN(DebugInputRecord) { InputRecorder_StartRecording(I(a, 0)); }
PFN(DebugInputSave) { InputRecorder_Save(ArgAsString(a, 0)); }
PFN(DebugInputPlayback)
{
    InputRecorder_LoadPlayback(ArgAsString(a, 0));
    InputRecorder_StartPlayback();
}

// The four texts are read from the last to the first.
PFN(ShopLeaveRating)
{
    const std::string d = ArgAsString(a, 3);
    const std::string c = ArgAsString(a, 2);
    const std::string b = ArgAsString(a, 1);
    const std::string first = ArgAsString(a, 0);
    Platform_LeaveRating(first.c_str(), b.c_str(), c.c_str(), d.c_str());
}

#undef PFN

}  // namespace

int32_t CloudFuncAsync(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad)
{
    const int64_t size = request->size.load();
    const int64_t offset = request->contentLength.load() < 0 ? 0 : request->contentLength.load();
    const char* data = request->data != nullptr ? reinterpret_cast<const char*>(request->data) : "";
    RunConsole_Error().Output("CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %s.\n",
                              int32_t(size), int32_t(offset), data);
    const size_t cut = size_t(std::min<int64_t>(std::max<int64_t>(offset, 0), size));
    const std::string description(data, request->data != nullptr ? cut : 0);
    std::string payload;
    const bool hasPayload = request->data != nullptr && size - int64_t(cut) >= 1;
    if (hasPayload) payload.assign(data + cut, size_t(size - int64_t(cut)));
    const int32_t s = request->httpStatus.load();
    const char* error = s < 0 && hasPayload ? payload.c_str() : nullptr;
    const char* resultText = s == 0 && hasPayload ? payload.c_str() : nullptr;
    *asyncLoad = CreateDsMap(5, "id", double(request->id), nullptr, "errorString", 0.0, error, "resultString", 0.0,
                             resultText, "status", double(s), nullptr, "description", 0.0,
                             s < 0 ? nullptr : description.c_str());
    return ASYNC_EVENT_CLOUD;
}

float ViewToWindowX(float x, float y)
{
    const float* v = Graphics::GetMatrixSlot(MATRIX_VIEW);
    return x * v[0] + y * v[4] + v[12] + float(Window_GetClientWidth() / 2);
}

float ViewToWindowY(float x, float y)
{
    const float* v = Graphics::GetMatrixSlot(MATRIX_VIEW);
    return x * v[1] + y * v[5] + v[13] + float(Window_GetClientHeight() / 2);
}

void PlatformServices_RegisterMisc()
{
    Function_Register("virtual_key_add", VirtualKeyAdd, 5);
    Function_Register("virtual_key_delete", VirtualKeyDelete, 1);
    Function_Register("virtual_key_show", VirtualKeyShow, 1);
    Function_Register("virtual_key_hide", VirtualKeyHide, 1);
    Function_Register("cloud_file_save", CloudFileSave, 2);
    Function_Register("cloud_string_save", CloudStringSave, 2);
    Function_Register("cloud_synchronise", CloudSynchronise, 0);
    Function_Register("analytics_event", AnalyticsEvent, 1);
    Function_Register("analytics_event_ext", AnalyticsEventExt, -1);
    Function_Register("debug_input_record", DebugInputRecord, 1);
    Function_Register("debug_input_save", DebugInputSave, 1);
    Function_Register("debug_input_playback", DebugInputPlayback, 1);
    Function_Register("shop_leave_rating", ShopLeaveRating, 4);
}

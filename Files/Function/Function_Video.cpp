// The video_* built-ins: the script side of the one video player, and the
// frame surface (with its byte buffer) that video_draw keeps between calls.
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Video/VideoPlayer.h"
#include "Files/Support/FileAreas.h"

namespace {

#define PFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)

// The frame holder: surface id, buffer index, frame width and height; -4 at
// start, -1 once released.
struct FrameHolder {
    int32_t surface = -4;
    int32_t buffer = -4;
    int32_t width = -4;
    int32_t height = -4;
};
FrameHolder g_frame;

int32_t Status() { return int32_t(VideoPlayer_GetStatus()); }

// 0 while a player exists and has not closed; -1 otherwise.
int32_t ErrorCheck() { return int32_t(VideoPlayer_IsClosed()); }

PFN(VideoOpen)
{
    const char* name = ArgAsString(a, 0);
    std::string path;
    if (BundleFileExists(name)) ResolveBundlePath(path, name);
    VideoPlayer_Open(path.empty() ? name : path.c_str());
    RValue_SetReal(&result, 0.0);
}
PFN(VideoClose)
{
    VideoPlayer_Close();
    RValue_SetReal(&result, 0.0);
}
PFN(VideoPause)
{
    VideoPlayer_Pause();
    RValue_SetReal(&result, 0.0);
}
PFN(VideoResume)
{
    VideoPlayer_Resume();
    RValue_SetReal(&result, 0.0);
}
PFN(VideoEnableLoop)
{
    VideoPlayer_SetLoop(ArgAsReal(a, 0));
    RValue_SetReal(&result, 0.0);
}
PFN(VideoSeekTo)
{
    VideoPlayer_Seek(ArgAsReal(a, 0));
    RValue_SetReal(&result, 0.0);
}
PFN(VideoSetVolume)
{
    VideoPlayer_SetVolume(ArgAsReal(a, 0));
    RValue_SetReal(&result, 0.0);
}
PFN(VideoGetDuration) { RValue_SetReal(&result, VideoPlayer_GetDuration()); }
PFN(VideoGetPosition) { RValue_SetReal(&result, VideoPlayer_GetPosition()); }
PFN(VideoGetStatus) { RValue_SetReal(&result, double(Status())); }
PFN(VideoGetFormat) { RValue_SetReal(&result, VideoPlayer_GetFormat()); }
PFN(VideoIsLooping) { RValue_SetReal(&result, VideoPlayer_IsLooping()); }
PFN(VideoGetVolume) { RValue_SetReal(&result, VideoPlayer_GetVolume()); }

void SetSurfaceRef(RValue* value, int32_t id)
{
    RValue_InitRef(value, REFTYPE_TAG_SURFACE, id);
}

void Answer(RValue& result, int32_t check, int32_t surface)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, 3);
    RValue_SetReal(ArrayRef_ItemAt(result.arr, 0), double(check));
    SetSurfaceRef(ArrayRef_ItemAt(result.arr, 1), surface);
    SetSurfaceRef(ArrayRef_ItemAt(result.arr, 2), -1);
}

void DropFrameBuffer()
{
    if (g_frame.buffer >= 0 && GetIBuffer(g_frame.buffer) != nullptr) Buffer_Free(g_frame.buffer);
}

void MakeFrame(int32_t width, int32_t height, bool withoutDepth)
{
    const bool depth = Surface_GetDepthEnabled();
    if (withoutDepth) Surface_SetDepthEnabled(false);
    g_frame.surface = Surface_Create(width, height, -1, SURFACE_RGBA8UNORM);
    if (withoutDepth) Surface_SetDepthEnabled(depth);
    g_frame.buffer = Buffer_Create(width * height * 4, buffer_fixed, 1);
}

PFN(VideoDraw)
{
    RValue_SetReal(&result, 0.0);
    const int32_t status = Status();
    const bool haveSurface = g_frame.surface >= 0 && Surface_Exists(g_frame.surface);
    if (status == 3) {
        Answer(result, ErrorCheck(), haveSurface ? g_frame.surface : -1);
        return;
    }
    if (ErrorCheck() == -1) {
        if (haveSurface) Surface_Free(g_frame.surface, true);
        DropFrameBuffer();
        g_frame = FrameHolder{-1, -1, -1, -1};
        Answer(result, -1, -1);
        return;
    }
    if (!haveSurface) {
        g_frame.width = 1;
        g_frame.height = 1;
        DropFrameBuffer();
        MakeFrame(1, 1, false);
    }
    const int32_t width = int32_t(VideoPlayer_GetWidth());
    const int32_t height = int32_t(VideoPlayer_GetHeight());
    if (width != 0 && height != 0 && (width != g_frame.width || height != g_frame.height)) {
        g_frame.width = width;
        g_frame.height = height;
        if (Surface_Exists(g_frame.surface)) Surface_Free(g_frame.surface, true);
        DropFrameBuffer();
        MakeFrame(g_frame.width, g_frame.height, true);
    }
    IBuffer* buffer = GetIBuffer(g_frame.buffer);
    const int32_t copied =
        buffer != nullptr ? VideoPlayer_ReadFrame(buffer->data, g_frame.width, g_frame.height) : 0;
    if (copied == 0) {
        Answer(result, -1, -1);
        return;
    }
    if (copied == 1) buffer->SetSurface(g_frame.surface, 0);
    Answer(result, ErrorCheck(), g_frame.surface);
}

#undef PFN

}  // namespace

void Video_RegisterBuiltins()
{
    Function_Register("video_open", VideoOpen, 1);
    Function_Register("video_close", VideoClose, 0);
    Function_Register("video_draw", VideoDraw, 0);
    Function_Register("video_set_volume", VideoSetVolume, 1);
    Function_Register("video_pause", VideoPause, 0);
    Function_Register("video_resume", VideoResume, 0);
    Function_Register("video_enable_loop", VideoEnableLoop, 1);
    Function_Register("video_seek_to", VideoSeekTo, 1);
    Function_Register("video_get_duration", VideoGetDuration, 0);
    Function_Register("video_get_position", VideoGetPosition, 0);
    Function_Register("video_get_status", VideoGetStatus, 0);
    Function_Register("video_get_format", VideoGetFormat, 0);
    Function_Register("video_is_looping", VideoIsLooping, 0);
    Function_Register("video_get_volume", VideoGetVolume, 0);
}

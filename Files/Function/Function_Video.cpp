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
#include "Files/Graphics_API/VideoPlayer.h"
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

int32_t Status()
{
    const VideoPlayer* p = Video_Player();
    if (p == nullptr) return 0;
    switch (p->state.load()) {
    case VIDEO_PREPARING: return 1;
    case VIDEO_PLAYING: return 2;
    case VIDEO_PAUSED: return 3;
    default: return 0;
    }
}

// 0 while a player exists and has not closed; -1 otherwise.
int32_t ErrorCheck()
{
    const VideoPlayer* p = Video_Player();
    return p != nullptr && p->state.load() != VIDEO_CLOSED ? 0 : -1;
}

void ExchangeStateIf(int32_t from, int32_t to)
{
    if (VideoPlayer* p = Video_Player()) {
        int32_t expected = from;
        p->state.compare_exchange_strong(expected, to);
    }
}

PFN(VideoOpen)
{
    const char* name = ArgAsString(a, 0);
    std::string path;
    if (BundleFileExists(name)) ResolveBundlePath(path, name);
    Video_Open(path.empty() ? name : path.c_str());
    RValue_SetReal(&result, 0.0);
}
PFN(VideoClose)
{
    Video_RequestClose();
    RValue_SetReal(&result, 0.0);
}
PFN(VideoPause)
{
    ExchangeStateIf(VIDEO_PLAYING, VIDEO_PAUSED);
    RValue_SetReal(&result, 0.0);
}
PFN(VideoResume)
{
    ExchangeStateIf(VIDEO_PAUSED, VIDEO_PLAYING);
    RValue_SetReal(&result, 0.0);
}
PFN(VideoEnableLoop)
{
    if (VideoPlayer* p = Video_Player()) p->loop = ArgAsReal(a, 0) > 0.5;
    RValue_SetReal(&result, 0.0);
}
PFN(VideoSeekTo)
{
    Video_Seek(ArgAsReal(a, 0));
    RValue_SetReal(&result, 0.0);
}
PFN(VideoSetVolume)
{
    Video_SetVolume(ArgAsReal(a, 0));
    RValue_SetReal(&result, 0.0);
}
PFN(VideoGetDuration)
{
    const VideoPlayer* p = Video_Player();
    RValue_SetReal(&result, p != nullptr ? double(p->duration / 10000) : 0.0);
}
PFN(VideoGetPosition)
{
    const VideoPlayer* p = Video_Player();
    RValue_SetReal(&result, p != nullptr ? double(p->position / 10000) : 0.0);
}
PFN(VideoGetStatus) { RValue_SetReal(&result, double(Status())); }
PFN(VideoGetFormat) { RValue_SetReal(&result, 0.0); }
PFN(VideoIsLooping)
{
    const VideoPlayer* p = Video_Player();
    RValue_SetReal(&result, p != nullptr && p->loop ? 1.0 : 0.0);
}
PFN(VideoGetVolume)
{
    const VideoPlayer* p = Video_Player();
    RValue_SetReal(&result, p != nullptr ? p->volume : 1.0);
}

void SetSurfaceRef(RValue* value, int32_t id)
{
    value->bits = (uint64_t(REFTYPE_TAG_SURFACE) << 32) | uint64_t(uint32_t(id));
    value->flags = 0;
    value->kind = VALUE_REF;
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
    const VideoPlayer* p = Video_Player();
    if (p->width != 0 && p->height != 0 && (p->width != g_frame.width || p->height != g_frame.height)) {
        g_frame.width = p->width;
        g_frame.height = p->height;
        if (Surface_Exists(g_frame.surface)) Surface_Free(g_frame.surface, true);
        DropFrameBuffer();
        MakeFrame(g_frame.width, g_frame.height, true);
    }
    IBuffer* buffer = GetIBuffer(g_frame.buffer);
    const int32_t copied =
        buffer != nullptr ? Video_CopyFrame(buffer->data, g_frame.width, g_frame.height) : 0;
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

#pragma once
// The platform-service family: the built-ins through which a game asks the
// system, the device and store or console services for things. On this
// desktop a minority works (system queries, GUI size, links, digests, video,
// virtual keys, input recording); every console, phone and store name stays
// registered and answers a fixed value, so a game written for several
// platforms finds every name.
#include <cstdint>

struct HTTP_REQ_CONTEXT;

// The whole family: the names with bodies and the fixed-answer names of the
// stub list (Files/Function/PlatformStubs.def).
void RegisterPlatformServiceFunctions();
// The Windows-store names: each call prints a warning line and answers 0.
void RegisterWin8UwpFunctions();
// os_type, os_device, os_version, os_browser, browser_width, browser_height:
// read-only.
void RegisterPlatformVariables();

// The members of the family, by area (RegisterPlatformServiceFunctions runs them).
void PlatformQueries_Register();   // system, display, GUI size, devices, pause
void PlatformLinks_Register();     // url_*
void PlatformDigests_Register();   // md5_*, sha1_*, base64_*
void Video_RegisterBuiltins();     // video_*
void PlatformServices_RegisterMisc();  // virtual keys, cloud, analytics, input recording, rating

// The completion of a cloud request: prints the request, builds its map
// ("id", "errorString", "resultString", "status", "description") and answers
// the cloud event's sub-type, 67.
int32_t CloudFuncAsync(HTTP_REQ_CONTEXT* request, void* unused, int32_t* asyncLoad);
constexpr int32_t ASYNC_EVENT_CLOUD = 67;

// A point of the current view carried into window coordinates (the layer
// renderer's clipping rectangle).
float ViewToWindowX(float x, float y);
float ViewToWindowY(float x, float y);

// The stub list's size per answer (tests).
struct PlatformStubCounts {
    int32_t minusOne, zero, win8, uwp;
};
PlatformStubCounts PlatformStubs_Counts();

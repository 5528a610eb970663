#pragma once
// The platform services: the few operations through which the platform-service
// built-ins reach the system (links, locale, screen density, kernel version,
// network state, the device identifier), the hooks that do nothing on a
// desktop (stores, cloud, analytics, orientation, power), and the pause event
// that a deactivated window raises for one frame.
#include <cstdint>
#include <string>

// ---- Hooks that do nothing on this platform.
void Platform_InitServices();
void Platform_ShutdownServices();
void Platform_RegisterServiceFunctions();
void Platform_Tick();
void Platform_SetAllowedOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
int32_t Platform_GetOrientation();
void Platform_SetPowerSave(bool on);
void Platform_AnalyticsEvent(const char* name);
struct AnalyticsPair {
    std::string key;
    double value;
};
void Platform_AnalyticsEventExt(const char* name, int32_t count, const AnalyticsPair* pairs);
int32_t Platform_LeaveRating(const char* a, const char* b, const char* c, const char* d);
// Cloud saves: a service would make a request and call the completion with it
// once finished; there is none here.
struct HTTP_REQ_CONTEXT;
using CloudCompletion = int32_t (*)(HTTP_REQ_CONTEXT* request, void* unused, int32_t* asyncLoad);
void Platform_CloudSaveData(const char* data, const char* description, CloudCompletion done);
void Platform_CloudSynchronise(CloudCompletion done);

// ---- System queries.
// ISO 639 language and ISO 3166 country of the user's locale (LC_ALL,
// LC_MESSAGES, then LANG); "en" and "" for the C locale or none.
std::string Platform_GetLanguage();
std::string Platform_GetRegion();
// The screen's density; 96 when the display cannot say.
float Platform_GetDpiX();
float Platform_GetDpiY();
// The kernel release as major * 65536 + minor; -1 when unknown.
double Platform_GetOSVersion();
// A stable identifier of this machine for this game: an HMAC-SHA-1 of the
// machine id keyed by the game's name, as a GUID (8-4-4-4-12 lower-case hex
// digits), so the machine id itself is never exposed; "NOT SUPPORTED" when the
// machine id cannot be read.
std::string Platform_GetUniqueDeviceId();
// Tests: where the machine id is read (null: "/etc/machine-id").
void Platform_SetMachineIdPath(const char* path);
// Whether some interface other than loopback is up and running with an address.
bool IsNetworkConnected();
// Tests: answers in place of the interface scan (null: the scan again).
void Platform_SetNetworkQuery(bool (*query)());

// ---- Links.
// Opens an address in the user's browser through xdg-open, the address given as
// its one argument (no shell, no command template). '\' becomes '/' and runs of
// slashes collapse (two kept after a scheme's colon, three after "file:").
// 0 when xdg-open was started, 1 otherwise (refusals and failures print a line).
double OpenURL(const char* address);
// The collapsing of OpenURL on its own.
std::string OpenURL_Normalise(const char* address);

// ---- The pause event.
// The window was deactivated with no window of this game taking over.
void PauseEvent_Request();
// Once a frame, right after the input update.
void PauseEvent_Update();
// Whether this frame carries the pause event.
bool PauseEvent_IsPaused();
// Tests: both flags off.
void PauseEvent_Reset();

#include "Files/Function/PlatformServices.h"

#include <SDL2/SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "Files/Buffer/Digest.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Runner/GameHeader.h"

extern char** environ;

// ---- Hooks: nothing to reach on a desktop.
void Platform_InitServices() {}
void Platform_ShutdownServices() {}
void Platform_RegisterServiceFunctions() {}
void Platform_Tick() {}
void Platform_SetAllowedOrientations(bool, bool, bool, bool) {}
int32_t Platform_GetOrientation() { return 0; }
void Platform_SetPowerSave(bool) {}
void Platform_AnalyticsEvent(const char*) {}
void Platform_AnalyticsEventExt(const char*, int32_t, const AnalyticsPair*) {}
int32_t Platform_LeaveRating(const char*, const char*, const char*, const char*) { return 0; }
void Platform_CloudSaveData(const char*, const char*, CloudCompletion) {}
void Platform_CloudSynchronise(CloudCompletion) {}

// ---- Locale.
namespace {

// "en_GB.UTF-8@euro" -> language "en", country "GB".
std::string LocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        // The codeset and modifier say nothing of language or country.
        std::string locale = value;
        locale = locale.substr(0, locale.find_first_of(".@"));
        return locale == "POSIX" ? "C" : locale;
    }
    return "C";
}

}  // namespace

std::string Platform_GetLanguage()
{
    const std::string locale = LocaleName();
    std::string language;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        language += char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (language.empty() || locale == "C" || language.size() > 8) return "en";
    return language;
}

std::string Platform_GetRegion()
{
    const std::string locale = LocaleName();
    const size_t underscore = locale.find('_');
    if (underscore == std::string::npos) return "";
    std::string region;
    for (size_t i = underscore + 1; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
        region += char(std::toupper(static_cast<unsigned char>(locale[i])));
    return region.size() > 8 ? std::string() : region;
}

// ---- Screen density.
namespace {

bool DisplayDpi(float* horizontal, float* vertical)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    float diagonal = 0, h = 0, v = 0;
    if (SDL_GetDisplayDPI(0, &diagonal, &h, &v) != 0 || h <= 0 || v <= 0) return false;
    *horizontal = h;
    *vertical = v;
    return true;
}

}  // namespace

float Platform_GetDpiX()
{
    float h = 96, v = 96;
    return DisplayDpi(&h, &v) ? h : 96.0f;
}

float Platform_GetDpiY()
{
    float h = 96, v = 96;
    return DisplayDpi(&h, &v) ? v : 96.0f;
}

double Platform_GetOSVersion()
{
    utsname name{};
    if (uname(&name) != 0) return -1;
    unsigned major = 0, minor = 0;
    if (std::sscanf(name.release, "%u.%u", &major, &minor) != 2) return -1;
    return double((major & 0xFFFFu) * 65536u + (minor & 0xFFFFu));
}

// ---- The device identifier.
namespace {

std::string g_machineIdPath = "/etc/machine-id";

void HmacSha1(const std::string& key, const std::string& message, uint8_t out[20])
{
    uint8_t block[64] = {};
    if (key.size() > 64) {
        Sha1Context c;
        Sha1_Init(&c);
        Sha1_Update(&c, key.data(), key.size());
        Sha1_Final(&c, block);
    } else {
        std::memcpy(block, key.data(), key.size());
    }
    uint8_t inner[64], outer[64];
    for (int i = 0; i < 64; ++i) {
        inner[i] = uint8_t(block[i] ^ 0x36);
        outer[i] = uint8_t(block[i] ^ 0x5C);
    }
    uint8_t innerDigest[20];
    Sha1Context c;
    Sha1_Init(&c);
    Sha1_Update(&c, inner, 64);
    Sha1_Update(&c, message.data(), message.size());
    Sha1_Final(&c, innerDigest);
    Sha1_Init(&c);
    Sha1_Update(&c, outer, 64);
    Sha1_Update(&c, innerDigest, 20);
    Sha1_Final(&c, out);
}

}  // namespace

void Platform_SetMachineIdPath(const char* path) { g_machineIdPath = path != nullptr ? path : "/etc/machine-id"; }

std::string Platform_GetUniqueDeviceId()
{
    std::ifstream file(g_machineIdPath, std::ios::binary);
    std::string id;
    if (file) std::getline(file, id);
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    if (id.empty()) return "NOT SUPPORTED";
    uint8_t digest[20];
    HmacSha1(g_GameHeader.gameName, id, digest);
    const std::string hex = Digest_Hex(digest, 16);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

// ---- Network state.
namespace {

bool ScanInterfaces()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (ifaddrs* a = list; a != nullptr && !connected; a = a->ifa_next) {
        if (a->ifa_addr == nullptr) continue;
        const int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = a->ifa_flags;
        connected = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return connected;
}

bool (*g_networkQuery)() = &ScanInterfaces;

}  // namespace

void Platform_SetNetworkQuery(bool (*query)()) { g_networkQuery = query != nullptr ? query : &ScanInterfaces; }
bool IsNetworkConnected() { return g_networkQuery(); }

// ---- Links.
std::string OpenURL_Normalise(const char* address)
{
    std::string text = address != nullptr ? address : "";
    for (char& c : text)
        if (c == '\\') c = '/';
    size_t at = text.find("//");
    while (at != std::string::npos) {
        if (at == 0 || text[at - 1] != ':') {
            text.erase(at, 1);
            at = text.find("//", at);
            continue;
        }
        // A scheme's two slashes stay; a file address keeps the root's third.
        size_t keep = at + 2;
        const size_t colon = at - 1;
        size_t start = colon;
        while (start > 0 && std::isalnum(static_cast<unsigned char>(text[start - 1]))) --start;
        if (colon - start == 4 && strncasecmp(text.c_str() + start, "file", 4) == 0 && keep < text.size() &&
            text[keep] == '/')
            ++keep;
        while (keep < text.size() && text[keep] == '/') text.erase(keep, 1);
        at = text.find("//", keep);
    }
    return text;
}

double OpenURL(const char* address)
{
    const std::string url = OpenURL_Normalise(address);
    // xdg-open would read a leading '-' as one of its options.
    if (url.empty() || url[0] == '-') {
        RunConsole_Error().Output("OpenURL: Refused to open an address that starts with '-' or is empty.\n");
        return 1;
    }
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        RunConsole_Error().Output("OpenURL: Failed to start xdg-open.\n");
        return 1;
    }
    // xdg-open hands the address on and ends; reap it without holding the game.
    std::thread([pid]() {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return 0;
}

// ---- The pause event.
namespace {
bool g_pauseRequested = false;
bool g_paused = false;
}  // namespace

void PauseEvent_Request() { g_pauseRequested = true; }

void PauseEvent_Update()
{
    Platform_Tick();
    if (g_pauseRequested) {
        RunConsole_Error().Output("Pause event has been registered for this frame\n");
        g_paused = true;
        g_pauseRequested = false;
    } else if (g_paused) {
        RunConsole_Error().Output("Pause event has been unregistered\n");
        g_paused = false;
    }
}

bool PauseEvent_IsPaused() { return g_paused; }

void PauseEvent_Reset()
{
    g_pauseRequested = false;
    g_paused = false;
}

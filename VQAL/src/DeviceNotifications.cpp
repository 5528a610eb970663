#include "VQAL/src/DeviceNotifications.h"

#include <mutex>

#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "compat/audio/audio_device.h"

namespace {

std::mutex g_lock;
NotificationClient g_client;
int32_t g_listenerId = 0;
bool g_holdsLayer = false;

void OnDeviceEvent(void* user, audiodev::DeviceEvent event, bool capture)
{
    auto* client = static_cast<NotificationClient*>(user);
    if (event == audiodev::DeviceEvent::Added)
        client->OnDeviceAdded(capture);
    else
        client->OnDeviceRemoved(capture);
}

}  // namespace

// An output that appears may be the new default; one that is lost was ours.
// Either way the output is rebuilt on the default at the next tick.
void NotificationClient::OnDeviceAdded(bool capture)
{
    if (!capture) DeviceChangeFlag_Signal();
}

void NotificationClient::OnDeviceRemoved(bool capture)
{
    if (!capture) DeviceChangeFlag_Signal();
}

void DeviceNotifications_Start()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_listenerId != 0) return;
    // Without any audio driver there is nothing to hear changes from; the
    // listener is registered all the same and hears them once the layer runs.
    g_holdsLayer = audiodev::Init();
    g_listenerId = audiodev::AddDeviceListener(OnDeviceEvent, &g_client);
}

void DeviceNotifications_Stop()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_listenerId == 0) return;
    audiodev::RemoveDeviceListener(g_listenerId);
    g_listenerId = 0;
    if (g_holdsLayer) audiodev::Shutdown();
    g_holdsLayer = false;
}

bool DeviceNotifications_IsListening()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_listenerId != 0;
}

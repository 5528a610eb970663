#pragma once
// Listens for audio outputs that appear or are lost and turns each into a
// signal of the device-change flag, which the audio tick takes to rebuild the
// output. The listener never touches a device itself.
class NotificationClient {
public:
    // Called on platform threads. Input (capture) endpoints change nothing.
    void OnDeviceAdded(bool capture);
    void OnDeviceRemoved(bool capture);
};

// Starts listening (and keeps the audio device layer started while it listens);
// later calls do nothing. The first output open calls it.
void DeviceNotifications_Start();
// Stops listening and lets the device layer go; for shut-down and tests.
void DeviceNotifications_Stop();
bool DeviceNotifications_IsListening();

#pragma once
// The platform services as the frame uses them.
//
// Least form until the platform services are built: no pause event exists to
// be registered.

// Registers or unregisters the pause event for this frame, as the game asked.
inline void PauseEvent_UpdateRegistration() {}

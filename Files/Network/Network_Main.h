#pragma once
// Networking and the live-wallpaper link as the frame uses them.
//
// Least form until networking is built: no sockets, no wallpaper link.

// The socket asynchronous events of the update step.
inline void Network_HandleSocketEvents() {}
// The wallpaper link's per-frame processing (live-wallpaper mode only).
inline void Wallpaper_ProcessLink() {}

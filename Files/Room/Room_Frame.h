#pragma once
// The current room as the frame uses it: its layers' animation, its physics
// world, its draw, and the moves of instances between its lists.
//
// Least form until these parts of the room are built: the layers do not move,
// no room has a physics world and nothing is drawn.
#include <cstdint>

#include "Files/Room/Room_Instances.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"

class CInstance;

// Layer scroll speeds and the animation of background, sprite and tilemap elements.
inline void Room_AdvanceLayers() {}
// Whether the current room has a physics world, and its step (game speed in
// frames per second; whether some instance follows a path).
inline bool Room_HasPhysicsWorld() { return false; }
inline void Room_StepPhysics(float /*speed*/, bool /*pathFollowers*/) {}
// The frame draw: views, application surface and GUI pass.
inline void Room_Draw() {}
// Moves every instance whose deactivated flag changed between the room's
// active and deactivated lists.
inline void Room_ApplyActivationChanges() { CRoom_ApplyActivationChanges(Room_Current()); }
// Re-places an instance for its new depth.
inline void Room_PlaceForDepth(CInstance* instance) { CRoom_UpdateInstanceDepth(Room_Current(), instance); }

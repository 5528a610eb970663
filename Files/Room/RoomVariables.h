#pragma once
// What the built-in variables read and write of the current room, the room
// order and the room change: the current room index and transition kind, the
// room's size, caption, persistent flag, views and layers, its active
// instances, and the game speed that room_speed shows.
//
// The room values are those of the current running room (Room_Current); the
// order is the header's, the room change goes through the game-control
// commands, the transition kind and current view are run state, and the game
// speed is the frame timer's. Active instances are walked through the
// instance layer's link to the current room (g_RoomLink), so that events and
// variables agree on them.
#include <cstdint>

#include "Files/Room/Room_Class.h"

class CInstance;

// A view of the current room is the room's own view slot.
using RoomView = CView;

// ---- The room order and the room change.
int32_t RoomVariables_CurrentRoom();
int32_t RoomVariables_FirstRoom();
int32_t RoomVariables_LastRoom();
// Requests the change to that room (the room change command): false, after
// the error, for an index that names no room.
bool RoomVariables_GotoRoom(int32_t roomIndex);
int32_t RoomVariables_TransitionKind();
void RoomVariables_SetTransitionKind(int32_t kind);

// ---- The current room; the accessors below need one (null record: none).
bool RoomVariables_HasRoom();
int32_t RoomVariables_Width();
int32_t RoomVariables_Height();
void RoomVariables_SetWidth(int32_t width);
void RoomVariables_SetHeight(int32_t height);
// Never null: "" when the room has no caption.
const char* RoomVariables_Caption();
// Null clears the caption.
void RoomVariables_SetCaption(const char* caption);
bool RoomVariables_Persistent();
void RoomVariables_SetPersistent(bool persistent);
bool RoomVariables_ViewsEnabled();
void RoomVariables_SetViewsEnabled(bool enabled);
// View 0 .. 7 of the current room.
RoomView* RoomVariables_View(int32_t view);
// The view being drawn.
int32_t RoomVariables_CurrentView();

// ---- The room's active instances, in list order.
int32_t RoomVariables_InstanceCount();
CInstance* RoomVariables_InstanceAt(int32_t position);

// ---- Layers of the current room.
bool RoomVariables_LayerExists(int32_t layerId);
// A layer the room made by itself for a depth.
bool RoomVariables_LayerIsForDepth(int32_t layerId);
// The layer's kind (2 and 4 are UI layers); 0 without such a layer.
int32_t RoomVariables_LayerKind(int32_t layerId);
void RoomVariables_RemoveInstanceFromLayer(CInstance* instance);
void RoomVariables_AddInstanceToLayer(CInstance* instance, int32_t layerId);

// ---- The game speed in frames per second (the frame timer's).
double RoomVariables_GameSpeed();
void RoomVariables_SetGameSpeed(double framesPerSecond);

// ---- Tests: no transition, current view 0, default speed.
void RoomVariables_ResetForTests();

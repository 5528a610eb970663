#pragma once
// What the event and instance layer needs of the current room, until the room
// module takes it over: whether a room exists, whether it is persistent, and
// the heads of its active and deactivated instance lists (linked through
// CInstance::next).
#include <cstdint>

class CInstance;
class CRoom;

struct RoomLink {
    bool exists = false;
    bool persistent = false;
    CInstance* activeHead = nullptr;
    CInstance* deactivatedHead = nullptr;
    // Instances marked for deletion since the last sweep.
    int32_t markedCount = 0;
    // The room object itself, for what needs its physics world.
    CRoom* room = nullptr;
    // The room's own sweep, installed with the current room: the instance
    // layer's sweep hands the work to it.
    void (*sweepRoom)(CRoom* room) = nullptr;
    // Takes an instance out of the room's active or deactivated list (nothing
    // when it is in neither); installed with the current room.
    void (*unlinkInstance)(CRoom* room, CInstance* instance) = nullptr;
};
extern RoomLink g_RoomLink;

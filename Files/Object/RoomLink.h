#pragma once
// What the event and instance layer needs of the current room, until the room
// module takes it over: whether a room exists, whether it is persistent, and
// the head of its active instance list (linked through CInstance::next).
class CInstance;

struct RoomLink {
    bool exists = false;
    bool persistent = false;
    CInstance* activeHead = nullptr;
};
extern RoomLink g_RoomLink;

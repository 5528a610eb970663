#include "Files/Room/Room_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/String.h"
#include "Files/Object/Instance.h"
#include "Files/Object/RoomLink.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/MemoryManager.h"

bool firstRoomSetUp = false;

namespace {

std::vector<CRoom*> g_rooms;         // room assets; null: empty slot
std::vector<char*> g_roomNames;      // parallel to g_rooms
std::vector<CRoom*> g_runningRooms;  // running room of each room index
CRoom* g_currentRoom = nullptr;
int32_t g_currentRoomIndex = -1;

void DeleteRoom(CRoom*& slot)
{
    CRoom* room = slot;
    slot = nullptr;
    if (room == nullptr) return;
    room->Clear();
    delete room;
}

void FreeName(char*& name)
{
    if (name != nullptr && !IsStaticString(name)) MemoryManager_Free(name);
    name = nullptr;
}

// Shrinking deletes the dropped slots; growing adds empty ones.
void ResizeRooms(std::vector<CRoom*>& table, size_t count)
{
    while (table.size() > count) {
        DeleteRoom(table.back());
        table.pop_back();
    }
    table.resize(count, nullptr);
}

void ResizeNames(size_t count)
{
    while (g_roomNames.size() > count) {
        FreeName(g_roomNames.back());
        g_roomNames.pop_back();
    }
    g_roomNames.resize(count, nullptr);
}

void DeleteAll(std::vector<CRoom*>& table)
{
    for (CRoom*& slot : table) DeleteRoom(slot);
    std::vector<CRoom*>().swap(table);
}

void FreeAllNames()
{
    for (char*& name : g_roomNames) FreeName(name);
    std::vector<char*>().swap(g_roomNames);
}

char* NewRoomName(int32_t index)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "__newroom%d", index);
    return String_Duplicate(buffer);
}

}  // namespace

// ---- The current room.

CRoom* Room_Current() { return g_currentRoom; }
int32_t Room_CurrentIndex() { return g_currentRoomIndex; }
void Room_SetCurrentIndex(int32_t index) { g_currentRoomIndex = index; }

void RoomTable_SetCurrent(CRoom* room)
{
    // The room that stops being current keeps what the instance layer did
    // to its lists meanwhile.
    Room_AdoptLink(g_currentRoom);
    g_currentRoom = room;
    g_RoomLink.exists = room != nullptr;
    g_RoomLink.room = room;
    g_RoomLink.sweepRoom = nullptr;
    g_RoomLink.unlinkInstance = nullptr;
    if (room != nullptr) {
        g_RoomLink.sweepRoom = [](CRoom* r) { CRoom_RemoveDestroyedInstances(r, false); };
        g_RoomLink.unlinkInstance = &CRoom_UnlinkInstance;
    }
    g_RoomLink.persistent = room != nullptr && room->persistent != 0;
    g_RoomLink.activeHead = room != nullptr ? room->activeInstances.head : nullptr;
    g_RoomLink.deactivatedHead = room != nullptr ? room->deactivatedInstances.head : nullptr;
}

void Room_SyncLink(CRoom* room)
{
    if (room == nullptr || room != g_currentRoom) return;
    g_RoomLink.persistent = room->persistent != 0;
    g_RoomLink.activeHead = room->activeInstances.head;
    g_RoomLink.deactivatedHead = room->deactivatedInstances.head;
}

void Room_AdoptLink(CRoom* room)
{
    if (room == nullptr || room != g_currentRoom) return;
    auto adopt = [](RoomInstanceList& list, CInstance* head) {
        CInstance* previous = nullptr;
        int32_t count = 0;
        for (CInstance* instance = head; instance != nullptr; instance = instance->next) {
            instance->prev = previous;
            previous = instance;
            ++count;
        }
        list.head = head;
        list.tail = previous;
        list.count = count;
    };
    adopt(room->activeInstances, g_RoomLink.activeHead);
    adopt(room->deactivatedInstances, g_RoomLink.deactivatedHead);
}

// ---- Room assets.

CRoom* Room_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_rooms.size()) return nullptr;
    return g_rooms[size_t(index)];
}

bool Room_Exists(int32_t index) { return Room_Get(index) != nullptr; }
int32_t Room_Count() { return int32_t(g_rooms.size()); }

int32_t Room_CountExisting()
{
    int32_t n = 0;
    for (CRoom* room : g_rooms)
        if (room != nullptr) ++n;
    return n;
}

int32_t Room_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_rooms.size(); ++i) {
        if (g_rooms[i] == nullptr || i >= g_roomNames.size() || g_roomNames[i] == nullptr) continue;
        if (std::strcmp(g_roomNames[i], name) == 0) return int32_t(i);
    }
    return -1;
}

const char* Room_GetName(int32_t index)
{
    if (!Room_Exists(index) || size_t(index) >= g_roomNames.size() || g_roomNames[size_t(index)] == nullptr)
        return "<undefined>";
    return g_roomNames[size_t(index)];
}

int32_t Room_First() { return g_GameHeader.roomOrder.empty() ? -1 : g_GameHeader.roomOrder.front(); }
int32_t Room_Last() { return g_GameHeader.roomOrder.empty() ? -1 : g_GameHeader.roomOrder.back(); }

void Room_CollectIds(std::vector<int32_t>& ids)
{
    for (size_t i = 0; i < g_rooms.size(); ++i)
        if (g_rooms[i] != nullptr) ids.push_back(int32_t(i));
}

int32_t Room_Add()
{
    const int32_t index = int32_t(g_roomNames.size());
    g_roomNames.push_back(NewRoomName(index));
    auto* room = new CRoom();
    room->CreateRuntimeRecord();
    if (g_rooms.size() <= size_t(index)) g_rooms.resize(size_t(index) + 1, nullptr);
    DeleteRoom(g_rooms[size_t(index)]);
    g_rooms[size_t(index)] = room;
    return index;
}

int32_t Room_Duplicate(int32_t index)
{
    CRoom* source = Room_Get(index);
    if (source == nullptr) return -1;
    const int32_t newIndex = int32_t(g_rooms.size());
    ResizeNames(size_t(newIndex));
    g_roomNames.push_back(NewRoomName(newIndex));
    auto* room = new CRoom();
    g_rooms.push_back(room);
    room->ownsRecord = 1;
    room->CopyFrom(source, false, false);
    return newIndex;
}

bool Room_Assign(int32_t index, int32_t sourceIndex)
{
    CRoom* old = Room_Get(index);
    CRoom* source = Room_Get(sourceIndex);
    if (old == nullptr || source == nullptr) return false;
    auto* room = new CRoom();
    g_rooms[size_t(index)] = room;
    room->CopyFrom(source, false, true);
    // Nothing refers to the replaced asset any more (assigning a room to
    // itself copies from it first).
    DeleteRoom(old);
    return true;
}

// ---- Running rooms.

CRoom* Room_GetRunning(int32_t index)
{
    if (index < 0 || size_t(index) >= g_runningRooms.size()) return nullptr;
    return g_runningRooms[size_t(index)];
}

void Room_SetRunning(int32_t index, CRoom* room)
{
    if (index < 0) return;
    if (g_runningRooms.size() <= size_t(index)) g_runningRooms.resize(size_t(index) + 1, nullptr);
    CRoom*& slot = g_runningRooms[size_t(index)];
    if (slot == room) return;
    DeleteRoom(slot);
    slot = room;
}

int32_t Room_RunningCount() { return int32_t(g_runningRooms.size()); }

void Room_ResizeRunningRooms(int32_t count) { ResizeRooms(g_runningRooms, size_t(count > 0 ? count : 0)); }

void Room_SizeRunningRooms() { ResizeRooms(g_runningRooms, g_rooms.size()); }

void Room_FreeRunningRooms() { DeleteAll(g_runningRooms); }

// ---- Loading and shutdown.

bool Room_LoadChunk(ChunkReader& chunk)
{
    uint32_t count = 0;
    if (!chunk.U32(0, count, "room count") || !chunk.CountFits(4, count, 4, "room offsets")) return false;
    ResizeRooms(g_rooms, count);
    ResizeNames(count);
    uint8_t* image = chunk.Image();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        if (!chunk.U32(4 + 4 * i, offset, "room offset")) return false;
        DeleteRoom(g_rooms[i]);
        FreeName(g_roomNames[i]);
        if (offset == 0) continue;
        if (!chunk.FileRange(offset, sizeof(RoomRecord), "room record")) return false;
        if (offset % 4 != 0) return chunk.Fail("room record %u at offset %u is not aligned", i, offset);
        auto* record = reinterpret_cast<RoomRecord*>(image + offset);
        auto* room = new CRoom();
        g_rooms[i] = room;
        if (!room->LoadFromRecord(record, chunk)) return false;
        const char* name = nullptr;
        if (!chunk.Text(record->nameOffset, name, "room name")) return false;
        g_roomNames[i] = String_Duplicate(name);
    }
    CameraManager_EndRoomLoading();
    return true;
}

void Room_ResetTables()
{
    DeleteAll(g_rooms);
    FreeAllNames();
    std::vector<int32_t>().swap(g_GameHeader.roomOrder);
    FrameDraw_Reset();
}

void Room_FreeAll()
{
    RoomTable_SetCurrent(nullptr);
    g_currentRoomIndex = -1;
    DeleteAll(g_runningRooms);
    DeleteAll(g_rooms);
    std::vector<int32_t>().swap(g_GameHeader.roomOrder);
    FreeAllNames();
}

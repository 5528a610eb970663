#pragma once
// A room with one instance whose asynchronous events (HTTP 62, dialog 63,
// save and load 72)
// record what async_load holds while they run: every key with its value as
// text, and the "response_headers" map's entries as they are during the event
// (the map is destroyed right after it).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Conversion.h"
#include "Files/Code/String.h"
#include "Files/IO/Http.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/EventPasses.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "tests/Files/Object/CollisionTestSupport.h"

struct SeenAsyncEvent {
    int32_t subType = 0;
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> headers;
    std::string Get(const std::string& key) const
    {
        auto it = values.find(key);
        return it != values.end() ? it->second : "<absent>";
    }
};

inline std::string ValueText(const RValue* value)
{
    if (RValue_Kind(value) == VALUE_STRING) return RValue_StringTextOrEmpty(value);
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", RValue_ToReal(value));
    return text;
}

inline std::map<std::string, std::string> MapSnapshot(int32_t index)
{
    std::map<std::string, std::string> out;
    DsLock lock;
    CDS_Map* map = DS_MapAt(index);
    if (map == nullptr) return out;
    for (MapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(&e->key))
        out[ValueText(&e->key)] = ValueText(&e->value);
    return out;
}

inline std::vector<SeenAsyncEvent>& SeenAsyncEvents()
{
    static std::vector<SeenAsyncEvent> seen;
    return seen;
}

inline void RecordAsyncEvent(CInstance*, CInstance*)
{
    SeenAsyncEvent event;
    event.subType = g_EventNumber;
    event.values = MapSnapshot(g_AsyncLoadMapIndex);
    auto it = event.values.find("response_headers");
    if (it != event.values.end()) event.headers = MapSnapshot(std::stoi(it->second));
    SeenAsyncEvents().push_back(event);
}

class AsyncEventTest : public CollisionRoomTest {
protected:
    void SetUp() override
    {
        CollisionRoomTest::SetUp();
        HTTP_ResetForTests();
        SeenAsyncEvents().clear();
        m_room = new CRoom();
        RoomTable_SetCurrent(m_room);
        LoadObjects({CollisionObject("oAsync", -1, false, {{EVENT_OTHER, 62, 1}, {EVENT_OTHER, 63, 1}, {EVENT_OTHER, 72, 1}})});
        Object_ForEach([](CObject* object) {
            for (int32_t i = 0; i < object->events.Capacity(); ++i) {
                const auto& entry = object->events.At(i);
                if (entry.hash != 0 && entry.value->code != nullptr) entry.value->code->m_functionEntry = &kAsync;
            }
        });
        Make(0, 0, 0);
    }
    void TearDown() override
    {
        HTTP_ResetForTests();
        DeleteCurrentRoom(m_room);
        CollisionRoomTest::TearDown();
    }

    static std::vector<SeenAsyncEvent> TakeEvents()
    {
        std::vector<SeenAsyncEvent> events = SeenAsyncEvents();
        SeenAsyncEvents().clear();
        return events;
    }

    static inline const CompiledCodeEntry kAsync{"pkx_IO_async_test", reinterpret_cast<CompiledFunction>(&RecordAsyncEvent),
                                                 nullptr};
    CRoom* m_room = nullptr;
};

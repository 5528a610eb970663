#pragma once
// What was running when an error happened, as the error report names it.
//
// The event dispatcher, the room code and the shader compiler keep these
// records current; the runtime error report only reads them.
#include <cstdint>

constexpr int32_t EVENT_CONTEXT_ROOM_CREATION = -2;  // a room's creation code
constexpr int32_t EVENT_CONTEXT_NONE = -1;           // outside every event
constexpr int32_t EVENT_CONTEXT_TIMELINE = 100000;   // a timeline moment

struct EventContext {
    int32_t eventType;    // an event type, or one of the EVENT_CONTEXT_ values
    int32_t eventNumber;  // the event number; the moment for a timeline
    int32_t objectIndex;  // the object running the code; the timeline index for a timeline
    int32_t actionIndex;  // the running action of the event, from 0
    int32_t roomIndex;    // the current room, -1 between rooms
};

// Starts as {EVENT_CONTEXT_NONE, 0, -1, 0, -1}.
extern EventContext g_CurrentEvent;

struct ShaderCompileContext {
    const char* shaderName;  // null before any shader was compiled
    bool fragment;           // compiling the fragment (else the vertex) shader
};
extern ShaderCompileContext g_ShaderCompileContext;

// Names of the assets a report mentions; "<undefined>" when there is none.
const char* EventContext_ObjectName(int32_t objectIndex);
const char* EventContext_RoomName(int32_t roomIndex);
const char* EventContext_TimelineName(int32_t timelineIndex);

void EventContext_ResetForTests();

#include "Files/Debug/EventContext.h"

#include "Files/Function/AssetNames.h"

EventContext g_CurrentEvent = {EVENT_CONTEXT_NONE, 0, -1, 0, -1};
ShaderCompileContext g_ShaderCompileContext = {nullptr, false};

namespace {

// Asset kinds as the reference tags number them.
constexpr int kAssetObject = 0;
constexpr int kAssetRoom = 3;
constexpr int kAssetTimeline = 7;

const char* NameOr(int32_t index, int kind)
{
    const char* name = index >= 0 ? Asset_GetName(index, kind) : nullptr;
    return name != nullptr ? name : "<undefined>";
}

}  // namespace

const char* EventContext_ObjectName(int32_t objectIndex) { return NameOr(objectIndex, kAssetObject); }
const char* EventContext_RoomName(int32_t roomIndex) { return NameOr(roomIndex, kAssetRoom); }
const char* EventContext_TimelineName(int32_t timelineIndex) { return NameOr(timelineIndex, kAssetTimeline); }

void EventContext_ResetForTests()
{
    g_CurrentEvent = {EVENT_CONTEXT_NONE, 0, -1, 0, -1};
    g_ShaderCompileContext = {nullptr, false};
}

#include "Files/Room/RoomVariables.h"

#include "Files/Code/String.h"
#include "Files/Object/Instance.h"
#include "Files/Object/RoomLink.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Run/GameControl.h"
#include "Platform/MemoryManager.h"

namespace {

// Only called behind RoomVariables_HasRoom (the built-in variables check first).
CRoom& Current() { return *Room_Current(); }

}  // namespace

int32_t RoomVariables_CurrentRoom() { return Room_CurrentIndex(); }
int32_t RoomVariables_FirstRoom() { return Room_First(); }
int32_t RoomVariables_LastRoom() { return Room_Last(); }
bool RoomVariables_GotoRoom(int32_t roomIndex) { return Command_GotoRoom(roomIndex); }
int32_t RoomVariables_TransitionKind() { return g_RunState.transitionKind; }
void RoomVariables_SetTransitionKind(int32_t kind) { g_RunState.transitionKind = kind; }

bool RoomVariables_HasRoom() { return Room_Current() != nullptr; }
int32_t RoomVariables_Width() { return Current().width; }
int32_t RoomVariables_Height() { return Current().height; }
void RoomVariables_SetWidth(int32_t width) { Current().width = width; }
void RoomVariables_SetHeight(int32_t height) { Current().height = height; }
const char* RoomVariables_Caption()
{
    const char* caption = Current().caption;
    return caption != nullptr ? caption : "";
}

void RoomVariables_SetCaption(const char* caption)
{
    CRoom& room = Current();
    char* copy = String_Duplicate(caption);
    MemoryManager_Free(room.caption);
    room.caption = copy;
}

bool RoomVariables_Persistent() { return Current().persistent != 0; }

void RoomVariables_SetPersistent(bool persistent)
{
    Current().persistent = persistent ? 1 : 0;
    // The instance layer reads the flag through its link.
    g_RoomLink.persistent = persistent;
}

bool RoomVariables_ViewsEnabled() { return Current().enableViews != 0; }
void RoomVariables_SetViewsEnabled(bool enabled) { Current().enableViews = enabled ? 1 : 0; }

RoomView* RoomVariables_View(int32_t view)
{
    CRoom& room = Current();
    return room.View(uint32_t(view) < uint32_t(ROOM_VIEW_COUNT) ? view : 0);
}

int32_t RoomVariables_CurrentView() { return g_RunState.currentView; }

int32_t RoomVariables_InstanceCount()
{
    if (Room_Current() == nullptr) return -1;
    int32_t count = 0;
    for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr; instance = instance->next) ++count;
    return count;
}

CInstance* RoomVariables_InstanceAt(int32_t position)
{
    if (Room_Current() == nullptr || position < 0) return nullptr;
    CInstance* instance = g_RoomLink.activeHead;
    for (int32_t i = 0; instance != nullptr && i < position; ++i) instance = instance->next;
    return instance;
}

bool RoomVariables_LayerExists(int32_t) { return false; }
bool RoomVariables_LayerIsForDepth(int32_t) { return false; }
int32_t RoomVariables_LayerKind(int32_t) { return 0; }

void RoomVariables_RemoveInstanceFromLayer(CInstance* instance)
{
    if (instance != nullptr) instance->m_Instflags &= ~INSTANCE_ON_LAYER;
}

void RoomVariables_AddInstanceToLayer(CInstance* instance, int32_t layerId)
{
    if (instance == nullptr || !RoomVariables_LayerExists(layerId)) return;
    instance->m_Instflags |= INSTANCE_ON_LAYER;
}

double RoomVariables_GameSpeed() { return FrameTimer_GetFPS(); }
void RoomVariables_SetGameSpeed(double framesPerSecond) { FrameTimer_SetFPS(framesPerSecond); }

void RoomVariables_ResetForTests()
{
    g_RunState.transitionKind = 0;
    g_RunState.currentView = 0;
    FrameTimer_SetFPS(0.0);
}

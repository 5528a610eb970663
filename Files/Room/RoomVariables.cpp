#include "Files/Room/RoomVariables.h"

#include <string>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Object/Instance.h"
#include "Files/Object/RoomLink.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Run/RunnerState.h"

namespace {

struct RoomRecord {
    int32_t currentRoom = -1;
    int32_t firstRoom = -1;
    int32_t lastRoom = -1;
    int32_t transitionKind = 0;
    int32_t width = 640;
    int32_t height = 480;
    std::string caption;
    bool viewsEnabled = false;
    int32_t currentView = 0;
    RoomView views[ROOM_VIEW_COUNT];
};

RoomRecord& Record()
{
    static RoomRecord record;
    return record;
}

}  // namespace

int32_t RoomVariables_CurrentRoom() { return Record().currentRoom; }
int32_t RoomVariables_FirstRoom() { return Record().firstRoom; }
int32_t RoomVariables_LastRoom() { return Record().lastRoom; }

bool RoomVariables_GotoRoom(int32_t roomIndex)
{
    if (PendingRoom == -100 || PendingRoom == -400) {
        DebugConsole_Printf("Unable to change room when exiting the game\n");
        return false;
    }
    RoomRecord& record = Record();
    record.transitionKind = 0;
    PendingRoom = roomIndex;
    // Rooms are numbered in the order's range until the registry exists.
    if (record.firstRoom < 0 || roomIndex < 0 || roomIndex > record.lastRoom) {
        PendingRoom = -400;
        RuntimeError("Unexisting room number: %d", roomIndex);
        return false;
    }
    return true;
}

int32_t RoomVariables_TransitionKind() { return Record().transitionKind; }
void RoomVariables_SetTransitionKind(int32_t kind) { Record().transitionKind = kind; }

bool RoomVariables_HasRoom() { return g_RoomLink.exists; }
int32_t RoomVariables_Width() { return Record().width; }
int32_t RoomVariables_Height() { return Record().height; }
void RoomVariables_SetWidth(int32_t width) { Record().width = width; }
void RoomVariables_SetHeight(int32_t height) { Record().height = height; }
const char* RoomVariables_Caption() { return Record().caption.c_str(); }
void RoomVariables_SetCaption(const char* caption) { Record().caption = caption != nullptr ? caption : ""; }
bool RoomVariables_Persistent() { return g_RoomLink.persistent; }
void RoomVariables_SetPersistent(bool persistent) { g_RoomLink.persistent = persistent; }
bool RoomVariables_ViewsEnabled() { return Record().viewsEnabled; }
void RoomVariables_SetViewsEnabled(bool enabled) { Record().viewsEnabled = enabled; }

RoomView* RoomVariables_View(int32_t view)
{
    return uint32_t(view) < uint32_t(ROOM_VIEW_COUNT) ? &Record().views[view] : &Record().views[0];
}

int32_t RoomVariables_CurrentView() { return Record().currentView; }

int32_t RoomVariables_InstanceCount()
{
    if (!g_RoomLink.exists) return -1;
    int32_t count = 0;
    for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr; instance = instance->next) ++count;
    return count;
}

CInstance* RoomVariables_InstanceAt(int32_t position)
{
    if (!g_RoomLink.exists || position < 0) return nullptr;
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
    Record() = RoomRecord{};
    FrameTimer_SetFPS(0.0);
}

void RoomVariables_SetOrderForTests(int32_t first, int32_t last, int32_t current)
{
    RoomRecord& record = Record();
    record.firstRoom = first;
    record.lastRoom = last;
    record.currentRoom = current;
}

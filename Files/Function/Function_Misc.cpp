#include "Files/Function/Function_Misc.h"

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Variable.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"

namespace {

constexpr int32_t kAlarmCount = 12;
constexpr int32_t kUserEventBase = 10;

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

void F_EventInherited(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) { EventInherited(self, other); }

void F_EventPerform(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t type = ArgAsInt32(args, 0);
    const int32_t number = ArgAsInt32(args, 1);
    RValue_SetBool(&result, EventPerform(self, other, type, number));
}

void F_EventPerformObject(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t object = ArgAsInt32(args, 0);
    const int32_t type = ArgAsInt32(args, 1);
    const int32_t number = ArgAsInt32(args, 2);
    RValue_SetBool(&result, EventPerformObject(self, other, object, type, number));
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    EventUser(self, other, ArgAsInt32(args, 0));
}

void F_EventPerformAsync(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t number = ArgAsInt32(args, 0);
    const int32_t map = ArgAsInt32(args, 1);
    PostAsyncEvent(map, number);
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t index = ArgAsInt32(args, 0);
    if (index < 0 || index >= kAlarmCount || !IsInstance(self)) return RValue_SetReal(&result, -1.0);
    RValue_SetRealFromInt(&result, self->GetAlarm(index));
}

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t index = ArgAsInt32(args, 0);
    const int32_t value = ArgAsInt32(args, 1);
    if (index < 0 || index >= kAlarmCount || !IsInstance(self)) return;
    self->SetAlarm(index, value);
}

void RegisterEventBuiltins()
{
    Function_Register("event_inherited", &F_EventInherited, 0);
    Function_Register("event_perform", &F_EventPerform, 2);
    Function_Register("event_perform_async", &F_EventPerformAsync, 2);
    Function_Register("event_user", &F_EventUser, 1);
    Function_Register("event_perform_object", &F_EventPerformObject, 3);
}

void RegisterAlarmBuiltins()
{
    Function_Register("alarm_set", &F_AlarmSet, 2);
    Function_Register("alarm_get", &F_AlarmGet, 1);
}

}  // namespace

void EventInherited(CInstance* self, CInstance* other)
{
    // The running event's object is the one whose code runs (an ancestor when
    // the event is inherited), so its parent is one level further up.
    CObject* object = Object_Get(g_EventObject);
    if (object == nullptr) {
        RuntimeError("Attempt to dispatch event on non-instance object");
        return;
    }
    PerformEvent(self, other, object->parentIndex, g_EventType, g_EventNumber, false);
}

bool EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number)
{
    return PerformEventSafe(self, other, type, number);
}

bool EventPerformObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number)
{
    return PerformEvent(self, other, objectIndex, type, number, false);
}

bool EventUser(CInstance* self, CInstance* other, int32_t n)
{
    // No range check; a huge n wraps rather than overflowing.
    return PerformEventSafe(self, other, EVENT_OTHER, int32_t(uint32_t(n) + uint32_t(kUserEventBase)));
}

void RegisterFlexPanelFunctions() {}

void Misc_RegisterBuiltins(const MiscExtensionRegistrars* extension)
{
    const MiscExtensionRegistrars none{};
    const MiscExtensionRegistrars& hooks = extension != nullptr ? *extension : none;
    auto run = [](void (*registrar)()) {
        if (registrar != nullptr) registrar();
    };
    RegisterFlexPanelFunctions();
    RegisterEventBuiltins();
    run(hooks.externals);
    Window_RegisterHandleBuiltins();
    run(hooks.postMessage);
    Debug_RegisterOutputBuiltins();
    Gif_RegisterBuiltins();
    RegisterAlarmBuiltins();
    Variable_RegisterBuiltins();
    Debug_RegisterCollectorBuiltins();
    Clipboard_RegisterBuiltins();
    Date_RegisterBuiltins();
    Debug_RegisterSpeedBuiltins();
    run(hooks.extensions);
}

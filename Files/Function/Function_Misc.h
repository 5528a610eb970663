#pragma once
// The event and alarm built-ins and the miscellaneous family's registrar.
//
// event_inherited runs the parent's version of the running event (the parent
// of the object whose code is running, so nested calls climb one level each);
// event_perform runs an event of self's own object and reports a script
// exception that leaves it as unhandled; event_perform_object runs the named
// object's event on self and lets an exception pass to the caller; event_user
// runs Other event 10 + n; event_perform_async posts an asynchronous event
// with a ds_map; alarm_get and alarm_set read and write self's twelve alarms.
#include <cstdint>

class CInstance;

// Direct entries for compiled code; each answers as its built-in.
void EventInherited(CInstance* self, CInstance* other);
bool EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number);
bool EventPerformObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
bool EventUser(CInstance* self, CInstance* other, int32_t n);

// The flex-panel family: it has no built-ins here yet.
void RegisterFlexPanelFunctions();
// The registrars of the external-library and extension built-ins, which live
// with the extension packages; any may be null.
struct MiscExtensionRegistrars {
    void (*externals)();      // external_define, external_call, external_free
    void (*postMessage)();    // window_post_message
    void (*extensions)();     // the extension_* queries
};
// The miscellaneous family, in its registration order: flex panels, events,
// the external built-ins, the window handles, window_post_message, debug
// output, GIFs, alarms, variables and structs, the collector, the clipboard,
// dates, the game speed and the extension queries.
void Misc_RegisterBuiltins(const MiscExtensionRegistrars* extension = nullptr);

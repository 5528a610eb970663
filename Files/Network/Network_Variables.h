#pragma once
// What the built-in variables read of the asynchronous event machinery, the
// rollback layer and the live-wallpaper link: the ds_map indices of the
// asynchronous event being dispatched (async_load), of the event data map
// (event_data) and of the purchase data map (iap_data), and the registrars of
// the rollback and wallpaper variables.
//
// Least form until networking, rollback and the wallpaper link are built: no
// map is being dispatched (-1), rollback does not run and no wallpaper
// configuration exists.
#include <cstdint>

#include "Files/Code/Value.h"
#include "Files/Variable/BuiltinVariables.h"

struct AsyncEventMaps {
    int32_t asyncLoad = -1;
    int32_t eventData = -1;
    int32_t iapData = -1;
};
inline AsyncEventMaps g_AsyncEventMaps{};

namespace network_variables_detail {
inline bool ReadZero(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 0.0);
    return true;
}
inline bool ReadMinusOne(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, -1.0);
    return true;
}
inline bool ReadUndefined(CInstance*, int32_t, RValue* out)
{
    RValue_ReleaseIfRef(out);
    RValue_InitUndefined(out);
    return true;
}
inline bool ReadEmptyText(CInstance*, int32_t, RValue* out)
{
    RValue_AssignString(out, "");
    return true;
}
}  // namespace network_variables_detail

// Read-only, in this order: rollback_current_frame, rollback_confirmed_frame,
// rollback_event_id, rollback_event_param, rollback_game_running,
// rollback_api_server.
inline void BuiltinVariables_RegisterRollback()
{
    using namespace network_variables_detail;
    BuiltinVariable_Add("rollback_current_frame", &ReadZero, nullptr);
    BuiltinVariable_Add("rollback_confirmed_frame", &ReadZero, nullptr);
    BuiltinVariable_Add("rollback_event_id", &ReadMinusOne, nullptr);
    BuiltinVariable_Add("rollback_event_param", &ReadUndefined, nullptr);
    BuiltinVariable_Add("rollback_game_running", &ReadZero, nullptr);
    BuiltinVariable_Add("rollback_api_server", &ReadEmptyText, nullptr);
}

// Read-only: wallpaper_config, wallpaper_subscription_data.
inline void BuiltinVariables_RegisterWallpaper()
{
    using namespace network_variables_detail;
    BuiltinVariable_Add("wallpaper_config", &ReadUndefined, nullptr);
    BuiltinVariable_Add("wallpaper_subscription_data", &ReadUndefined, nullptr);
}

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
#include "Files/Support/DS_Handles.h"
#include "Files/Variable/BuiltinVariables.h"

// async_load itself is the data-structure table's g_AsyncLoadMapIndex.
struct AsyncEventMaps {
    int32_t eventData = -1;
    int32_t iapData = -1;
};
inline AsyncEventMaps g_AsyncEventMaps{};

// Read-only, in this order: rollback_current_frame, rollback_confirmed_frame,
// rollback_event_id, rollback_event_param, rollback_game_running,
// rollback_api_server.
inline void BuiltinVariables_RegisterRollback()
{
    BuiltinVariable_Add("rollback_current_frame", &BuiltinVariable_ReadZero, nullptr);
    BuiltinVariable_Add("rollback_confirmed_frame", &BuiltinVariable_ReadZero, nullptr);
    BuiltinVariable_Add("rollback_event_id", &BuiltinVariable_ReadMinusOne, nullptr);
    BuiltinVariable_Add("rollback_event_param", &BuiltinVariable_ReadUndefined, nullptr);
    BuiltinVariable_Add("rollback_game_running", &BuiltinVariable_ReadZero, nullptr);
    BuiltinVariable_Add("rollback_api_server", &BuiltinVariable_ReadEmptyText, nullptr);
}

// Read-only: wallpaper_config, wallpaper_subscription_data.
inline void BuiltinVariables_RegisterWallpaper()
{
    BuiltinVariable_Add("wallpaper_config", &BuiltinVariable_ReadUndefined, nullptr);
    BuiltinVariable_Add("wallpaper_subscription_data", &BuiltinVariable_ReadUndefined, nullptr);
}

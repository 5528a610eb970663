// The whole built-in table as start-up registers it: every family once, so
// no name is registered twice (lookups take the first entry and would hide a
// later one), apart from the one platform name registered twice on purpose.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

#include "Files/Code/Function.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/FunctionRegistry.h"
#include "Files/Runner/GameHeader.h"
#include "support/ConsoleCapture.h"

namespace {

TEST(FunctionRegistryTest, EveryFamilyRegistersItsNamesOnce)
{
    Function_FreeTable();
    {
        ConsoleCapture quiet;
        Function_RegisterAll();
    }
    std::map<std::string, int32_t> seen;
    for (int32_t i = 0; i < Function_Count(); ++i) ++seen[Function_Entry(i)->name];
    for (const auto& [name, count] : seen)
        EXPECT_EQ(count, name == "psn_account_id_for_pad" ? 2 : 1) << name;
    int32_t id = -1;
    for (const char* name : {"show_message", "get_open_filename", "highscore_add", "keyboard_check", "url_open",
                             "md5_file", "video_draw", "virtual_key_add", "xboxone_get_user", "win8_share_url",
                             "show_debug_message", "window_device", "gc_collect", "game_set_speed", "clipboard_get_text"})
        EXPECT_TRUE(Function_Lookup(name, &id)) << name;
    Function_FreeTable();
}

TEST(FunctionRegistryTest, TheMiscellaneousFamilyKeepsItsOrderAndDropsExternalsUnderSteam)
{
    auto position = [](const char* name) {
        int32_t id = -1;
        return Function_Lookup(name, &id) ? id : -1;
    };
    Function_FreeTable();
    {
        ConsoleCapture quiet;
        Function_RegisterAll();
    }
    const char* order[] = {"event_user", "external_define", "window_handle", "window_post_message",
                           "show_debug_message", "gif_open", "alarm_set", "game_set_speed", "extension_exists"};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(position(order[i - 1]), position(order[i])) << order[i - 1] << " before " << order[i];
    for (const bool header : {false, true}) {
        g_RunOptions.steam = !header;
        g_GameHeader.externalCallsOff = header;
        Function_FreeTable();
        {
            ConsoleCapture quiet;
            Function_RegisterAll();
        }
        for (const char* name : {"external_define", "external_call", "external_free"}) EXPECT_EQ(position(name), -1) << name;
        EXPECT_GE(position("extension_get_option_value"), 0);
    }
    g_RunOptions.steam = false;
    g_GameHeader.externalCallsOff = false;
    Function_FreeTable();
}

}  // namespace

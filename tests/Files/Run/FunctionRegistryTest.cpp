// The whole built-in table as start-up registers it: every family once, so
// no name is registered twice (lookups take the first entry and would hide a
// later one), apart from the one platform name registered twice on purpose.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Files/Code/Function.h"
#include "Files/Run/FunctionRegistry.h"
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

}  // namespace

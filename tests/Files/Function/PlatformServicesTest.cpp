// The platform-service family: the fixed-answer names, the system queries,
// the GUI size, network modes, the pause event, virtual keys, cloud and
// analytics checks, and video without a player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "BuiltinTestSupport.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/PlatformServices.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/IO/IO_Input.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Files/Video/VideoPlayer.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

class PlatformServicesTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        g_ErrorDialogsSuppressed = true;
        RegisterPlatformServiceFunctions();
        RegisterWin8UwpFunctions();
    }
    void TearDown() override
    {
        FrameDraw_Reset();
        PauseEvent_Reset();
        Platform_SetNetworkQuery(nullptr);
        Platform_SetMachineIdPath(nullptr);
        g_GameHeader.gameName.clear();
        BuiltinTest::TearDown();
    }

    // The registered entries whose handler is the named one's.
    static std::vector<std::string> SharingHandlerWith(const char* name)
    {
        BuiltinFunction wanted = nullptr;
        for (int32_t i = 0; i < Function_Count(); ++i)
            if (std::string(Function_Entry(i)->name) == name) wanted = Function_Entry(i)->function;
        std::vector<std::string> names;
        for (int32_t i = 0; i < Function_Count(); ++i)
            if (Function_Entry(i)->function == wanted) names.push_back(Function_Entry(i)->name);
        return names;
    }

    std::map<std::string, std::string> MapOf(const RValue& reference)
    {
        std::map<std::string, std::string> out;
        EXPECT_EQ(uint32_t(reference.bits >> 32), REFTYPE_TAG_DS_MAP);
        DsLock lock;
        CDS_Map* map = DS_MapAt(int32_t(uint32_t(reference.bits)));
        if (map == nullptr) return out;
        for (MapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(&e->key)) {
            const std::string key = RValue_StringTextOrEmpty(&e->key);
            const uint32_t kind = RValue_Kind(&e->value);
            out[key] = kind == VALUE_STRING ? RValue_StringTextOrEmpty(&e->value)
                       : kind == VALUE_PTR  ? "<pointer>"
                                            : std::to_string(e->value.real);
        }
        map->Destroy();
        return out;
    }
};

TEST_F(PlatformServicesTest, TheFamilyRegistersEveryNameOnceWithTheStubListsSharingFourAnswers)
{
    // 79 bodied names (pkx_release_mode is the core family's), 455 fixed
    // answers (one name twice), then 54 store names.
    EXPECT_EQ(Function_Count(), 534 + 54);
    const PlatformStubCounts counts = PlatformStubs_Counts();
    EXPECT_EQ(counts.minusOne, 402);
    EXPECT_EQ(counts.zero, 53);
    EXPECT_EQ(counts.win8, 33);
    EXPECT_EQ(counts.uwp, 21);
    EXPECT_EQ(SharingHandlerWith("xboxone_get_user").size(), 402u);
    EXPECT_EQ(SharingHandlerWith("achievement_login").size(), 53u);
    EXPECT_EQ(SharingHandlerWith("win8_share_url").size(), 33u);
    EXPECT_EQ(SharingHandlerWith("uwp_appbar_enable").size(), 21u);
    const std::vector<std::string> minusOne = SharingHandlerWith("xboxone_get_user");
    EXPECT_EQ(std::count(minusOne.begin(), minusOne.end(), "psn_account_id_for_pad"), 2);

    // Every name answers its value with no arguments and with more than any registers.
    ConsoleCapture quiet;
    const std::pair<const char*, double> groups[] = {
        {"xboxone_get_user", -1.0}, {"achievement_login", 0.0}, {"win8_share_url", 0.0}, {"uwp_appbar_enable", 0.0}};
    for (const auto& [member, answer] : groups) {
        for (const std::string& name : SharingHandlerWith(member)) {
            EXPECT_EQ(CallReal(name.c_str(), {}), answer) << name;
            Args many;
            for (int32_t i = 0; i < 13; ++i) many.Add(i % 2 == 0 ? Real(i) : RValue(Str("x")));
            TestValue result;
            Call(result, name.c_str(), many);
            EXPECT_TRUE(RValue_Kind(&result.v) == VALUE_REAL && result.v.real == answer) << name;
        }
    }

    // Names keep their registered counts.
    const std::map<std::string, int32_t> registered = {{"switch_controller_support_set_all", 8},
                                                       {"xboxone_fire_event", -1},
                                                       {"clickable_add_ext", 8},
                                                       {"win8_secondarytile_pin", 8},
                                                       {"uwp_appbar_add_element", 7},
                                                       {"os_is_network_connected", 0},
                                                       {"analytics_event_ext", -1}};
    for (const auto& [name, count] : registered) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Lookup(name.c_str(), &id)) << name;
        EXPECT_EQ(Function_Entry(id)->argCount, count) << name;
    }
}

TEST_F(PlatformServicesTest, FixedAnswersIgnoreTheirArgumentsAndStoreNamesWarnAtEveryCall)
{
    RValue none{};
    none.kind = VALUE_UNDEFINED;
    for (const char* name : {"xboxone_get_user", "switch_controller_support_set_all", "achievement_post",
                             "extension_stubfunc_real", "extension_stubfunc_string", "win8_share_url",
                             "uwp_livetile_tile_clear"}) {
        SCOPED_TRACE(name);
        const bool minusOne = std::string(name).rfind("xbox", 0) == 0 || std::string(name).rfind("switch", 0) == 0;
        for (int32_t argc : {0, 1, 12}) {
            Args args;
            for (int32_t i = 0; i < argc; ++i) args.Add(i % 2 == 0 ? RValue(Str("x")) : none);
            TestValue result;
            Call(result, name, args);
            if (std::string(name) == "extension_stubfunc_string") {
                ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_STRING));
                EXPECT_STREQ(RValue_StringTextOrEmpty(&result.v), "");
            } else {
                ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REAL));
                EXPECT_EQ(result.v.real, minusOne ? -1.0 : 0.0);
            }
        }
    }
    ConsoleCapture console;
    CallReal("win8_share_url", {});
    CallReal("win8_share_url", {});
    CallReal("uwp_appbar_enable", {});
    EXPECT_EQ(console.text(),
              "Windows8 functionality not supported\nWindows8 functionality not supported\n"
              "Windows UWP functionality not supported\n");
}

TEST_F(PlatformServicesTest, OsInfoHoldsTheAdapterAndADeviceIdThatNeverShowsTheMachineId)
{
    // A keyed digest with a known answer: HMAC-SHA-1("Jefe", "what do ya want for nothing?").
    const std::string machineId = TempPath("machine-id");
    std::ofstream(machineId) << "what do ya want for nothing?\n";
    Platform_SetMachineIdPath(machineId.c_str());
    g_GameHeader.gameName = "Jefe";
    TestValue info;
    Call(info, "os_get_info", {});
    std::map<std::string, std::string> map = MapOf(info.v);
    EXPECT_EQ(map["udid"], "effcdf6a-e5eb-2fa2-d274-16d5f184df9c");
    EXPECT_EQ(map["is64bit"], std::to_string(1.0));
    for (const char* key : {"video_adapter_description", "video_adapter_vendorid", "video_adapter_sharedsystemmemory"})
        EXPECT_EQ(map.count(key), 1u) << key;
    EXPECT_EQ(map["video_d3d11_device"], "<pointer>");

    // Another game sees another identifier; no machine id at all says so.
    g_GameHeader.gameName = "Halvane";
    TestValue other;
    Call(other, "os_get_info", {});
    const std::string udid = MapOf(other.v)["udid"];
    EXPECT_NE(udid, "effcdf6a-e5eb-2fa2-d274-16d5f184df9c");
    EXPECT_TRUE(std::regex_match(udid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    std::remove(machineId.c_str());
    EXPECT_EQ(Platform_GetUniqueDeviceId(), "NOT SUPPORTED");
}

TEST_F(PlatformServicesTest, GuiSizeFollowsTheSizeOrTheWindowOverTheScale)
{
    EXPECT_EQ(CallReal("display_set_gui_size", {Real(640), Real(360)}), 0.0);
    EXPECT_EQ(CallReal("display_get_gui_width", {}), 640.0);
    EXPECT_EQ(CallReal("display_get_gui_height", {}), 360.0);
    EXPECT_FALSE(g_FrameDraw.guiMaximise);

    TestValue r;
    Call(r, "display_set_gui_maximise", {Real(2), Real(2)});
    EXPECT_TRUE(RValue_Kind(&r.v) == VALUE_UNDEFINED);
    EXPECT_EQ(CallReal("display_get_gui_width", {}), double(Window_GetClientWidth() / 2));
    EXPECT_EQ(CallReal("display_get_gui_height", {}), double(Window_GetClientHeight() / 2));

    Call(r, "display_set_gui_maximize", {Real(-1), Real(-1)});
    EXPECT_TRUE(g_FrameDraw.guiMaximise);
    EXPECT_EQ(g_FrameDraw.guiScaleX, 1.0f);
    EXPECT_EQ(g_FrameDraw.guiScaleY, 1.0f);
    Call(r, "display_set_gui_maximise", {Real(2)});
    EXPECT_EQ(g_FrameDraw.guiScaleX, 2.0f);
    EXPECT_EQ(g_FrameDraw.guiScaleY, 1.0f);
    EXPECT_EQ(g_FrameDraw.guiOffsetX, GUI_OFFSET_NONE);
    Call(r, "display_set_gui_maximise", {Real(1), Real(1), Real(5), Real(6)});
    EXPECT_EQ(g_FrameDraw.guiOffsetX, 5.0f);
    EXPECT_EQ(g_FrameDraw.guiOffsetY, 6.0f);
}

TEST_F(PlatformServicesTest, ApplicationSurfaceSwitchesKeepTheSizeWhenTurnedOff)
{
    const ApplicationSurfaceState saved = g_ApplicationSurface;
    g_ApplicationSurface.width = 320;
    g_ApplicationSurface.height = 200;
    TestValue r;
    Call(r, "application_surface_enable", {Real(0.5)});
    EXPECT_EQ(CallReal("application_surface_is_enabled", {}), 0.0);
    EXPECT_EQ(g_ApplicationSurface.keptWidth, 320);
    EXPECT_EQ(g_ApplicationSurface.keptHeight, 200);
    // Turning it on while it is off keeps the remembered size.
    g_ApplicationSurface.width = 1;
    Call(r, "application_surface_enable", {Real(1)});
    EXPECT_EQ(CallReal("application_surface_is_enabled", {}), 1.0);
    EXPECT_EQ(g_ApplicationSurface.keptWidth, 320);
    Call(r, "application_surface_draw_enable", {Real(0)});
    EXPECT_FALSE(g_ApplicationSurface.drawEnabled);
    Call(r, "application_get_position", {});
    ASSERT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayRef_Length(r.v.arr), 4);
    g_ApplicationSurface = saved;
    EXPECT_EQ(CallReal("os_lock_orientation", {Real(1)}), 0.0);
    EXPECT_EQ(CallReal("os_set_orientation_lock", {Real(1), Real(0)}), 0.0);
}

TEST_F(PlatformServicesTest, DevicePositionsOutsideTheTenDevicesAnswerZeroOrNothing)
{
    EXPECT_EQ(CallReal("device_mouse_raw_x", {Real(10)}), 0.0);
    EXPECT_EQ(CallReal("device_mouse_raw_y", {Real(-1)}), 0.0);
    TestValue r;
    Call(r, "device_mouse_x_to_gui", {Real(10)});
    EXPECT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_UNDEFINED));
    Call(r, "device_mouse_y_to_gui", {Real(-1)});
    EXPECT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_TRUE(std::isfinite(CallReal("device_mouse_x_to_gui", {Real(0)})));
}

TEST_F(PlatformServicesTest, EveryNetworkModeAsksTheSameStateAndOthersAreErrors)
{
    for (bool connected : {true, false}) {
        Platform_SetNetworkQuery(connected ? +[] { return true; } : +[] { return false; });
        TestValue r;
        Call(r, "os_is_network_connected", {});
        ASSERT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_BOOL));
        EXPECT_EQ(r.v.real != 0, connected);
        for (double mode : {0.0, 1.0, 2.0, 3.0}) {
            Call(r, "os_is_network_connected", {Real(mode)});
            EXPECT_EQ(r.v.real != 0, connected) << mode;
        }
    }
    TestValue r;
    Call(r, "os_is_network_connected", {Real(4)});
    EXPECT_EQ(TakeError(), "os_is_network_connected called with unsupported attempt_connection parameter (4)\n");
}

TEST_F(PlatformServicesTest, APauseRequestLastsOneFrame)
{
    ConsoleCapture console;
    PauseEvent_Update();
    EXPECT_EQ(CallReal("os_is_paused", {}), 0.0);
    PauseEvent_Request();
    PauseEvent_Update();
    EXPECT_EQ(CallReal("os_is_paused", {}), 1.0);
    PauseEvent_Update();
    EXPECT_EQ(CallReal("os_is_paused", {}), 0.0);
    PauseEvent_Update();
    EXPECT_EQ(console.text(), "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(PlatformServicesTest, VirtualKeysTakeTheLowestFreeSlotAndRefuseBadHandles)
{
    VirtualKey_CreateTable();
    for (int32_t i = 1; i <= VIRTUAL_KEY_COUNT; ++i)
        ASSERT_EQ(CallReal("virtual_key_add", {Real(0), Real(0), Real(10),
                                               Real(10), Real(65)}),
                  double(i));
    EXPECT_EQ(CallReal("virtual_key_add", {Real(0), Real(0), Real(1), Real(1),
                                           Real(65)}),
              -1.0);
    TestValue r;
    Call(r, "virtual_key_delete", {Real(5)});
    EXPECT_EQ(CallReal("virtual_key_add", {Real(1), Real(2), Real(3), Real(4),
                                           Real(66)}),
              5.0);
    EXPECT_EQ(VirtualKey_Table()[4].x2, 4);
    EXPECT_EQ(VirtualKey_Table()[4].keyCode, 66);
    for (double bad : {0.0, 129.0}) {
        Call(r, "virtual_key_delete", {Real(bad)});
        EXPECT_EQ(TakeError(), "Illegal virtual key handle") << bad;
        Call(r, "virtual_key_show", {Real(bad)});
        EXPECT_EQ(TakeError(), "Illegal virtual key handle") << bad;
    }
    Call(r, "virtual_key_show", {Real(5)});
    EXPECT_EQ(VirtualKey_Table()[4].flags, VIRTUAL_KEY_ACTIVE | VIRTUAL_KEY_SHOWN);
    Call(r, "virtual_key_hide", {Real(5)});
    EXPECT_EQ(VirtualKey_Table()[4].flags, VIRTUAL_KEY_ACTIVE);
    VirtualKey_FreeTable();
}

TEST_F(PlatformServicesTest, CloudAndAnalyticsCheckTheirArguments)
{
    HTTP_ResetForTests();
    const double next = double(HTTP_NextRequestId());
    EXPECT_EQ(CallReal("cloud_string_save", {Str("data"), Str("desc")}), next);
    EXPECT_EQ(CallReal("cloud_string_save", {Real(5), Str("desc")}), next);
    EXPECT_EQ(CallReal("cloud_synchronise", {}), next);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(CallReal("cloud_string_save", {Real(5), Real(6)}), 0.0);
    EXPECT_EQ(TakeError(), "Illegal argument type");
    EXPECT_EQ(CallReal("cloud_string_save", {Str("data")}), 0.0);
    EXPECT_EQ(TakeError(), "Illegal argument count");
    {
        ConsoleCapture console;
        EXPECT_EQ(CallReal("cloud_file_save", {Str("no_such_file.sav"), Str("desc")}), 0.0);
        EXPECT_EQ(console.text(), "ERROR!!! :: Failed to open file: no_such_file.sav\n");
    }

    RValue whole{}, flag{};
    RValue_InitInt64(&whole, 3);
    RValue_InitBool(&flag, true);
    TestValue r;
    Call(r, "analytics_event_ext", {Str("level"), Str("score"), whole});
    EXPECT_EQ(TakeError(), "malformed analytics parameter must be string, number pair");
    Call(r, "analytics_event_ext", {Str("level"), Str("score"), Real(3), Str("won"), flag});
    EXPECT_EQ(TakeError(), "malformed analytics parameter must be string, number pair");
    Call(r, "analytics_event_ext", {Str("level"), Str("unpaired")});
    Call(r, "analytics_event_ext", {Str("level"), Str("score"), Real(3)});
    EXPECT_EQ(TakeError(), "");
}

TEST_F(PlatformServicesTest, WithoutAPlayerVideoAnswersItsEmptyValues)
{
    TestValue frame;
    Call(frame, "video_draw", {});
    ASSERT_EQ(RValue_Kind(&frame.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(ArrayRef_ItemAt(frame.v.arr, 0)->real, -1.0);
    for (int32_t i : {1, 2}) {
        const RValue* surface = ArrayRef_ItemAt(frame.v.arr, i);
        EXPECT_EQ(RValue_Kind(surface), uint32_t(VALUE_REF));
        EXPECT_EQ(surface->bits, (uint64_t(REFTYPE_TAG_SURFACE) << 32) | 0xFFFFFFFFu);
    }
    const std::map<std::string, double> answers = {{"video_get_duration", 0}, {"video_get_position", 0},
                                                   {"video_get_status", 0},   {"video_get_format", 0},
                                                   {"video_is_looping", 0},   {"video_get_volume", 1}};
    for (const auto& [name, value] : answers) EXPECT_EQ(CallReal(name.c_str(), {}), value) << name;
    ConsoleCapture console;
    EXPECT_EQ(CallReal("video_open", {Str("intro.mp4")}), 0.0);
    EXPECT_EQ(CallReal("video_pause", {}), 0.0);
    EXPECT_EQ(CallReal("video_get_status", {}), 0.0);
    EXPECT_EQ(console.text(), "Failed to create media source resolver for file. Error: FFFFFFFE.\n"
                              "Failed to get file video source. Error: FFFFFFFE.\n");
    VideoPlayer_Shutdown();
}

TEST_F(PlatformServicesTest, SystemAnswersHaveTheirForms)
{
    EXPECT_GE(CallReal("get_timer", {}), 0.0);
    EXPECT_EQ(CallText("os_get_config", {}), g_GameHeader.configName);
    EXPECT_EQ(CallReal("code_is_compiled", {}), 1.0);
    EXPECT_GT(CallReal("display_get_dpi_x", {}), 0.0);
    const char* saved = std::getenv("LC_ALL");
    const std::string kept = saved != nullptr ? saved : "";
    const char* locales[][3] = {{"en_GB.UTF-8", "en", "GB"}, {"C.UTF-8", "en", ""}, {"POSIX", "en", ""},
                                {"pt_BR@euro", "pt", "BR"},  {"de", "de", ""}};
    for (const auto& l : locales) {
        setenv("LC_ALL", l[0], 1);
        EXPECT_EQ(CallText("os_get_language", {}), l[1]) << l[0];
        EXPECT_EQ(CallText("os_get_region", {}), l[2]) << l[0];
    }
    if (saved != nullptr)
        setenv("LC_ALL", kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(CallText("url_get_domain", {Str("http://x")}), "localhost");
}

}  // namespace

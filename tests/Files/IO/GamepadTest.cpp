#include <SDL2/SDL.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Function/Function_Gamepad.h"
#include "Files/IO/Gamepad.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/MainThread.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Files/Variable/VariableNames.h"
#include "tests/Files/Function/BuiltinTestCall.h"
#include "tests/Files/IO/GamepadTestSupport.h"

namespace {

struct PadEvent {
    int32_t subType;
    std::string type;
    int32_t padIndex;
};

// The posted events waiting on the request list, taken off it.
std::vector<PadEvent> TakeEvents()
{
    std::vector<PadEvent> out;
    {
        std::lock_guard<std::recursive_mutex> lock(HttpMutex());
        for (HTTP_REQ_CONTEXT* c = HTTP_ListHead(); c != nullptr; c = c->next) {
            const auto* posted = static_cast<const PostedAsyncEvent*>(c->userData);
            PadEvent e{posted->subType, "", -99};
            DsLock ds;
            if (CDS_Map* map = DS_MapAt(posted->mapIndex)) {
                for (MapEntry* m = map->FindFirst(); m != nullptr; m = map->FindNext(&m->key)) {
                    const std::string key = RValue_StringTextOrEmpty(&m->key);
                    if (key == "event_type") e.type = RValue_StringTextOrEmpty(&m->value);
                    if (key == "pad_index") e.padIndex = int32_t(m->value.real);
                }
            }
            out.push_back(e);
        }
    }
    HTTP_ResetForTests();
    return out;
}

// ---- The record on its own.

class GamepadRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HTTP_ResetForTests();
        pad = Gamepad_Create(16, 4);
    }
    void TearDown() override
    {
        Gamepad_Destroy(pad);
        HTTP_ResetForTests();
    }
    GamepadDevice* pad = nullptr;
};

TEST_F(GamepadRecordTest, DeadZoneShapesAxes)
{
    struct Case {
        float deadzone, raw, want;
    };
    const Case cases[] = {
        {0.2f, 0.6f, 0.5f}, {0.2f, 0.1f, 0.0f}, {0.2f, -0.6f, -0.5f}, {0.0f, 0.3f, 0.3f},
        {1.0f, 0.3f, 0.0f}, {1.0f, -1.0f, -1.0f}, {0.0f, 1.5e-5f, 1.5e-5f}, {0.001f, 1.5e-5f, 0.0f},
    };
    for (const Case& c : cases) {
        pad->axisDeadzone = c.deadzone;
        const float axes[4] = {c.raw, c.raw, 0, 0};
        Gamepad_SetValues(pad, nullptr, axes);
        EXPECT_NEAR(Gamepad_AxisValue(pad, 0), c.want, 1e-6) << c.deadzone << " " << c.raw;
        EXPECT_NEAR(Gamepad_AxisValue(pad, 1 | 0x8000), -c.want, 1e-6);  // negated last
    }
    EXPECT_EQ(Gamepad_AxisValue(pad, -1), 0.0f);
    EXPECT_EQ(Gamepad_AxisValue(pad, 4), 0.0f);
}

TEST_F(GamepadRecordTest, ButtonsPressReleaseThresholdAndAxisHalves)
{
    float buttons[16] = {};
    buttons[12] = 1.0f;
    buttons[10] = 0.4f;
    Gamepad_SetValues(pad, buttons, nullptr);
    EXPECT_TRUE(Gamepad_ButtonDown(pad, 12));
    EXPECT_TRUE(Gamepad_ButtonPressed(pad, 12));
    EXPECT_FALSE(Gamepad_ButtonDown(pad, 10));  // below the 0.5 threshold
    Gamepad_SetValues(pad, buttons, nullptr);
    EXPECT_TRUE(Gamepad_ButtonDown(pad, 12));
    EXPECT_FALSE(Gamepad_ButtonPressed(pad, 12));  // one frame only
    pad->buttonThreshold = 0.3f;
    EXPECT_TRUE(Gamepad_ButtonDown(pad, 10));
    buttons[12] = 0.0f;
    Gamepad_SetValues(pad, buttons, nullptr);
    EXPECT_TRUE(Gamepad_ButtonReleased(pad, 12));
    EXPECT_FALSE(Gamepad_ButtonDown(pad, -3));
    EXPECT_FALSE(Gamepad_ButtonDown(pad, 16));

    // A button code with 0x1000 reads an axis half; 0x2000 the negative one.
    pad->axisDeadzone = 0.25f;
    const float axes[4] = {-0.8f, 0.2f, 0.9f, 0};
    Gamepad_SetValues(pad, nullptr, axes);
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(pad, 0x1000 | 0x2000 | 0), 0.8f);
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(pad, 0x1000 | 0), 0.0f);
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(pad, 0x1000 | 1), 0.0f);  // inside the dead zone
    EXPECT_TRUE(Gamepad_ButtonPressed(pad, 0x1000 | 2));
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(pad, 0x1000 | 12), 0.0f);  // an axis code with 0x1000 reads a button
}

TEST(GamepadCodes, TranslationPerSlot)
{
    struct Case {
        int32_t slot, code, button, axis;
    };
    const Case cases[] = {
        {0, 32769, 12, 0},  {4, 32769, 0, 32769},  {0, 32778, 4, 0},     {4, 32778, 9, 32778},
        {0, 32784, 3, 0},   {4, 32784, 15, 32784}, {0, 32799, -1, 0},    {4, 32799, 16, 32799},
        {4, 32810, 27, 32810}, {0, 32800, -1, 0},  {4, 32900, 32900, 32900}, {0, 7, 7, 7},
        {0, 32785, -1, 0},  {0, 32786, -1, 1 | 0x8000}, {0, 32788, -1, 3 | 0x8000}, {4, 32786, 32786, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Gamepad_TranslateButtonCode(c.slot, c.code), c.button) << c.slot << " " << c.code;
        EXPECT_EQ(Gamepad_TranslateAxisCode(c.slot, c.code), c.axis) << c.slot << " " << c.code;
    }
}

TEST_F(GamepadRecordTest, ConnectionEventsAndZeroing)
{
    GamepadTable_Resize(3);
    GamepadTable_Set(2, pad);
    Gamepad_SetConnected(pad, true);
    Gamepad_SetConnected(pad, true);  // no change, no event
    const float buttons[16] = {1, 1, 1};
    const float axes[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    Gamepad_SetValues(pad, buttons, axes);
    Gamepad_SetValues(pad, buttons, axes);
    GamepadTable_AnnounceConnected();
    Gamepad_SetConnected(pad, false);
    GamepadTable_Set(2, nullptr);
    Gamepad_SetConnected(pad, true);  // in no slot

    const std::vector<PadEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 4u);
    const std::pair<const char*, int32_t> want[] = {
        {"gamepad discovered", 2}, {"gamepad discovered", 2}, {"gamepad lost", 2}, {"gamepad discovered", -1}};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].subType, 75);
        EXPECT_EQ(events[i].type, want[i].first);
        EXPECT_EQ(events[i].padIndex, want[i].second);
    }
    EXPECT_EQ(pad->buttonValues[0], 0.0f);
    EXPECT_EQ(pad->buttonPrev[0], 0.0f);
    EXPECT_EQ(pad->axisPrev[3], 0.0f);
    GamepadTable_Resize(0);

    std::string longText(2000, 'x');
    Gamepad_SetDescription(pad, longText.c_str());
    EXPECT_EQ(std::strlen(pad->description), size_t(GAMEPAD_DESCRIPTION_SIZE - 1));
}

// ---- Built-ins and SDL virtual devices under the dummy drivers.

BuiltinResult PadCall(const char* name, std::initializer_list<Arg> list = {})
{
    int32_t id = -1;
    if (!Function_Lookup(name, &id)) {
        Gamepad_RegisterBuiltins();
        Function_Lookup(name, &id);
    }
    const char* found = nullptr;
    BuiltinFunction function = nullptr;
    int32_t count = 0;
    Function_GetByIndex(id, &found, &function, &count);
    std::vector<RValue> arguments = MakeArguments(list);
    BuiltinResult result = CallFunction(function, name, arguments);
    for (RValue& value : arguments) RValue_ReleaseIfRef(&value);
    return result;
}

struct Rumble {
    int calls = 0;
    uint16_t low = 0, high = 0;
};

int SDLCALL RecordRumble(void* user, Uint16 low, Uint16 high)
{
    auto* r = static_cast<Rumble*>(user);
    ++r->calls;
    r->low = low;
    r->high = high;
    return 0;
}

// One attached virtual device and the handle through which the test moves it.
class VirtualDevice {
public:
    VirtualDevice(SDL_JoystickType type, int axes, int buttons, int hats, uint16_t vendor, uint16_t product,
                  Rumble* rumble = nullptr)
    {
        SDL_VirtualJoystickDesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = Uint16(type);
        desc.naxes = Uint16(axes);
        desc.nbuttons = Uint16(buttons);
        desc.nhats = Uint16(hats);
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = "Virtual Test Device";
        desc.userdata = rumble;
        if (rumble != nullptr) desc.Rumble = &RecordRumble;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        m_id = SDL_JoystickGetDeviceInstanceID(index);
        m_joystick = SDL_JoystickOpen(index);
    }
    ~VirtualDevice() { Detach(); }
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(m_joystick, button, down ? 1 : 0); }
    void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(m_joystick, axis, value); }
    void Hat(int hat, uint8_t value) { SDL_JoystickSetVirtualHat(m_joystick, hat, value); }
    void Detach()
    {
        if (m_joystick == nullptr) return;
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == m_id) SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_JoystickID m_id = -1;
    SDL_Joystick* m_joystick = nullptr;
};

class GamepadDevicesTest : public MappingListTest {
protected:
    void SetUp() override
    {
        MappingListTest::SetUp();
        MainThread_Register();
        HTTP_ResetForTests();
        g_GameHeader.runtimeOptions = ~uint64_t(0);
        g_RunOptions.noDirectInput = false;
        Gamepad_SetWindowActiveForTests(true);
        Gamepad_RegisterBuiltins();
        GamepadMapping_FreeList();  // each test names the mappings it needs
        DirectInputPads_Create();
        XInput_Init();
        TakeEvents();
    }
    void TearDown() override
    {
        Gamepads_Shutdown();
        HTTP_ResetForTests();
        Function_FreeTable();
        VariableNames_SetTablesExistForTests(false);
        RuntimeError_ClearLast();
        g_RunOptions.noDirectInput = false;
        MappingListTest::TearDown();
    }
    // A device-change message, then one frame's poll.
    static void DeviceChange()
    {
        Gamepads_OnDeviceChange(true);
        XInput_Poll();
    }
};

TEST_F(GamepadDevicesTest, ControllerFillsSlotZeroAndReadsThroughTheBuiltins)
{
    Rumble rumble;
    VirtualDevice device(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0, 0, 0, &rumble);
    DeviceChange();
    std::vector<PadEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "gamepad discovered");
    EXPECT_EQ(events[0].padIndex, 0);
    EXPECT_EQ(PadCall("gamepad_is_connected", {0}).Real(), 1.0);
    EXPECT_EQ(PadCall("gamepad_get_description", {0}).Text(), "XInput STANDARD GAMEPAD");
    EXPECT_EQ(PadCall("gamepad_get_guid", {0}).Text(), "none");
    EXPECT_EQ(PadCall("gamepad_button_count", {0}).Real(), 16.0);
    // The controller is a fixed pad, never a joystick slot as well.
    EXPECT_EQ(PadCall("gamepad_is_connected", {4}).Real(), 0.0);

    device.Button(SDL_CONTROLLER_BUTTON_A, true);
    XInput_Poll();
    EXPECT_EQ(PadCall("gamepad_button_check", {0, 32769}).Real(), 1.0);
    EXPECT_EQ(PadCall("gamepad_button_check_pressed", {0, 32769}).Real(), 1.0);
    EXPECT_EQ(PadCall("gamepad_button_value", {0, 12}).Real(), 1.0);
    XInput_Poll();
    EXPECT_EQ(PadCall("gamepad_button_check", {0, 32769}).Real(), 1.0);
    EXPECT_EQ(PadCall("gamepad_button_check_pressed", {0, 32769}).Real(), 0.0);

    device.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
    device.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    XInput_Poll();
    EXPECT_EQ(PadCall("gamepad_axis_value", {0, 32786}).Real(), -1.0);
    EXPECT_EQ(PadCall("gamepad_button_value", {0, 32776}).Real(), 1.0);
    device.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    XInput_Poll();
    EXPECT_NEAR(PadCall("gamepad_axis_value", {0, 32786}).Real(), -1.5e-5, 1e-6);  // rest is just off 0

    // Inactive window: the pad keeps its last values.
    Gamepad_SetWindowActiveForTests(false);
    device.Button(SDL_CONTROLLER_BUTTON_A, false);
    XInput_Poll();
    EXPECT_EQ(PadCall("gamepad_button_check", {0, 32769}).Real(), 1.0);
    Gamepad_SetWindowActiveForTests(true);

    PadCall("gamepad_set_vibration", {0, 0.5, 2.0});
    XInput_Poll();
    EXPECT_GE(rumble.calls, 1);
    EXPECT_EQ(rumble.low, 32767);
    EXPECT_EQ(rumble.high, 65535);

    device.Button(SDL_CONTROLLER_BUTTON_A, true);
    XInput_Poll();
    device.Detach();
    XInput_Poll();
    events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "gamepad lost");
    EXPECT_EQ(events[0].padIndex, 0);
    EXPECT_EQ(PadCall("gamepad_button_value", {0, 12}).Real(), 0.0);
    EXPECT_EQ(PadCall("gamepad_get_description", {0}).Text(), "");
    EXPECT_EQ(PadCall("gamepad_button_count", {0}).Real(), 0.0);
}

constexpr uint16_t kVendor = 0x1234, kProduct = 0x5678;
constexpr const char* kFormedGuid = "03000000341200007856000000000000";

TEST_F(GamepadDevicesTest, MappedJoystickTakesTheStandardLayoutWithLeftovers)
{
    const std::string line = std::string(kFormedGuid) +
                             ",Test Stick,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
                             "righttrigger:b7,back:b8,start:b9,leftx:a0,lefty:a1,dpup:h0.1,dpright:h0.2,";
    PadCall("gamepad_add_hardware_mapping_from_string", {line});
    VirtualDevice device(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 12, 1, kVendor, kProduct);
    DeviceChange();
    const std::vector<PadEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].padIndex, 4);
    EXPECT_EQ(PadCall("gamepad_get_guid", {4}).Text(), kFormedGuid);
    EXPECT_EQ(PadCall("gamepad_get_description", {4}).Text(), "Test Stick");
    EXPECT_EQ(PadCall("gamepad_button_count", {4}).Real(), 30.0);
    EXPECT_EQ(PadCall("gamepad_axis_count", {4}).Real(), 5.0);  // axis 2 left over
    EXPECT_EQ(PadCall("gamepad_hat_count", {4}).Real(), 0.0);

    device.Button(0, true);
    device.Button(11, true);
    device.Axis(0, -32768);
    device.Axis(2, 32767);
    device.Hat(0, SDL_HAT_RIGHTUP);
    XInput_Poll();
    EXPECT_EQ(PadCall("gamepad_button_check", {4, 32769}).Real(), 1.0);
    EXPECT_EQ(PadCall("gamepad_button_value", {4, 29}).Real(), 1.0);  // device button 11
    EXPECT_EQ(PadCall("gamepad_button_value", {4, 28}).Real(), 0.0);  // device button 10
    EXPECT_EQ(PadCall("gamepad_button_check", {4, 32781}).Real(), 1.0);  // dpup from the hat
    EXPECT_EQ(PadCall("gamepad_button_check", {4, 32784}).Real(), 1.0);
    EXPECT_EQ(PadCall("gamepad_axis_value", {4, 32785}).Real(), -1.0);
    EXPECT_EQ(PadCall("gamepad_axis_value", {4, 4}).Real(), 1.0);
    EXPECT_EQ(PadCall("gamepad_get_mapping", {4}).Text().rfind(kFormedGuid, 0), 0u);

    device.Detach();
    DeviceChange();
    EXPECT_EQ(TakeEvents().size(), 1u);
    EXPECT_EQ(PadCall("gamepad_is_connected", {4}).Real(), 0.0);
    EXPECT_EQ(PadCall("gamepad_get_description", {4}).Text(), "");
}

TEST_F(GamepadDevicesTest, UnmappedJoystickShowsItsRawCounts)
{
    ConsoleLines console;
    VirtualDevice device(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 12, 1, kVendor, kProduct);
    DeviceChange();
    EXPECT_TRUE(console.Contains(std::string("No gamepad mapping found for GUID ") + kFormedGuid));
    EXPECT_EQ(PadCall("gamepad_button_count", {4}).Real(), 12.0);
    EXPECT_EQ(PadCall("gamepad_axis_count", {4}).Real(), 3.0);
    EXPECT_EQ(PadCall("gamepad_hat_count", {4}).Real(), 1.0);
    EXPECT_EQ(PadCall("gamepad_get_mapping", {4}).Text(), "no mapping");
    device.Hat(0, SDL_HAT_LEFTDOWN);
    XInput_Poll();
    EXPECT_EQ(PadCall("gamepad_hat_value", {4, 0}).Real(), 12.0);
    EXPECT_EQ(PadCall("gamepad_hat_value", {4, 1}).Real(), 0.0);

    // A mapping tried on the device is its own and can be removed again.
    PadCall("gamepad_test_mapping", {4, std::string(kFormedGuid) + ",Tried,a:b3"});
    XInput_Poll();
    EXPECT_EQ(PadCall("gamepad_button_count", {4}).Real(), 28.0 + 11.0);
    PadCall("gamepad_remove_mapping", {4});
    EXPECT_EQ(PadCall("gamepad_get_mapping", {4}).Text(), "no mapping");
}

TEST_F(GamepadDevicesTest, BuiltinDefaultsRangesAndMappingList)
{
    EXPECT_EQ(PadCall("gamepad_is_supported").Real(), 1.0);
    EXPECT_EQ(PadCall("gamepad_get_device_count").Real(), 12.0);
    for (int slot : {-1, 12, 99}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(PadCall("gamepad_is_connected", {slot}).Real(), 0.0);
        EXPECT_EQ(PadCall("gamepad_get_description", {slot}).Text(), "");
        EXPECT_EQ(PadCall("gamepad_get_button_threshold", {slot}).Real(), 0.0);
        EXPECT_EQ(PadCall("gamepad_button_check", {slot, 32769}).Real(), 0.0);
        EXPECT_EQ(PadCall("gamepad_axis_value", {slot, 32785}).Real(), 0.0);
        EXPECT_EQ(PadCall("gamepad_set_axis_deadzone", {slot, 5.0}).Real(), 0.0);  // no error for a bad slot
        EXPECT_EQ(PadCall("gamepad_get_guid", {slot}).Text(), "device index out of range");
        EXPECT_EQ(PadCall("gamepad_get_mapping", {slot}).Text(), "device index out of range");
        EXPECT_TRUE(PadCall("gamepad_get_option", {slot, "x"}).IsUndefined());
    }
    EXPECT_EQ(PadCall("gamepad_get_button_threshold", {0}).Real(), 0.5);
    EXPECT_EQ(PadCall("gamepad_get_guid", {0}).Text(), "none");

    const struct {
        const char* setter;
        const char* getter;
        const char* message;
    } ranges[] = {
        {"gamepad_set_axis_deadzone", "gamepad_get_axis_deadzone", "Axis dead zone is outside the accepted range"},
        {"gamepad_set_button_threshold", "gamepad_get_button_threshold",
         "Button threshold is outside the accepted range"},
    };
    VariableNames_SetTablesExistForTests(true);  // errors are thrown, as while a game runs
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.setter);
        PadCall(r.setter, {1, 0.25});
        EXPECT_THROW(PadCall(r.setter, {1, 1.5}), VQPKXException);
        EXPECT_STREQ(RuntimeError_LastMessage(), r.message);
        EXPECT_THROW(PadCall(r.setter, {1, -0.01}), VQPKXException);
        EXPECT_EQ(PadCall(r.getter, {1}).Real(), 0.25);
        PadCall(r.setter, {1, 0.0});
        EXPECT_EQ(PadCall(r.getter, {1}).Real(), 0.0);
        PadCall(r.setter, {1, 1.0});
        EXPECT_EQ(PadCall(r.getter, {1}).Real(), 1.0);
    }

    ConsoleLines console;
    const BuiltinResult set = PadCall("gamepad_set_option", {0, "Sensitivity", 1});
    EXPECT_EQ(RValue_Kind(&set.value), uint32_t(VALUE_BOOL));
    EXPECT_FALSE(set.value.real != 0.0);
    EXPECT_TRUE(console.Contains("Failed to set option 'Sensitivity' for gamepad 0.\n"));
    EXPECT_TRUE(PadCall("gamepad_get_option", {0, "Sensitivity"}).IsUndefined());
    EXPECT_TRUE(console.Contains("Could not get option 'Sensitivity' for gamepad 0.\n"));

    EXPECT_EQ(PadCall("gamepad_get_hardware_mappings").Text(), "");
    PadCall("gamepad_add_hardware_mapping_from_string", {std::string(kFormedGuid) + ",First,a:b0"});
    PadCall("gamepad_add_hardware_mapping_from_string", {"broken"});
    EXPECT_TRUE(console.Contains("Unable to parse mapping string - broken\n"));
    PadCall("gamepad_add_hardware_mapping_from_string", {std::string(kFormedGuid) + ",Second,b:b1"});
    EXPECT_EQ(PadCall("gamepad_get_hardware_mappings").Text(),
              std::string(kFormedGuid) + ",Second,platform:Windows,b:b1,\n" + kFormedGuid +
                  ",First,platform:Windows,a:b0,\n");
}

TEST_F(GamepadDevicesTest, WithoutJoysticksOnlyFourSlots)
{
    Gamepads_Shutdown();
    g_RunOptions.noDirectInput = true;
    DirectInputPads_Create();
    XInput_Init();
    EXPECT_EQ(PadCall("gamepad_get_device_count").Real(), 4.0);
    EXPECT_EQ(PadCall("gamepad_get_guid", {4}).Text(), "device index out of range");
}

}  // namespace

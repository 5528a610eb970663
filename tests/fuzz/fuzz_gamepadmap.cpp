// Gamepad mapping text: a mapping file parsed as a list into the database,
// every mapping made printed and parsed again, and each one evaluated for
// every target over a small device.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Files/Debug/DebugConsole.h"
#include "Files/IO/GamepadMapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_RunnerConsole.SetStdoutEnabled(false);
        return true;
    }();
    (void)quiet;
    GamepadMapping_ParseList(reinterpret_cast<const char*>(data), int64_t(size));
    const float axes[3] = {-1.0f, 0.0f, 0.5f};
    const float buttons[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    const int32_t hats[1] = {5};
    uint8_t marks[4] = {};
    for (const GamepadMapping* m = GamepadMapping_ListHead(); m != nullptr; m = m->next) {
        std::unique_ptr<GamepadMapping> again(GamepadMapping_Parse(GamepadMapping_ToText(m).c_str()));
        for (int32_t t = 0; t < GAMEPAD_MAPPING_TARGETS; ++t)
            (void)getMappedPadValueForMappingInput(m, t, axes, 3, buttons, 4, hats, 1);
        GamepadMapping_MarkUsedAxes(m, marks, 3);
        GamepadMapping_MarkUsedButtons(m, marks, 4);
    }
    GamepadMapping_FreeList();
    return 0;
}

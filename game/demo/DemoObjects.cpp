// The demonstration game's two objects. Every event logs what it is to the
// output console, so a run shows the order the runner raises them in:
//   oDemoLogger   logs its creation and each step; in the first room its
//                 third Step goes to the next room, in the last room it ends
//                 the game after three seconds of steps.
//   oDemoCarrier  a persistent object: made once, carried into every room.
#include <string>

#include "Files/Compiled/Compiled.h"

using namespace pkx;

PKX_VAR(steps);
PKX_VAR(room);
PKX_VAR(room_last);
PKX_BUILTIN_REF(show_debug_message);
PKX_BUILTIN_REF(room_goto_next);
PKX_BUILTIN_REF(game_end);
PKX_BUILTIN_REF(game_get_speed);

namespace {

constexpr int32_t kGameSpeedFps = 0;   // game_get_speed's frames-per-second form
constexpr int32_t kStepsInFirstRoom = 3;
constexpr int32_t kSecondsInLastRoom = 3;

void Log(const char* who, const char* what, const Value& number)
{
    show_debug_message(Value(std::string(who) + " " + what + " " + toString(number)));
}

}  // namespace

PKX_EVENT(oDemoLogger, PreCreate, 0) { Log("oDemoLogger", "pre-create in", builtin[room]); }

PKX_EVENT(oDemoLogger, Create, 0)
{
    self[steps] = 0;
    Log("oDemoLogger", "create in", builtin[room]);
}

PKX_EVENT(oDemoLogger, Other, 2) { Log("oDemoLogger", "game start in", builtin[room]); }

PKX_EVENT(oDemoLogger, Other, 4) { Log("oDemoLogger", "room start in", builtin[room]); }

PKX_EVENT(oDemoLogger, Step, 1)
{
    ++self[steps];
    Log("oDemoLogger", "begin step", self[steps]);
}

PKX_EVENT(oDemoLogger, Step, 0)
{
    Log("oDemoLogger", "step", self[steps]);
    Value here = builtin[room];
    Value last = builtin[room_last];
    if (here != last) {
        if (self[steps] == kStepsInFirstRoom) room_goto_next();
    } else if (self[steps] >= game_get_speed(kGameSpeedFps) * kSecondsInLastRoom) {
        game_end();
    }
}

PKX_EVENT(oDemoLogger, Step, 2) { Log("oDemoLogger", "end step", self[steps]); }

PKX_EVENT(oDemoLogger, Other, 5) { Log("oDemoLogger", "room end in", builtin[room]); }

PKX_EVENT(oDemoLogger, Other, 3) { Log("oDemoLogger", "game end in", builtin[room]); }

PKX_EVENT(oDemoCarrier, Create, 0) { Log("oDemoCarrier", "create in", builtin[room]); }

PKX_EVENT(oDemoCarrier, Other, 4) { Log("oDemoCarrier", "room start in", builtin[room]); }

PKX_EVENT(oDemoCarrier, Other, 3) { Log("oDemoCarrier", "game end in", builtin[room]); }

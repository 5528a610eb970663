// The demonstration game's two objects. Every event logs what it is to the
// output console, so a run shows the order the runner raises them in:
//   oDemoLogger   logs its creation and each step; in the first room its
//                 third Step goes to the next room, in the last room it ends
//                 the game after three seconds of steps.
//   oDemoCarrier  a persistent object: made once, carried into every room.
#include "game/Game.h"

namespace game {

namespace demo {

constexpr int32_t kGameSpeedFps = 0;  // game_get_speed's frames-per-second form
constexpr int32_t kStepsInFirstRoom = 3;
constexpr int32_t kSecondsInLastRoom = 3;

void Log(const char* who, const char* what, const In& number)
{
    show_debug_message(Value(who) + " "_s + Value(what) + " "_s + asText(number));
}

}  // namespace demo

PKX_EVENT(oDemoLogger, PreCreate, 0) { demo::Log("oDemoLogger", "pre-create in", builtin[room]); }

PKX_EVENT(oDemoLogger, Create, 0)
{
    self[steps] = 0;
    demo::Log("oDemoLogger", "create in", builtin[room]);
}

PKX_EVENT(oDemoLogger, Other, 2) { demo::Log("oDemoLogger", "game start in", builtin[room]); }

PKX_EVENT(oDemoLogger, Other, 4) { demo::Log("oDemoLogger", "room start in", builtin[room]); }

PKX_EVENT(oDemoLogger, Step, 1)
{
    ++self[steps];
    demo::Log("oDemoLogger", "begin step", self[steps]);
}

PKX_EVENT(oDemoLogger, Step, 0)
{
    demo::Log("oDemoLogger", "step", self[steps]);
    if (builtin[room] != builtin[room_last]) {
        if (self[steps] == demo::kStepsInFirstRoom) room_goto_next();
    } else if (self[steps] >= game_get_speed(demo::kGameSpeedFps) * demo::kSecondsInLastRoom) {
        game_end();
    }
}

PKX_EVENT(oDemoLogger, Step, 2) { demo::Log("oDemoLogger", "end step", self[steps]); }

PKX_EVENT(oDemoLogger, Other, 5) { demo::Log("oDemoLogger", "room end in", builtin[room]); }

PKX_EVENT(oDemoLogger, Other, 3) { demo::Log("oDemoLogger", "game end in", builtin[room]); }

PKX_EVENT(oDemoCarrier, Create, 0) { demo::Log("oDemoCarrier", "create in", builtin[room]); }

PKX_EVENT(oDemoCarrier, Other, 4) { demo::Log("oDemoCarrier", "room start in", builtin[room]); }

PKX_EVENT(oDemoCarrier, Other, 3) { demo::Log("oDemoCarrier", "game end in", builtin[room]); }

}  // namespace game

// The built-in mapping database: common controllers that reach the game as
// plain joysticks, keyed by the bus-3 GUID formed from their USB vendor and
// product ids. "gamecontrollerdb.txt" and SDL_GAMECONTROLLERCONFIG are read
// after it and win over it.
#include "Files/IO/GamepadMapping.h"

namespace {

#define PKX_DS4_LAYOUT                                                                                          \
    "a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,guide:b12,leftshoulder:b4,rightshoulder:b5,lefttrigger:a3,"          \
    "righttrigger:a4,leftstick:b10,rightstick:b11,leftx:a0,lefty:a1,rightx:a2,righty:a5,dpup:h0.1,dpdown:h0.4," \
    "dpleft:h0.8,dpright:h0.2,touchpad:b13,platform:Windows,"
#define PKX_DUAL_ACTION_LAYOUT                                                                                   \
    "a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,"     \
    "leftstick:b10,rightstick:b11,leftx:a0,lefty:a1,rightx:a2,righty:a3,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,"     \
    "dpright:h0.2,platform:Windows,"
#define PKX_SNES_LAYOUT                                                                                          \
    "a:b2,b:b1,x:b3,y:b0,back:b8,start:b9,leftshoulder:b4,rightshoulder:b5,leftx:a0,lefty:a1,platform:Windows,"

const char kDatabase[] =
    "# Windows\n"
    "030000004c050000c405000000000000,PS4 Controller," PKX_DS4_LAYOUT "\n"
    "030000004c050000cc09000000000000,PS4 Controller," PKX_DS4_LAYOUT "\n"
    "030000004c050000a00b000000000000,PS4 Controller," PKX_DS4_LAYOUT "\n"
    "030000004c050000e60c000000000000,PS5 Controller," PKX_DS4_LAYOUT "\n"
    "030000004c050000f20d000000000000,PS5 Controller," PKX_DS4_LAYOUT "\n"
    "030000006d04000016c2000000000000,Logitech Dual Action," PKX_DUAL_ACTION_LAYOUT "\n"
    "030000006d04000018c2000000000000,Logitech RumblePad 2," PKX_DUAL_ACTION_LAYOUT "\n"
    "030000006d04000019c2000000000000,Logitech Cordless RumblePad 2," PKX_DUAL_ACTION_LAYOUT "\n"
    "03000000790000000600000000000000,Generic USB Joystick," PKX_DUAL_ACTION_LAYOUT "\n"
    "030000008305000060a0000000000000,iBuffalo SNES Controller," PKX_SNES_LAYOUT "\n"
    "03000000830500006020000000000000,iBuffalo SNES Controller," PKX_SNES_LAYOUT "\n"
    "030000000d0f0000c100000000000000,Horipad," PKX_DUAL_ACTION_LAYOUT "\n";

#undef PKX_DS4_LAYOUT
#undef PKX_DUAL_ACTION_LAYOUT
#undef PKX_SNES_LAYOUT

}  // namespace

const char* GamepadMapping_BuiltinDatabase() { return kDatabase; }

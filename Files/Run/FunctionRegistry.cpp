#include "Files/Run/FunctionRegistry.h"

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Extension/Extension.h"
#include "Files/Code/ReservedBuiltins.h"
#include "Files/Function/Function_BinaryFile.h"
#include "Files/Function/Function_Core.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Function/Function_DS.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Gamepad.h"
#include "Files/Function/Function_Http.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Ini.h"
#include "Files/Function/Function_Json.h"
#include "Files/Function/Function_Sound.h"
#include "Files/Function/Function_Gpu.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Function/Function_TextFile.h"
#include "Files/Function/Function_Variable.h"
#include "Files/Function/Function_Zip.h"
#include "Files/Function/Function_Time.h"
#include "Files/Function/RegisterBuiltins.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/GameControl.h"
#include "Files/Run/GameSave.h"
#include "Files/Run/InstanceCommands.h"
#include "Files/Run/MotionBuiltins.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Runner/GameHeader.h"

namespace {

using Registrar = void (*)();

// The miscellaneous family with the extension packages' built-ins at their places.
void MiscFamily_Register()
{
    const MiscExtensionRegistrars extension{&External_RegisterBuiltins, &WindowPostMessage_RegisterBuiltin,
                                            &Extension_RegisterBuiltins};
    Misc_RegisterBuiltins(&extension);
}

struct Family {
    const char* label;
    Registrar registrars[8];  // run in order; null entries are skipped
};

// The families in registration order. Areas add their registrar to their row
// as they are built.
const Family kFamilies[] = {
    {"Game..", {&ReservedBuiltins_Register, &Core_RegisterBuiltins, &GameControl_RegisterBuiltins, &SaveGame_RegisterBuiltins,
                &InstanceCommands_RegisterBuiltins, &Motion_RegisterBuiltins, &MotionPlanning_RegisterBuiltins}},
    {"Math..", {&RegisterBuiltinFunctions}},  // random, math, arrays, strings
    {"Graphic..", {nullptr}},
    {"File..",
     {&File_RegisterFunctions, &Ini_RegisterFunctions, &FileText_RegisterFunctions, &FileBin_RegisterFunctions,
      &Json_RegisterFunctions, &Zip_RegisterFunctions}},
    {"Resource..", {nullptr}},
    {"Interaction..", {&RegisterInteractionFunctions}},
    {"3D..", {&RegisterGpuFunctions}},  // matrices, the matrix stack, lights and GPU states
    {"Particle..", {&Particle_RegisterBuiltins}},
    {"Misc..", {&MiscFamily_Register}},
    {"Time..", {&TimeBuiltins_Register}},
    {"DS..", {&DS_RegisterFunctions}},
    {"Sound..", {&Sound_RegisterBuiltins}},
    {"Physics..", {nullptr}},
    {"Gamepad..", {&Gamepad_RegisterBuiltins}},
    {"Buffers..", {&RegisterBufferFunctions, &VertexBuffer_RegisterBuiltins}},
    {"Networking..", {&Http_RegisterFunctions}},
    {"Shaders..", {&Shader_RegisterBuiltins, &VertexFormat_RegisterBuiltins}},
    {"Quillon..", {&RegisterPlatformServiceFunctions, &RegisterWin8UwpFunctions}},  // then layers
    {"Multiplayer..", {nullptr}},  // rollback, then wallpaper
};

}  // namespace

bool Function_ExternalCallsAllowed() { return !g_RunOptions.steam && !g_GameHeader.externalCallsOff; }

void Function_RegisterAll()
{
    for (const Family& family : kFamilies) {
        RunConsole_Verbose().Output("%s", family.label);
        for (Registrar r : family.registrars)
            if (r != nullptr) r();
    }
    RunConsole_Verbose().Output("Fini\n");
}

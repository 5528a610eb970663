#include "Files/Function/Function_Debug.h"

#include <cstdint>
#include <cstring>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Debug/Debugger_Main.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Function/Function_String.h"
#include "Files/Run/MainLoop.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

// The debugger's event-log category of messages that come from the game.
constexpr int32_t DEBUG_EVENT_USER = 1;

// A console line holds at most this much; longer messages go out in pieces.
constexpr size_t WHOLE_LINE_BYTES = 1024;
constexpr size_t PIECE_BYTES = 1023;

// Fills the format's "{n}" placeholders with the texts of the values and prints the result.
void PrintFormatted(const char* format, const RValue* values, int32_t count)
{
    ArgumentTexts texts(values, count);
    StringBuilder out;
    String_FormatPlaceholders(out.Buffer(), format, texts.texts(), texts.count());
    Debug_PrintMessage(out.Length() > 0 ? out.Data() : "");
}

// A string prints its text as it is; any other value as the runtime shows values.
void PrintValue(const RValue* value)
{
    if (RValue_Kind(value) == VALUE_STRING) {
        Debug_PrintMessage(RValue_StringTextOrEmpty(value));
        return;
    }
    StringBuilder out;
    TextBuffer_AppendValue(out.Buffer(), value);
    Debug_PrintMessage(out.Length() > 0 ? out.Data() : "");
}

void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Nothing was given to print (the table passes no argument array then).
    if (argc <= 0 || args == nullptr) return;
    // Only a value that is exactly a string is taken as a format; whatever
    // follows any other first value is ignored.
    if (args[0].kind == VALUE_STRING && argc > 1) {
        PrintFormatted(RValue_StringText(&args[0]), args + 1, argc - 1);
        return;
    }
    PrintValue(&args[0]);
}

void F_ShowDebugMessageExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* format = nullptr;
    const RValue* items = nullptr;
    int32_t count = 0;
    if (FormatArguments_Read("show_debug_message_ext", args, &format, &items, &count))
        PrintFormatted(format, items, count);
}

void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GameSpeed_Set(ArgAsReal(args, 0), ArgAsInt32(args, 1));
}

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, GameSpeed_Get(ArgAsInt32(args, 0)));
}

}  // namespace

void Debug_PrintMessage(const char* text)
{
    if (text == nullptr) text = "";
    TConsole& console = RunConsole_Release();
    const size_t length = std::strlen(text);
    if (length <= WHOLE_LINE_BYTES) {
        console.Output("%s\n", text);
    } else {
        const char* rest = text;
        for (size_t pieces = (length - 1) / PIECE_BYTES; pieces > 0; --pieces, rest += PIECE_BYTES)
            console.Output("%.*s", int(PIECE_BYTES), rest);
        console.Output("%s\n", rest);
    }
    if (g_GameHeader.debugOffFlags == 0) Debug_LogEvent(DEBUG_EVENT_USER, "%s", text);
}

void Debug_RegisterBuiltins()
{
    Function_Register("show_debug_message", &F_ShowDebugMessage, -1);
    Function_Register("show_debug_message_ext", &F_ShowDebugMessageExt, 2);
    Function_Register("game_set_speed", &F_GameSetSpeed, 2);
    Function_Register("game_get_speed", &F_GameGetSpeed, 2);
}

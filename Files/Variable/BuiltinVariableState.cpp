#include "Files/Variable/BuiltinVariableState.h"

#include <cstring>

#include "Files/Debug/DebugConsole.h"
#include "Files/Room/RoomVariables.h"

LegacyGlobals g_LegacyGlobals;
CurrentArguments g_CurrentArguments;

namespace {

std::string& WorkingDirectoryText()
{
    static std::string text;
    return text;
}

}  // namespace

void Runtime_InitLegacyGlobals()
{
    g_LegacyGlobals = LegacyGlobals{};
    RoomVariables_SetTransitionKind(0);
}

void LegacyGlobals_ResetForGamePrepare()
{
    g_LegacyGlobals.score = 0;
    g_LegacyGlobals.lives = -1;
    g_LegacyGlobals.cursorSprite = -1;
    RoomVariables_SetTransitionKind(0);
}

void WorkingDirectory_SetFromGameFile(const char* gameFilePath)
{
    std::string& text = WorkingDirectoryText();
    text.clear();
    if (gameFilePath == nullptr) return;
    const char* separator = std::strrchr(gameFilePath, '/');
    if (separator == nullptr) separator = std::strrchr(gameFilePath, '\\');
    if (separator == nullptr || separator == gameFilePath) return;
    text.assign(gameFilePath, size_t(separator - gameFilePath) + 1);
    const std::string rule(73, '#');
    StartupLog().Output("%s\n", rule.c_str());
    StartupLog().Output("####!!!!$$$$$$ pwd - %s\n", text.c_str());
    StartupLog().Output("%s\n", rule.c_str());
}

const char* WorkingDirectory_Get() { return WorkingDirectoryText().c_str(); }

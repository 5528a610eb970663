#include "Files/Debug/ErrorReport.h"

#include <string>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/MemoryManager.h"

bool g_ErrorDialogsSuppressed = false;

namespace {
ErrorDialogFunction g_dialog = nullptr;
}

void ErrorDialog_SetFunction(ErrorDialogFunction dialog) { g_dialog = dialog; }

void ShowRuntimeError(const char* message, int32_t abort, int32_t noThrow)
{
    int32_t lineCount = 0;
    char** lines = StackTrace_CollectLines(&lineCount);
    std::string report = message != nullptr ? message : "";
    report += "\n";
    if (VariableNames_TablesExist() && noThrow == 0) {
        const char* script = g_StackTraceHead != nullptr && g_StackTraceHead->name != nullptr
                                 ? g_StackTraceHead->name
                                 : "unknown";
        RValue exception;
        RValue_InitUnset(&exception);
        exception.flags = 0;
        Exception_Create(&exception, message, report.c_str(), script, 0, lines, lineCount);
        MemoryManager_Free(lines);
        VQPKXException thrown(exception);
        RValue_ReleaseIfRef(&exception);
        throw thrown;
    }
    StackTrace_FreeLines(lines, lineCount);
    ShowErrorMessage(report.c_str(), abort);
}

void ShowErrorMessage(const char* text, int32_t abort)
{
    if (g_ErrorShown) return;
    const char* report = text != nullptr ? text : "";
    bool aborting = abort != 0;
    if (!g_ErrorDialogsSuppressed && g_dialog != nullptr) {
        bool chosen = g_dialog(report, abort);
        if (abort == 0) aborting = chosen;
    }
    ScriptError_SetPendingText(report);
    DebugConsole().Output("ERROR!!! :: %s\n", report);
    g_ErrorOccurred = true;
    if (aborting) {
        g_ErrorShown = true;
        PendingRoom = -400;
        Runner_PostQuit();
    }
}

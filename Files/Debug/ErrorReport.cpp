#include "Files/Debug/ErrorReport.h"

#include <cstdio>
#include <vector>

#include "Files/Code/ErrStreamConsole.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/EventContext.h"
#include "Files/Debug/EventNames.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/MemoryManager.h"

bool g_ErrorDialogsSuppressed = false;

namespace {

constexpr size_t kReportBytes = 0x8000;  // at most 0x7FFF characters

bool g_errorReportingOn = true;
bool g_abortOnEveryError = false;

// The report's headline for the running context, followed by the message.
void BuildReport(char* report, const char* msg, int32_t actionNumber)
{
    const EventContext& context = g_CurrentEvent;
    switch (context.eventType) {
        case EVENT_CONTEXT_ROOM_CREATION:
            std::snprintf(report, kReportBytes, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                          EventContext_RoomName(context.roomIndex), msg);
            break;
        case EVENT_CONTEXT_NONE: {
            const char* header = g_ShaderCompileContext.fragment
                                     ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                     : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
            const char* shader =
                g_ShaderCompileContext.shaderName != nullptr ? g_ShaderCompileContext.shaderName : "<undefined>";
            std::snprintf(report, kReportBytes, "%s%s\n\n\n%s\n", header, shader, msg);
            break;
        }
        case EVENT_CONTEXT_TIMELINE:
            std::snprintf(report, kReportBytes, "%sERROR in action number %d\nat time step%d of time line %s:\n%s", "",
                          actionNumber, context.eventNumber, EventContext_TimelineName(context.objectIndex), msg);
            break;
        default:
            std::snprintf(report, kReportBytes, "%sERROR in action number %d\nof %s for object %s:\n%s", "",
                          actionNumber, Event_GetName(context.eventType, context.eventNumber),
                          EventContext_ObjectName(context.objectIndex), msg);
            break;
    }
}

}  // namespace

void ShowRuntimeError(const char* message, int32_t abort, int32_t noThrow)
{
    int32_t actionNumber = int32_t(uint32_t(g_CurrentEvent.actionIndex) + 1u);
    const char* scriptName = nullptr;
    int32_t stackCount = 0;
    char** stackLines = StackTrace_CollectLines(&stackCount);
    if (g_StackTraceHead != nullptr) scriptName = g_StackTraceHead->name;

    const char* msg = message != nullptr ? message : "";
    std::vector<char> buffer(kReportBytes);
    char* report = buffer.data();
    BuildReport(report, msg, actionNumber);

    TErrStreamConsole longText;
    longText.Output("%s\n", report);

    if (noThrow == 0 && VariableNames_TablesExist()) {
        RValue exception;
        RValue_InitUnset(&exception);
        exception.flags = 0;
        Exception_Create(&exception, msg, report, scriptName != nullptr ? scriptName : "unknown", 0, stackLines,
                         stackCount);
        MemoryManager_Free(stackLines);
        VQPKXException thrown(exception);
        RValue_ReleaseIfRef(&exception);
        throw thrown;
    }
    StackTrace_FreeLines(stackLines, stackCount);
    ShowErrorMessage(longText.Text(), abort);
}

void ShowErrorMessage(const char* text, int32_t abort)
{
    if (g_ErrorShown) return;
    const char* report = text != nullptr ? text : "";
    bool aborting = g_abortOnEveryError || abort != 0;
    if (!g_ErrorDialogsSuppressed && g_errorReportingOn) {
        if (aborting)
            ErrorDialog_ShowText(report, false);
        else
            aborting = ErrorDialog_ShowText(report, true);
    }
    ScriptError_SetPendingText(report);
    g_RunnerConsole.Output("ERROR!!! :: %s\n", report);
    g_ErrorOccurred = true;
    if (aborting) {
        g_ErrorShown = true;
        PendingRoom = -400;
        Runner_PostQuit();
    }
}

void ErrorDialog_SetHeadless(bool on) { g_ErrorDialogsSuppressed = on; }

void ErrorDialog_SetNoErrors(bool on) { g_errorReportingOn = !on; }

void ErrorReport_SetAbortOnEveryError(bool on) { g_abortOnEveryError = on; }

void ErrorReport_ResetForTests()
{
    g_ErrorDialogsSuppressed = false;
    g_errorReportingOn = true;
    g_abortOnEveryError = false;
    ErrorDialog_SetFunction(nullptr);
    ErrorDialog_SetBreakOnError(false);
    ErrorDialog_Create();
}

#include "Files/Run/RunConsoles.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::string* g_capture = nullptr;
bool g_verboseWasSilent = true;

void Append(void*, const char* text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_capture != nullptr) *g_capture += text;
}

}  // namespace

void RunConsoles_Configure(const char* outputFile, const char* debugOutputFile)
{
    Console_SetOutputFile(outputFile != nullptr && outputFile[0] != '\0' ? outputFile : nullptr);
    Console_SetDebugOutputFile(debugOutputFile != nullptr && debugOutputFile[0] != '\0' ? debugOutputFile : nullptr);
    if (g_capture != nullptr) {
        // Capturing keeps the verbose console printing; remember what the
        // options asked for when the capture ends.
        g_verboseWasSilent = g_VerboseConsole.IsSilent();
        g_VerboseConsole.SetSilent(false);
    }
}

void RunConsoles_SetCapture(std::string* capture)
{
    const bool wasCapturing = g_capture != nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_capture = capture;
    }
    if (capture != nullptr && !wasCapturing) g_verboseWasSilent = g_VerboseConsole.IsSilent();
    for (TConsole* console : {&g_RunnerConsole, &g_DebugConsole, &g_VerboseConsole}) {
        console->SetOutputCallback(capture != nullptr ? &Append : nullptr, nullptr);
        console->SetStdoutEnabled(capture == nullptr);
    }
    g_VerboseConsole.SetSilent(capture != nullptr ? false : g_verboseWasSilent);
}

#include "Files/Run/RunConsoles.h"

#include <cstdio>
#include <mutex>

namespace {

struct ConsoleSink {
    TConsole console;
    std::string file;      // appended to when not empty
    bool silent = false;   // verbose console without "-debugoutput"
};

std::mutex g_mutex;  // guards the file names and the capture
std::string* g_capture = nullptr;

void Append(void* user, const char* text)
{
    auto* sink = static_cast<ConsoleSink*>(user);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_capture != nullptr) {
        *g_capture += text;
        return;
    }
    if (sink->silent || sink->file.empty()) return;
    if (FILE* f = std::fopen(sink->file.c_str(), "a+")) {
        std::fprintf(f, "%s", text);
        std::fclose(f);
    }
}

ConsoleSink& Sink(int which)
{
    static ConsoleSink sinks[3];
    static bool ready = [] {
        for (ConsoleSink& s : sinks) s.console.SetOutputCallback(&Append, &s);
        sinks[2].silent = true;
        sinks[2].console.SetStdoutEnabled(false);
        return true;
    }();
    (void)ready;
    return sinks[which];
}

}  // namespace

TConsole& RunConsole_Error() { return Sink(0).console; }
TConsole& RunConsole_Release() { return Sink(1).console; }
TConsole& RunConsole_Verbose() { return Sink(2).console; }

void RunConsoles_Configure(const char* outputFile, const char* debugOutputFile)
{
    const bool debugOutput = debugOutputFile != nullptr && debugOutputFile[0] != '\0';
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Sink(0).file = debugOutput ? debugOutputFile : "";
        Sink(1).file = outputFile != nullptr ? outputFile : "";
        Sink(2).file = debugOutput ? debugOutputFile : "";
        Sink(2).silent = !debugOutput;
    }
    Sink(2).console.SetStdoutEnabled(debugOutput && g_capture == nullptr);
}

void RunConsoles_SetCapture(std::string* capture)
{
    bool verboseOn;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_capture = capture;
        verboseOn = !Sink(2).silent;
    }
    Sink(0).console.SetStdoutEnabled(capture == nullptr);
    Sink(1).console.SetStdoutEnabled(capture == nullptr);
    Sink(2).console.SetStdoutEnabled(capture == nullptr && verboseOn);
}

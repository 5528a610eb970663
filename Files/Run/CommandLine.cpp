#include "Files/Run/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Collector.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Debug/Profiler.h"
#include "Files/Run/CommandLineParameters.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/SleepSettings.h"

RunOptions g_RunOptions;
std::optional<std::string> g_GameFilePath;
std::vector<std::string> CommandLineTokens;

namespace {

constexpr uint32_t kDebugOverlayOpen = 0x40000002;
constexpr uint32_t kDebugOverlayAudio = 0x40000010;

// atoi without its undefined behaviour: leading number, clamped; 0 when none.
int32_t ToInt(const std::string& text)
{
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

// Hands out the command line's tokens one at a time.
class TokenSource {
public:
    virtual ~TokenSource() = default;
    // False at the end of the command line (the token is then empty).
    virtual bool Next(std::string& token) = 0;
    // An option's argument: the next token whatever it holds; empty at the end.
    std::string Arg()
    {
        std::string a;
        Next(a);
        return a;
    }
};

void ApplyOptions(TokenSource& src)
{
    RunOptions& o = g_RunOptions;
    std::string t;
    while (src.Next(t)) {
        if (t == "-debug") {
            if (!g_GameFilePath.has_value()) {
                o.debugOverlayFlags = kDebugOverlayOpen;
                o.debugOverlayFlags2 = kDebugOverlayOpen;
                o.debugOverlayAtStart = true;
            }
        } else if (t == "-trace") {
            o.trace = true;
        } else if (t == "-vmtrace") {
            o.vmTrace = true;
        } else if (t == "-ext") {
            o.externalCallsIgnored = true;
        } else if (t == "-noerrors") {
            o.noErrors = true;
        } else if (t == "-oldexec") {
            o.codeExecutorOn = false;
        } else if (t == "-noaudio") {
            o.noAudio = true;
        } else if (t == "-inawindow") {
            o.inAWindow = true;
        } else if (t == "-minidump") {
            o.minidump = true;
            o.fullMinidump = false;
        } else if (t == "-fullminidump") {
            o.minidump = true;
            o.fullMinidump = true;
        } else if (t == "-outputdebugstring") {
            o.outputDebugString = true;
        } else if (t == "-minidumpdir") {
            o.minidumpDir = src.Arg();
        } else if (t == "-game") {
            g_GameFilePath = src.Arg();
        } else if (t == "-exit") {
            o.exitGamePath = src.Arg();
        } else if (t == "-dir") {
            o.dir = src.Arg();
        } else if (t == "-vqdebugpath") {
            o.vqdebugPath = src.Arg();
        } else if (t == "-record") {
            o.recordInput = true;
            o.recordFile = src.Arg();
        } else if (t == "-steam") {
            o.steam = true;
        } else if (t == "-audiodebug") {
            o.debugOverlayFlags |= kDebugOverlayAudio;
        } else if (t == "-networkdebug") {
            o.networkDebug = true;
        } else if (t == "-playback") {
            o.playbackInput = true;
            o.playbackFile = src.Arg();
        } else if (t == "-output") {
            o.outputFile = src.Arg();
        } else if (t == "-debugoutput") {
            o.debugOutputFile = src.Arg();
        } else if (t == "-headless") {
            o.headless = true;
            o.minidump = true;
            o.fullMinidump = false;
        } else if (t == "-profiledump") {
            o.profileDumpFile = src.Arg();
            o.profileDumpPeriod = ToInt(src.Arg());
        } else if (t == "-sleepmargin") {
            SleepMargin.store(ToInt(src.Arg()));
            o.sleepMarginGiven = true;
        } else if (t == "-multivb") {
            o.vertexBufferMethod = 1;
            o.vertexBufferMethodGiven = true;
        } else if (t == "-novb") {
            o.noVertexBuffer = true;
            o.vertexBufferMethodGiven = true;
        } else if (t == "-manualvsync") {
            o.manualVSync = true;
            o.manualVSyncGiven = true;
        } else if (t == "-nodirectinput") {
            o.noDirectInput = true;
        } else if (t == "-wallpaper") {
            o.wallpaper = true;
        } else if (t == "-monitor") {
            std::string arg = src.Arg();
            if (arg == "span") {
                o.monitorMode = 2;
            } else if (arg == "main") {
                o.monitorMode = 0;
            } else {
                o.monitorMode = 1;
                o.monitorIndex = ToInt(arg);
            }
        }
        // "-software", "-intel", "-vanillaGFX", "-compresstextures"
        // and "-runTest" are accepted and change nothing, like unknown tokens.
    }
}

void ResetPerParse()
{
    RunOptions& o = g_RunOptions;
    o.codeExecutorOn = true;
    o.debugOverlayFlags = 0;
    o.externalCallsIgnored = false;
    o.recordInput = false;
    o.playbackInput = false;
    o.noAudio = false;
    o.inAWindow = false;
}

// Hands the settings that other areas keep to them.
void ApplyToRunner()
{
    const RunOptions& o = g_RunOptions;
    ErrorDialog_SetHeadless(o.headless);
    Dialogs_SetHeadless(o.headless);
    GC_SetHeadless(o.headless);
    ErrorDialog_SetNoErrors(o.noErrors);
    Console_SetOutputDebugString(o.outputDebugString);
    RunConsoles_Configure(o.outputFile ? o.outputFile->c_str() : nullptr,
                          o.debugOutputFile ? o.debugOutputFile->c_str() : nullptr);
    Profiler_SetDump(o.profileDumpFile ? o.profileDumpFile->c_str() : nullptr, o.profileDumpPeriod);
    std::vector<const char*> texts;
    texts.reserve(CommandLineTokens.size());
    for (const std::string& t : CommandLineTokens) texts.push_back(t.c_str());
    CommandLine_SetParameters(int32_t(texts.size()), texts.data());
}

}  // namespace

size_t CommandLine_NextToken(const std::string& text, size_t pos, std::string& token)
{
    token.clear();
    const size_t n = text.size();
    if (pos >= n) return pos;
    while (pos < n && uint8_t(text[pos]) >= 0x01 && uint8_t(text[pos]) <= 0x20) ++pos;
    if (pos >= n || text[pos] == '\0') return pos;  // only separators were left
    bool quoted = false;
    for (; pos < n && text[pos] != '\0'; ++pos) {
        const uint8_t c = uint8_t(text[pos]);
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c <= 0x20 && !quoted) break;
        token.push_back(char(c));
    }
    CommandLineTokens.push_back(token);
    return pos;
}

namespace {

class TextTokens : public TokenSource {
public:
    explicit TextTokens(const char* text) : m_text(text) {}
    bool Next(std::string& token) override
    {
        const size_t before = CommandLineTokens.size();
        m_pos = CommandLine_NextToken(m_text, m_pos, token);
        return CommandLineTokens.size() > before;
    }

private:
    std::string m_text;
    size_t m_pos = 0;
};

class ListTokens : public TokenSource {
public:
    explicit ListTokens(const std::vector<std::string>& tokens) : m_tokens(tokens) {}
    bool Next(std::string& token) override
    {
        if (m_next >= m_tokens.size()) {
            token.clear();
            return false;
        }
        token = m_tokens[m_next++];
        return true;
    }

private:
    const std::vector<std::string>& m_tokens;
    size_t m_next = 0;
};

}  // namespace

void ParseCommandLine(const char* text)
{
    ResetPerParse();
    CommandLineTokens.clear();
    if (text != nullptr) {
        TextTokens src(text);
        ApplyOptions(src);
    }
    ApplyToRunner();
}

void ParseCommandLineArgs(const std::vector<std::string>& tokens)
{
    ResetPerParse();
    CommandLineTokens = tokens;
    ListTokens src(tokens);
    ApplyOptions(src);
    ApplyToRunner();
}

void CommandLine_ResetForTests()
{
    g_RunOptions = RunOptions();
    g_GameFilePath.reset();
    CommandLineTokens.clear();
    SleepMargin.store(10);
    ApplyToRunner();
}

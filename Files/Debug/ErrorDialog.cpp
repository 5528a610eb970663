#include "Files/Debug/ErrorDialog.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kButtonAbort = 3;
constexpr int kButtonIgnore = 4;
constexpr int kButtonCopy = 1063;
constexpr int kButtonClear = 1064;

std::string g_text;
bool g_hasText = false;
bool g_allowIgnore = false;
bool g_breakOnError = false;
ErrorDialogFunction g_function = nullptr;

// Appends to a text that may hold at most limit - 1 characters (the rest is cut).
void AppendBounded(std::string& to, const std::string& text, size_t limit)
{
    if (limit == 0 || to.size() >= limit - 1) return;
    to.append(text, 0, limit - 1 - to.size());
}

bool NativeDebuggerAttached()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            attached = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}

// A display exists once the game's video is up on a driver that shows windows.
bool DisplayExists()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// The message box: -1 when it could not be shown, else 1 (Abort) or 0 (Ignore).
// Copy and Clear act and show the box again; Escape and closing are not
// answers, so the box comes back until Abort or Ignore is chosen.
int32_t RunMessageBox()
{
    for (;;) {
        SDL_MessageBoxButtonData buttons[4];
        int count = 0;
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kButtonAbort, "Abort"};
        if (g_allowIgnore) buttons[count++] = {0, kButtonIgnore, "Ignore"};
        buttons[count++] = {0, kButtonCopy, "Copy"};
        buttons[count++] = {0, kButtonClear, "Clear"};
        SDL_MessageBoxData box{};
        box.flags = SDL_MESSAGEBOX_ERROR;
        box.window = nullptr;
        box.title = "Code Error";
        box.message = g_hasText ? g_text.c_str() : " ";
        box.numbuttons = count;
        box.buttons = buttons;
        int hit = -1;
        if (SDL_ShowMessageBox(&box, &hit) != 0) return -1;
        switch (hit) {
            case kButtonAbort: return 1;
            case kButtonIgnore: return 0;
            case kButtonCopy: ErrorDialog_Copy(); break;
            case kButtonClear: ErrorDialog_Clear(); break;
            default: break;
        }
    }
}

void WriteToStandardError()
{
    std::string plain;
    if (g_hasText) {
        for (char c : g_text)
            if (c != '\r') plain += c;
    }
    std::fprintf(stderr, "%s\n", plain.c_str());
    std::fflush(stderr);
}

}  // namespace

const char* ErrorDialog_Text() { return g_hasText ? g_text.c_str() : nullptr; }

bool ErrorDialog_AllowIgnore() { return g_allowIgnore; }

void ErrorDialog_Create()
{
    g_text.clear();
    g_hasText = false;
    g_allowIgnore = false;
}

bool ErrorDialog_ShowText(const char* text, bool allowIgnore)
{
    if (text == nullptr) text = "";
    size_t limit = 2 * std::strlen(text) + 256;
    std::string out;
    AppendBounded(out, "\r\n___________________________________________\r\n", limit);
    std::string line;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        char c = text[i];
        if (c == '\t') {
            AppendBounded(line, "       ", limit);
        } else if (c == '\n' || c == '\r') {
            AppendBounded(out, line, limit);
            AppendBounded(out, "\r\n", limit);
            line.clear();
            char next = text[i + 1];
            if (next == '\n' || next == '\r') ++i;
        } else {
            if (line.size() < limit - 1) line.push_back(c);
        }
    }
    AppendBounded(out, line, limit);
    g_text = out;
    g_hasText = true;
    g_allowIgnore = allowIgnore;
    return ErrorDialog_Run() == 1;
}

int32_t ErrorDialog_Run()
{
    if (g_breakOnError && NativeDebuggerAttached()) std::raise(SIGTRAP);
    if (g_function != nullptr) return g_function(ErrorDialog_Text(), g_allowIgnore) ? 1 : 0;
    if (DisplayExists()) {
        int32_t answer = RunMessageBox();
        if (answer >= 0) return answer;
    }
    WriteToStandardError();
    return g_allowIgnore ? 0 : 1;
}

void ErrorDialog_Copy()
{
    if (!g_hasText) return;
    SDL_SetClipboardText(g_text.c_str());
}

void ErrorDialog_Clear()
{
    g_text.clear();
    g_hasText = false;
}

void ErrorDialog_SetBreakOnError(bool on) { g_breakOnError = on; }
bool ErrorDialog_BreakOnError() { return g_breakOnError; }

void ErrorDialog_SetFunction(ErrorDialogFunction dialog) { g_function = dialog; }

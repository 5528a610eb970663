#include "Files/Run/GameWindow.h"

#include "Files/Run/RunConsoles.h"
#include "Files/Run/RunnerState.h"
#include "Files/Run/SleepSettings.h"

namespace {
int32_t g_width = 640;
int32_t g_height = 480;
}

bool Window_Create(int32_t width, int32_t height, uint32_t)
{
    g_width = width;
    g_height = height;
    return true;
}

void Window_Destroy()
{
    g_width = 640;
    g_height = 480;
}

void* GameWindow_Handle() { return nullptr; }
int32_t Window_GetWidth() { return g_width; }
int32_t Window_GetHeight() { return g_height; }

void ProcessWindowMessages() { Runner_PumpWindowMessages(); }

void PostQuitToMainWindow() { Runner_PostQuit(); }

void ShowMessageBox(const char* text) { RunConsole_Error().Output("%s\n", text != nullptr ? text : ""); }

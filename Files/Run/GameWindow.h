#pragma once
// The game window as start-up and shutdown use it.
//
// Least form until the game window is built: no window is opened (the size is
// remembered), message boxes print their text on the error console, and the
// message pump runs whatever pump has been installed.
#include <cstdint>

bool Window_Create(int32_t width, int32_t height, uint32_t flags);
void Window_Destroy();
// The native handle the renderer draws into; null while there is no window.
void* GameWindow_Handle();
int32_t Window_GetWidth();
int32_t Window_GetHeight();

void ProcessWindowMessages();
void PostQuitToMainWindow();

// A message box with the game's display name as caption.
void ShowMessageBox(const char* text);

#pragma once
// Start-up settings and hooks that the precise sleep relies on.
//
// Start-up sets SleepMargin from "-sleepmargin", "options.ini" and
// "@@SleepMargin"; the game window installs its message pump.
#include <atomic>
#include <cstdint>

// Milliseconds that a precise sleep leaves for spinning; 10 by default.
extern std::atomic<int32_t> SleepMargin;

// Handles the main thread's pending window messages. Does nothing until a pump
// has been installed.
void Runner_PumpWindowMessages();
using WindowMessagePump = void (*)();
void Runner_SetWindowMessagePump(WindowMessagePump pump);

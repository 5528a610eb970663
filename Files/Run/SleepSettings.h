#pragma once
// Start-up settings and hooks that the precise sleep relies on.
//
// Least form until start-up, the options file and the game window exist: they
// set SleepMargin from "-sleepmargin", the options file and "@@SleepMargin", and
// install the window's message pump.
#include <atomic>
#include <cstdint>

// Milliseconds that a precise sleep leaves for spinning; 10 by default.
extern std::atomic<int32_t> SleepMargin;

// Handles the main thread's pending window messages. Does nothing until a pump
// has been installed.
void Runner_PumpWindowMessages();
using WindowMessagePump = void (*)();
void Runner_SetWindowMessagePump(WindowMessagePump pump);

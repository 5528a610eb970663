#include "Files/Run/SleepSettings.h"

std::atomic<int32_t> SleepMargin{10};

namespace {
std::atomic<WindowMessagePump> g_pump{nullptr};
}

void Runner_PumpWindowMessages()
{
    if (WindowMessagePump pump = g_pump.load(std::memory_order_acquire)) pump();
}

void Runner_SetWindowMessagePump(WindowMessagePump pump) { g_pump.store(pump, std::memory_order_release); }

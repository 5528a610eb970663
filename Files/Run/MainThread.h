#pragma once
// Which thread is the main thread. Start-up registers it before anything else;
// code that must only run there calls MainThread_Check.

// Marks the calling thread as the main thread (thread-local marker 0x1337C0DE).
void MainThread_Register();
bool MainThread_IsCurrent();
// Writes a thread-safety line to the debug console when called off the main
// thread; the caller always continues.
void MainThread_Check(const char* context);

#pragma once
// Crash reports. With "-minidump", "-fullminidump" or "-headless" the runner
// catches the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) on an
// alternate signal stack, and a C++ termination, prints what it knows of the
// script state to standard output, writes a plain text report "<uuid>.dmp"
// and ends the process with exit code 1.
//
// The signal handler runs in a crashed process: it does only
// async-signal-safe work (write, open, mkdir, backtrace_symbols_fd, _exit).
// Everything that allocates (the report's name and folder, the first
// backtrace that loads the unwinder) is prepared at install.
//
// Standard output gets "\n", "Exception detected during headless!\n",
// "PKX stack frame is!\n", the script call stack (one name a line), then
// "Failing function is\n" and the innermost script's name, the report's lines
// and "Exception happened code=%08x address=%p\n" (the signal and the
// faulting address).
//
// The report: signal, address, the script call stack and the native
// backtrace; a full report adds the process's memory map.
#include <cstdint>
#include <string>

// Installs the handlers. `directory` is the report folder (the save area when
// empty or null); `full` adds the memory map. A second call prepares a new
// report name and folder (the save area is known only once the game data is
// read).
void CrashHandler_Install(const char* directory, bool full);
bool CrashHandler_Installed();
// The report path prepared for the next crash.
std::string CrashHandler_ReportPath();

// The C++ run-time's error hook: prints "Error type %d at %s line %d in %s"
// and ends the process with exit code 1. The termination handler calls it.
[[noreturn]] void RuntimeLibraryErrorHook(int32_t type, const char* file, int32_t line, const char* message);

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Files/Debug/DebugConsole.h"
#include "Files/Run/MainThread.h"
#include "support/ConsoleCapture.h"

TEST(DebugConsole, PrintfIsCutAt1024Bytes)
{
    ConsoleCapture capture;
    std::string longText(3000, 'x');
    DebugConsole_Printf("%s", longText.c_str());
    EXPECT_EQ(capture.text().size(), 1023u);
}

TEST(DebugConsole, NullFormatWritesNothing)
{
    ConsoleCapture capture;
    DebugConsole().Output(nullptr);
    EXPECT_EQ(capture.text(), "");
}

TEST(MainThread, CheckOffTheMainThreadWritesTheSafetyLine)
{
    ConsoleCapture capture;
    MainThread_Register();
    MainThread_Check("here");
    EXPECT_EQ(capture.text(), "");
    std::thread([] { MainThread_Check("GC_WriteBarrier"); }).join();
    EXPECT_EQ(capture.text(),
              "THREAD SAFETY ERROR, this code can only be executed on the main thread:\nGC_WriteBarrier\n");
}

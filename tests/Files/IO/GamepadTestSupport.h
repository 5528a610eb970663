#pragma once
// Shared by the gamepad tests: the runner console's lines, and the mapping
// list emptied around each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Debug/DebugConsole.h"
#include "Files/IO/GamepadMapping.h"

class ConsoleLines {
public:
    ConsoleLines() { g_RunnerConsole.SetOutputCallback(&ConsoleLines::Record, this); }
    ~ConsoleLines() { g_RunnerConsole.SetOutputCallback(nullptr, nullptr); }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;

    bool Contains(const std::string& part) const
    {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    static void Record(void* user, const char* text) { static_cast<ConsoleLines*>(user)->lines.emplace_back(text); }
};

class MappingListTest : public ::testing::Test {
protected:
    void SetUp() override { GamepadMapping_FreeList(); }
    void TearDown() override { GamepadMapping_FreeList(); }
};

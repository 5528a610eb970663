#pragma once
// Small helpers many tests share: reading a whole file, a fresh temporary
// path, and taking the last runtime error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Files/Code/ScriptError.h"

// The whole file's bytes ("" when it cannot be read).
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A path in the test temporary folder, unique to this process, with no file
// there yet.
inline std::string TempPath(const char* name)
{
    std::string path = ::testing::TempDir() + "pkx_test_" + std::to_string(getpid()) + "_" + name;
    std::remove(path.c_str());
    return path;
}

// The last runtime error's message, cleared.
inline std::string TakeError()
{
    std::string message = RuntimeError_LastMessage();
    RuntimeError_ClearLast();
    return message;
}

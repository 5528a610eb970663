#pragma once
// A throw-away bundle and save area for the targets whose reader takes a file
// name (the file tests' sandbox, made once and deleted when the target ends).
// The input is written as a bundle file and read back by the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Support/FileTestSandbox.h"

// Writes the bytes as the bundle file of that name.
inline void Fuzz_WriteBundleFile(const char* name, const uint8_t* data, size_t size)
{
    static FileTestSandbox sandbox;
    FileTestSandbox::Write(sandbox.bundle + name, std::string(reinterpret_cast<const char*>(data), size));
}

#pragma once
// Writing 32-bit pixels as a PNG file in the save area.
#include <cstdint>

// pixels: width x height pixels of 4 bytes (R, G, B, A), rows top first,
// without padding. The name is resolved in the save area and its folder made.
// False when the file cannot be opened (silently) or a stage of the encoding
// fails (with its console line); the file is closed either way.
bool write_png_file(const char* fileName, const void* pixels, int32_t width, int32_t height);

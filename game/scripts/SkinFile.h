#pragma once
// "custom_skins/custom_skins.csv": one skin per data line after the header.
// A data line, stripped of white space at both ends, is not empty, does not
// begin with "#" or "//", and holds a ",".
#include "game/Game.h"

namespace game::skin_file {

inline constexpr const char* kFileName = "custom_skins/custom_skins.csv";
inline constexpr const char* kFolder = "custom_skins/";

// The next line of an open text file, stripped, and the file moved past it.
inline Value ReadStripped(const Value& file)
{
    Value line = string_trim(file_text_read_string(file));
    file_text_readln(file);
    return line;
}

inline bool IsDataLine(const Value& line)
{
    if (line == ""_s || toBool(string_starts_with(line, "#"_s)) || toBool(string_starts_with(line, "//"_s)))
        return false;
    return string_pos(","_s, line) != 0;
}

}  // namespace game::skin_file

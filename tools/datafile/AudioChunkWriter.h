#pragma once
// The audio chunks of a data file: "SOND" (one 40-byte record per sound; an
// empty slot has offset 0), "AGRP" (one name per audio group) and "AUDO" (the
// data of group 0's sounds: a length, then the bytes), and the separate group
// files "audiogroup<N>.dat" that hold the data of every other group.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

struct SoundDescription {
    std::string name = "sound";
    int32_t kind = 101;  // 100 streamed, 101 WAVE image, 102 compressed, 103 decoded when loaded
    std::optional<std::string> fileName;  // written for kind 100
    float volume = 1.0f;
    int32_t group = 0;
    int32_t dataIndex = -1;  // in the group's data list
    float duration = 0.0f;
};

struct AudioChunks {
    std::vector<std::optional<SoundDescription>> sounds;
    // Group names by group id; an empty optional writes offset 0.
    std::vector<std::optional<std::string>> groups;
    // Group 0's data entries ("AUDO"); an empty optional writes offset 0.
    std::vector<std::optional<std::vector<uint8_t>>> data;
    void AddTo(DataFileWriter& writer) const;
};

// The image of a group file: "FORM", the rest's size, then one "AUDO" chunk
// whose entry offsets count from the start of the file.
std::vector<uint8_t> AudioGroupFile_Build(const std::vector<std::optional<std::vector<uint8_t>>>& entries);
bool AudioGroupFile_Write(const std::string& path, const std::vector<std::optional<std::vector<uint8_t>>>& entries);

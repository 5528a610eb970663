#pragma once
// A game data image holding an SCPT chunk, for tests of the script table:
// scripts are added by name and code id (or as empty positions), and Load()
// hands the chunk to Script_LoadChunk with offsets from the image's start.
// The image is written by the data-file writer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Files/Script/Script.h"
#include "tools/datafile/DataFileWriter.h"

class ScriptImage {
public:
    // A script record; returns its position.
    int32_t Add(const std::string& name, int32_t codeId)
    {
        m_scripts.push_back(DataFileWriter::Script{name, uint32_t(codeId)});
        return int32_t(m_scripts.size()) - 1;
    }
    // An empty position (offset 0).
    int32_t AddEmpty()
    {
        m_scripts.push_back(std::nullopt);
        return int32_t(m_scripts.size()) - 1;
    }

    // The image: the container with the SCPT chunk and the string table after
    // it (the last script's name ends the image).
    std::vector<uint8_t>& Build()
    {
        DataFileWriter writer;
        writer.header.reset();
        writer.scripts = m_scripts;
        m_image = writer.Build();
        m_chunkOffset = writer.Find("SCPT")->payloadAt;
        m_chunkLength = writer.Find("SCPT")->length;
        return m_image;
    }

    bool Load()
    {
        Build();
        return Script_LoadChunk(m_image.data() + m_chunkOffset, m_chunkLength, m_image.data(),
                                uint32_t(m_image.size()));
    }

    std::vector<uint8_t>& Image() { return m_image; }
    uint32_t ChunkOffset() const { return m_chunkOffset; }

private:
    std::vector<std::optional<DataFileWriter::Script>> m_scripts;
    std::vector<uint8_t> m_image;
    uint32_t m_chunkOffset = 0;
    uint32_t m_chunkLength = 0;
};

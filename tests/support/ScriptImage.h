#pragma once
// Builds a game data image holding an SCPT chunk, for tests of the script
// table: scripts are added by name and code id (or as empty positions), and
// Load() hands the chunk to Script_LoadChunk with offsets from the image's start.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Script/Script.h"

class ScriptImage {
public:
    // A script record; returns its position.
    int32_t Add(const std::string& name, int32_t codeId)
    {
        m_entries.push_back({name, codeId, true});
        return int32_t(m_entries.size()) - 1;
    }
    // An empty position (offset 0).
    int32_t AddEmpty()
    {
        m_entries.push_back({"", 0, false});
        return int32_t(m_entries.size()) - 1;
    }

    // The image: 8 header bytes, the chunk (count, offsets), the records, the names.
    std::vector<uint8_t>& Build()
    {
        m_image.assign(8, 0);
        uint32_t n = uint32_t(m_entries.size());
        m_chunkOffset = uint32_t(m_image.size());
        uint32_t recordsAt = m_chunkOffset + 4 + 4 * n;
        uint32_t namesAt = recordsAt + 8 * n;
        m_image.resize(namesAt);
        Put(m_chunkOffset, n);
        for (uint32_t i = 0; i < n; ++i) {
            const Entry& e = m_entries[i];
            if (!e.present) continue;
            uint32_t record = recordsAt + 8 * i;
            Put(m_chunkOffset + 4 + 4 * i, record);
            Put(record, uint32_t(m_image.size()));
            Put(record + 4, uint32_t(e.codeId));
            m_image.insert(m_image.end(), e.name.begin(), e.name.end());
            m_image.push_back(0);
        }
        return m_image;
    }

    bool Load()
    {
        Build();
        return Script_LoadChunk(m_image.data() + m_chunkOffset, uint32_t(m_image.size()) - m_chunkOffset,
                                m_image.data(), uint32_t(m_image.size()));
    }

    std::vector<uint8_t>& Image() { return m_image; }
    uint32_t ChunkOffset() const { return m_chunkOffset; }

private:
    struct Entry {
        std::string name;
        int32_t codeId;
        bool present;
    };
    void Put(uint32_t at, uint32_t value) { std::memcpy(&m_image[at], &value, 4); }

    std::vector<Entry> m_entries;
    std::vector<uint8_t> m_image;
    uint32_t m_chunkOffset = 0;
};

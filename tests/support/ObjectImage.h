#pragma once
// Builds OBJT chunk images for tests: a byte image whose offsets are absolute,
// with the chunk body at ObjectImage::body. A slot without an entry writes
// offset 0 (a gap).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"
#include "tools/datafile/ObjectRecord.h"

class ObjectImage {
public:
    static constexpr size_t body = 16;

    // A data file holding only the OBJT chunk (and the texts it names), so
    // that the chunk body starts at `body`.
    static std::vector<uint8_t> Build(const std::vector<std::optional<ObjectImageEntry>>& slots, int32_t version)
    {
        DataFileWriter w;
        w.header.reset();
        w.objectFormat = uint8_t(version);
        w.objects = slots;
        std::vector<uint8_t> bytes = w.Build();
        if (w.Find("OBJT") == nullptr || w.Find("OBJT")->payloadAt != body) return {};
        return bytes;
    }
};

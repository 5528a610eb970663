#pragma once
// Named assets for tests that look names up through the asset tables: objects
// read from an OBJT image (the slots between them empty), rooms and timelines
// added as a running game adds them ("__newroom<i>", "__newtimeline<i>").
// Every table touched is emptied again at the end.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Files/Object/Object.h"
#include "Files/Room/Room_Main.h"
#include "Files/Time/TimeLine.h"
#include "support/ObjectImage.h"

class NamedAssets {
public:
    NamedAssets() = default;
    NamedAssets(const NamedAssets&) = delete;
    NamedAssets& operator=(const NamedAssets&) = delete;
    ~NamedAssets()
    {
        if (m_objects) Object_FreeAll();
        if (m_rooms) Room_ResetTables();
        if (m_timelines) TimeLine_Free();
    }

    // Objects at the given indices with those names.
    bool Objects(const std::vector<std::pair<int32_t, std::string>>& named)
    {
        std::vector<std::optional<ObjectImageEntry>> slots;
        for (const auto& [index, name] : named) {
            if (slots.size() <= size_t(index)) slots.resize(size_t(index) + 1);
            ObjectImageEntry entry;
            entry.name = name;
            slots[size_t(index)] = entry;
        }
        m_image = ObjectImage::Build(slots, 9);
        m_objects = true;
        return !m_image.empty() && Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, true);
    }
    // `count` rooms, the last one "__newroom<count - 1>".
    void Rooms(int32_t count)
    {
        m_rooms = true;
        Room_ResetTables();
        for (int32_t i = 0; i < count; ++i) Room_Add();
    }
    // `count` timelines, the last one "__newtimeline<count - 1>".
    void TimeLines(int32_t count)
    {
        m_timelines = true;
        TimeLine_Init();
        for (int32_t i = 0; i < count; ++i) TimeLine_Add();
    }

private:
    std::vector<uint8_t> m_image;  // loaded names point into it
    bool m_objects = false;
    bool m_rooms = false;
    bool m_timelines = false;
};

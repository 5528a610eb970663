#include "Platform/Crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> BuildTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = BuildTable();

}  // namespace

void Crc32_InitTable() {}

uint32_t Crc32_Update(uint32_t reg, const void* bytes, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t r = reg;
    if (p == nullptr) return r;
    for (size_t i = 0; i < length; ++i) r = (r >> 8) ^ kTable[(r ^ p[i]) & 0xFF];
    return r;
}

uint32_t Crc32_Compute(const void* bytes, size_t length) { return Crc32_Update(0xFFFFFFFFu, bytes, length); }

uint32_t Crc32_ComputeString(const char* text)
{
    uint32_t r = 0xFFFFFFFFu;
    if (text == nullptr) return r;
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p) r = (r >> 8) ^ kTable[(r ^ *p) & 0xFF];
    return r;
}

#include "Files/Runner/ChunkReader.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::string g_loadError;
}

const std::string& GameData_LoadError() { return g_loadError; }
void GameData_SetLoadError(const std::string& text)
{
    if (g_loadError.empty()) g_loadError = text;
}
void GameData_ClearLoadError() { g_loadError.clear(); }

std::string ChunkTag_Text(uint32_t tag)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = uint8_t(tag >> (8 * i));
        s.push_back(c >= 0x20 && c <= 0x7E ? char(c) : '?');
    }
    return s;
}

bool ChunkReader::Fail(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    GameData_SetLoadError("chunk " + ChunkTag_Text(m_tag) + ": " + text);
    return false;
}

bool ChunkReader::U8(uint32_t offset, uint8_t& out, const char* what)
{
    if (!InPayload(offset, 1)) return Fail("%s at %u lies past the chunk's end (%u bytes)", what, offset, m_length);
    out = m_image[m_payload + offset];
    return true;
}

bool ChunkReader::U16(uint32_t offset, uint16_t& out, const char* what)
{
    if (!InPayload(offset, 2)) return Fail("%s at %u lies past the chunk's end (%u bytes)", what, offset, m_length);
    out = ReadLE16(m_image + m_payload + offset);
    return true;
}

bool ChunkReader::U32(uint32_t offset, uint32_t& out, const char* what)
{
    if (!InPayload(offset, 4)) return Fail("%s at %u lies past the chunk's end (%u bytes)", what, offset, m_length);
    out = ReadLE32(m_image + m_payload + offset);
    return true;
}

bool ChunkReader::I32(uint32_t offset, int32_t& out, const char* what)
{
    uint32_t v = 0;
    if (!U32(offset, v, what)) return false;
    out = int32_t(v);
    return true;
}

bool ChunkReader::U64(uint32_t offset, uint64_t& out, const char* what)
{
    uint32_t lo = 0, hi = 0;
    if (!U32(offset, lo, what) || !U32(offset + 4, hi, what)) return false;
    out = uint64_t(lo) | (uint64_t(hi) << 32);
    return true;
}

bool ChunkReader::F32(uint32_t offset, float& out, const char* what)
{
    uint32_t v = 0;
    if (!U32(offset, v, what)) return false;
    std::memcpy(&out, &v, 4);
    return true;
}

bool ChunkReader::FileU32(uint64_t offset, uint32_t& out, const char* what)
{
    if (!InFile(offset, 4))
        return Fail("%s at offset %llu lies outside the file (%u bytes)", what, (unsigned long long)offset, m_size);
    out = ReadLE32(m_image + offset);
    return true;
}

bool ChunkReader::FileRange(uint64_t offset, uint64_t count, const char* what)
{
    if (!InFile(offset, count))
        return Fail("%s (%llu bytes at offset %llu) lies outside the file (%u bytes)", what, (unsigned long long)count,
                    (unsigned long long)offset, m_size);
    return true;
}

bool ChunkReader::Text(uint32_t offset, const char*& out, const char* what)
{
    out = nullptr;
    if (offset == 0) return true;
    if (offset >= m_size) return Fail("%s: text offset %u lies outside the file (%u bytes)", what, offset, m_size);
    const void* end = std::memchr(m_image + offset, 0, m_size - offset);
    if (end == nullptr) return Fail("%s: text at offset %u runs past the end of the file", what, offset);
    out = reinterpret_cast<const char*>(m_image + offset);
    return true;
}

bool ChunkReader::CountFits(uint32_t offset, uint64_t count, uint64_t itemSize, const char* what)
{
    if (offset > m_length || count > (m_length - offset) / itemSize)
        return Fail("%s: %llu entries of %llu bytes do not fit in the chunk (%u bytes)", what,
                    (unsigned long long)count, (unsigned long long)itemSize, m_length);
    return true;
}

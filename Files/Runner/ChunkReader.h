#pragma once
// Bounds-checked reading of the game data file.
//
// Every offset, count and length that comes from the file is checked against
// the file's size before anything is read through it; the first failure is
// kept as a message that names the chunk, and the reader that met it returns
// false. Integers are little-endian; offsets count from the first byte of the
// file, 0 meaning none.
#include <cstdint>
#include <cstring>
#include <string>

// The four ASCII bytes of a tag as a little-endian word.
constexpr uint32_t ChunkTag(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) | (uint32_t(uint8_t(t[1])) << 8) | (uint32_t(uint8_t(t[2])) << 16) |
           (uint32_t(uint8_t(t[3])) << 24);
}

// A tag as printable text ('?' for bytes outside 0x20..0x7E).
std::string ChunkTag_Text(uint32_t tag);

inline uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void WriteLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

class ChunkReader {
public:
    ChunkReader(uint32_t tag, uint8_t* image, uint32_t imageSize, uint32_t payload, uint32_t length)
        : m_tag(tag), m_image(image), m_size(imageSize), m_payload(payload), m_length(length)
    {
    }

    uint32_t Tag() const { return m_tag; }
    uint8_t* Image() const { return m_image; }
    uint32_t ImageSize() const { return m_size; }
    uint32_t Payload() const { return m_payload; }  // absolute offset of the payload
    uint32_t Length() const { return m_length; }

    // Records "chunk XXXX: <text>" as the load error (the first one wins) and
    // returns false.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Whether [offset, offset + count) lies inside the payload / the file.
    bool InPayload(uint64_t offset, uint64_t count) const { return offset + count <= m_length; }
    bool InFile(uint64_t offset, uint64_t count) const { return offset + count <= m_size; }

    // Reads inside the payload (offsets from its start); fail past its end.
    bool U8(uint32_t offset, uint8_t& out, const char* what);
    bool U16(uint32_t offset, uint16_t& out, const char* what);
    bool U32(uint32_t offset, uint32_t& out, const char* what);
    bool I32(uint32_t offset, int32_t& out, const char* what);
    bool U64(uint32_t offset, uint64_t& out, const char* what);
    bool F32(uint32_t offset, float& out, const char* what);

    // Reads anywhere in the file (absolute offsets).
    bool FileU32(uint64_t offset, uint32_t& out, const char* what);
    // An absolute range that must lie inside the file.
    bool FileRange(uint64_t offset, uint64_t count, const char* what);

    // The zero-terminated text at an absolute offset: null for offset 0; fails
    // when the offset lies outside the file or no terminator follows inside it.
    bool Text(uint32_t offset, const char*& out, const char* what);

    // A count of `itemSize`-byte items starting at payload offset `offset`
    // must fit in the payload.
    bool CountFits(uint32_t offset, uint64_t count, uint64_t itemSize, const char* what);

private:
    uint32_t m_tag;
    uint8_t* m_image;
    uint32_t m_size;
    uint32_t m_payload;
    uint32_t m_length;
};

// The first load error since the last clear; empty when none.
const std::string& GameData_LoadError();
void GameData_SetLoadError(const std::string& text);
void GameData_ClearLoadError();

#include "Files/Sequence/SequenceReader.h"

#include <cstring>

#include "Files/Sequence/SequenceBase.h"

bool SequenceCursor::Fail(const char* what)
{
    if (m_ok) m_chunk.Fail("%s", what);
    m_ok = false;
    return false;
}

bool SequenceCursor::Seek(uint32_t at, const char* what)
{
    if (!m_ok) return false;
    if (at < m_lo || at > m_hi) return Fail(what);
    m_pos = at;
    return true;
}

bool SequenceCursor::U32(uint32_t& out, const char* what)
{
    if (!m_ok) return false;
    if (m_pos < m_lo || uint64_t(m_pos) + 4 > m_hi || !m_chunk.InFile(m_pos, 4)) return Fail(what);
    out = ReadLE32(m_chunk.Image() + m_pos);
    m_pos += 4;
    return true;
}

bool SequenceCursor::I32(int32_t& out, const char* what)
{
    uint32_t v = 0;
    if (!U32(v, what)) return false;
    out = int32_t(v);
    return true;
}

bool SequenceCursor::F32(float& out, const char* what)
{
    uint32_t v = 0;
    if (!U32(v, what)) return false;
    std::memcpy(&out, &v, 4);
    return true;
}

bool SequenceCursor::TextView(const char*& out, const char* what)
{
    uint32_t offset = 0;
    if (!U32(offset, what)) return false;
    out = nullptr;
    if (offset == 0) return true;
    if (!m_chunk.InFile(offset, 1)) return Fail(what);
    const uint8_t* image = m_chunk.Image();
    if (std::memchr(image + offset, 0, m_chunk.ImageSize() - offset) == nullptr) return Fail(what);
    out = reinterpret_cast<const char*>(image + offset);
    return true;
}

bool SequenceCursor::Text(char*& out, const char* what)
{
    const char* view = nullptr;
    if (!TextView(view, what)) return false;
    out = Sequence_CopyText(view);
    return true;
}

bool SequenceCursor::Count(int32_t& out, uint32_t minSize, const char* what)
{
    if (!I32(out, what)) return false;
    if (out < 1) {
        out = 0;
        return true;
    }
    if (uint64_t(out) * minSize > uint64_t(m_hi) - m_pos) return Fail(what);
    return true;
}

bool SequenceCursor::Align(const char* what)
{
    if (!m_ok) return false;
    const uint32_t aligned = (m_pos + 3u) & ~3u;
    if (aligned < m_pos || aligned > m_hi) return Fail(what);
    m_pos = aligned;
    return true;
}

#pragma once
// A cursor over the records of the sequence and curve chunks. Every read is
// checked against the range the records may occupy (the chunk's payload) and
// every text against the file; a failed read records the load error, naming
// the chunk, and every later read fails too.
#include <cstdint>

#include "Files/Runner/ChunkReader.h"

class CAnimCurve;

class SequenceCursor {
public:
    // Records may lie in [lo, hi) (absolute offsets); the cursor starts at `at`.
    SequenceCursor(ChunkReader& chunk, uint32_t lo, uint32_t hi, uint32_t at)
        : m_chunk(chunk), m_lo(lo), m_hi(hi), m_pos(at)
    {
    }
    // The cursor over the whole payload, at its start.
    explicit SequenceCursor(ChunkReader& chunk)
        : SequenceCursor(chunk, chunk.Payload(), chunk.Payload() + chunk.Length(), chunk.Payload())
    {
    }

    bool Ok() const { return m_ok; }
    uint32_t Position() const { return m_pos; }
    // Moves to an absolute offset, which must lie in the range.
    bool Seek(uint32_t at, const char* what);
    bool U32(uint32_t& out, const char* what);
    bool I32(int32_t& out, const char* what);
    bool F32(float& out, const char* what);
    // A text field: a copy owned by the caller (memory manager), null for 0.
    bool Text(char*& out, const char* what);
    // The text without a copy (pointing into the file image), null for 0.
    bool TextView(const char*& out, const char* what);
    // A count whose items take at least `minSize` bytes each must fit in what
    // is left; a count below 1 reads as 0.
    bool Count(int32_t& out, uint32_t minSize, const char* what);
    // Up to the next multiple of 4 counted from the start of the file.
    bool Align(const char* what);
    bool Fail(const char* what);

    ChunkReader& Chunk() { return m_chunk; }

private:
    ChunkReader& m_chunk;
    uint32_t m_lo, m_hi, m_pos;
    bool m_ok = true;
};

// Reads `count` curve-channel records into the curve (shared by the curve
// chunk and the curves embedded in sequence tracks).
bool AnimCurve_ReadChannels(SequenceCursor& cursor, CAnimCurve* curve, int32_t count);
// An embedded curve record (an unread word, the channel count, the channels):
// entered in the curve table or free-standing (index -1). Null on damage; a
// free-standing curve is then released.
CAnimCurve* AnimCurve_LoadEmbedded(SequenceCursor& cursor, bool enterInTable);

#pragma once
// A small growable little-endian byte stream with one position for writing
// and reading. It carries the text form of the data structures (values
// written, then the written bytes turned into hexadecimal text, and back) and
// the zlib-compressed alpha channel of JPEG sprite images.
//
// A written stream's content is bytes 0 .. position - 1; a read stream's is
// bytes 0 .. capacity - 1. Reads past the end give 0, null or fewer bytes and
// never fail. Blocks come from the memory manager.
#include <cstdint>

class CStream {
public:
    // Position 0 and a block of `capacity` bytes (none for 0).
    explicit CStream(int64_t capacity = 0);
    // A stream over bytes that belong to someone else (never freed or grown).
    CStream(uint8_t* bytes, int64_t size);
    ~CStream() { Free(); }
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Frees the block unless it is external; capacity 0.
    void Free();

    // Grow when needed (to max(2 x capacity, position + needed)), store, advance.
    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteDouble(double value);
    // The bytes written: 0 for no bytes, n <= 0 or a block that cannot grow.
    int64_t WriteBytes(const void* bytes, int64_t n);
    // The byte count as an int32 (0 for null), then the bytes.
    void WriteString(const char* text);

    // 0 at or past the end; a value cut by the end takes the bytes that remain
    // as its low bytes. The position advances by the value's size.
    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    // Null for a stored count of 0 or less; else a new zero-terminated text
    // (memory manager; the caller frees it) holding the stored bytes that
    // remain, at most the count. The block is sized by what remains, never by
    // the stored count.
    char* ReadString();
    // min(n, what remains) bytes copied to out.
    int64_t ReadBytes(void* out, int64_t n);
    // Base 0: offset; 1: position + offset; 2: capacity + offset; others: no change.
    int64_t Seek(int64_t offset, int32_t base);
    int64_t GetSize() const { return capacity; }
    // Bytes between the position and the end (0 when none).
    int64_t Remaining() const { return position >= 0 && position < capacity ? capacity - position : 0; }

    // Null when nothing was written; else two upper-case digits per byte of
    // 0 .. position - 1 (memory manager; the caller frees it).
    char* ToHex() const;
    // The leading pairs of hexadecimal digits (either case) become the whole
    // content, read from the start; an empty text changes nothing.
    void FromHex(const char* text);

    bool external = false;
    int64_t capacity = 0;
    int64_t position = 0;
    uint8_t* bytes = nullptr;

private:
    bool Reserve(int64_t needed);
    uint64_t ReadLittle(int32_t size);
    void WriteLittle(uint64_t value, int32_t size);
};

// Inflates the zlib stream found at the source's position: an int32 length L
// and L bytes (L larger than what remains gives null), or, for L = 0, the
// whole source. A new stream (position 0) holding the inflated bytes, or null.
CStream* ZDecompressStream(CStream* source);
// Inflates the input from its position onto the output's end: 0, -3 for input
// that ends early or asks for a dictionary, zlib's code for a data or memory
// error, -1 when the output cannot grow.
int32_t CStream_Inflate(CStream* input, CStream* output);

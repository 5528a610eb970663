#pragma once
// Byte buffers with a read/write position and typed, aligned, little-endian
// reads and writes.
//
// Least form: one concrete class with the fixed, grow, wrap and vertex kinds,
// sequential typed writes and reads of every data type but buffer_f16, seeks,
// and the string helpers. The buffer table, the fast kind's own operations and
// the block operations join when the buffer subsystem is built.
#include <cstdint>

#include "Files/Code/Value.h"

enum BufferKind : uint32_t {
    buffer_fixed = 0,
    buffer_grow = 1,
    buffer_wrap = 2,
    buffer_fast = 3,
    buffer_vbuffer = 4,
};

enum BufferDataType : int32_t {
    buffer_u8 = 1,
    buffer_s8 = 2,
    buffer_u16 = 3,
    buffer_s16 = 4,
    buffer_u32 = 5,
    buffer_s32 = 6,
    buffer_f16 = 7,
    buffer_f32 = 8,
    buffer_f64 = 9,
    buffer_bool = 10,
    buffer_string = 11,
    buffer_u64 = 12,
    buffer_text = 13,
};

enum BufferSeekBase : int32_t {
    buffer_seek_start = 0,
    buffer_seek_relative = 1,
    buffer_seek_end = 2,
};

// Status results of the sequential operations.
constexpr int32_t BUFFER_OK = 0;
constexpr int32_t BUFFER_BAD_TYPE = -1;   // invalid type, no text, or a read that does not fit
constexpr int32_t BUFFER_NO_ROOM = -2;    // the value does not fit and the kind cannot make room
constexpr int32_t BUFFER_U8_ONLY = -4;

// Bytes a type stores: 0 for the text types and unknown codes.
int32_t Buffer_SizeOf(int32_t dataType);

class IBuffer {
public:
    // A buffer of `size` zero bytes. The alignment becomes the smallest power
    // of two not below (alignment AND 511).
    IBuffer(int32_t size, uint32_t kind, int32_t alignment);
    // An empty grow buffer with alignment 1.
    IBuffer();
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Aligns the position, converts the value with the argument getters and
    // stores it, advancing the position. Returns a status.
    virtual int32_t Write(int32_t dataType, const RValue* value);
    // Aligns the position and reads one value. A read that does not fit sets
    // out to the real -3 and returns BUFFER_BAD_TYPE. The old content of out is
    // released.
    virtual int32_t Read(int32_t dataType, RValue* out);
    // Moves the position; returns the new position.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Enlarges or shrinks the buffer, zero-filling new bytes; returns the used size.
    virtual int32_t Resize(int32_t newSize);

    // Writes a text as buffer_string; no text writes the empty text.
    int32_t WriteString(const char* text);
    // A new memory-manager copy of the buffer_string read at the position, or
    // null when the read failed. The caller frees it.
    char* ReadString();

    void* block = nullptr;
    uint32_t blockSize = 0;
    uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t alignment = 1;
    uint32_t kind = buffer_grow;
    int32_t position = 0;
    int32_t usedSize = 0;
    int32_t wrapPhase = 0;
    RValue scratchValue;
    bool ownsData = true;
    int32_t useCount = 0;

private:
    void AlignPosition();
    // Brings a wrap buffer's position back inside, updating the phase.
    void WrapPosition();
    void RaiseUsedSize(int64_t end);
};

// Buffer handles: the used slots, *highest the highest used index (-1 when
// none), *allocated the table's size. No handle table exists until the
// buffer built-ins are built.
inline int32_t Buffer_CountLive(int32_t* highest, int32_t* allocated)
{
    if (highest != nullptr) *highest = -1;
    if (allocated != nullptr) *allocated = 0;
    return 0;
}

// Frees the buffer a handle names. No handle table exists until the buffer
// built-ins are built, so no handle names a buffer yet.
inline void Buffer_Free(int32_t /*index*/) {}

#pragma once
// Byte buffers: a block of raw bytes with a read/write position, typed,
// aligned, little-endian reads and writes, block copies, compression, hashes
// and base64, saving and loading; and the buffer table that hands them to
// scripts as references.
//
// Kinds: fixed (writes that do not fit fail), grow (typed writes double the
// capacity), wrap (positions and offsets wrap to the start), fast (only
// buffer_u8 values; Buffer_Fast), vbuffer (as fixed).
//
// Every size computation runs in 64 bits: a result that leaves the int32 range
// fails as a write that does not fit, never wraps.
#include <cstdint>

#include "Files/Code/Value.h"

struct RunnerMutex;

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

// The reference type of buffers handed to scripts.
constexpr uint32_t REFTYPE_TAG_BUFFER = 0x8000001;

// Bytes a type stores: 0 for the text types and unknown codes.
int32_t Buffer_SizeOf(int32_t dataType);

// IEEE 754 binary16 through single precision: normal results rounded on the
// highest dropped bit (halfway away from zero), subnormals truncated.
uint16_t FloatToHalf(double real);
float HalfToFloat(uint16_t half);

class IBuffer {
public:
    // A buffer of `size` zero bytes. The alignment becomes the smallest power
    // of two not below (alignment AND 511).
    IBuffer(int32_t size, uint32_t kind, int32_t alignment);
    // A buffer over given bytes (no rounding of the address); frees them when
    // destroyed only when `owns` is set.
    IBuffer(void* bytes, int32_t size, uint32_t kind, int32_t alignment, bool owns);
    // An empty grow buffer with alignment 1.
    IBuffer();
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // ---- Typed values (sequential ones align the position first).
    virtual int32_t Write(int32_t dataType, const RValue* value);
    // buffer_u8 only; the count of bytes at the position, no alignment.
    virtual int32_t WriteArray(int32_t dataType, const uint8_t* bytes, int32_t count);
    // A read that does not fit sets out to the real -3 and returns
    // BUFFER_BAD_TYPE. The old content of out is released.
    virtual int32_t Read(int32_t dataType, RValue* out);
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Out of range leaves out untouched (an invalid type gives the real 0).
    virtual void Peek(int32_t offset, int32_t dataType, RValue* out);
    virtual void Poke(int32_t offset, int32_t dataType, const RValue* value);

    // ---- Files (save area for writing; save area, then bundle, for reading).
    virtual bool Save(const char* fileName, int32_t offset, int32_t count);
    virtual bool Load(const char* fileName, int32_t fileOffset, int32_t count, int32_t bufferOffset);

    // ---- Encodings and digests. Base64 and compression cover the used
    // bytes; the digests cover the capacity (wrapping in a wrap buffer).
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t count);
    virtual bool Base64Decode(const char* text, int32_t offset, int32_t count);
    virtual void MD5(RValue* out, int32_t offset, int32_t count);
    virtual void SHA1(RValue* out, int32_t offset, int32_t count);
    virtual void CRC32(RValue* out, int32_t offset, int32_t count);

    // ---- Blocks.
    // A negative size is refused (nothing changes). Returns the used size.
    virtual int32_t Resize(int32_t newSize);
    virtual void CopyTo(int32_t offset, int32_t count, IBuffer* destination, int32_t destinationOffset,
                        bool limitToUsed);
    virtual void Fill(int32_t offset, int32_t count, int32_t dataType, const RValue* value, int32_t stride,
                      bool zeroGaps);
    // New memory-manager blocks (the caller frees them), or null.
    virtual uint8_t* Compress(int32_t offset, int32_t count, int32_t* outLength);
    virtual uint8_t* Decompress(int32_t* outLength);

    // ---- Surfaces. The whole surface's pixels (or depth values) appended at
    // the position, rows top first, each row one u8 array write: a row that
    // does not fit fails, and so do those after it. The set forms upload from
    // `offset` only when the buffer holds the whole surface from there.
    virtual void GetSurface(int32_t surface);
    virtual bool GetSurfaceDepth(int32_t surface);
    virtual void SetSurface(int32_t surface, int32_t offset);
    virtual bool SetSurfaceDepth(int32_t surface, int32_t offset);

    // Writes a text as buffer_string; no text writes the one-character text
    // of code 4.
    int32_t WriteString(const char* text);
    // A new memory-manager copy of the buffer_string read at the position, or
    // null when the read failed. The caller frees it.
    char* ReadString();
    // Raw bytes at the position, no alignment; the bytes moved.
    int32_t WriteBytes(const void* bytes, int32_t itemSize, int32_t itemCount);
    int32_t ReadBytes(void* out, int32_t itemSize, int32_t itemCount);

    // Raises usedSize to end, capped at size.
    void RaiseUsedSize(int64_t end);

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
    // Pending asynchronous operations holding the buffer (loads, HTTP
    // responses written into it).
    int32_t useCount = 0;
    // Sounds and queued pieces the audio engine plays from this memory: while
    // above 0 the memory is neither moved nor freed.
    int32_t audioUseCount = 0;

protected:
    void AlignPosition();
    // Brings a wrap buffer's position back inside, updating the phase.
    void WrapPosition();
};

class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Standard() override;
};

// buffer_fast: only buffer_u8 values, no alignment, growth or wrap.
class Buffer_Fast : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Fast() override;
    int32_t Write(int32_t dataType, const RValue* value) override;
    int32_t Read(int32_t dataType, RValue* out) override;
    void Peek(int32_t offset, int32_t dataType, RValue* out) override;
    void Poke(int32_t offset, int32_t dataType, const RValue* value) override;
};

// ---- Block copies.

// Copies count bytes (negative: the source length) of the source from its
// offset into the destination at its offset, in runs; returns the end offset
// in the destination or -1. See the .cpp for the clipping and wrapping rules.
int32_t Buffer_CopyMemory(IBuffer* destination, const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t count, int32_t destinationOffset, bool mayGrow, bool wrapDestination,
                          bool wrapSource);
// The same between two plain blocks (no growth, no used size).
int32_t Buffer_CopyBlocks(uint8_t* destination, int32_t destinationLength, const uint8_t* source,
                          int32_t sourceLength, int32_t sourceOffset, int32_t count, int32_t destinationOffset,
                          bool wrapDestination, bool wrapSource);
// The body of buffer_copy_stride (reports its own argument errors).
void Buffer_CopyStride(IBuffer* source, int32_t sourceOffset, int32_t itemSize, int32_t sourceStride,
                       int32_t count, IBuffer* destination, int32_t destinationOffset, int32_t destinationStride);

// ---- The buffer table (slots are the buffers' indices, reused lowest first).

// "Buffer_Alloc" guards the table; "g_pBufferMutex" is held by the main loop
// around each frame. Both are made by RegisterBufferFunctions (or first use).
void Buffer_InitLocks();
RunnerMutex* Buffer_FrameMutex();

// The first free slot, marked reserved (the table grows to 32, then doubles).
int32_t Buffer_AllocIndex();
// Stores a built buffer in a reserved slot (null frees the reservation).
void Buffer_StoreAt(int32_t index, IBuffer* buffer);
// A new slot holding the buffer; the table owns it from then on.
int32_t Buffer_Adopt(IBuffer* buffer);
// -1 after "Unknown buffer type, ..." for a kind outside 0..4.
int32_t Buffer_Create(int32_t size, uint32_t kind, int32_t alignment);
int32_t Buffer_CreateFromMemory(void* bytes, int32_t size, bool owns, uint32_t kind, int32_t alignment);
// Null outside the table, for a free slot and for a reserved one. No lock.
IBuffer* GetIBuffer(int32_t index);
int32_t Buffer_TableSize();
// The table's slots (for the reference getter's check), Buffer_TableSize long.
void* const* Buffer_TableSlots();
// Destroys the buffer in the slot whatever its use counts.
void Buffer_Free(int32_t index);
// The script's delete: refused ("Cannot delete buffer, it's in use by %d
// others") while asynchronous work or the audio engine holds the buffer.
void Buffer_Delete(int32_t index);
int32_t Buffer_WriteArray(int32_t index, const void* bytes, int32_t size);
int32_t Buffer_WriteValue(int32_t index, int32_t dataType, const RValue* value);
// Live buffers; *highest the highest live index (-1 when none), *allocated the
// table's size.
int32_t Buffer_CountLive(int32_t* highest, int32_t* allocated);
void Buffer_FreeAll();

// A buffer reference value (index -1: the no-buffer reference).
void Buffer_InitRef(RValue* out, int32_t index);

// Registers the buffer built-ins (Files/Function/Function_Buffer.cpp).
void RegisterBufferFunctions();

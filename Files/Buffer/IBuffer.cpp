#include "Files/Buffer/IBuffer.h"

#include <cmath>
#include <cstring>

#include "Files/Buffer/BufferInternal.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Platform/MemoryManager.h"

namespace {

int32_t EffectiveAlignment(int32_t requested)
{
    int32_t wanted = requested & 511;
    int32_t alignment = 1;
    while (alignment < wanted) alignment <<= 1;
    return alignment;
}

void StoreLittleEndian(uint8_t* bytes, uint64_t value, int32_t length)
{
    for (int32_t i = 0; i < length; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

uint64_t LoadLittleEndian(const uint8_t* bytes, int32_t length)
{
    uint64_t value = 0;
    for (int32_t i = 0; i < length; ++i) value |= uint64_t(bytes[i]) << (8 * i);
    return value;
}

// A float or double stored as its IEEE bits, little-endian.
template <typename Float>
void StoreFloat(uint8_t* bytes, Float number)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof(Float));
    StoreLittleEndian(bytes, bits, int32_t(sizeof(Float)));
}

void ClearScratch(RValue* value)
{
    value->bits = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

void SetInt32(RValue* out, int32_t number)
{
    out->v32 = number;
    out->flags = 0;
    out->kind = VALUE_INT32;
}

// The value of a fixed-size type from its little-endian bytes.
void DecodeValue(int32_t dataType, const uint8_t* bytes, RValue* out)
{
    const uint64_t raw = LoadLittleEndian(bytes, Buffer_SizeOf(dataType));
    switch (dataType) {
    case buffer_u8: SetInt32(out, int32_t(uint8_t(raw))); break;
    case buffer_s8: SetInt32(out, int32_t(int8_t(uint8_t(raw)))); break;
    case buffer_u16: SetInt32(out, int32_t(uint16_t(raw))); break;
    case buffer_s16: SetInt32(out, int32_t(int16_t(uint16_t(raw)))); break;
    case buffer_s32: SetInt32(out, int32_t(uint32_t(raw))); break;
    case buffer_bool: SetInt32(out, int32_t(uint8_t(raw))); break;
    case buffer_u32: RValue_InitInt64(out, int64_t(uint32_t(raw))); break;
    case buffer_u64: RValue_InitInt64(out, int64_t(raw)); break;
    case buffer_f16: RValue_InitReal(out, double(HalfToFloat(uint16_t(raw)))); break;
    case buffer_f32: {
        const uint32_t bits = uint32_t(raw);
        float single;
        std::memcpy(&single, &bits, 4);
        RValue_InitReal(out, double(single));
        break;
    }
    case buffer_f64: {
        double real;
        std::memcpy(&real, &raw, 8);
        RValue_InitReal(out, real);
        break;
    }
    default: RValue_InitReal(out, 0.0); break;
    }
}

// A new string value of the bytes from `start` up to the first zero byte or
// `available` bytes; the length taken.
int64_t DecodeText(const uint8_t* start, int64_t available, RValue* out)
{
    if (available < 0) available = 0;
    const void* zero = available > 0 ? std::memchr(start, 0, size_t(available)) : nullptr;
    const int64_t length = zero != nullptr ? static_cast<const uint8_t*>(zero) - start : available;
    char* text = static_cast<char*>(MemoryManager_Allocate(uint64_t(length) + 1, __FILE__, __LINE__, false));
    if (length > 0) std::memcpy(text, start, size_t(length));
    text[length] = '\0';
    RValue_AssignString(out, text);
    MemoryManager_Free(text);
    return length;
}

}  // namespace

int64_t Buffer_Wrap(int64_t value, int64_t size)
{
    if (size <= 0) return 0;
    value %= size;
    return value < 0 ? value + size : value;
}

int32_t Buffer_EncodeValue(int32_t dataType, const RValue* value, EncodedValue* out)
{
    out->bytes = out->fixed;
    out->length = Buffer_SizeOf(dataType);
    switch (dataType) {
    case buffer_u8:
    case buffer_s8:
    case buffer_s16:
    case buffer_s32:
        StoreLittleEndian(out->fixed, uint32_t(ArgAsInt32(value, 0)), out->length);
        return BUFFER_OK;
    case buffer_u16:
    case buffer_u32:
        StoreLittleEndian(out->fixed, ArgAsUInt32(value, 0), out->length);
        return BUFFER_OK;
    case buffer_f16:
        StoreLittleEndian(out->fixed, FloatToHalf(ArgAsReal(value, 0)), 2);
        return BUFFER_OK;
    case buffer_f32:
        StoreFloat(out->fixed, ArgAsFloat(value, 0));
        return BUFFER_OK;
    case buffer_f64:
        StoreFloat(out->fixed, ArgAsReal(value, 0));
        return BUFFER_OK;
    case buffer_bool:
        out->fixed[0] = ArgAsBool(value, 0) ? 1 : 0;
        return BUFFER_OK;
    case buffer_u64:
        StoreLittleEndian(out->fixed, uint64_t(RValue_ToInt64(value)), 8);
        return BUFFER_OK;
    case buffer_string:
    case buffer_text: {
        const char* text = ArgAsString(value, 0);
        if (text == nullptr) return BUFFER_BAD_TYPE;
        const size_t textLength = std::strlen(text);
        if (textLength > size_t(INT32_MAX) - 1) return BUFFER_NO_ROOM;
        out->bytes = reinterpret_cast<const uint8_t*>(text);
        // The string form takes the terminating zero byte along.
        out->length = int32_t(textLength) + (dataType == buffer_string ? 1 : 0);
        return BUFFER_OK;
    }
    default:
        return BUFFER_BAD_TYPE;
    }
}

int32_t Buffer_SizeOf(int32_t dataType)
{
    switch (dataType) {
    case buffer_u8: case buffer_s8: case buffer_bool: return 1;
    case buffer_u16: case buffer_s16: case buffer_f16: return 2;
    case buffer_u32: case buffer_s32: case buffer_f32: return 4;
    case buffer_f64: case buffer_u64: return 8;
    default: return 0;
    }
}

uint16_t FloatToHalf(double real)
{
    const float single = float(real);
    uint32_t u;
    std::memcpy(&u, &single, 4);
    const uint16_t sign = uint16_t((u >> 16) & 0x8000u);
    const int32_t exponent = int32_t((u >> 23) & 0xFFu);
    const uint32_t mantissa = u & 0x7FFFFFu;
    if (exponent == 0xFF) {
        // Quiet NaN stays a NaN; infinity and signalling NaN give infinity.
        if (mantissa != 0 && (mantissa & 0x400000u) != 0) return uint16_t(sign | 0x7E00u);
        return uint16_t(sign | 0x7C00u);
    }
    if (std::fabs(single) >= 65536.0f) return uint16_t(sign | 0x7C00u);
    const int32_t e = exponent - 127 + 15;
    if (e >= 1) {
        uint32_t half = (uint32_t(e) << 10) | (mantissa >> 13);
        // Halfway and above round up; a carry may reach infinity.
        if ((mantissa & 0x1000u) != 0) ++half;
        return uint16_t(sign | half);
    }
    if (e < -10) return sign;
    const uint32_t full = mantissa | 0x800000u;
    return uint16_t(sign | (full >> (14 - e)));
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    int32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            int32_t e = 113;
            while ((mantissa & 0x400u) == 0) {
                mantissa <<= 1;
                --e;
            }
            mantissa &= 0x3FFu;
            bits = sign | (uint32_t(e) << 23) | (mantissa << 13);
        }
    } else if (exponent == 31) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else {
        bits = sign | (uint32_t(exponent + 112) << 23) | (mantissa << 13);
    }
    float single;
    std::memcpy(&single, &bits, 4);
    return single;
}

// ---- Construction.

IBuffer::IBuffer(int32_t size, uint32_t kind, int32_t alignment)
    : size(size < 0 ? 0 : size), alignment(EffectiveAlignment(alignment)), kind(kind)
{
    ClearScratch(&scratchValue);
    blockSize = uint32_t(this->size) + uint32_t(this->alignment);
    block = MemoryManager_Allocate(blockSize, __FILE__, __LINE__, true);
    data = block != nullptr ? Buffer_AlignUp(block, this->alignment) : nullptr;
    if (block == nullptr) this->size = 0;
}

IBuffer::IBuffer(void* bytes, int32_t size, uint32_t kind, int32_t alignment, bool owns)
    : block(bytes),
      data(static_cast<uint8_t*>(bytes)),
      size(size < 0 ? 0 : size),
      alignment(EffectiveAlignment(alignment)),
      kind(kind),
      ownsData(owns)
{
    ClearScratch(&scratchValue);
    blockSize = uint32_t(this->size) + uint32_t(this->alignment);
}

IBuffer::IBuffer() { ClearScratch(&scratchValue); }

IBuffer::~IBuffer()
{
    RValue_ReleaseIfRef(&scratchValue);
    if (ownsData && block != nullptr) MemoryManager_Free(block);
    block = nullptr;
    data = nullptr;
    size = 0;
    blockSize = 0;
    usedSize = 0;
}

Buffer_Standard::~Buffer_Standard() = default;
Buffer_Fast::~Buffer_Fast() = default;

// ---- Positions.

void IBuffer::AlignPosition()
{
    const int64_t a = alignment;
    const int64_t aligned = (int64_t(position) + wrapPhase + a - 1) / a * a - wrapPhase;
    position = aligned > INT32_MAX ? INT32_MAX : int32_t(aligned);
}

void IBuffer::WrapPosition()
{
    while (size > 0 && position >= size) {
        position -= size;
        wrapPhase = (wrapPhase + size) % alignment;
    }
}

void IBuffer::RaiseUsedSize(int64_t end)
{
    if (end > usedSize) usedSize = int32_t(end < size ? end : size);
}

int32_t IBuffer::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case buffer_seek_start:
        position = offset > 0 ? offset : 0;
        wrapPhase = 0;
        break;
    case buffer_seek_relative: {
        int64_t moved = int64_t(position) + offset;
        if (kind == buffer_wrap) {
            if (size <= 0) {
                moved = 0;
            } else {
                while (moved >= size) {
                    moved -= size;
                    wrapPhase = (wrapPhase + size) % alignment;
                }
                while (moved < 0) {
                    moved += size;
                    wrapPhase = (wrapPhase - size % alignment + alignment) % alignment;
                }
            }
        } else if (moved < 0) {
            moved = 0;
        } else if (moved > INT32_MAX) {
            moved = INT32_MAX;
        }
        position = int32_t(moved);
        break;
    }
    case buffer_seek_end: {
        int32_t back = offset > 0 ? offset : 0;
        if (back > size) back = size;
        position = size - back;
        wrapPhase = 0;
        break;
    }
    default:
        break;
    }
    return position;
}

// ---- Typed values.

int32_t IBuffer::Write(int32_t dataType, const RValue* value)
{
    AlignPosition();
    if (position >= size) {
        if (kind == buffer_wrap && size > 0)
            WrapPosition();
        else if (kind != buffer_grow)
            return BUFFER_NO_ROOM;
    }
    if (dataType < buffer_u8 || dataType > buffer_text) return BUFFER_BAD_TYPE;

    EncodedValue encoded;
    const int32_t status = Buffer_EncodeValue(dataType, value, &encoded);
    if (status != BUFFER_OK) return status;
    const int32_t length = encoded.length;

    const int64_t end = int64_t(position) + length;
    if (end > size) {
        if (kind == buffer_grow) {
            int64_t grown = size == 0 ? 4 : size;
            while (grown < end) grown *= 2;
            if (grown > INT32_MAX) return BUFFER_NO_ROOM;
            Resize(int32_t(grown));
            if (end > size) return BUFFER_NO_ROOM;
        } else if (kind != buffer_wrap) {
            return BUFFER_NO_ROOM;
        }
    }

    int64_t highest = position;
    for (int32_t i = 0; i < length; ++i) {
        data[position++] = encoded.bytes[i];
        if (position > highest) highest = position;
        if (kind == buffer_wrap && position >= size) WrapPosition();
    }
    RaiseUsedSize(highest);
    return BUFFER_OK;
}

int32_t IBuffer::Read(int32_t dataType, RValue* out)
{
    RValue_ReleaseIfRef(out);
    out->flags = 0;
    RValue_InitReal(out, 0.0);
    AlignPosition();
    if (position >= size) {
        if (kind == buffer_wrap && size > 0) {
            WrapPosition();
        } else {
            RValue_InitReal(out, -3.0);
            return BUFFER_BAD_TYPE;
        }
    }
    if (dataType == buffer_string || dataType == buffer_text) {
        const int64_t length = DecodeText(data + position, int64_t(size) - position, out);
        const int64_t moved = int64_t(position) + length + 1;
        position = moved > INT32_MAX ? INT32_MAX : int32_t(moved);
        return BUFFER_OK;
    }
    const int32_t length = Buffer_SizeOf(dataType);
    if (length == 0) return BUFFER_BAD_TYPE;
    if (int64_t(position) + length > size && kind != buffer_wrap) {
        RValue_InitReal(out, -3.0);
        return BUFFER_BAD_TYPE;
    }
    uint8_t bytes[8];
    for (int32_t i = 0; i < length; ++i) {
        bytes[i] = data[position++];
        if (kind == buffer_wrap && position >= size) WrapPosition();
    }
    DecodeValue(dataType, bytes, out);
    return BUFFER_OK;
}

void IBuffer::Peek(int32_t offset, int32_t dataType, RValue* out)
{
    if (offset < 0) return;
    if (dataType < buffer_u8 || dataType > buffer_text) {
        RValue_ReleaseIfRef(out);
        out->flags = 0;
        RValue_InitReal(out, 0.0);
        return;
    }
    int64_t at = offset;
    const int32_t length = Buffer_SizeOf(dataType);
    if (kind == buffer_wrap) {
        if (size <= 0) return;
        at = Buffer_Wrap(at, size);
    } else if (at > int64_t(size) - length) {
        return;
    }
    RValue_ReleaseIfRef(out);
    out->flags = 0;
    if (dataType == buffer_string || dataType == buffer_text) {
        DecodeText(data + at, int64_t(size) - at, out);
        return;
    }
    uint8_t bytes[8];
    for (int32_t i = 0; i < length; ++i) bytes[i] = data[Buffer_Wrap(at + i, size)];
    DecodeValue(dataType, bytes, out);
}

void IBuffer::Poke(int32_t offset, int32_t dataType, const RValue* value)
{
    if (offset < 0 || dataType < buffer_u8 || dataType > buffer_text) return;
    if (kind == buffer_wrap && size <= 0) return;
    EncodedValue encoded;
    if (Buffer_EncodeValue(dataType, value, &encoded) != BUFFER_OK) return;
    int64_t at = offset;
    if (kind == buffer_wrap) {
        at = Buffer_Wrap(at, size);
        for (int32_t i = 0; i < encoded.length; ++i) data[Buffer_Wrap(at + i, size)] = encoded.bytes[i];
    } else {
        if (at > int64_t(size) - encoded.length) return;
        if (encoded.length > 0) std::memcpy(data + at, encoded.bytes, size_t(encoded.length));
    }
    RaiseUsedSize(at + encoded.length);
}

int32_t IBuffer::WriteString(const char* text)
{
    // No text stands for the one-character text of code 4.
    static const char kNoText[] = {4, 0};
    RValue_AssignString(&scratchValue, text != nullptr ? text : kNoText);
    const int32_t status = Write(buffer_string, &scratchValue);
    RValue_Release(&scratchValue);
    ClearScratch(&scratchValue);
    return status;
}

char* IBuffer::ReadString()
{
    Read(buffer_string, &scratchValue);
    char* copy = nullptr;
    if (RValue_Kind(&scratchValue) == VALUE_STRING) copy = String_Duplicate(RValue_StringTextOrEmpty(&scratchValue));
    RValue_Release(&scratchValue);
    ClearScratch(&scratchValue);
    return copy;
}

// ---- The fast kind.

int32_t Buffer_Fast::Write(int32_t dataType, const RValue* value)
{
    if (dataType != buffer_u8) return BUFFER_U8_ONLY;
    if (position >= size) return BUFFER_NO_ROOM;
    data[position] = uint8_t(ArgAsInt32(value, 0));
    RaiseUsedSize(int64_t(position) + 1);
    ++position;
    return BUFFER_OK;
}

int32_t Buffer_Fast::Read(int32_t dataType, RValue* out)
{
    RValue_ReleaseIfRef(out);
    out->flags = 0;
    RValue_InitReal(out, 0.0);
    if (dataType != buffer_u8) return BUFFER_U8_ONLY;
    if (position >= size) return BUFFER_NO_ROOM;
    RValue_InitReal(out, double(data[position++]));
    return BUFFER_OK;
}

void Buffer_Fast::Peek(int32_t offset, int32_t dataType, RValue* out)
{
    RValue_ReleaseIfRef(out);
    out->flags = 0;
    RValue_InitReal(out, 0.0);
    if (dataType == buffer_u8 && offset >= 0 && offset < size) RValue_InitReal(out, double(data[offset]));
}

void Buffer_Fast::Poke(int32_t offset, int32_t dataType, const RValue* value)
{
    if (dataType != buffer_u8 || offset < 0 || offset >= size) return;
    data[offset] = uint8_t(ArgAsInt32(value, 0));
    RaiseUsedSize(int64_t(offset) + 1);
}

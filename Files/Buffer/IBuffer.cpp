#include "Files/Buffer/IBuffer.h"

#include <cstring>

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

uint8_t* AlignUp(void* block, int32_t alignment)
{
    auto address = reinterpret_cast<uintptr_t>(block);
    uintptr_t mask = uintptr_t(alignment) - 1;
    return reinterpret_cast<uint8_t*>((address + mask) & ~mask);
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

}  // namespace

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

IBuffer::IBuffer(int32_t size, uint32_t kind, int32_t alignment)
    : size(size < 0 ? 0 : size), alignment(EffectiveAlignment(alignment)), kind(kind)
{
    scratchValue.bits = 0;
    scratchValue.flags = 0;
    scratchValue.kind = VALUE_UNDEFINED;
    blockSize = uint32_t(this->size) + uint32_t(this->alignment);
    block = MemoryManager_Allocate(blockSize, __FILE__, __LINE__, true);
    data = block != nullptr ? AlignUp(block, this->alignment) : nullptr;
    if (block == nullptr) this->size = 0;
}

IBuffer::IBuffer()
{
    scratchValue.bits = 0;
    scratchValue.flags = 0;
    scratchValue.kind = VALUE_UNDEFINED;
}

IBuffer::~IBuffer()
{
    RValue_ReleaseIfRef(&scratchValue);
    if (ownsData) MemoryManager_Free(block);
    block = nullptr;
    data = nullptr;
    size = 0;
    blockSize = 0;
    usedSize = 0;
}

void IBuffer::AlignPosition()
{
    int64_t a = alignment;
    int64_t aligned = (int64_t(position) + wrapPhase + a - 1) / a * a - wrapPhase;
    position = int32_t(aligned);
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

int32_t IBuffer::Resize(int32_t newSize)
{
    if (newSize < 0) newSize = 0;
    uint32_t newBlockSize = uint32_t(newSize) + uint32_t(alignment);
    void* newBlock = MemoryManager_Allocate(newBlockSize, __FILE__, __LINE__, true);
    if (newBlock == nullptr) return usedSize;
    uint8_t* newData = AlignUp(newBlock, alignment);
    if (data != nullptr) std::memcpy(newData, data, size_t(size < newSize ? size : newSize));
    if (ownsData) MemoryManager_Free(block);
    block = newBlock;
    blockSize = newBlockSize;
    data = newData;
    size = newSize;
    ownsData = true;
    if (usedSize > size) usedSize = size;
    return usedSize;
}

int32_t IBuffer::Write(int32_t dataType, const RValue* value)
{
    AlignPosition();
    if (position >= size) {
        if (kind == buffer_wrap && size > 0)
            WrapPosition();
        else if (kind != buffer_grow)
            return BUFFER_NO_ROOM;
    }
    if (dataType < buffer_u8 || dataType > buffer_text || dataType == buffer_f16) return BUFFER_BAD_TYPE;

    // Encode the value into its bytes.
    uint8_t fixed[8];
    const uint8_t* bytes = fixed;
    int32_t length = Buffer_SizeOf(dataType);
    switch (dataType) {
    case buffer_u8:
    case buffer_s8:
    case buffer_s16:
    case buffer_s32:
        StoreLittleEndian(fixed, uint32_t(ArgAsInt32(value, 0)), length);
        break;
    case buffer_u16:
    case buffer_u32:
        StoreLittleEndian(fixed, ArgAsUInt32(value, 0), length);
        break;
    case buffer_f32: {
        float single = ArgAsFloat(value, 0);
        uint32_t bits;
        std::memcpy(&bits, &single, 4);
        StoreLittleEndian(fixed, bits, 4);
        break;
    }
    case buffer_f64: {
        double real = ArgAsReal(value, 0);
        uint64_t bits;
        std::memcpy(&bits, &real, 8);
        StoreLittleEndian(fixed, bits, 8);
        break;
    }
    case buffer_bool:
        fixed[0] = ArgAsBool(value, 0) ? 1 : 0;
        break;
    case buffer_u64:
        StoreLittleEndian(fixed, uint64_t(RValue_ToInt64(value)), 8);
        break;
    case buffer_string:
    case buffer_text: {
        const char* text = ArgAsString(value, 0);
        if (text == nullptr) return BUFFER_BAD_TYPE;
        size_t textLength = std::strlen(text);
        if (textLength > size_t(INT32_MAX) - 1) return BUFFER_NO_ROOM;
        bytes = reinterpret_cast<const uint8_t*>(text);
        // The string form takes the terminating zero byte along.
        length = int32_t(textLength) + (dataType == buffer_string ? 1 : 0);
        break;
    }
    default:
        return BUFFER_BAD_TYPE;
    }

    int64_t end = int64_t(position) + length;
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
        data[position++] = bytes[i];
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
        const uint8_t* start = data + position;
        const void* zero = std::memchr(start, 0, size_t(size - position));
        size_t length = zero != nullptr ? size_t(static_cast<const uint8_t*>(zero) - start) : size_t(size - position);
        char* text = static_cast<char*>(MemoryManager_Allocate(length + 1, __FILE__, __LINE__, false));
        if (text == nullptr) return BUFFER_BAD_TYPE;
        std::memcpy(text, start, length);
        text[length] = '\0';
        RValue_AssignString(out, text);
        MemoryManager_Free(text);
        position += int32_t(length) + 1;
        return BUFFER_OK;
    }
    int32_t length = Buffer_SizeOf(dataType);
    if (length == 0 || dataType == buffer_f16) return BUFFER_BAD_TYPE;
    if (int64_t(position) + length > size && kind != buffer_wrap) {
        RValue_InitReal(out, -3.0);
        return BUFFER_BAD_TYPE;
    }
    uint8_t bytes[8];
    for (int32_t i = 0; i < length; ++i) {
        bytes[i] = data[position++];
        if (kind == buffer_wrap && position >= size) WrapPosition();
    }
    uint64_t raw = LoadLittleEndian(bytes, length);
    switch (dataType) {
    case buffer_u8: out->v32 = int32_t(uint8_t(raw)); out->kind = VALUE_INT32; break;
    case buffer_s8: out->v32 = int32_t(int8_t(uint8_t(raw))); out->kind = VALUE_INT32; break;
    case buffer_u16: out->v32 = int32_t(uint16_t(raw)); out->kind = VALUE_INT32; break;
    case buffer_s16: out->v32 = int32_t(int16_t(uint16_t(raw))); out->kind = VALUE_INT32; break;
    case buffer_s32: out->v32 = int32_t(uint32_t(raw)); out->kind = VALUE_INT32; break;
    case buffer_bool: out->v32 = int32_t(uint8_t(raw)); out->kind = VALUE_INT32; break;
    case buffer_u32: RValue_InitInt64(out, int64_t(uint32_t(raw))); break;
    case buffer_u64: RValue_InitInt64(out, int64_t(raw)); break;
    case buffer_f32: {
        uint32_t bits = uint32_t(raw);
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
    default:
        return BUFFER_BAD_TYPE;
    }
    return BUFFER_OK;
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

int32_t IBuffer::WriteString(const char* text)
{
    RValue_AssignString(&scratchValue, text != nullptr ? text : "");
    int32_t status = Write(buffer_string, &scratchValue);
    RValue_Release(&scratchValue);
    scratchValue.bits = 0;
    scratchValue.flags = 0;
    scratchValue.kind = VALUE_UNDEFINED;
    return status;
}

char* IBuffer::ReadString()
{
    Read(buffer_string, &scratchValue);
    char* copy = nullptr;
    if (RValue_Kind(&scratchValue) == VALUE_STRING) copy = String_Duplicate(RValue_StringTextOrEmpty(&scratchValue));
    RValue_Release(&scratchValue);
    scratchValue.bits = 0;
    scratchValue.flags = 0;
    scratchValue.kind = VALUE_UNDEFINED;
    return copy;
}

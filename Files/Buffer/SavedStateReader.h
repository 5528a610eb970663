#pragma once
// Reading the blocks of a saved game. A saved game is outside input (a file
// anyone can edit, or a buffer a script filled), so every read is checked:
// a value that runs past the end, a count that could not fit in the bytes
// left, or a value outside what the block allows fails the block. The first
// failure is reported once on the error console; every read after it gives
// zero and changes nothing.
#include <cstdint>

class IBuffer;
struct RValue;

// A script (or effect) value as a saved number: the value as an integer, -1
// for none and for a method or struct (which have no saved form).
int32_t SavedState_ScriptNumber(const RValue* value);

class SavedStateReader {
public:
    // `block` names the block in the failure line ("rooms", "cameras", ...).
    SavedStateReader(IBuffer* buffer, const char* block) : m_buffer(buffer), m_block(block) {}

    bool Ok() const { return m_ok; }
    // Reports "Saved game is damaged (<block>): <what>" once; always false.
    bool Fail(const char* what);

    int32_t S32();
    int16_t S16();
    uint32_t U32();
    float F32();
    double F64();
    // An s32 read back as true when above 0.5.
    bool Flag();
    // A new memory-manager copy of a zero-terminated text (the caller frees
    // it); the text the writer uses for "no text" gives null, as does a failure.
    char* Text();
    // A text the writer may write as "no text": empty then.
    char* TextOrEmpty();
    // A count of items that take at least `bytesEach` bytes each: fails for a
    // negative count or one the bytes left cannot hold (0 after a failure).
    int32_t Count(int64_t bytesEach, const char* what);
    int64_t BytesLeft() const;
    IBuffer* Buffer() const { return m_buffer; }

private:
    double Number(int32_t type);

    IBuffer* m_buffer;
    const char* m_block;
    bool m_ok = true;
};

// The matching writer: typed values at the buffer's position with its
// alignment. A write that does not fit is left to the buffer (a growing
// buffer makes room; a fixed one drops the value).
class SavedStateWriter {
public:
    explicit SavedStateWriter(IBuffer* buffer) : m_buffer(buffer) {}
    void S32(int32_t value);
    void S16(int16_t value);
    void U32(uint32_t value);
    void F32(float value);
    void F64(double value);
    void Flag(bool value) { S32(value ? 1 : 0); }
    // Null writes the buffer's "no text".
    void Text(const char* text);
    IBuffer* Buffer() const { return m_buffer; }

private:
    void Number(int32_t type, double value);
    IBuffer* m_buffer;
};

#include "Files/Buffer/SavedStateReader.h"

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Platform/MemoryManager.h"

namespace {
// What IBuffer::WriteString writes for no text.
constexpr char kNoText[] = {4, 0};
}  // namespace

int32_t SavedState_ScriptNumber(const RValue* value)
{
    const uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_OBJECT || kind == VALUE_UNDEFINED) return -1;
    return ArgAsInt32(value, 0);
}

bool SavedStateReader::Fail(const char* what)
{
    if (m_ok) g_DebugConsole.Output("Saved game is damaged (%s): %s\n", m_block, what);
    m_ok = false;
    return false;
}

double SavedStateReader::Number(int32_t type)
{
    if (!m_ok) return 0.0;
    LocalValue field;
    if (m_buffer == nullptr || m_buffer->Read(type, &field.v) != BUFFER_OK) {
        Fail("it ends early");
        return 0.0;
    }
    return RValue_ToReal(&field.v);
}

int32_t SavedStateReader::S32() { return int32_t(Number(buffer_s32)); }
int16_t SavedStateReader::S16() { return int16_t(Number(buffer_s16)); }
uint32_t SavedStateReader::U32() { return uint32_t(Number(buffer_u32)); }
float SavedStateReader::F32() { return float(Number(buffer_f32)); }
double SavedStateReader::F64() { return Number(buffer_f64); }
bool SavedStateReader::Flag() { return Number(buffer_s32) > 0.5; }

char* SavedStateReader::Text()
{
    if (!m_ok) return nullptr;
    char* text = m_buffer != nullptr ? m_buffer->ReadString() : nullptr;
    if (text == nullptr) {
        Fail("a text ends early");
        return nullptr;
    }
    if (std::strcmp(text, kNoText) == 0) {
        MemoryManager_Free(text);
        return nullptr;
    }
    return text;
}

char* SavedStateReader::TextOrEmpty()
{
    char* text = Text();
    return text != nullptr || !m_ok ? text : String_Duplicate("");
}

int32_t SavedStateReader::Count(int64_t bytesEach, const char* what)
{
    const int32_t count = S32();
    if (!m_ok) return 0;
    if (count < 0 || int64_t(count) * (bytesEach > 0 ? bytesEach : 1) > BytesLeft()) {
        Fail(what);
        return 0;
    }
    return count;
}

int64_t SavedStateReader::BytesLeft() const
{
    if (m_buffer == nullptr) return 0;
    const int64_t left = int64_t(m_buffer->size) - m_buffer->position;
    return left > 0 ? left : 0;
}

void SavedStateWriter::Number(int32_t type, double value)
{
    RValue field;
    field.flags = 0;
    RValue_InitReal(&field, value);
    m_buffer->Write(type, &field);
}

void SavedStateWriter::S32(int32_t value) { Number(buffer_s32, value); }
void SavedStateWriter::S16(int16_t value) { Number(buffer_s16, value); }
void SavedStateWriter::U32(uint32_t value) { Number(buffer_u32, value); }
void SavedStateWriter::F32(float value) { Number(buffer_f32, value); }
void SavedStateWriter::F64(double value) { Number(buffer_f64, value); }
void SavedStateWriter::Text(const char* text) { m_buffer->WriteString(text); }

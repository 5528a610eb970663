#include "Files/Support/DS_Text.h"

#include <cstring>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Proxy.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Platform/MemoryManager.h"

namespace {

// Arrays being written right now, so that one holding itself ends.
std::vector<const ArrayRef*> g_writing;

// The fewest bytes one record of the mode takes: what lets a count be
// checked against the bytes that remain before anything is allocated.
int64_t SmallestRecord(int32_t mode) { return mode == DS_READ_LEGACY ? 16 : 4; }

bool CountFits(const CStream* stream, int64_t count, int32_t mode)
{
    return count >= 0 && count <= stream->Remaining() / SmallestRecord(mode);
}

void SetUndefined(RValue* value) { RValue_InitUndefined(value); }

// Reads `count` records into a new array value.
bool ReadElements(CStream* stream, RValue* out, int32_t count, int32_t mode, int32_t depth);

bool ReadRecord(CStream* stream, RValue* out, int32_t mode, int32_t depth);

// Mode 3 and 2 arrays: a row count, then each row as a count and its records.
bool ReadRows(CStream* stream, RValue* out, int32_t mode, int32_t depth)
{
    int32_t rows = stream->ReadInt32();
    if (!CountFits(stream, rows, mode)) return false;
    if (mode == DS_READ_SECOND && rows == 1) {
        int32_t count = stream->ReadInt32();
        if (!CountFits(stream, count, mode)) return false;
        return ReadElements(stream, out, count, mode, depth);
    }
    RValue_InitNewArray(out, rows);
    ArrayRef* array = out->arr;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t count = stream->ReadInt32();
        RValue row;
        if (!CountFits(stream, count, mode) || !ReadElements(stream, &row, count, mode, depth)) return false;
        ContextStack_Push(array->owner);
        RValue_ReleaseAndCopy(ArrayRef_ItemAt(array, r), &row);
        ContextStack_Pop(1);
        RValue_ReleaseIfRef(&row);
    }
    return true;
}

bool ReadElements(CStream* stream, RValue* out, int32_t count, int32_t mode, int32_t depth)
{
    RValue_InitNewArray(out, count);
    ArrayRef* array = out->arr;
    for (int32_t i = 0; i < count; ++i) {
        RValue element;
        if (!ReadRecord(stream, &element, mode, depth + 1)) return false;
        // The array holds the elements: the write barrier takes it as holder.
        ContextStack_Push(array->owner);
        RValue_ReleaseAndCopy(ArrayRef_ItemAt(array, i), &element);
        ContextStack_Pop(1);
        RValue_ReleaseIfRef(&element);
    }
    return true;
}

void InitStringFromStream(CStream* stream, RValue* out)
{
    char* text = stream->ReadString();
    RValue_InitString(out, text != nullptr ? text : "");
    if (text != nullptr) MemoryManager_Free(text);
}

bool ReadRecord(CStream* stream, RValue* out, int32_t mode, int32_t depth)
{
    SetUndefined(out);
    if (depth > DS_TEXT_MAX_NESTING) return false;
    int32_t kind = stream->ReadInt32();
    if (mode == DS_READ_LEGACY) {
        double real = stream->ReadDouble();
        char* text = stream->ReadString();
        if (kind == VALUE_STRING)
            RValue_InitString(out, text != nullptr ? text : "");
        else
            RValue_InitReal(out, real);
        if (text != nullptr) MemoryManager_Free(text);
        return true;
    }
    if (mode == DS_READ_FIRST) {
        switch (kind) {
        case VALUE_REAL: RValue_InitReal(out, stream->ReadDouble()); return true;
        case VALUE_STRING: InitStringFromStream(stream, out); return true;
        case VALUE_ARRAY: return ReadRows(stream, out, mode, depth);
        // Kinds whose zero payload is a harmless value keep their kind; the
        // kinds whose payload points to storage (vec3, struct, vec4, vec44,
        // accessor, iterator) and unknown kinds read as undefined.
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
        case VALUE_REF:
            out->bits = 0;
            out->flags = 0;
            out->kind = uint32_t(kind);
            return true;
        default: return true;
        }
    }
    switch (kind) {
    case VALUE_REAL: RValue_InitReal(out, stream->ReadDouble()); return true;
    case VALUE_BOOL: RValue_InitBool(out, false); out->real = stream->ReadDouble(); return true;
    case VALUE_STRING: InitStringFromStream(stream, out); return true;
    case VALUE_ARRAY: {
        if (mode == DS_READ_SECOND) return ReadRows(stream, out, mode, depth);
        int32_t count = stream->ReadInt32();
        if (!CountFits(stream, count, mode)) return false;
        return ReadElements(stream, out, count, mode, depth);
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        out->flags = 0;
        out->kind = uint32_t(kind);
        out->v64 = stream->ReadInt64();
        return true;
    case VALUE_INT32:
        out->flags = 0;
        out->kind = VALUE_INT32;
        out->bits = 0;
        out->v32 = stream->ReadInt32();
        return true;
    case VALUE_UNDEFINED: return true;
    default:
        DebugConsole_Printf("Attempting to ReadValue for unsupported type %d\n", kind);
        return true;
    }
}

// Every record of a container read into owned temporaries first, so that a
// refused text leaves the container as it was.
class Records {
public:
    ~Records()
    {
        for (RValue& value : m_values) RValue_ReleaseIfRef(&value);
    }
    bool Read(CStream* stream, int64_t count, int32_t mode)
    {
        if (!CountFits(stream, count, mode)) return false;
        m_values.reserve(size_t(count));
        for (int64_t i = 0; i < count; ++i) {
            m_values.emplace_back();
            if (!DS_ReadValue(stream, &m_values.back(), mode)) return false;
        }
        // A record cut short by the text's end reads as zeros: refuse the
        // whole text rather than keep a value the text never held.
        return stream->position <= stream->capacity;
    }
    RValue* At(int64_t i) { return &m_values[size_t(i)]; }

private:
    std::vector<RValue> m_values;
};

int32_t ModeFor(int32_t version, int32_t base, bool legacy)
{
    if (legacy) return DS_READ_LEGACY;
    if (version == base + 1) return DS_READ_FIRST;
    if (version == base + 2) return DS_READ_SECOND;
    return DS_READ_CURRENT;
}

// Decodes the text and reads its version: false unless it is one of the
// kind's three (base + 1 .. base + 3); else the record mode for it.
bool OpenText(CStream& stream, const char* text, int32_t base, bool legacy, int32_t* mode)
{
    stream.FromHex(text);
    int32_t version = stream.ReadInt32();
    if (version < base + 1 || version > base + 3) return false;
    *mode = ModeFor(version, base, legacy);
    return true;
}

char* Finish(CStream& stream)
{
    char* text = stream.ToHex();
    stream.Free();
    return text;
}

// Stores temporaries into fresh slots of a container, the proxy made on the
// first collected value.
void StoreAll(DS_GCProxy** proxy, int32_t dsKind, void* container, RValue* slots, Records& records, int64_t first,
              int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        DS_EnsureProxy(proxy, dsKind, container, records.At(first + i));
        DS_StoreOver(*proxy, &slots[i], records.At(first + i));
    }
}

int32_t HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // the legacy text is upper-case only
}

bool FieldEnd(char c) { return c == '\0' || c == ':' || c == ','; }

// A real field: the double's bytes, most significant first; fewer than 16
// digits leave the low bytes zero, digits past the 16th are ignored.
double ReadLegacyReal(const char** cursor)
{
    const char* p = *cursor;
    uint64_t raw = 0;
    int32_t digits = 0;
    for (; !FieldEnd(*p); ++p) {
        if (digits < 16) {
            raw = raw << 4 | uint64_t(HexValue(*p));
            ++digits;
        }
    }
    if (digits > 0 && digits < 16) raw <<= 4 * (16 - digits);
    *cursor = p;
    double value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

void ReadLegacyField(const char** cursor, bool isString, RValue* out)
{
    if (isString) {
        char* text = DS_ReadLegacyHexText(cursor);
        RValue_InitString(out, text);
        MemoryManager_Free(text);
    } else {
        RValue_InitReal(out, ReadLegacyReal(cursor));
    }
}

}  // namespace

// ---- Values.

void DS_WriteValue(CStream* stream, const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_ARRAY && value->arr != nullptr) {
        for (const ArrayRef* open : g_writing)
            if (open == value->arr) {
                stream->WriteInt32(VALUE_UNDEFINED);
                return;
            }
    }
    stream->WriteInt32(int32_t(kind));
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: stream->WriteDouble(value->real); break;
    case VALUE_STRING: stream->WriteString(RValue_StringText(value)); break;
    case VALUE_ARRAY: {
        ArrayRef* array = value->arr;
        int32_t length = ArrayRef_Length(array);
        stream->WriteInt32(length);
        if (length == 0) break;
        g_writing.push_back(array);
        for (int32_t i = 0; i < length; ++i) DS_WriteValue(stream, ArrayRef_ItemAt(array, i));
        g_writing.pop_back();
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: stream->WriteInt64(value->v64); break;
    case VALUE_INT32: stream->WriteInt32(value->v32); break;
    case VALUE_UNDEFINED: break;
    default: DebugConsole_Printf("Attempting to WriteValue for unsupported type %d\n", int32_t(value->kind)); break;
    }
}

bool DS_ReadValue(CStream* stream, RValue* out, int32_t mode)
{
    if (!ReadRecord(stream, out, mode, 0)) {
        RValue_ReleaseIfRef(out);
        SetUndefined(out);
        return false;
    }
    return true;
}

char* DS_ReadLegacyHexText(const char** cursor)
{
    const char* start = *cursor;
    const char* end = start;
    while (!FieldEnd(*end)) ++end;
    size_t count = size_t(end - start) / 2;
    auto* text = static_cast<char*>(MemoryManager_Allocate(count + 1, __FILE__, __LINE__, true));
    for (size_t i = 0; i < count; ++i) text[i] = char(HexValue(start[2 * i]) << 4 | HexValue(start[2 * i + 1]));
    *cursor = end;
    return text;
}

// ---- Writers.

char* CDS_Stack::WriteText() const
{
    CStream stream(0);
    stream.WriteInt32(103);
    stream.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i) DS_WriteValue(&stream, &m_items[i]);
    return Finish(stream);
}

char* CDS_Queue::WriteText() const
{
    CStream stream(0);
    stream.WriteInt32(203);
    stream.WriteInt32(m_tail);
    stream.WriteInt32(m_head);
    stream.WriteInt32(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i) DS_WriteValue(&stream, &m_items[i]);
    return Finish(stream);
}

char* CDS_List::WriteText() const
{
    CStream stream(0);
    stream.WriteInt32(303);
    stream.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i) DS_WriteValue(&stream, &m_items[i]);
    return Finish(stream);
}

char* CDS_Map::WriteText() const
{
    CStream stream(0);
    stream.WriteInt32(403);
    stream.WriteInt32(Size());
    ForEach([&](const MapEntry* entry) {
        DS_WriteValue(&stream, &entry->key);
        DS_WriteValue(&stream, &entry->value);
    });
    return Finish(stream);
}

char* CDS_Priority::WriteText() const
{
    CStream stream(0);
    stream.WriteInt32(503);
    stream.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i) DS_WriteValue(&stream, &m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i) DS_WriteValue(&stream, &m_values[i]);
    return Finish(stream);
}

char* CDS_Grid::WriteText() const
{
    CStream stream(0);
    stream.WriteInt32(603);
    stream.WriteInt32(m_width);
    stream.WriteInt32(m_height);
    if (m_cells != nullptr)
        for (int32_t x = 0; x < m_width; ++x)
            for (int32_t y = 0; y < m_height; ++y) DS_WriteValue(&stream, Cell(x, y));
    return Finish(stream);
}

// ---- Readers.

bool CDS_Stack::ReadText(const char* text, bool legacy)
{
    CStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, 100, legacy, &mode)) return false;
    int32_t count = stream.ReadInt32();
    Records records;
    if (!records.Read(&stream, count, mode)) return false;
    Clear();
    if (!DS_ResizeSlots(&m_items, count)) return false;
    m_capacity = count;
    StoreAll(&m_proxy, DS_KIND_STACK, this, m_items, records, 0, count);
    m_count = count;
    return true;
}

bool CDS_Queue::ReadText(const char* text, bool legacy)
{
    CStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, 200, legacy, &mode)) return false;
    int32_t tail = stream.ReadInt32();
    int32_t head = stream.ReadInt32();
    int32_t slots = stream.ReadInt32();
    if (head < 0 || tail < head || tail > slots) return false;
    Records records;
    if (!records.Read(&stream, slots, mode)) return false;
    Clear();
    if (!DS_ResizeSlots(&m_items, slots)) return false;
    m_capacity = slots;
    // Only the live slots keep their values: the collector marks head .. tail - 1
    // alone, so a dead slot must hold nothing.
    StoreAll(&m_proxy, DS_KIND_QUEUE, this, m_items + head, records, head, tail - head);
    m_head = head;
    m_tail = tail;
    return true;
}

bool CDS_List::ReadText(const char* text, bool legacy)
{
    CStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, 300, legacy, &mode)) return false;
    int32_t count = stream.ReadInt32();
    Records records;
    if (!records.Read(&stream, count, mode)) return false;
    Clear();
    if (count > m_capacity) {
        if (!GrowTo(count)) return false;
    }
    StoreAll(&m_proxy, DS_KIND_LIST, this, m_items, records, 0, count);
    m_count = count;
    return true;
}

bool CDS_Priority::ReadText(const char* text, bool legacy)
{
    CStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, 500, legacy, &mode)) return false;
    int32_t count = stream.ReadInt32();
    if (!CountFits(&stream, int64_t(count) * 2, mode)) return false;
    Records records;
    if (!records.Read(&stream, int64_t(count) * 2, mode)) return false;
    Clear();
    if (!DS_ResizeSlots(&m_priorities, count) || !DS_ResizeSlots(&m_values, count)) return false;
    m_priorityCapacity = count;
    m_valueCapacity = count;
    StoreAll(&m_proxy, DS_KIND_PRIORITY, this, m_priorities, records, 0, count);
    StoreAll(&m_proxy, DS_KIND_PRIORITY, this, m_values, records, count, count);
    m_count = count;
    return true;
}

bool CDS_Grid::ReadText(const char* text, bool legacy)
{
    CStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, 600, legacy, &mode)) return false;
    int32_t width = stream.ReadInt32();
    int32_t height = stream.ReadInt32();
    if (width < 0 || height < 0) return false;
    Records records;
    int64_t cells = int64_t(width) * int64_t(height);
    if (!records.Read(&stream, cells, mode)) return false;
    SetSize(width, height);
    if (cells == 0) return true;  // a width of 2^31 over no rows is no loop to run
    int64_t i = 0;
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y) SetCell(x, y, records.At(i++));
    return true;
}

bool CDS_Map::ReadText(const char* text)
{
    Clear();
    if (text == nullptr || text[0] == '\0' || text[1] == '\0') return false;
    if (text[1] == ':') {
        const char* p = text;
        while (*p != '\0') {
            int32_t flags = *p - '0';
            if (p[1] != ':') break;
            p += 2;
            LocalValue key;
            LocalValue value;
            ReadLegacyField(&p, (flags & 1) != 0, &key.v);
            if (*p == ':') {
                ++p;
                ReadLegacyField(&p, (flags & 2) != 0, &value.v);
            } else {
                RValue_InitReal(&value.v, 0);
            }
            // Two entries with the same key both stay.
            Append(&key.v, &value.v, HashKey(&key.v));
            if (*p == ',') ++p;
        }
        return true;
    }
    CStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, 400, false, &mode)) return false;
    int32_t count = stream.ReadInt32();
    if (!CountFits(&stream, int64_t(count) * 2, mode)) return false;
    Records records;
    if (!records.Read(&stream, int64_t(count) * 2, mode)) return false;
    for (int64_t i = 0; i < count; ++i) Add(records.At(2 * i), records.At(2 * i + 1));
    return true;
}

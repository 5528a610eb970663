// The vertex format and vertex buffer built-ins: building formats, creating,
// writing (checking and release forms), querying, submitting and freezing
// buffers, and the copies between vertex buffers and byte buffers.
#include <algorithm>
#include <cstring>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/VertexInternal.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

namespace {

constexpr int64_t kMaxBytes = 0x7FFFFFFF;

#define VTX(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

int32_t BufferArg(const RValue* a, int32_t i)
{
    return int32_t(uint32_t(uint64_t(ArgAsRefIndexValidated(a, i, REFTYPE_TAG_VERTEX_BUFFER, nullptr, false, false))));
}
int32_t FormatArg(const RValue* a, int32_t i)
{
    return int32_t(uint32_t(uint64_t(ArgAsRefIndexValidated(a, i, REFTYPE_TAG_VERTEX_FORMAT, nullptr, false, false))));
}
IBuffer* ByteBufferArg(const RValue* a, int32_t i)
{
    return GetIBuffer(int32_t(uint32_t(uint64_t(ArgAsRef(a, i, REFTYPE_TAG_BUFFER, false)))));
}

// ---------------------------------------------------------------- formats

// The checks every adder makes before it adds: a format under construction
// with room for one more element.
bool CanAdd(const char* name)
{
    if (g_VertexFormatBuilder.building == nullptr) {
        RuntimeError("%s(): haven't started a new format.", name);
        return false;
    }
    if (g_VertexFormatBuilder.nextBit == 0) {
        RuntimeError("%s(): Too many elements", name);
        return false;
    }
    return true;
}

void Add(uint32_t type, uint32_t usage)
{
    g_VertexFormatBuilder.building->AddElement(type, usage, g_VertexFormatBuilder.nextBit);
    g_VertexFormatBuilder.nextBit <<= 1;
}

VTX(F_VertexFormatBegin)
{
    RValue_SetReal(&result, -1.0);
    (void)a;
    if (argc != 0) {
        RuntimeError("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (g_VertexFormatBuilder.building != nullptr) {
        RuntimeError("vertex_format_begin(): Can't start a new format, still creating another one.");
        return;
    }
    g_VertexFormatBuilder.building = new VertexFormat;
    g_VertexFormatBuilder.nextBit = 1;
}

#define FIXED_ADDER(fn, message, type, usage) \
    VTX(fn)                                   \
    {                                         \
        (void)result, (void)argc, (void)a;    \
        if (CanAdd(message)) Add(type, usage); \
    }
FIXED_ADDER(F_AddPosition, "vertex_format_add_position", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION)
FIXED_ADDER(F_AddPosition3d, "vertex_format_add_position_3d", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION)
FIXED_ADDER(F_AddColour, "vertex_format_add_colour", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR)
FIXED_ADDER(F_AddNormal, "vertex_format_add_normal", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL)
FIXED_ADDER(F_AddTexcoord, "vertex_format_add_textcoord", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD)
#undef FIXED_ADDER

VTX(F_AddCustom)
{
    (void)result, (void)argc;
    // Checked like the fixed adders: there must be a format with room.
    if (!CanAdd("vertex_format_add_custom")) return;
    const int32_t type = ArgAsInt32(a, 0);
    int32_t usage = ArgAsInt32(a, 1);
    if (type < 1 || type > 6) {
        RuntimeError("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > 14) {
        RuntimeError("vertex_format_add_custom(): illegal usage");
        return;
    }
    if (usage == VERTEX_USAGE_BLENDWEIGHT || usage == VERTEX_USAGE_BLENDINDICES) usage = VERTEX_USAGE_TEXCOORD;
    Add(uint32_t(type), uint32_t(usage));
}

VTX(F_VertexFormatEnd)
{
    (void)argc, (void)a;
    VertexFormat* format = g_VertexFormatBuilder.building;
    if (format == nullptr) {
        RuntimeError("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    format->id = g_VertexFormatBuilder.sequence++ | VERTEX_FORMAT_ID_BIT;
    VertexFormat_AddToTable(format);
    format->BuildInputElements();
    VertexFormat_InitRef(&result, format->id);
    g_VertexFormatBuilder.building = nullptr;
    g_VertexFormatBuilder.nextBit = 0;
}

VTX(F_VertexFormatDelete)
{
    (void)result, (void)argc;
    Graphics::Flush();
    const int32_t id = int32_t(ArgAsUInt32(a, 0));
    VertexFormat* format = VertexFormat_Find(id);
    if (format == nullptr) return;
    // No buffer may go on writing through a freed format.
    VertexBuffer_EndWritesWithFormat(format);
    VertexFormat_RemoveFromTable(id);
}

VTX(F_VertexFormatGetInfo)
{
    (void)argc;
    const VertexFormat* format = VertexFormat_Find(FormatArg(a, 0));
    if (format == nullptr) return;
    Struct_Create(&result);
    VQObjectBase* info = result.obj;
    info->SetPropertyReal("stride", format->stride, JS_PROPERTY_DEFAULT);
    info->SetPropertyReal("num_elements", format->elementCount, JS_PROPERTY_DEFAULT);
    LocalValue elements;
    RValue_InitNewArray(&elements.v, format->elementCount);
    for (int32_t i = 0; i < format->elementCount; ++i) {
        const VertexFormatElement& e = format->elements[i];
        RValue* item = ArrayRef_ItemAt(elements.v.arr, i);
        Struct_Create(item);
        item->obj->SetPropertyReal("usage", e.usage, JS_PROPERTY_DEFAULT);
        item->obj->SetPropertyReal("type", e.type, JS_PROPERTY_DEFAULT);
        item->obj->SetPropertyReal("size", VertexFormat_TypeSize(e.type), JS_PROPERTY_DEFAULT);
        item->obj->SetPropertyReal("offset", e.offset, JS_PROPERTY_DEFAULT);
    }
    info->SetPropertyValue("elements", &elements.v, JS_PROPERTY_DEFAULT);
}

// ---------------------------------------------------------------- buffers

VTX(F_VertexCreateBuffer)
{
    (void)a;
    if (argc != 0) {
        VertexBuffer_InitRef(&result, -1);
        RuntimeError("vertex_create_buffer: Illegal argument count");
        return;
    }
    VertexBuffer_InitRef(&result, VertexBuffer_Create(32768));
}

VTX(F_VertexCreateBufferExt)
{
    (void)argc;
    // At least 256 bytes; a negative size is taken as the minimum rather than
    // as a huge unsigned request.
    const int32_t size = ArgAsInt32(a, 0);
    VertexBuffer_InitRef(&result, VertexBuffer_Create(size < 256 ? 256u : uint32_t(size)));
}

VTX(F_VertexDeleteBuffer)
{
    RValue_SetReal(&result, -1.0);
    if (argc != 1) {
        RuntimeError("vertex_delete_buffer: Illegal argument count");
        return;
    }
    const int32_t id = BufferArg(a, 0);
    if (VertexBuffer_Get(id) == nullptr) {
        RuntimeError("vertex_delete_buffer: Invalid vertex buffer specified");
        return;
    }
    VertexBuffer_Delete(id);
}

VTX(F_VertexBegin)
{
    (void)result, (void)argc;
    VertexBegin(BufferArg(a, 0), FormatArg(a, 1));
}

VTX(F_VertexEnd)
{
    (void)result, (void)argc;
    VertexEnd(BufferArg(a, 0));
}

// The checking writers' common start: the record, or null after the report.
VertexBuffer* CheckWrite(RValue& result, int32_t argc, const RValue* a, int32_t expected)
{
    RValue_SetReal(&result, 0.0);
    if (argc != expected) {
        RuntimeError("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    VertexBuffer* vb = VertexBuffer_Get(BufferArg(a, 0));
    if (vb == nullptr || vb->frozen != 0) {
        RuntimeError("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    if (vb->writingFormat == -1) {
        RuntimeError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    return VertexBuffer_EnsureVertexRoom(vb) ? vb : nullptr;
}

void StoreFloats(uint8_t* at, const RValue* a, int32_t first, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const float f = ArgAsFloat(a, first + i);
        std::memcpy(at + i * 4, &f, 4);
    }
}

void StoreWord(uint8_t* at, uint32_t word) { std::memcpy(at, &word, 4); }

uint32_t UByte4(const RValue* a)
{
    uint32_t word = 0;
    for (int32_t i = 0; i < 4; ++i) word |= (ArgAsUInt32(a, 1 + i) & 0xFFu) << (8 * i);
    return word;
}

#define CHECKED_FLOATS(fn, count, usage, type, name)                                        \
    VTX(fn)                                                                                 \
    {                                                                                       \
        VertexBuffer* vb = CheckWrite(result, argc, a, (count) + 1);                        \
        if (vb == nullptr) return;                                                          \
        if (uint8_t* at = vb->WriteElement(usage, type, name)) StoreFloats(at, a, 1, count); \
    }
CHECKED_FLOATS(F_VertexPosition, 2, VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT2, "vertex_position")
CHECKED_FLOATS(F_VertexPosition3d, 3, VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT3, "vertex_position_3d")
CHECKED_FLOATS(F_VertexTexcoord, 2, VERTEX_USAGE_TEXCOORD, VERTEX_TYPE_FLOAT2, "vertex_texcoord")
CHECKED_FLOATS(F_VertexNormal, 3, VERTEX_USAGE_NORMAL, VERTEX_TYPE_FLOAT3, "vertex_normal")
#undef CHECKED_FLOATS

VTX(F_VertexColour)
{
    VertexBuffer* vb = CheckWrite(result, argc, a, 3);
    if (vb == nullptr) return;
    if (uint8_t* at = vb->WriteElement(VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, "vertex_colour"))
        StoreWord(at, Vertex_ColourWord(ArgAsUInt32(a, 1), ArgAsFloat(a, 2)));
}

VTX(F_VertexArgb)
{
    VertexBuffer* vb = CheckWrite(result, argc, a, 2);
    if (vb == nullptr) return;
    if (uint8_t* at = vb->WriteElement(VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, "vertex_argb"))
        StoreWord(at, ArgAsUInt32(a, 1));
}

#define CHECKED_BY_TYPE(fn, count)                                                                \
    VTX(fn)                                                                                       \
    {                                                                                             \
        VertexBuffer* vb = CheckWrite(result, argc, a, (count) + 1);                              \
        if (vb == nullptr) return;                                                                \
        if (uint8_t* at = vb->WriteElementByType(uint32_t(count))) StoreFloats(at, a, 1, count); \
    }
CHECKED_BY_TYPE(F_VertexFloat1, 1)
CHECKED_BY_TYPE(F_VertexFloat2, 2)
CHECKED_BY_TYPE(F_VertexFloat3, 3)
CHECKED_BY_TYPE(F_VertexFloat4, 4)
#undef CHECKED_BY_TYPE

VTX(F_VertexUbyte4)
{
    VertexBuffer* vb = CheckWrite(result, argc, a, 5);
    if (vb == nullptr) return;
    if (uint8_t* at = vb->WriteElementByType(VERTEX_TYPE_UBYTE4)) StoreWord(at, UByte4(a));
}

// Release forms: no checks beyond what keeps memory safe; the result stays undefined.
#define RELEASE_FLOATS(fn, count)                                                           \
    VTX(fn)                                                                                 \
    {                                                                                       \
        (void)result, (void)argc;                                                           \
        if (uint8_t* at = VertexBuffer_ReleaseWrite(BufferArg(a, 0), (count) * 4))         \
            StoreFloats(at, a, 1, count);                                                   \
    }
RELEASE_FLOATS(R_VertexFloat1, 1)
RELEASE_FLOATS(R_VertexFloat2, 2)
RELEASE_FLOATS(R_VertexFloat3, 3)
RELEASE_FLOATS(R_VertexFloat4, 4)
#undef RELEASE_FLOATS

VTX(R_VertexColour)
{
    (void)result, (void)argc;
    if (uint8_t* at = VertexBuffer_ReleaseWrite(BufferArg(a, 0), 4))
        StoreWord(at, Vertex_ColourWord(ArgAsUInt32(a, 1), ArgAsFloat(a, 2)));
}

VTX(R_VertexArgb)
{
    (void)result, (void)argc;
    if (uint8_t* at = VertexBuffer_ReleaseWrite(BufferArg(a, 0), 4)) StoreWord(at, ArgAsUInt32(a, 1));
}

VTX(R_VertexUbyte4)
{
    (void)result, (void)argc;
    if (uint8_t* at = VertexBuffer_ReleaseWrite(BufferArg(a, 0), 4)) StoreWord(at, UByte4(a));
}

VTX(F_VertexGetNumber)
{
    if (argc != 1) {
        RuntimeError("vertex_get_number: Illegal argument count");
        return;
    }
    const VertexBuffer* vb = VertexBuffer_Get(BufferArg(a, 0));
    if (vb == nullptr) {
        RValue_SetReal(&result, 0.0);
        RuntimeError("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    RValue_SetReal(&result, vb->vertexCount);
}

VTX(F_VertexGetBufferSize)
{
    (void)argc;
    const VertexBuffer* vb = VertexBuffer_Get(BufferArg(a, 0));
    if (vb == nullptr) {
        RValue_SetReal(&result, -1.0);
        RuntimeError("Vertex Buffer index is out of range");
        return;
    }
    RValue_SetReal(&result, vb->capacity);
}

// ---------------------------------------------------------------- submission and freezing

// The checks of vertex_submit and vertex_submit_ext, with the name's messages.
bool CheckSubmit(const char* name, int32_t argc, int32_t expected, const RValue* a)
{
    if (argc != expected) {
        RuntimeError("%s: Illegal argument count", name);
        return false;
    }
    const VertexBuffer* vb = VertexBuffer_Get(BufferArg(a, 0));
    if (vb == nullptr) {
        RuntimeError("%s: Illegal vertex buffer specified.", name);
        return false;
    }
    if (vb->contentsFormat == -1) {
        RuntimeError("%s: Must finish with vertex_end() before submitting.", name);
        return false;
    }
    const int32_t prim = ArgAsInt32(a, 1);
    if (prim < 1 || prim > (vb->frozen != 0 ? 5 : 6)) {
        RuntimeError("%s: Primitive type error.", name);
        return false;
    }
    return true;
}

VTX(F_VertexSubmit)
{
    RValue_SetReal(&result, -1.0);
    if (!CheckSubmit("vertex_submit", argc, 3, a)) return;
    VertexSubmit(BufferArg(a, 0), ArgAsInt32(a, 1), ArgAsPointerOrNumber(a, 2), 0, -1);
}

// vertex_submit_ext's range: a negative first vertex is refused in both modes.
void SubmitRange(const RValue* a)
{
    const int32_t first = ArgAsInt32(a, 3);
    if (first < 0) {
        RuntimeError("vertex_submit_ext: offset cannot be a negative number!");
        return;
    }
    VertexSubmit(BufferArg(a, 0), ArgAsInt32(a, 1), ArgAsPointerOrNumber(a, 2), first, ArgAsInt32(a, 4));
}

VTX(F_VertexSubmitExt)
{
    RValue_SetReal(&result, -1.0);
    if (CheckSubmit("vertex_submit_ext", argc, 5, a)) SubmitRange(a);
}

VTX(R_VertexSubmit)
{
    RValue_SetReal(&result, -1.0);
    (void)argc;
    VertexSubmit(BufferArg(a, 0), ArgAsInt32(a, 1), ArgAsPointerOrNumber(a, 2), 0, -1);
}

VTX(R_VertexSubmitExt)
{
    RValue_SetReal(&result, -1.0);
    (void)argc;
    SubmitRange(a);
}

VTX(F_VertexFreeze)
{
    RValue_SetReal(&result, -1.0);
    if (argc != 1) {
        RuntimeError("vertex_freeze: Illegal argument count");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(BufferArg(a, 0));
    if (vb == nullptr || vb->frozen != 0) {
        RuntimeError("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    if (vb->writingFormat != -1) {
        RuntimeError("vertex_freeze: must end the vertex builder first");
        return;
    }
    RValue_SetReal(&result, VertexBuffer_Freeze(vb));
}

VTX(R_VertexFreeze)
{
    RValue_SetReal(&result, -1.0);
    (void)argc;
    VertexBuffer* vb = VertexBuffer_Get(BufferArg(a, 0));
    if (vb == nullptr || vb->frozen != 0) return;
    RValue_SetReal(&result, VertexBuffer_Freeze(vb));
}

// ---------------------------------------------------------------- copies with byte buffers

// vertex_create_buffer_from_buffer and its _ext form (name chooses the messages).
void CreateFromBuffer(RValue& result, const char* name, int32_t argc, int32_t expected, const RValue* a)
{
    VertexBuffer_InitRef(&result, -1);
    if (argc != expected) {
        RuntimeError("%s: Illegal argument count", name);
        return;
    }
    IBuffer* buffer = ByteBufferArg(a, 0);
    if (buffer == nullptr) {
        RuntimeError("%s: specified buffer doesn't exists", name);
        return;
    }
    const VertexFormat* format = VertexFormat_Find(FormatArg(a, 1));
    if (format == nullptr) {
        RuntimeError("%s: specified vertex format doesn't exist", name);
        return;
    }
    const int32_t offset = expected == 4 ? ArgAsInt32(a, 2) : 0;
    const int32_t count = expected == 4 ? ArgAsInt32(a, 3) : -1;
    int64_t size = expected == 4 ? int64_t(format->stride) * (count < 0 ? 0 : count) : int64_t(buffer->usedSize);
    if (size < 256) size = 256;
    const int32_t id = size <= kMaxBytes ? VertexBuffer_Create(uint32_t(size)) : -1;
    VertexBuffer* vb = VertexBuffer_Get(id);
    if (vb == nullptr || vb->frozen != 0) {
        RuntimeError("%s: could not create vertex buffer", name);
        return;
    }
    VertexBuffer_FillFromBuffer(vb, buffer, format, offset, count);
    VertexBuffer_InitRef(&result, id);
}

VTX(F_VertexCreateBufferFromBuffer) { CreateFromBuffer(result, "vertex_create_buffer_from_buffer", argc, 2, a); }
VTX(F_VertexCreateBufferFromBufferExt)
{
    CreateFromBuffer(result, "vertex_create_buffer_from_buffer_ext", argc, 4, a);
}

// Whether a byte offset inside a vertex starts a 4-byte component of an element.
bool OnComponent(const VertexFormat* format, uint32_t offset)
{
    const uint32_t r = offset % format->stride;
    for (int32_t i = 0; i < format->elementCount; ++i) {
        const VertexFormatElement& e = format->elements[i];
        const uint32_t size = uint32_t(VertexFormat_TypeSize(e.type));
        if (e.offset <= r && r < e.offset + size && (r - e.offset) % 4 == 0) return true;
    }
    return false;
}

// The bookkeeping after an update: finished, contents up to `end` bytes.
void FinishUpdate(VertexBuffer* vb, const VertexFormat* format, uint64_t end)
{
    vb->writtenMask = 0;
    vb->writingFormat = -1;
    vb->writePosition = std::max<uint32_t>(vb->writePosition, uint32_t(end));
    vb->elementsInVertex = 0;
    vb->vertexCount = std::max<int32_t>(vb->vertexCount, int32_t(end / format->stride));
    vb->elementsPerVertex = uint32_t(format->elementCount);
    vb->writingFormatPointer = nullptr;
}

VTX(F_VertexUpdateBufferFromBuffer)
{
    (void)result;
    if (argc < 3 || argc > 5) {
        RuntimeError("vertex_update_buffer_from_buffer: Illegal argument count");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(BufferArg(a, 0));
    if (vb == nullptr) {
        RuntimeError("vertex_update_buffer_from_buffer: Vertex Buffer index is out of range");
        return;
    }
    const int32_t destination = ArgAsInt32(a, 1);
    if (destination < 0) {
        RuntimeError("vertex_update_buffer_from_buffer: destination offset must be a positive number");
        return;
    }
    IBuffer* buffer = ByteBufferArg(a, 2);
    if (buffer == nullptr) {
        RuntimeError("vertex_update_buffer_from_buffer: specified buffer doesn't exists");
        return;
    }
    const int32_t source = argc >= 4 ? ArgAsInt32(a, 3) : 0;
    if (source < 0) {
        RuntimeError("vertex_update_buffer_from_buffer: source offset must be a positive number");
        return;
    }
    if (vb->frozen != 0) {
        RuntimeError("vertex_update_buffer_from_buffer: cannot update a frozen vertex buffer");
        return;
    }
    const VertexFormat* format = VertexFormat_Find(vb->contentsFormat);
    if (format == nullptr || format->stride == 0) {
        RuntimeError("vertex_update_buffer_from_buffer: unknown vertex buffer format");
        return;
    }
    const int64_t given = argc >= 5 ? ArgAsInt32(a, 4) : -1;
    const int64_t size = given >= 0 ? given : int64_t(buffer->usedSize);
    const int64_t bytes = std::min(size, int64_t(buffer->usedSize) - source);
    if (bytes <= 0) return;
    const int64_t end = int64_t(destination) + bytes;
    if (!OnComponent(format, uint32_t(destination))) {
        RuntimeError("vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element");
        return;
    }
    if (end > kMaxBytes || !OnComponent(format, uint32_t(end))) {
        RuntimeError("vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element");
        return;
    }
    if (vb->capacity < end) vb->Reserve(uint32_t(end));
    Buffer_CopyBlocks(vb->data, int32_t(vb->capacity), buffer->data, buffer->size, source, int32_t(bytes),
                      destination, false, false);
    FinishUpdate(vb, format, uint64_t(end));
}

VTX(F_VertexUpdateBufferFromVertex)
{
    (void)result;
    const char* name = "vertex_update_buffer_from_vertex";
    if (argc < 3 || argc > 5) {
        RuntimeError("%s: Illegal argument count", name);
        return;
    }
    const int32_t destinationId = BufferArg(a, 0);
    VertexBuffer* destination = VertexBuffer_Get(destinationId);
    if (destination == nullptr) {
        RuntimeError("%s: destination vertex buffer index is out of range", name);
        return;
    }
    const int32_t destinationVertex = ArgAsInt32(a, 1);
    if (destinationVertex < 0) {
        RuntimeError("%s: destination vertex must be a positive number", name);
        return;
    }
    const int32_t sourceId = BufferArg(a, 2);
    VertexBuffer* source = VertexBuffer_Get(sourceId);
    if (source == nullptr) {
        RuntimeError("%s: source vertex buffer index is out of range", name);
        return;
    }
    if (source == destination) {
        RuntimeError("%s: source and destination cannot be the same vertex buffer", name);
        return;
    }
    if (destination->frozen != 0) {
        RuntimeError("%s: destination vertex buffer cannot be frozen", name);
        return;
    }
    if (source->frozen != 0) {
        RuntimeError("%s: source vertex buffer cannot be frozen", name);
        return;
    }
    const VertexFormat* format = VertexFormat_Find(source->contentsFormat);
    if (format == nullptr || format->stride == 0) {
        RuntimeError("%s: unknown source vertex buffer format", name);
        return;
    }
    if (const VertexFormat* own = VertexFormat_Find(destination->contentsFormat)) {
        if (!own->Equals(*format)) {
            RuntimeError("%s: source and destination vertex buffers must use the same vertex format", name);
            return;
        }
    } else {
        destination->contentsFormat = format->id;
    }
    const int32_t first = argc >= 4 ? ArgAsInt32(a, 3) : 0;
    if (first < 0) {
        RuntimeError("%s: source vertex must be a positive number", name);
        return;
    }
    const int64_t stride = format->stride;
    const int64_t given = argc >= 5 ? ArgAsInt32(a, 4) : -1;
    const int64_t count = given >= 0 ? given : int64_t(source->vertexCount);
    const int64_t from = int64_t(first) * stride;
    const int64_t bytes = std::min(count * stride, int64_t(source->ReadableVertices(uint32_t(stride))) * stride - from);
    if (bytes <= 0) return;
    const int64_t end = int64_t(destinationVertex) * stride + bytes;
    if (end > kMaxBytes) return;
    if (destination->capacity < end) destination->Reserve(uint32_t(end));
    std::memmove(destination->data + (end - bytes), source->data + from, size_t(bytes));
    FinishUpdate(destination, format, uint64_t(end));
}

#undef VTX

}  // namespace

void VertexBuffer_InitRef(RValue* out, int32_t id)
{
    RValue_SetRef(out, REFTYPE_TAG_VERTEX_BUFFER, id);
}

void VertexFormat_InitRef(RValue* out, int32_t id)
{
    RValue_SetRef(out, REFTYPE_TAG_VERTEX_FORMAT, id);
}

void VertexFormat_RegisterBuiltins()
{
    Function_Register("vertex_format_begin", F_VertexFormatBegin, 0);
    Function_Register("vertex_format_add_position", F_AddPosition, 0);
    Function_Register("vertex_format_add_position_3d", F_AddPosition3d, 0);
    Function_Register("vertex_format_add_colour", F_AddColour, 0);
    Function_Register("vertex_format_add_color", F_AddColour, 0);
    Function_Register("vertex_format_add_normal", F_AddNormal, 0);
    Function_Register("vertex_format_add_textcoord", F_AddTexcoord, 0);
    Function_Register("vertex_format_add_texcoord", F_AddTexcoord, 0);
    Function_Register("vertex_format_add_custom", F_AddCustom, 2);
    Function_Register("vertex_format_end", F_VertexFormatEnd, 0);
    Function_Register("vertex_format_delete", F_VertexFormatDelete, 1);
    Function_Register("vertex_format_get_info", F_VertexFormatGetInfo, 1);
}

void VertexBuffer_RegisterBuiltins()
{
    struct Entry {
        const char* name;
        BuiltinFunction checking;
        BuiltinFunction release;  // null: the same in both modes
        int32_t count;
    };
    static const Entry kEntries[] = {
        {"vertex_create_buffer", F_VertexCreateBuffer, nullptr, 0},
        {"vertex_create_buffer_ext", F_VertexCreateBufferExt, nullptr, 1},
        {"vertex_delete_buffer", F_VertexDeleteBuffer, nullptr, 1},
        {"vertex_begin", F_VertexBegin, nullptr, 2},
        {"vertex_end", F_VertexEnd, nullptr, 1},
        {"vertex_position", F_VertexPosition, R_VertexFloat2, 3},
        {"vertex_position_3d", F_VertexPosition3d, R_VertexFloat3, 4},
        {"vertex_colour", F_VertexColour, R_VertexColour, 3},
        {"vertex_color", F_VertexColour, R_VertexColour, 3},
        {"vertex_argb", F_VertexArgb, R_VertexArgb, 2},
        {"vertex_texcoord", F_VertexTexcoord, R_VertexFloat2, 3},
        {"vertex_normal", F_VertexNormal, R_VertexFloat3, 4},
        {"vertex_float1", F_VertexFloat1, R_VertexFloat1, 2},
        {"vertex_float2", F_VertexFloat2, R_VertexFloat2, 3},
        {"vertex_float3", F_VertexFloat3, R_VertexFloat3, 4},
        {"vertex_float4", F_VertexFloat4, R_VertexFloat4, 5},
        {"vertex_ubyte4", F_VertexUbyte4, R_VertexUbyte4, 5},
        {"vertex_get_number", F_VertexGetNumber, nullptr, 1},
        {"vertex_get_buffer_size", F_VertexGetBufferSize, nullptr, 1},
        {"vertex_submit", F_VertexSubmit, R_VertexSubmit, 3},
        {"vertex_submit_ext", F_VertexSubmitExt, R_VertexSubmitExt, 5},
        {"vertex_freeze", F_VertexFreeze, R_VertexFreeze, 1},
        {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, nullptr, 2},
        {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, nullptr, 4},
        {"vertex_update_buffer_from_buffer", F_VertexUpdateBufferFromBuffer, nullptr, -1},
        {"vertex_update_buffer_from_vertex", F_VertexUpdateBufferFromVertex, nullptr, -1},
    };
    for (const Entry& e : kEntries) {
        Function_Register(e.name, e.checking, e.count);
        if (e.release != nullptr) Function_RegisterCheckedVariant(e.name, e.checking, e.release);
    }
}

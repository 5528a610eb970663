// The buffer_* built-ins: the script face of buffers.
#include <algorithm>
#include <cstring>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Platform/MemoryManager.h"

namespace {

#define BUF(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)

// The buffer of a reference argument; null after "Illegal Buffer Index %d".
IBuffer* BufferArg(RValue* a, int32_t i, int32_t* indexOut = nullptr)
{
    const int32_t index =
        ArgAsRefIndexBounded(a, i, REFTYPE_TAG_BUFFER, Buffer_TableSize(), Buffer_TableSlots(), false, false);
    if (indexOut != nullptr) *indexOut = index;
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) RuntimeError("Illegal Buffer Index %d", index);
    return buffer;
}

// The queries that look only at plain values and references, silently.
IBuffer* QuietBufferArg(RValue* a, int32_t i)
{
    switch (RValue_Kind(&a[i])) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        return GetIBuffer(int32_t(uint32_t(uint64_t(ArgAsRef(a, i, REFTYPE_TAG_BUFFER, true)))));
    default:
        return nullptr;
    }
}

int32_t I(RValue* a, int32_t i) { return ArgAsInt32(a, i); }
void Real(RValue& result, double value) { RValue_SetReal(&result, value); }

void NoBuffer(RValue& result) { Buffer_InitRef(&result, -1); }

// A buffer built outside the table takes a slot only when it is wanted.
void AdoptOrDiscard(RValue& result, IBuffer* buffer, bool keep)
{
    if (!keep) {
        delete buffer;
        return;
    }
    Buffer_InitRef(&result, Buffer_Adopt(buffer));
}

BUF(F_Create)
{
    Real(result, -1);
    const int32_t size = I(a, 0);
    const int32_t kind = I(a, 1);
    const int32_t alignment = I(a, 2);
    if (size < 0) {
        RuntimeError("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        RuntimeError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    const int32_t index = Buffer_Create(size, uint32_t(kind), alignment);
    if (index >= 0) Buffer_InitRef(&result, index);
}

BUF(F_Delete)
{
    const int32_t index =
        ArgAsRefIndexBounded(a, 0, REFTYPE_TAG_BUFFER, Buffer_TableSize(), Buffer_TableSlots(), false, false);
    Buffer_Delete(index);
}

BUF(F_Write)
{
    Real(result, -1);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    if (RValue_Kind(&a[2]) == VALUE_UNDEFINED) {
        // While the game runs the error raises a script exception and nothing
        // is written; outside a script the write is skipped the same way.
        RuntimeError("%s: argument 3 incorrect type (%s) expecting a Number (VQGR)", Builtin_CurrentName(),
                     RValue_KindName(&a[2]));
        return;
    }
    Real(result, buffer->Write(I(a, 1), &a[2]));
}

BUF(F_Read)
{
    Real(result, 0);
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int32_t status = buffer->Read(I(a, 1), &result);
    if (status != BUFFER_OK && RValue_Kind(&result) == VALUE_REAL && result.real == -3.0) {
        Real(result, 0);
        RuntimeError("Attempting to read from outside the buffer, returning 0");
    }
}

BUF(F_Poke)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->Poke(I(a, 1), I(a, 2), &a[3]);
}

BUF(F_Peek)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->Peek(I(a, 1), I(a, 2), &result);
}

BUF(F_Seek)
{
    Real(result, -1);
    if (IBuffer* buffer = BufferArg(a, 0)) Real(result, buffer->Seek(I(a, 1), I(a, 2)));
}

BUF(F_Tell)
{
    Real(result, -1);
    if (IBuffer* buffer = BufferArg(a, 0)) Real(result, buffer->position);
}

BUF(F_Save)
{
    Real(result, 0);
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->Save(ArgAsString(a, 1), 0, -1);
}

BUF(F_SaveExt)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->Save(ArgAsString(a, 1), I(a, 2), I(a, 3));
}

BUF(F_Load)
{
    Real(result, -1);
    const char* name = ArgAsString(a, 0);
    auto* buffer = new Buffer_Standard();
    const bool loaded = buffer->Load(name, 0, -1, 0);
    if (!loaded) DebugConsole_Printf("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
    AdoptOrDiscard(result, buffer, loaded);
}

BUF(F_LoadExt)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->Load(ArgAsString(a, 1), 0, -1, I(a, 2));
}

BUF(F_LoadPartial)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->Load(ArgAsString(a, 1), I(a, 2), I(a, 3), I(a, 4));
}

BUF(F_SaveAsync)
{
    Real(result, -1);
    int32_t index = -1;
    if (BufferArg(a, 0, &index) == nullptr) return;
    Real(result, Buffer_SaveAsyncRequest(index, ArgAsString(a, 1), I(a, 2), I(a, 3), nullptr, nullptr, nullptr, true,
                                         "default"));
}

BUF(F_LoadAsync)
{
    Real(result, -1);
    int32_t index = -1;
    if (BufferArg(a, 0, &index) == nullptr) return;
    Real(result, Buffer_LoadAsyncRequest(index, ArgAsString(a, 1), I(a, 2), I(a, 3), nullptr, nullptr, nullptr, true,
                                         "default"));
}

BUF(F_GroupBegin) { Buffer_AsyncGroupBegin(ArgAsString(a, 0)); }
BUF(F_GroupEnd)
{
    Real(result, -1);
    Real(result, Buffer_AsyncGroupEnd());
}
BUF(F_GroupOption)
{
    Real(result, 0);
    Real(result, Buffer_AsyncGroupOption(ArgAsString(a, 0), &a[1]));
}

BUF(F_Copy)
{
    Real(result, 0);
    const int32_t sourceIndex =
        ArgAsRefIndexBounded(a, 0, REFTYPE_TAG_BUFFER, Buffer_TableSize(), Buffer_TableSlots(), false, false);
    IBuffer* source = GetIBuffer(sourceIndex);
    if (source == nullptr) {
        RuntimeError("Illegal Source Buffer Index %d", sourceIndex);
        return;
    }
    const int32_t destinationIndex =
        ArgAsRefIndexBounded(a, 3, REFTYPE_TAG_BUFFER, Buffer_TableSize(), Buffer_TableSlots(), false, false);
    IBuffer* destination = GetIBuffer(destinationIndex);
    if (destination == nullptr) {
        RuntimeError("Illegal Destination Buffer Index %d", destinationIndex);
        return;
    }
    if (source == destination) {
        RuntimeError("Source and Destination buffers can't be the same");
        return;
    }
    source->CopyTo(I(a, 1), I(a, 2), destination, I(a, 4), true);
}

BUF(F_CopyStride)
{
    Real(result, 0);
    IBuffer* source = GetIBuffer(I(a, 0));
    if (source == nullptr) {
        RuntimeError("Illegal Source Buffer Index %d", I(a, 0));
        return;
    }
    IBuffer* destination = GetIBuffer(I(a, 5));
    if (destination == nullptr) {
        RuntimeError("Illegal Destination Buffer Index %d", I(a, 5));
        return;
    }
    Buffer_CopyStride(source, I(a, 1), I(a, 2), I(a, 3), I(a, 4), destination, I(a, 6), I(a, 7));
}

BUF(F_Exists) { RValue_SetBool(&result, QuietBufferArg(a, 0) != nullptr); }

BUF(F_GetType)
{
    IBuffer* buffer = QuietBufferArg(a, 0);
    Real(result, buffer != nullptr ? double(buffer->kind) : -1.0);
}

BUF(F_GetAlignment)
{
    IBuffer* buffer = QuietBufferArg(a, 0);
    Real(result, buffer != nullptr ? double(buffer->alignment) : -1.0);
}

BUF(F_GetSize)
{
    Real(result, -1);
    if (IBuffer* buffer = BufferArg(a, 0)) Real(result, buffer->size);
}

BUF(F_GetUsedSize)
{
    Real(result, -1);
    if (IBuffer* buffer = BufferArg(a, 0)) Real(result, buffer->usedSize);
}

BUF(F_SetUsedSize)
{
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int32_t size = I(a, 1);
    if (size < 0) {
        RuntimeError("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    buffer->RaiseUsedSize(size);
}

BUF(F_Resize)
{
    IBuffer* buffer = BufferArg(a, 0);
    if (buffer == nullptr) return;
    const int32_t size = I(a, 1);
    if (size < 0) {
        RuntimeError("buffer_resize: Illegal size %d", size);
        return;
    }
    // The audio engine reads this memory while it plays from it.
    if (buffer->audioUseCount > 0) {
        DebugConsole_Printf("buffer_resize: Cannot resize buffer, it's in use by %d others\n",
                            buffer->audioUseCount);
        return;
    }
    buffer->Resize(size);
}

BUF(F_Fill)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->Fill(I(a, 1), I(a, 4), I(a, 2), &a[3], -1, true);
}

BUF(F_Md5)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->MD5(&result, I(a, 1), I(a, 2));
}

BUF(F_Sha1)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->SHA1(&result, I(a, 1), I(a, 2));
}

BUF(F_Crc32)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->CRC32(&result, I(a, 1), I(a, 2));
}

BUF(F_Base64Encode)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->Base64Encode(&result, I(a, 1), I(a, 2));
}

BUF(F_Base64Decode)
{
    NoBuffer(result);
    auto* buffer = new Buffer_Standard();
    const bool decoded = buffer->Base64Decode(ArgAsString(a, 0), 0, -1);
    AdoptOrDiscard(result, buffer, decoded);
}

BUF(F_Base64DecodeExt)
{
    if (IBuffer* buffer = BufferArg(a, 0)) buffer->Base64Decode(ArgAsString(a, 1), I(a, 2), -1);
}

BUF(F_SizeOf) { Real(result, Buffer_SizeOf(I(a, 0))); }

BUF(F_GetAddress)
{
    IBuffer* buffer = BufferArg(a, 0);
    RValue_ReleaseIfRef(&result);
    result.ptr = buffer != nullptr ? buffer->data : nullptr;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// The surface of an argument; -1 after "surface does not exist %d".
int32_t SurfaceArg(RValue* a, int32_t i)
{
    const int32_t id = int32_t(uint32_t(uint64_t(ArgAsRefIndexValidated(a, i, REFTYPE_TAG_SURFACE, nullptr, true, false))));
    if (Surface_Exists(id)) return id;
    RuntimeError("surface does not exist %d", id);
    return -1;
}

BUF(F_GetSurface)
{
    IBuffer* buffer = BufferArg(a, 0);
    const int32_t surface = buffer != nullptr ? SurfaceArg(a, 1) : -1;
    if (surface < 0) return;
    buffer->Seek(0, I(a, 2));
    buffer->GetSurface(surface);
}

BUF(F_GetSurfaceDepth)
{
    RValue_SetBool(&result, false);
    IBuffer* buffer = BufferArg(a, 0);
    const int32_t surface = buffer != nullptr ? SurfaceArg(a, 1) : -1;
    if (surface < 0) return;
    buffer->Seek(0, I(a, 2));
    RValue_SetBool(&result, buffer->GetSurfaceDepth(surface));
}

BUF(F_SetSurface)
{
    IBuffer* buffer = BufferArg(a, 0);
    const int32_t surface = buffer != nullptr ? SurfaceArg(a, 1) : -1;
    if (surface >= 0) buffer->SetSurface(surface, I(a, 2));
}

BUF(F_SetSurfaceDepth)
{
    RValue_SetBool(&result, false);
    IBuffer* buffer = BufferArg(a, 0);
    const int32_t surface = buffer != nullptr ? SurfaceArg(a, 1) : -1;
    if (surface >= 0) RValue_SetBool(&result, buffer->SetSurfaceDepth(surface, I(a, 2)));
}

// A new buffer over a compressed or inflated block, of the source's kind and
// alignment; the fast kind copies the bytes in and the block goes.
void AdoptBlock(RValue& result, const IBuffer* source, uint8_t* block, int32_t length)
{
    if (block == nullptr) return;
    const int32_t index = Buffer_CreateFromMemory(block, length, true, source->kind, source->alignment);
    if (source->kind == buffer_fast) MemoryManager_Free(block);
    Buffer_InitRef(&result, index);
}

// buffer_compress and buffer_decompress: the source, then a new buffer over
// the block the operation makes.
template <typename Make>
void NewBlockBuffer(RValue& result, RValue* a, const char* badIndex, Make make)
{
    NoBuffer(result);
    const int32_t index =
        ArgAsRefIndexBounded(a, 0, REFTYPE_TAG_BUFFER, Buffer_TableSize(), Buffer_TableSlots(), false, false);
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        RuntimeError("%s", badIndex);
        return;
    }
    int32_t length = 0;
    uint8_t* block = make(buffer, &length);
    AdoptBlock(result, buffer, block, length);
}

BUF(F_Compress)
{
    NewBlockBuffer(result, a, "Error in buffer_compress(): Illegal Buffer Index",
                   [a](IBuffer* buffer, int32_t* length) { return buffer->Compress(I(a, 1), I(a, 2), length); });
}

BUF(F_Decompress)
{
    NewBlockBuffer(result, a, "Error in buffer_decompress(): Illegal Buffer Index",
                   [](IBuffer* buffer, int32_t* length) { return buffer->Decompress(length); });
}

// ---- Vertex buffers to buffers.

// The vertex buffer of argument 0 with its vertices and format, or false after
// the report under `name` (the messages differ by built-in, their order not).
struct VertexSource {
    const VertexBuffer* buffer;
    const VertexFormat* format;
    uint32_t vertices;  // whole vertices its data holds
};
bool VertexSourceArg(RValue* a, const char* name, const char* missing, const char* frozenVerb, VertexSource* out)
{
    const int32_t id =
        int32_t(uint32_t(uint64_t(ArgAsRefIndexValidated(a, 0, REFTYPE_TAG_VERTEX_BUFFER, nullptr, false, false))));
    out->buffer = VertexBuffer_Get(id);
    if (out->buffer == nullptr) {
        RuntimeError("%s: %s", name, missing);
        return false;
    }
    if (out->buffer->frozen != 0) {
        RuntimeError("%s: Can't %s from frozen vertex buffer.", name, frozenVerb);
        return false;
    }
    out->format = VertexFormat_Find(out->buffer->contentsFormat);
    out->vertices = out->format != nullptr ? out->buffer->ReadableVertices(out->format->stride) : 0;
    if (out->buffer->vertexCount <= 0 || out->format == nullptr) {
        RuntimeError("%s: Can't %s from empty vertex buffer.", name, frozenVerb);
        return false;
    }
    return true;
}

// Start vertex and count of arguments (start, count): false after the report;
// a count running past the end is cut there.
bool VertexRange(RValue* a, int32_t first, const char* name, const VertexSource& source, int32_t* start,
                 uint32_t* count)
{
    const int32_t wanted = I(a, first + 1);
    *start = I(a, first);
    if (wanted <= 0) {
        RuntimeError("%s: Specified number of verts invalid.", name);
        return false;
    }
    if (*start < 0 || *start >= source.buffer->vertexCount) {
        RuntimeError("%s: Specified start vertex out of range.", name);
        return false;
    }
    const uint32_t left = *start < int32_t(source.vertices) ? source.vertices - uint32_t(*start) : 0;
    *count = std::min(uint32_t(wanted), left);
    return true;
}

bool AlignmentArg(RValue* a, const char* name)
{
    const int32_t alignment = I(a, 2);
    if (alignment >= 1 && alignment <= 1024) return true;
    RuntimeError("%s: Illegal alignment size", name);
    return false;
}

// A new buffer holding `count` vertices of the source from `start`.
void CreateFromVertices(RValue& result, RValue* a, const char* name, const VertexSource& source, int32_t start,
                        uint32_t count)
{
    const uint64_t bytes = uint64_t(count) * source.format->stride;
    const int32_t index = bytes <= 0x7FFFFFFF ? Buffer_Create(int32_t(bytes), uint32_t(I(a, 1)), I(a, 2)) : -1;
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        RuntimeError("%s: Error occurred created buffer", name);
        return;
    }
    if (bytes > 0) {
        std::memcpy(buffer->data, source.buffer->data + size_t(start) * source.format->stride, size_t(bytes));
        buffer->RaiseUsedSize(int64_t(bytes));
    }
    Buffer_InitRef(&result, index);
}

BUF(F_CreateFromVertexBuffer)
{
    NoBuffer(result);
    const char* name = "buffer_create_from_vertex_buffer";
    VertexSource source;
    if (!VertexSourceArg(a, name, "Specified vertex buffer doesn't exist.", "create buffer", &source)) return;
    if (!AlignmentArg(a, name)) return;
    CreateFromVertices(result, a, name, source, 0, source.vertices);
}

BUF(F_CreateFromVertexBufferExt)
{
    NoBuffer(result);
    const char* name = "buffer_create_from_vertex_buffer_ext";
    VertexSource source;
    if (!VertexSourceArg(a, name, "Specified vertex buffer doesn't exist.", "create buffer", &source)) return;
    if (!AlignmentArg(a, name)) return;
    int32_t start = 0;
    uint32_t count = 0;
    if (!VertexRange(a, 3, name, source, &start, &count)) return;
    CreateFromVertices(result, a, name, source, start, count);
}

BUF(F_CopyFromVertexBuffer)
{
    (void)result;
    const char* name = "buffer_copy_from_vertex_buffer";
    VertexSource source;
    if (!VertexSourceArg(a, name, "Illegal Vertex Buffer Index", "copy", &source)) return;
    int32_t start = 0;
    uint32_t count = 0;
    if (!VertexRange(a, 1, name, source, &start, &count)) return;
    const int32_t index = ArgAsRefIndexBounded(a, 3, REFTYPE_TAG_BUFFER, Buffer_TableSize(), Buffer_TableSlots(), true,
                                               true);
    IBuffer* destination = GetIBuffer(index);
    if (destination == nullptr) {
        RuntimeError("%s: Illegal Destination Buffer Index", name);
        return;
    }
    const uint32_t stride = source.format->stride;
    const uint64_t length = uint64_t(source.vertices) * stride;
    if (length > 0x7FFFFFFF) return;
    const bool mayGrow = destination->kind == buffer_grow || destination->size == 0;
    Buffer_CopyMemory(destination, source.buffer->data, int32_t(length), int32_t(uint64_t(start) * stride),
                      int32_t(uint64_t(count) * stride), I(a, 4), mayGrow, destination->kind == buffer_wrap, false);
}

#undef BUF

}  // namespace

void RegisterBufferFunctions()
{
    Buffer_InitLocks();
    Function_Register("buffer_create", F_Create, 3);
    Function_Register("buffer_delete", F_Delete, 1);
    Function_Register("buffer_write", F_Write, 3);
    Function_Register("buffer_read", F_Read, 2);
    Function_Register("buffer_poke", F_Poke, 4);
    Function_Register("buffer_peek", F_Peek, 3);
    Function_Register("buffer_seek", F_Seek, 3);
    Function_Register("buffer_tell", F_Tell, 1);
    Function_Register("buffer_save", F_Save, 2);
    Function_Register("buffer_save_ext", F_SaveExt, 4);
    Function_Register("buffer_load", F_Load, 1);
    Function_Register("buffer_load_ext", F_LoadExt, 3);
    Function_Register("buffer_load_partial", F_LoadPartial, 5);
    Function_Register("buffer_save_async", F_SaveAsync, 4);
    Function_Register("buffer_load_async", F_LoadAsync, 4);
    Function_Register("buffer_async_group_begin", F_GroupBegin, 1);
    Function_Register("buffer_async_group_end", F_GroupEnd, 0);
    Function_Register("buffer_async_group_option", F_GroupOption, 2);
    Function_Register("buffer_copy", F_Copy, 5);
    Function_Register("buffer_copy_stride", F_CopyStride, 8);
    Function_Register("buffer_exists", F_Exists, 1);
    Function_Register("buffer_get_type", F_GetType, 1);
    Function_Register("buffer_get_alignment", F_GetAlignment, 1);
    Function_Register("buffer_get_size", F_GetSize, 1);
    Function_Register("buffer_get_used_size", F_GetUsedSize, 1);
    Function_Register("buffer_set_used_size", F_SetUsedSize, 2);
    Function_Register("buffer_resize", F_Resize, 2);
    Function_Register("buffer_fill", F_Fill, 5);
    Function_Register("buffer_md5", F_Md5, 3);
    Function_Register("buffer_sha1", F_Sha1, 3);
    Function_Register("buffer_crc32", F_Crc32, 3);
    Function_Register("buffer_base64_encode", F_Base64Encode, 3);
    Function_Register("buffer_base64_decode", F_Base64Decode, 1);
    Function_Register("buffer_base64_decode_ext", F_Base64DecodeExt, 3);
    Function_Register("buffer_sizeof", F_SizeOf, 1);
    Function_Register("buffer_get_address", F_GetAddress, 1);
    Function_Register("buffer_get_surface", F_GetSurface, 3);
    Function_Register("buffer_get_surface_depth", F_GetSurfaceDepth, 3);
    Function_Register("buffer_set_surface", F_SetSurface, 3);
    Function_Register("buffer_set_surface_depth", F_SetSurfaceDepth, 3);
    Function_Register("buffer_compress", F_Compress, 3);
    Function_Register("buffer_decompress", F_Decompress, 1);
    Function_Register("buffer_create_from_vertex_buffer", F_CreateFromVertexBuffer, 3);
    Function_Register("buffer_create_from_vertex_buffer_ext", F_CreateFromVertexBufferExt, 5);
    Function_Register("buffer_copy_from_vertex_buffer", F_CopyFromVertexBuffer, 5);
}

#pragma once
// Vertex formats and vertex buffers for scripts.
//
// A vertex format is an ordered list of elements (a data type and a usage),
// packed without gaps; scripts build one with vertex_format_begin, the adders
// and vertex_format_end, which registers it under a new id (bit 0x1000000 set,
// so the renderer tells it from a built-in stride; ids are never reused).
//
// A vertex buffer is a growable block of vertices written one element at a
// time in a format's layout, then submitted into the renderer's batch (in one
// copy, or in chunks at whole primitives), frozen into a GPU copy, or copied
// to and from byte buffers. Writers come in a checking form (element order,
// completion mask, growth) and a release form (a capacity test, a store and
// two counters) that pkx_release_mode installs; compiled game code writes
// through the release-style direct entries in either mode.
//
// Everything runs on the main thread.
#include <cstdint>

#include "compat/d3d11/d3d11.h"

struct GPUVertexBuffer;
class IBuffer;

// ---------------------------------------------------------------- formats

constexpr uint32_t REFTYPE_TAG_VERTEX_BUFFER = 0x8000002;
constexpr uint32_t REFTYPE_TAG_VERTEX_FORMAT = 0x8000003;
constexpr int32_t VERTEX_FORMAT_ID_BIT = 0x1000000;

enum VertexElementType : uint32_t {
    VERTEX_TYPE_FLOAT1 = 1, VERTEX_TYPE_FLOAT2 = 2, VERTEX_TYPE_FLOAT3 = 3, VERTEX_TYPE_FLOAT4 = 4,
    VERTEX_TYPE_COLOUR = 5, VERTEX_TYPE_UBYTE4 = 6,
};
enum VertexUsage : uint32_t {
    VERTEX_USAGE_POSITION = 1, VERTEX_USAGE_COLOUR = 2, VERTEX_USAGE_NORMAL = 3, VERTEX_USAGE_TEXCOORD = 4,
    VERTEX_USAGE_BLENDWEIGHT = 5, VERTEX_USAGE_BLENDINDICES = 6,
};

struct VertexFormatElement {
    uint32_t offset;
    uint32_t type;
    uint32_t usage;
    uint32_t bit;  // 1 for the first element, 2 for the second, ...
};

struct VertexFormat {
    int32_t id = 0;  // 0 while being built
    int32_t elementCount = 0;
    VertexFormatElement* elements = nullptr;
    d3d11::InputElementDesc* inputElements = nullptr;
    uint32_t elementMask = 0;
    uint32_t stride = 0;
    uint32_t usageMask = 0;  // bit (1 << usage) per usage present

    void AddElement(uint32_t type, uint32_t usage, uint32_t bit);
    bool Equals(const VertexFormat& other) const;
    // The renderer's input-element descriptions, one per element (the
    // renderer builds them; VertexBuilderM.cpp).
    void BuildInputElements();
    void FreeInputElements();
};

// Bytes of an element type (0 for an unknown code); its 4-byte components for
// byte swapping (the colour and four-byte types are one component).
int32_t VertexFormat_TypeSize(uint32_t type);
int32_t VertexFormat_TypeComponents(uint32_t type);
int32_t VertexFormat_TypeComponentSize(uint32_t type);

// The format of an id (one-entry cache in front of the table), or null.
VertexFormat* VertexFormat_Find(int32_t id);
// Formats in the table.
int32_t VertexFormat_Count();
// Flushes the batch and frees every format (shutdown); the sequence counter
// keeps counting, so ids stay unique for the process.
void VertexFormat_FreeAll();

// ---------------------------------------------------------------- buffers

struct VertexBuffer {
    uint8_t* data = nullptr;  // kept (read-only) while frozen: a released GPU copy is made again from it
    uint32_t capacity = 0;
    uint32_t writePosition = 0;
    uint32_t elementsInVertex = 0;
    uint32_t elementsPerVertex = 0;
    int32_t writtenMask = 0;
    int32_t vertexCount = 0;
    uint8_t frozen = 0;
    int32_t writingFormat = -1;
    int32_t contentsFormat = -1;
    VertexFormat* writingFormatPointer = nullptr;
    GPUVertexBuffer* gpuCopy = nullptr;

    // The checking writers: where the element of that usage and type (or the
    // first unwritten one of that type) goes in the current vertex, or null
    // after the report.
    uint8_t* WriteElement(uint32_t usage, uint32_t type, const char* name);
    uint8_t* WriteElementByType(uint32_t type);
    // Capacity becomes exactly `size` (the data resized, new bytes zero).
    void Reserve(uint32_t size);
    // Whole vertices of `stride` bytes the data really holds (never more than
    // the vertex count).
    uint32_t ReadableVertices(uint32_t stride) const;
};

int32_t VertexBuffer_Create(uint32_t size);
// Null outside the table or for an empty slot.
VertexBuffer* VertexBuffer_Get(int32_t id);
// Live buffers; *lastId the highest id holding one (-1 when none), *slots the table's size.
int32_t VertexBuffer_GetStats(int32_t* lastId, int32_t* slots);
void VertexBuffer_Delete(int32_t id);
// Releases every buffer's GPU copy (the renderer's shutdown and device reset);
// the next submission freezes again.
void VertexBuffer_ReleaseAllGPU();
// Deletes every buffer and the table (shutdown; tests).
void VertexBuffer_FreeAll();

// 0 on success, -1 on failure.
int32_t VertexBuffer_Freeze(VertexBuffer* buffer);
void VertexBuffer_FillFromBuffer(VertexBuffer* record, IBuffer* buffer, const VertexFormat* format,
                                 int32_t offset, int32_t count);
// Reverses the bytes of every 4-byte component of `count` vertices from `start`
// (limit -1: none; with wrap, positions past the limit continue at 0).
void VertexBuffer_SwapElementBytes(const VertexFormat* format, uint8_t* data, int32_t count, int32_t start,
                                   int32_t limit, bool wrap);

// ---------------------------------------------------------------- direct entries

// As vertex_begin and vertex_end.
void VertexBegin(int32_t buffer, int32_t format);
void VertexEnd(int32_t buffer);
// Release-style writes; nothing for an id outside the table, an empty slot, a
// frozen buffer or one not being written.
void VertexPosition(int32_t buffer, float x, float y);
void VertexColour(int32_t buffer, int32_t colour, float alpha);
void VertexTexcoord(int32_t buffer, float u, float v);
// Draws `count` vertices (-1: to the end) from `first`; the texture is a
// texture id, -1 for none, or the address of a live texture page entry.
void VertexSubmit(int32_t buffer, int32_t primitive, intptr_t texture, int32_t first, int32_t count);

// The colour word of (colour, alpha): alpha x 255 truncated, 0xFF at 256 and
// above, nothing below 0.
uint32_t Vertex_ColourWord(uint32_t colour, float alpha);

// Registration: the buffer built-ins (checking forms, with their release forms
// as variants) and the format built-ins.
void VertexBuffer_RegisterBuiltins();
void VertexFormat_RegisterBuiltins();
// A vertex-buffer or vertex-format reference value.
struct RValue;
void VertexBuffer_InitRef(RValue* out, int32_t id);
void VertexFormat_InitRef(RValue* out, int32_t id);
// Back to the process start (tests): no formats, counter 0, no buffers.
void Vertex_ResetForTests();

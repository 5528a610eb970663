// The vertex buffer table and records, the checking and release-style
// writers, submission into the renderer's batch, freezing into a GPU copy and
// the byte swap of vertex elements.
#include "Files/Buffer/Buffer_Vertex.h"

#include <algorithm>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/VertexInternal.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Platform/MemoryManager.h"

namespace {

struct BufferTable {
    VertexBuffer** slots = nullptr;
    int32_t count = 0;
};
BufferTable g_buffers;

// The largest data block a buffer may hold: sizes stay in the int32 range the
// byte buffers and the scripts' numbers use.
constexpr uint64_t kMaxBytes = 0x7FFFFFFF;

// Grows the data for one more vertex of `stride` bytes (and an element of
// `element` bytes) from the write position: capacity + capacity / 2 + stride.
bool EnsureRoom(VertexBuffer* vb, uint32_t stride, uint32_t element)
{
    const uint64_t need = uint64_t(vb->writePosition) + std::max(stride, element);
    if (vb->capacity >= need) return true;
    uint64_t grown = uint64_t(vb->capacity) + vb->capacity / 2 + stride;
    if (grown < need) grown = need;
    if (grown > kMaxBytes) return false;
    vb->Reserve(uint32_t(grown));
    return true;
}

void FreeRecord(VertexBuffer* vb)
{
    if (vb->gpuCopy != nullptr) {
        vb->gpuCopy->Release();
        delete vb->gpuCopy;
    }
    MemoryManager_Free(vb->data);
    delete vb;
}

}  // namespace

// ---------------------------------------------------------------- records

void VertexBuffer::Reserve(uint32_t size)
{
    if (size == capacity && data != nullptr) return;
    // A block of at least one byte, so an empty buffer still has data.
    auto* grown = static_cast<uint8_t*>(MemoryManager_Resize(data, std::max<uint32_t>(size, 1), __FILE__, __LINE__));
    if (size > capacity) std::memset(grown + capacity, 0, size - capacity);
    data = grown;
    capacity = size;
}

uint32_t VertexBuffer::ReadableVertices(uint32_t stride) const
{
    if (stride == 0 || data == nullptr || vertexCount <= 0) return 0;
    return std::min(uint32_t(vertexCount), capacity / stride);
}

uint32_t VertexBuffer_WrittenBytes(const VertexBuffer* buffer)
{
    return std::min(buffer->writePosition, buffer->capacity);
}

// ---------------------------------------------------------------- the table

int32_t VertexBuffer_Create(uint32_t size)
{
    auto* vb = new VertexBuffer;
    vb->Reserve(size);
    for (int32_t i = 0; g_buffers.slots != nullptr && i < g_buffers.count; ++i) {
        if (g_buffers.slots[i] == nullptr) {
            g_buffers.slots[i] = vb;
            return i;
        }
    }
    if (g_buffers.slots == nullptr && g_buffers.count != 0) {
        DebugConsole().Output("g_VertexBufferCount set without g_VertexBuffers\n");
        g_buffers.count = 0;
    }
    const int32_t old = g_buffers.count;
    const int32_t grown = old == 0 ? 32 : old * 2;
    g_buffers.slots = static_cast<VertexBuffer**>(
        MemoryManager_Resize(g_buffers.slots, uint64_t(grown) * sizeof(VertexBuffer*), __FILE__, __LINE__));
    for (int32_t i = old; i < grown; ++i) g_buffers.slots[i] = nullptr;
    g_buffers.count = grown;
    g_buffers.slots[old] = vb;
    return old;
}

VertexBuffer* VertexBuffer_Get(int32_t id)
{
    return id >= 0 && id < g_buffers.count && g_buffers.slots != nullptr ? g_buffers.slots[id] : nullptr;
}

int32_t VertexBuffer_SlotCount() { return g_buffers.count; }

int32_t VertexBuffer_GetStats(int32_t* lastId, int32_t* slots)
{
    int32_t live = 0, last = -1;
    for (int32_t i = 0; i < g_buffers.count; ++i) {
        if (g_buffers.slots[i] == nullptr) continue;
        ++live;
        last = i;
    }
    if (lastId != nullptr) *lastId = last;
    if (slots != nullptr) *slots = g_buffers.count;
    return live;
}

void VertexBuffer_Delete(int32_t id)
{
    VertexBuffer* vb = VertexBuffer_Get(id);
    if (vb == nullptr) return;
    FreeRecord(vb);
    g_buffers.slots[id] = nullptr;
}

void VertexBuffer_ReleaseAllGPU()
{
    for (int32_t i = 0; i < g_buffers.count; ++i) {
        VertexBuffer* vb = g_buffers.slots[i];
        if (vb == nullptr || vb->gpuCopy == nullptr) continue;
        vb->gpuCopy->Release();
        delete vb->gpuCopy;
        vb->gpuCopy = nullptr;
    }
}

void VertexBuffer_FreeAll()
{
    for (int32_t i = 0; i < g_buffers.count; ++i)
        if (g_buffers.slots[i] != nullptr) FreeRecord(g_buffers.slots[i]);
    MemoryManager_Free(g_buffers.slots);
    g_buffers = BufferTable{};
}

void VertexBuffer_EndWritesWithFormat(const VertexFormat* format)
{
    for (int32_t i = 0; i < g_buffers.count; ++i) {
        VertexBuffer* vb = g_buffers.slots[i];
        if (vb == nullptr || vb->writingFormatPointer != format) continue;
        vb->writtenMask = 0;
        vb->elementsInVertex = 0;
        vb->writingFormatPointer = nullptr;
        vb->contentsFormat = vb->writingFormat;
        vb->writingFormat = -1;
    }
}

void Vertex_ResetForTests()
{
    VertexBuffer_FreeAll();
    VertexFormat_ResetForTests();
}

// ---------------------------------------------------------------- writing

namespace {

// The checking writers' element search: the first element of the type (and,
// unless usage is 0, of the usage) not yet written in this vertex. A name asks
// for the out-of-order warning.
uint8_t* WriteMatching(VertexBuffer* vb, uint32_t usage, uint32_t type, const char* name)
{
    VertexFormat* format = VertexFormat_Find(vb->writingFormat);
    if (format == nullptr) {
        RuntimeError("VERTEX BUILDER: vertex format invalid\n\n");
        return nullptr;
    }
    const VertexFormatElement* found = nullptr;
    bool skipped = false;
    for (int32_t i = 0; i < format->elementCount; ++i) {
        const VertexFormatElement& e = format->elements[i];
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        if ((uint32_t(vb->writtenMask) & e.bit) != 0) {
            skipped = true;
            continue;
        }
        found = &e;
        break;
    }
    if (found == nullptr) {
        RuntimeError(skipped ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                             : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        return nullptr;
    }
    for (uint32_t bit = 1; name != nullptr && bit != 0 && bit < found->bit; bit <<= 1) {
        if ((uint32_t(vb->writtenMask) & bit) == 0)
            DebugConsole().Output("warning - %s - vertex buffer is being filled out of order, should be filled in "
                                  "same order as format declaration\n",
                                  name);
    }
    vb->writtenMask = int32_t(uint32_t(vb->writtenMask) | found->bit);
    uint8_t* at = vb->data + vb->writePosition + found->offset;
    if (uint32_t(vb->writtenMask) == format->elementMask) {
        vb->writtenMask = 0;
        ++vb->vertexCount;
        vb->writePosition += format->stride;
    }
    return at;
}

}  // namespace

uint8_t* VertexBuffer::WriteElement(uint32_t usage, uint32_t type, const char* name)
{
    return WriteMatching(this, usage, type, name);
}

uint8_t* VertexBuffer::WriteElementByType(uint32_t type) { return WriteMatching(this, 0, type, nullptr); }

// Growth for the checking writers: room for a whole vertex from the write
// position (which, after release-style writes, need not be a vertex start).
bool VertexBuffer_EnsureVertexRoom(VertexBuffer* vb)
{
    const VertexFormat* format = VertexFormat_Find(vb->writingFormat);
    if (format == nullptr) return true;
    return EnsureRoom(vb, format->stride, 0);
}

uint8_t* VertexBuffer_ReleaseWrite(int32_t id, uint32_t size)
{
    VertexBuffer* vb = VertexBuffer_Get(id);
    if (vb == nullptr || vb->frozen != 0 || vb->writingFormatPointer == nullptr) return nullptr;
    if (!EnsureRoom(vb, vb->writingFormatPointer->stride, size)) return nullptr;
    uint8_t* at = vb->data + vb->writePosition;
    vb->writePosition += size;
    if (++vb->elementsInVertex == vb->elementsPerVertex) {
        ++vb->vertexCount;
        vb->elementsInVertex = 0;
    }
    return at;
}

uint32_t Vertex_ColourWord(uint32_t colour, float alpha)
{
    const float scaled = alpha * 255.0f;
    const uint32_t rgb = colour & 0xFFFFFFu;
    // Compared before converting: a huge or NaN alpha never reaches the cast.
    if (!(scaled > -1.0f)) return rgb;  // negative (or NaN): nothing in the alpha byte
    if (scaled >= 256.0f) return rgb | 0xFF000000u;
    return rgb | (uint32_t(int32_t(scaled)) << 24);
}

void VertexBegin(int32_t id, int32_t formatId)
{
    VertexBuffer* vb = VertexBuffer_Get(id);
    if (vb == nullptr || vb->frozen != 0) {
        RuntimeError("Illegal vertex buffer specified");
        return;
    }
    VertexFormat* format = VertexFormat_Find(formatId);
    if (format == nullptr) {
        RuntimeError("Illegal vertex format specified");
        return;
    }
    vb->writtenMask = 0;
    vb->writingFormat = format->id;
    vb->writePosition = 0;
    vb->vertexCount = 0;
    vb->elementsInVertex = 0;
    vb->elementsPerVertex = uint32_t(format->elementCount);
    vb->writingFormatPointer = format;
}

void VertexEnd(int32_t id)
{
    VertexBuffer* vb = VertexBuffer_Get(id);
    if (vb == nullptr || vb->frozen != 0) {
        RuntimeError("Illegal vertex buffer specified.");
        return;
    }
    if (vb->writtenMask != 0) {
        RuntimeError("Must finish writing vertex before end.");
        return;
    }
    vb->writingFormatPointer = nullptr;
    vb->contentsFormat = vb->writingFormat;
    vb->writingFormat = -1;
}

void VertexPosition(int32_t id, float x, float y)
{
    if (uint8_t* at = VertexBuffer_ReleaseWrite(id, 8)) {
        std::memcpy(at, &x, 4);
        std::memcpy(at + 4, &y, 4);
    }
}

void VertexColour(int32_t id, int32_t colour, float alpha)
{
    if (uint8_t* at = VertexBuffer_ReleaseWrite(id, 4)) {
        const uint32_t word = Vertex_ColourWord(uint32_t(colour), alpha);
        std::memcpy(at, &word, 4);
    }
}

void VertexTexcoord(int32_t id, float u, float v)
{
    if (uint8_t* at = VertexBuffer_ReleaseWrite(id, 8)) {
        std::memcpy(at, &u, 4);
        std::memcpy(at + 4, &v, 4);
    }
}

// ---------------------------------------------------------------- freezing and submission

int32_t VertexBuffer_Freeze(VertexBuffer* vb)
{
    const VertexFormat* format = VertexFormat_Find(vb->contentsFormat);
    auto* copy = new GPUVertexBuffer;
    vb->gpuCopy = copy;
    const uint32_t count = format != nullptr ? vb->ReadableVertices(format->stride) : 0;
    if (format == nullptr || !copy->Create(uint32_t(vb->contentsFormat), count, 0)) {
        copy->Release();
        delete copy;
        vb->gpuCopy = nullptr;
        vb->frozen = 0;
        return -1;
    }
    copy->Upload(vb->data, VertexBuffer_WrittenBytes(vb));
    // The bytes stay (read-only) so that a copy a device reset released can be
    // made again from them.
    vb->frozen = 1;
    return 0;
}

namespace {

// The texture a submission draws with: false (after the report, when there is
// one) when nothing may be drawn.
bool SubmissionTexture(intptr_t value, GPUTexture** out)
{
    *out = nullptr;
    if (value == -1) return true;
    if (value >= 0 && value <= INT32_MAX) {
        const int32_t id = int32_t(value);
        if (!Texture_RequestLoad(id, false, false, false, true)) {
            RuntimeError("vertex_submit: trying to use a texture that does not exist");
            return false;
        }
        const TexturePage* page = Texture_GetForDraw(id, false, false, false, true);
        *out = page != nullptr ? page->texture : nullptr;
        return page != nullptr;
    }
    // An address counts as a page entry only when the texture table knows it.
    if (const TPE* entry = TPE_FromValue(value)) {
        const TexturePage* page = Texture_GetForDraw(TPE_TextureId(entry), false, false, false, true);
        if (page == nullptr) return false;
        *out = page->texture;
        return true;
    }
    RuntimeError("vertex_submit: trying to use a texture that does not exist");
    return false;
}

// Copies n vertices from `from` into the batch, in chunks at whole primitives
// when they pass the batch's limits.
void SubmitToBatch(int32_t prim, GPUTexture* texture, const VertexFormat* format, const uint8_t* from, uint32_t n)
{
    const uint32_t stride = format->stride;
    const uint32_t maxVerts = Graphics::GetMaxBatchVertices();
    const uint32_t maxBytes = Graphics::GetMaxBatchBytes();
    if (uint64_t(n) * stride < maxBytes && n < maxVerts) {
        if (void* to = Graphics::AllocVerts(prim, texture, uint32_t(format->id), n))
            std::memcpy(to, from, size_t(n) * stride);
        return;
    }
    const uint32_t multiple = prim == 1 ? 1 : prim == 2 ? 2 : prim == 4 ? 3 : 0;
    if (multiple == 0) {
        DebugConsole().Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    uint32_t chunk = std::min(maxVerts, maxBytes / stride);
    chunk -= chunk % multiple;
    if (chunk == 0) return;
    for (uint32_t done = 0; done < n;) {
        const uint32_t k = std::min(n - done, chunk);
        void* to = Graphics::AllocVerts(prim, texture, uint32_t(format->id), k);
        if (to == nullptr) return;
        std::memcpy(to, from + size_t(done) * stride, size_t(k) * stride);
        done += k;
    }
}

}  // namespace

void VertexSubmit(int32_t id, int32_t prim, intptr_t textureValue, int32_t first, int32_t count)
{
    if (id < 0 || id >= g_buffers.count) {
        RuntimeError("Vertex Submit being passed an invalid buffer index");
        return;
    }
    VertexBuffer* vb = g_buffers.slots[id];
    if (vb == nullptr || first < 0) return;
    int64_t n = count < 0 ? int64_t(vb->vertexCount) : int64_t(count);
    if (int64_t(first) + n > vb->vertexCount) n = int64_t(vb->vertexCount) - first;
    if (n <= 0) return;
    GPUTexture* texture = nullptr;
    if (!SubmissionTexture(textureValue, &texture)) return;
    const VertexFormat* format = VertexFormat_Find(vb->contentsFormat);
    if (format == nullptr || format->stride == 0) {
        RuntimeError("vertex_submit: vertex format invalid");
        return;
    }
    // Never more than the data holds, whatever the writers counted.
    const uint32_t readable = vb->ReadableVertices(format->stride);
    if (int64_t(first) + n > readable) n = int64_t(readable) - first;
    if (n <= 0) return;
    if (vb->frozen != 0 && Graphics::CanDrawFromGPUBuffer(prim)) {
        if (vb->gpuCopy == nullptr && VertexBuffer_Freeze(vb) != 0) return;
        Graphics::Flush();
        Graphics::DrawVertexBuffer(prim, uint32_t(n), uint32_t(first) * format->stride, uint32_t(format->id), texture,
                                   vb->gpuCopy);
        return;
    }
    if (Shader_GetCurrent() == nullptr && !Graphics::FormatIsDrawable(format->usageMask)) {
        RuntimeError("vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
                     "position and colour)");
        return;
    }
    SubmitToBatch(prim, texture, format, vb->data + size_t(first) * format->stride, uint32_t(n));
}

// ---------------------------------------------------------------- byte buffers

void VertexBuffer_FillFromBuffer(VertexBuffer* vb, IBuffer* buffer, const VertexFormat* format, int32_t offset,
                                 int32_t count)
{
    const uint32_t stride = format->stride;
    const int64_t used = buffer->usedSize > 0 ? buffer->usedSize : 0;
    uint64_t bytes;
    uint32_t vertices;
    if (offset == 0 && count < 0) {
        bytes = uint64_t(used);
        vertices = stride != 0 ? uint32_t(bytes / stride) : 0;
        vb->Reserve(uint32_t(bytes));
        if (bytes > 0) std::memcpy(vb->data, buffer->data, size_t(bytes));
    } else {
        if (count < 0) {
            // To the end of the byte buffer's contents from the offset.
            const int64_t from = std::clamp<int64_t>(offset, 0, used);
            vertices = stride != 0 ? uint32_t(uint64_t(used - from) / stride) : 0;
        } else {
            vertices = uint32_t(count);
        }
        bytes = uint64_t(stride) * vertices;
        if (bytes > kMaxBytes) bytes = vertices = 0;
        vb->Reserve(uint32_t(bytes));
        if (bytes > 0)
            Buffer_CopyBlocks(vb->data, int32_t(bytes), buffer->data, buffer->size, offset, int32_t(bytes), 0, false,
                              buffer->kind == buffer_wrap);
    }
    vb->writtenMask = 0;
    vb->writingFormat = -1;
    vb->contentsFormat = format->id;
    vb->writePosition = uint32_t(bytes);
    vb->elementsInVertex = 0;
    vb->vertexCount = int32_t(vertices);
    vb->elementsPerVertex = uint32_t(format->elementCount);
    vb->writingFormatPointer = nullptr;
}

void VertexBuffer_SwapElementBytes(const VertexFormat* format, uint8_t* data, int32_t count, int32_t start,
                                   int32_t limit, bool wrap)
{
    if (format == nullptr || data == nullptr || (wrap && limit < 0) || format->stride == 0 || count <= 0) return;
    const int64_t stride = format->stride;
    if (start < 0) start = 0;
    if (!wrap && limit >= 0) {
        const int64_t fit = limit > start ? (int64_t(limit) - start) / stride : 0;
        if (count > fit) count = int32_t(fit);
    }
    if (wrap) {
        if (limit == 0) return;
        const int64_t fit = limit / stride;
        if (count > fit) count = int32_t(fit);
    }
    for (int64_t v = 0; v < count; ++v) {
        int64_t at = start + v * stride;
        for (int32_t e = 0; e < format->elementCount; ++e) {
            const int32_t components = VertexFormat_TypeComponents(format->elements[e].type);
            for (int32_t c = 0; c < components; ++c) {
                uint8_t* p[4];
                for (int32_t b = 0; b < 4; ++b) {
                    int64_t index = at + b;
                    if (wrap) index %= limit;
                    p[b] = data + index;
                }
                std::swap(*p[0], *p[3]);
                std::swap(*p[1], *p[2]);
                at += 4;
            }
        }
    }
}

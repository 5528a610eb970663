// The vertex format table: formats chained in 128 buckets by id, a one-entry
// cache in front, and the sequence counter that numbers ended formats.
#include <cstring>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/VertexInternal.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kBuckets = 128;

struct FormatNode {
    VertexFormat* format;
    FormatNode* next;
};

struct FormatTable {
    FormatNode* head[kBuckets] = {};
    FormatNode* tail[kBuckets] = {};
    int32_t count = 0;
    VertexFormat* lastFound = nullptr;
};
FormatTable g_formats;

struct TypeInfo {
    int32_t size;
    int32_t components;
};
TypeInfo TypeOf(uint32_t type)
{
    switch (type) {
    case VERTEX_TYPE_FLOAT1: return {4, 1};
    case VERTEX_TYPE_FLOAT2: return {8, 2};
    case VERTEX_TYPE_FLOAT3: return {12, 3};
    case VERTEX_TYPE_FLOAT4: return {16, 4};
    case VERTEX_TYPE_COLOUR:
    case VERTEX_TYPE_UBYTE4: return {4, 1};
    default: return {0, 0};
    }
}

void FreeFormat(VertexFormat* format)
{
    format->FreeInputElements();
    MemoryManager_Free(format->elements);
    delete format;
}

}  // namespace

int32_t VertexFormat_TypeSize(uint32_t type) { return TypeOf(type).size; }
int32_t VertexFormat_TypeComponents(uint32_t type) { return TypeOf(type).components; }
int32_t VertexFormat_TypeComponentSize(uint32_t type) { return TypeOf(type).size != 0 ? 4 : 0; }

void VertexFormat::AddElement(uint32_t type, uint32_t usage, uint32_t bit)
{
    ++elementCount;
    elements = static_cast<VertexFormatElement*>(MemoryManager_Resize(
        elements, uint64_t(elementCount) * sizeof(VertexFormatElement), __FILE__, __LINE__));
    uint32_t offset = 0;
    for (int32_t i = 0; i + 1 < elementCount; ++i) offset += uint32_t(VertexFormat_TypeSize(elements[i].type));
    elements[elementCount - 1] = VertexFormatElement{offset, type, usage, bit};
    elementMask |= bit;
    stride = offset + uint32_t(VertexFormat_TypeSize(type));
    usageMask |= 1u << (usage & 31);
}

bool VertexFormat::Equals(const VertexFormat& other) const
{
    if (elementCount != other.elementCount) return false;
    for (int32_t i = 0; i < elementCount; ++i) {
        const VertexFormatElement& a = elements[i];
        const VertexFormatElement& b = other.elements[i];
        if (a.offset != b.offset || a.type != b.type || a.usage != b.usage || a.bit != b.bit) return false;
    }
    return true;
}

VertexFormat* VertexFormat_Find(int32_t id)
{
    if (g_formats.lastFound != nullptr && g_formats.lastFound->id == id) return g_formats.lastFound;
    for (FormatNode* n = g_formats.head[id & (kBuckets - 1)]; n != nullptr; n = n->next) {
        if (n->format->id == id) return g_formats.lastFound = n->format;
    }
    return g_formats.lastFound = nullptr;
}

int32_t VertexFormat_Count() { return g_formats.count; }

// Appends an ended format at its bucket's tail.
void VertexFormat_AddToTable(VertexFormat* format)
{
    const int32_t b = format->id & (kBuckets - 1);
    auto* node = new FormatNode{format, nullptr};
    if (g_formats.tail[b] != nullptr)
        g_formats.tail[b]->next = node;
    else
        g_formats.head[b] = node;
    g_formats.tail[b] = node;
    ++g_formats.count;
}

// Unlinks and frees the format of an id; false when the table lacks it.
bool VertexFormat_RemoveFromTable(int32_t id)
{
    const int32_t b = id & (kBuckets - 1);
    FormatNode* previous = nullptr;
    for (FormatNode* n = g_formats.head[b]; n != nullptr; previous = n, n = n->next) {
        if (n->format->id != id) continue;
        if (g_formats.lastFound == n->format) g_formats.lastFound = nullptr;
        (previous != nullptr ? previous->next : g_formats.head[b]) = n->next;
        if (g_formats.tail[b] == n) g_formats.tail[b] = previous;
        FreeFormat(n->format);
        delete n;
        --g_formats.count;
        return true;
    }
    return false;
}

void VertexFormat_FreeAll()
{
    Graphics::Flush();
    for (int32_t b = 0; b < kBuckets; ++b) {
        FormatNode* n = g_formats.head[b];
        while (n != nullptr) {
            FormatNode* next = n->next;
            FreeFormat(n->format);
            delete n;
            n = next;
        }
        g_formats.head[b] = g_formats.tail[b] = nullptr;
    }
    g_formats.count = 0;
    g_formats.lastFound = nullptr;
}

void VertexFormat_DeleteUnderConstruction(VertexFormat* format)
{
    if (format != nullptr) FreeFormat(format);
}

VertexFormatBuilder g_VertexFormatBuilder;

void VertexFormat_ResetForTests()
{
    VertexFormat_FreeAll();
    VertexFormat_DeleteUnderConstruction(g_VertexFormatBuilder.building);
    g_VertexFormatBuilder = VertexFormatBuilder{};
}

#pragma once
// What the vertex built-ins share with the format table and the buffer table.
#include <cstdint>

#include "Files/Buffer/Buffer_Vertex.h"

// The format under construction (null when none), the element bit the next
// added element gets (0 once 32 were added, and after the end) and the count
// of ended formats, which numbers them.
struct VertexFormatBuilder {
    VertexFormat* building = nullptr;
    uint32_t nextBit = 0;
    int32_t sequence = 0;
};
extern VertexFormatBuilder g_VertexFormatBuilder;

void VertexFormat_AddToTable(VertexFormat* format);
bool VertexFormat_RemoveFromTable(int32_t id);
void VertexFormat_DeleteUnderConstruction(VertexFormat* format);
void VertexFormat_ResetForTests();

// Buffers written with the format end that write (its format is going away).
void VertexBuffer_EndWritesWithFormat(const VertexFormat* format);
// The table's slots (for the getters' tests).
int32_t VertexBuffer_SlotCount();

// The checking writers' growth: room for a whole vertex of the writing format
// from the write position; false when it would pass the size limit.
bool VertexBuffer_EnsureVertexRoom(VertexBuffer* buffer);

// Release-style write of one element of `size` bytes: capacity test, store,
// counters. Null (nothing written) for an id outside the table, an empty
// slot, a frozen buffer or one not being written.
uint8_t* VertexBuffer_ReleaseWrite(int32_t id, uint32_t size);

// The byte count the copies read from a buffer: the bytes written, bounded by
// the data.
uint32_t VertexBuffer_WrittenBytes(const VertexBuffer* buffer);

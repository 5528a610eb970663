// Submitting vertex buffers into the batch on the recording renderer,
// freezing, and the copies between vertex buffers and byte buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "Files/Buffer/VertexInternal.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics/VertexTestSupport.h"

namespace {

using vertextest::Arg;

class VertexSubmitTest : public vertextest::VertexFixture {
protected:
    // A byte buffer of `bytes` bytes counting 0, 1, 2, ... (mod 256), all used.
    int32_t Bytes(int32_t bytes, uint32_t kind = buffer_fixed)
    {
        const int32_t b = Buffer_Create(bytes, kind, 1);
        IBuffer* buffer = GetIBuffer(b);
        for (int32_t i = 0; i < bytes; ++i) buffer->data[i] = uint8_t(i);
        buffer->usedSize = bytes;
        return b;
    }
    static Arg ByteRef(int32_t index) { return Arg::Ref(REFTYPE_TAG_BUFFER, index); }
    // A vertex buffer of `count` vertices of the format, made from a byte buffer.
    int32_t Vertices(int32_t format, int32_t count)
    {
        const int32_t bytes = count * int32_t(VertexFormat_Find(format)->stride);
        Call("vertex_create_buffer_from_buffer", {ByteRef(Bytes(bytes)), FormatRef(format)});
        return RefIndex();
    }
    uint32_t AllocCalls() { return g_Batch.stats.allocCalls; }
    uint32_t DrawnVertices()
    {
        Graphics::Flush();
        uint32_t n = 0;
        for (const d3d11::DrawRecord& d : Recording()->draws) n += d.vertexCount;
        Recording()->Clear();
        return n;
    }
    int32_t Textured() { return Format({"position_3d", "colour", "texcoord"}); }  // stride 24, drawable
};

TEST_F(VertexSubmitTest, SubmissionDrawsTheRangeAskedFor)
{
    const int32_t f = Textured();
    const int32_t b = Vertices(f, 12);
    Call("vertex_submit_ext", {Buffer(b), 1, -1, 10, -1});
    std::vector<d3d11::DrawRecord> draws;
    Graphics::Flush();
    draws = Recording()->draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 2u);
    EXPECT_EQ(draws[0].vertexStride, 24u);
    EXPECT_EQ(draws[0].vertices[0], uint8_t(240));  // vertex 10 starts at byte 240
    EXPECT_EQ(draws[0].topology, d3d11::PrimitiveTopology::POINTLIST);
    Recording()->Clear();
    Call("vertex_submit_ext", {Buffer(b), 1, -1, 12, 5});
    EXPECT_EQ(DrawnVertices(), 0u);
    Call("vertex_submit_ext", {Buffer(b), 1, -1, -1, 5});
    EXPECT_EQ(Error(), "vertex_submit_ext: offset cannot be a negative number!");
    Call("vertex_submit", {Buffer(b), 7, -1});
    EXPECT_EQ(Error(), "vertex_submit: Primitive type error.");
    Call("vertex_submit", {Buffer(b), 4});
    EXPECT_EQ(Error(), "vertex_submit: Illegal argument count");
    Call("vertex_submit", {Buffer(9), 4, -1});
    EXPECT_EQ(Error(), "vertex_submit: Illegal vertex buffer specified.");
    VertexSubmit(99, 4, -1, 0, -1);
    EXPECT_EQ(Error(), "Vertex Submit being passed an invalid buffer index");
    Call("vertex_create_buffer");
    Call("vertex_submit", {Buffer(RefIndex()), 4, -1});
    EXPECT_EQ(Error(), "vertex_submit: Must finish with vertex_end() before submitting.");

    // Without a shader the built-in programs need position and colour.
    const int32_t plain = Format({"position", "texcoord"});
    Call("vertex_submit", {Buffer(Vertices(plain, 3)), 4, -1});
    EXPECT_EQ(Error(), "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you "
                       "need position and colour)");
    EXPECT_EQ(DrawnVertices(), 0u);
}

TEST_F(VertexSubmitTest, LargeBuffersGoInWholePrimitiveChunks)
{
    const int32_t f = Textured();
    const int32_t list = Vertices(f, 20000);
    uint32_t before = AllocCalls();
    Call("vertex_submit", {Buffer(list), 4, -1});
    EXPECT_EQ(AllocCalls() - before, 2u);  // 16383 (16384 rounded down to whole triangles) and 3617
    EXPECT_EQ(DrawnVertices(), 20000u);
    const int32_t longer = Vertices(f, 32767);
    before = AllocCalls();
    Call("vertex_submit", {Buffer(longer), 4, -1});
    EXPECT_EQ(AllocCalls() - before, 3u);
    EXPECT_EQ(DrawnVertices(), 32767u);

    // Strips cannot be cut.
    m_console.clear();
    before = AllocCalls();
    Call("vertex_submit", {Buffer(list), 5, -1});
    EXPECT_EQ(AllocCalls(), before);
    EXPECT_EQ(DrawnVertices(), 0u);
    EXPECT_NE(m_console.text().find("vertex_submit()::size exceeds maximum allowable size\n"), std::string::npos);

    // Stride 40: the byte limit decides, 589824 / 40 = 14745 points per chunk.
    Call("vertex_format_begin");
    Call("vertex_format_add_position_3d");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_texcoord");
    Call("vertex_format_add_custom", {4, 4});
    Call("vertex_format_end");
    const int32_t wide = RefIndex();
    before = AllocCalls();
    Call("vertex_submit", {Buffer(Vertices(wide, 15000)), 1, -1});
    EXPECT_EQ(AllocCalls() - before, 2u);
    before = AllocCalls();
    Call("vertex_submit", {Buffer(Vertices(wide, 29491)), 1, -1});
    EXPECT_EQ(AllocCalls() - before, 3u);
    EXPECT_EQ(DrawnVertices(), 15000u + 29491u);
}

TEST_F(VertexSubmitTest, FrozenBuffersDrawFromTheirGPUCopyAndSurviveADeviceReset)
{
    const int32_t f = Textured();
    const int32_t b = Vertices(f, 6);
    Call("vertex_submit", {Buffer(b), 6, -1});  // a fan is fine before freezing
    EXPECT_EQ(DrawnVertices(), 12u);  // four triangles
    Call("vertex_begin", {Buffer(b), FormatRef(f)});
    Call("vertex_freeze", {Buffer(b)});
    EXPECT_EQ(Error(), "vertex_freeze: must end the vertex builder first");
    Call("vertex_position_3d", {Buffer(b), 0, 0, 0});
    Call("vertex_colour", {Buffer(b), 0xFF, 1});
    Call("vertex_texcoord", {Buffer(b), 0, 0});
    Call("vertex_end", {Buffer(b)});
    Call("vertex_freeze", {Buffer(b)});
    EXPECT_EQ(Real(), 0);
    Call("vertex_freeze", {Buffer(b)});
    EXPECT_EQ(Error(), "vertex_freeze: Illegal vertex buffer specified.");
    Call("vertex_get_number", {Buffer(b)});
    EXPECT_EQ(Real(), 1);
    Call("vertex_submit", {Buffer(b), 6, -1});
    EXPECT_EQ(Error(), "vertex_submit: Primitive type error.");

    Call("vertex_submit", {Buffer(b), 1, -1});
    Graphics::Flush();
    ASSERT_EQ(Recording()->draws.size(), 1u);
    const d3d11::DrawRecord first = Recording()->draws[0];
    EXPECT_EQ(first.vertexCount, 1u);
    const VertexBuffer* vb = VertexBuffer_Get(b);
    ASSERT_NE(vb->gpuCopy, nullptr);
    EXPECT_EQ(first.vertexBuffer, vb->gpuCopy->buffer->GetId());
    Recording()->Clear();

    Graphics::RecoverDevice();
    EXPECT_EQ(vb->gpuCopy, nullptr);
    Call("vertex_submit", {Buffer(b), 1, -1});
    Graphics::Flush();
    ASSERT_EQ(Recording()->draws.size(), 1u);
    EXPECT_EQ(Recording()->draws[0].vertices, first.vertices);  // frozen again from the kept bytes
    EXPECT_NE(vb->gpuCopy, nullptr);
}

TEST_F(VertexSubmitTest, TexturesAreIdsOrLivePageEntries)
{
    const int32_t f = Textured();
    const int32_t b = Vertices(f, 3);
    const uint32_t white = 0xFFFFFFFFu;
    const int32_t texture = Texture_CreateFromPixels(1, 1, &white, 4, 6);
    ASSERT_GE(texture, 0);
    Call("vertex_submit", {Buffer(b), 4, double(texture)});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(DrawnVertices(), 3u);
    Call("vertex_submit", {Buffer(b), 4, 5000});
    EXPECT_EQ(Error(), "vertex_submit: trying to use a texture that does not exist");

    TPE entry{};
    entry.texturePage = int16_t(texture);
    Call("vertex_submit", {Buffer(b), 4, Arg::Pointer(&entry)});
    EXPECT_EQ(Error(), "vertex_submit: trying to use a texture that does not exist");  // not known to the table
    EXPECT_EQ(DrawnVertices(), 0u);
    TPE_AddLive(&entry);
    Call("vertex_submit", {Buffer(b), 4, Arg::Pointer(&entry)});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(DrawnVertices(), 3u);
    TPE_RemoveLive(&entry);
}

TEST_F(VertexSubmitTest, VertexBuffersFromAndIntoByteBuffers)
{
    const int32_t f = Format({"position", "colour"});  // stride 12
    const int32_t source = Bytes(40);
    Call("vertex_create_buffer_from_buffer", {ByteRef(source), FormatRef(f)});
    VertexBuffer* vb = VertexBuffer_Get(RefIndex());
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->vertexCount, 3);  // 40 / 12
    EXPECT_EQ(vb->writePosition, 40u);
    EXPECT_EQ(vb->contentsFormat, f);
    EXPECT_EQ(vb->data[39], 39);

    // A count and an offset: stride x count bytes, the rest zero past the source.
    Call("vertex_create_buffer_from_buffer_ext", {ByteRef(source), FormatRef(f), 36, 2});
    vb = VertexBuffer_Get(RefIndex());
    EXPECT_EQ(vb->vertexCount, 2);
    EXPECT_EQ(vb->data[0], 36);
    EXPECT_EQ(vb->data[3], 39);
    EXPECT_EQ(vb->data[4], 0);
    // A negative count with an offset runs to the end of the byte buffer.
    Call("vertex_create_buffer_from_buffer_ext", {ByteRef(source), FormatRef(f), 4, -1});
    vb = VertexBuffer_Get(RefIndex());
    EXPECT_EQ(vb->vertexCount, 3);
    EXPECT_EQ(vb->data[0], 4);
    Call("vertex_create_buffer_from_buffer_ext", {ByteRef(source), FormatRef(f), 0, 1 << 30});
    EXPECT_EQ(Error(), "vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
    Call("vertex_create_buffer_from_buffer", {ByteRef(77), FormatRef(f)});
    EXPECT_EQ(Error(), "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    Call("vertex_create_buffer_from_buffer", {ByteRef(source), FormatRef(5)});
    EXPECT_EQ(Error(), "vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
    EXPECT_EQ(uint32_t(m_result.v.bits), 0xFFFFFFFFu);

    // Updates land on 4-byte components of elements and raise the counts.
    Call("vertex_create_buffer_from_buffer", {ByteRef(source), FormatRef(f)});
    const int32_t target = RefIndex();
    Call("vertex_update_buffer_from_buffer", {Buffer(target), 4, ByteRef(source), 0, 8});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(VertexBuffer_Get(target)->data[4], 0);
    EXPECT_EQ(VertexBuffer_Get(target)->data[11], 7);
    Call("vertex_update_buffer_from_buffer", {Buffer(target), 2, ByteRef(source), 0, 8});
    EXPECT_EQ(Error(), "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element");
    Call("vertex_update_buffer_from_buffer", {Buffer(target), 4, ByteRef(source), 0, 6});
    EXPECT_EQ(Error(), "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element");
    Call("vertex_update_buffer_from_buffer", {Buffer(target), 48, ByteRef(source)});
    EXPECT_EQ(VertexBuffer_Get(target)->vertexCount, 7);  // (48 + 40) / 12
    Call("vertex_update_buffer_from_buffer", {Buffer(target), -4, ByteRef(source)});
    EXPECT_EQ(Error(), "vertex_update_buffer_from_buffer: destination offset must be a positive number");
    Call("vertex_update_buffer_from_buffer", {Buffer(target), 0, ByteRef(source), -1});
    EXPECT_EQ(Error(), "vertex_update_buffer_from_buffer: source offset must be a positive number");

    // Vertex to vertex: 2 of 5 from vertex 3 on.
    const int32_t five = Vertices(f, 5);
    Call("vertex_create_buffer");
    const int32_t empty = RefIndex();
    Call("vertex_update_buffer_from_vertex", {Buffer(empty), 1, Buffer(five), 3, 10});
    EXPECT_EQ(Error(), "");
    const VertexBuffer* copied = VertexBuffer_Get(empty);
    EXPECT_EQ(copied->vertexCount, 3);
    EXPECT_EQ(copied->contentsFormat, f);
    EXPECT_EQ(copied->data[12], 36);
    Call("vertex_update_buffer_from_vertex", {Buffer(five), 0, Buffer(five)});
    EXPECT_EQ(Error(), "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer");
    const int32_t other = Format({"position_3d", "colour"});
    Call("vertex_update_buffer_from_vertex", {Buffer(Vertices(other, 2)), 0, Buffer(five)});
    EXPECT_EQ(Error(), "vertex_update_buffer_from_vertex: source and destination vertex buffers must use the same "
                       "vertex format");
    Call("vertex_update_buffer_from_vertex", {Buffer(empty), -1, Buffer(five)});
    EXPECT_EQ(Error(), "vertex_update_buffer_from_vertex: destination vertex must be a positive number");
}

TEST_F(VertexSubmitTest, ByteBuffersFromVertexBuffers)
{
    const int32_t f = Format({"position", "colour"});
    const int32_t vb = Vertices(f, 4);
    Call("buffer_create_from_vertex_buffer", {Buffer(vb), buffer_grow, 1});
    IBuffer* whole = GetIBuffer(RefIndex());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->size, 48);
    EXPECT_EQ(whole->usedSize, 48);
    EXPECT_EQ(whole->data[47], 47);

    Call("buffer_create_from_vertex_buffer_ext", {Buffer(vb), buffer_fixed, 4, 3, 9});
    IBuffer* part = GetIBuffer(RefIndex());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->size, 12);  // the count is cut at the end
    EXPECT_EQ(part->data[0], 36);
    Call("buffer_create_from_vertex_buffer_ext", {Buffer(vb), buffer_fixed, 4, 4, 1});
    EXPECT_EQ(Error(), "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.");
    Call("buffer_create_from_vertex_buffer_ext", {Buffer(vb), buffer_fixed, 4, 0, 0});
    EXPECT_EQ(Error(), "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid.");
    Call("buffer_create_from_vertex_buffer", {Buffer(vb), buffer_fixed, 0});
    EXPECT_EQ(Error(), "buffer_create_from_vertex_buffer: Illegal alignment size");
    EXPECT_EQ(uint32_t(m_result.v.bits), 0xFFFFFFFFu);
    Call("buffer_create_from_vertex_buffer", {Buffer(30), buffer_fixed, 1});
    EXPECT_EQ(Error(), "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.");
    Call("vertex_create_buffer");
    const int32_t blank = RefIndex();
    Call("buffer_create_from_vertex_buffer", {Buffer(blank), buffer_fixed, 1});
    EXPECT_EQ(Error(), "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.");

    // Copies: a fixed destination clips, a grow one grows.
    const int32_t fixed = Buffer_Create(20, buffer_fixed, 1);
    Call("buffer_copy_from_vertex_buffer", {Buffer(vb), 1, 2, ByteRef(fixed), 4});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(GetIBuffer(fixed)->data[4], 12);
    EXPECT_EQ(GetIBuffer(fixed)->data[19], 27);
    const int32_t grow = Buffer_Create(0, buffer_grow, 1);
    Call("buffer_copy_from_vertex_buffer", {Buffer(vb), 0, 4, ByteRef(grow), 2});
    EXPECT_EQ(GetIBuffer(grow)->size, 50);
    Call("buffer_copy_from_vertex_buffer", {Buffer(vb), 0, 4, ByteRef(99), 0});
    EXPECT_EQ(Error(), "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
    Call("buffer_copy_from_vertex_buffer", {Buffer(30), 0, 4, ByteRef(grow), 0});
    EXPECT_EQ(Error(), "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index");

    Call("vertex_freeze", {Buffer(vb)});
    Call("buffer_copy_from_vertex_buffer", {Buffer(vb), 0, 4, ByteRef(grow), 0});
    EXPECT_EQ(Error(), "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.");
    Call("buffer_create_from_vertex_buffer", {Buffer(vb), buffer_fixed, 1});
    EXPECT_EQ(Error(), "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.");
}

TEST_F(VertexSubmitTest, SwappingElementBytesReversesEachComponent)
{
    const VertexFormat* f = VertexFormat_Find(Format({"position", "colour"}));  // 3 components of 4 bytes
    std::vector<uint8_t> data(36);
    std::iota(data.begin(), data.end(), 0);
    std::vector<uint8_t> swapped = data;
    VertexBuffer_SwapElementBytes(f, swapped.data(), 2, 0, -1, false);
    EXPECT_EQ(swapped[0], 3);
    EXPECT_EQ(swapped[3], 0);
    EXPECT_EQ(swapped[20], 23);  // the colour of vertex 1
    EXPECT_EQ(swapped[24], 24);  // vertex 2 untouched

    // A limit cuts the count to whole vertices; wrapping continues at the start.
    swapped = data;
    VertexBuffer_SwapElementBytes(f, swapped.data(), 3, 12, 30, false);
    EXPECT_EQ(swapped[12], 15);
    EXPECT_EQ(swapped[24], 24);
    swapped = data;
    VertexBuffer_SwapElementBytes(f, swapped.data(), 2, 30, 36, true);
    EXPECT_EQ(swapped[30], 33);
    EXPECT_EQ(swapped[34], 1);  // bytes 34, 35, 0, 1 reversed
    EXPECT_EQ(swapped[0], 35);
    swapped = data;
    VertexBuffer_SwapElementBytes(f, swapped.data(), 2, 0, -1, true);  // wrap without a limit: nothing
    VertexBuffer_SwapElementBytes(f, nullptr, 2, 0, -1, false);
    EXPECT_EQ(swapped, data);
}

}  // namespace

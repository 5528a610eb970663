// Vertex buffers: the table, the checking and release writers, the direct
// entries and the queries.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Buffer/VertexInternal.h"
#include "Files/Graphics/VertexTestSupport.h"

namespace {

using vertextest::Arg;

class VertexBufferTest : public vertextest::VertexFixture {
protected:
    // A buffer with a position-colour-texcoord vertex begun.
    void Begin()
    {
        m_format = Format({"position", "colour", "texcoord"});
        Call("vertex_create_buffer");
        m_buffer = RefIndex();
        Call("vertex_begin", {Buffer(m_buffer), FormatRef(m_format)});
    }
    const uint8_t* Bytes() { return VertexBuffer_Get(m_buffer)->data; }
    float FloatAt(uint32_t at)
    {
        float f;
        std::memcpy(&f, Bytes() + at, 4);
        return f;
    }
    uint32_t WordAt(uint32_t at)
    {
        uint32_t w;
        std::memcpy(&w, Bytes() + at, 4);
        return w;
    }
    int32_t m_format = 0;
    int32_t m_buffer = 0;
};

TEST_F(VertexBufferTest, CheckingWritersFollowTheFormat)
{
    Begin();
    Call("vertex_colour", {Buffer(m_buffer), 0x112233, 1.0});
    EXPECT_NE(m_console.text().find("warning - vertex_colour - vertex buffer is being filled out of order"),
              std::string::npos);
    EXPECT_EQ(WordAt(8), 0xFF112233u);
    Call("vertex_position", {Buffer(m_buffer), 1, 2});
    Call("vertex_position", {Buffer(m_buffer), 1, 2});
    EXPECT_EQ(Error(), "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    Call("vertex_texcoord", {Buffer(m_buffer), 0.5, 0.25});
    EXPECT_EQ(Real(), 0);
    const VertexBuffer* vb = VertexBuffer_Get(m_buffer);
    EXPECT_EQ(vb->vertexCount, 1);
    EXPECT_EQ(vb->writePosition, 20u);
    EXPECT_EQ(FloatAt(4), 2.0f);
    EXPECT_EQ(FloatAt(16), 0.25f);

    // By type: the two-float elements in format order, position first.
    Call("vertex_float2", {Buffer(m_buffer), 7, 8});
    Call("vertex_argb", {Buffer(m_buffer), 0x80FFFFFF});
    Call("vertex_float2", {Buffer(m_buffer), 9, 10});
    EXPECT_EQ(FloatAt(20), 7.0f);
    EXPECT_EQ(FloatAt(32), 9.0f);
    EXPECT_EQ(WordAt(28), 0x80FFFFFFu);
    Call("vertex_normal", {Buffer(m_buffer), 0, 0, 1});
    EXPECT_EQ(Error(), "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");

    // Alpha bytes: 1.0 gives 0xFF, a negative alpha nothing.
    Call("vertex_position", {Buffer(m_buffer), 0, 0});
    Call("vertex_colour", {Buffer(m_buffer), 0x0000FF, -0.1});
    EXPECT_EQ(WordAt(48), 0x000000FFu);
    EXPECT_EQ(Vertex_ColourWord(0xABCDEF, 0.5f), 0x7FABCDEFu);
    EXPECT_EQ(Vertex_ColourWord(0xABCDEF, 300.0f), 0xFFABCDEFu);

    // Two of three elements: the end is refused.
    Call("vertex_end", {Buffer(m_buffer)});
    EXPECT_EQ(Error(), "Must finish writing vertex before end.");
    Call("vertex_texcoord", {Buffer(m_buffer), 0, 0});
    Call("vertex_end", {Buffer(m_buffer)});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(vb->contentsFormat, m_format);
    Call("vertex_get_number", {Buffer(m_buffer)});
    EXPECT_EQ(Real(), 3);

    Call("vertex_position", {Buffer(m_buffer), 0, 0});
    EXPECT_EQ(Error(), "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    Call("vertex_position", {Buffer(40), 0, 0});
    EXPECT_EQ(Error(), "VERTEX BUILDER: Illegal vertex buffer specified.");
    Call("vertex_position", {Buffer(m_buffer), 0});
    EXPECT_EQ(Error(), "VERTEX BUILDER: Illegal argument count");
    Call("vertex_end", {Buffer(m_buffer)});
    EXPECT_EQ(vb->contentsFormat, -1);  // a second end without a begin
}

TEST_F(VertexBufferTest, ReleaseFormsWriteWithoutChecksAndCountWholeVertices)
{
    Begin();
    Function_SetReleaseMode(false);
    Call("vertex_position", {Buffer(m_buffer), 1, 2});
    Call("vertex_colour", {Buffer(m_buffer), 0x0000FF, 1});
    EXPECT_EQ(RValue_Kind(&m_result.v), uint32_t(VALUE_UNDEFINED));
    Call("vertex_end", {Buffer(m_buffer)});  // never refused after release writes
    EXPECT_EQ(Error(), "");
    const VertexBuffer* vb = VertexBuffer_Get(m_buffer);
    EXPECT_EQ(vb->vertexCount, 0);  // the partial vertex is not counted
    EXPECT_EQ(vb->writePosition, 12u);
    Call("vertex_begin", {Buffer(m_buffer), FormatRef(m_format)});
    for (int32_t i = 0; i < 3; ++i) {
        Call("vertex_float2", {Buffer(m_buffer), double(i), 0});
        Call("vertex_ubyte4", {Buffer(m_buffer), 1, 2, 3, 0x104});
        Call("vertex_texcoord", {Buffer(m_buffer), 0, 1});
    }
    EXPECT_EQ(vb->vertexCount, 3);
    EXPECT_EQ(WordAt(28), 0x04030201u);
    Function_SetReleaseMode(true);
    Call("vertex_position", {Buffer(m_buffer), 0, 0});
    EXPECT_EQ(Real(), 0);  // the checking form is back
}

TEST_F(VertexBufferTest, DirectEntriesDoNothingForBuffersTheyCannotWrite)
{
    Begin();
    VertexPosition(m_buffer, 3, 4);
    VertexColour(m_buffer, 0x00FF00, 0.5f);
    VertexTexcoord(m_buffer, 1, 1);
    VertexBuffer* vb = VertexBuffer_Get(m_buffer);
    EXPECT_EQ(vb->vertexCount, 1);
    EXPECT_EQ(WordAt(8), 0x7F00FF00u);

    // Outside the table, an empty slot, a buffer not being written, a frozen one.
    VertexPosition(-1, 0, 0);
    VertexPosition(1000, 0, 0);
    Call("vertex_create_buffer");
    const int32_t other = RefIndex();
    Call("vertex_delete_buffer", {Buffer(other)});
    VertexPosition(other, 0, 0);
    VertexSubmit(other, 4, -1, 0, -1);
    EXPECT_EQ(Error(), "");
    VertexEnd(m_buffer);
    VertexTexcoord(m_buffer, 5, 5);
    EXPECT_EQ(vb->writePosition, 20u);
    Call("vertex_freeze", {Buffer(m_buffer)});
    ASSERT_EQ(Real(), 0);
    VertexColour(m_buffer, 0, 1);
    Function_SetReleaseMode(false);
    Call("vertex_texcoord", {Buffer(m_buffer), 0, 0});
    Call("vertex_freeze", {Buffer(m_buffer)});
    EXPECT_EQ(Real(), -1);
    EXPECT_EQ(vb->writePosition, 20u);
    EXPECT_EQ(vb->vertexCount, 1);

    VertexBegin(m_buffer, m_format);
    EXPECT_EQ(Error(), "Illegal vertex buffer specified");
    VertexBegin(other, m_format);
    EXPECT_EQ(Error(), "Illegal vertex buffer specified");
    Call("vertex_create_buffer");
    VertexBegin(RefIndex(), 12345);
    EXPECT_EQ(Error(), "Illegal vertex format specified");
}

TEST_F(VertexBufferTest, TableSlotsAreReusedAndGrowAndSizesHaveAMinimum)
{
    for (int32_t i = 0; i < 3; ++i) Call("vertex_create_buffer");
    Call("vertex_delete_buffer", {Buffer(1)});
    Call("vertex_delete_buffer", {Buffer(1)});
    EXPECT_EQ(Error(), "vertex_delete_buffer: Invalid vertex buffer specified");
    Call("vertex_create_buffer");
    EXPECT_EQ(RefIndex(), 1);
    EXPECT_EQ(uint32_t(m_result.v.bits >> 32), REFTYPE_TAG_VERTEX_BUFFER);
    for (int32_t i = 3; i < 32; ++i) Call("vertex_create_buffer_ext", {10});
    EXPECT_EQ(VertexBuffer_SlotCount(), 32);
    Call("vertex_create_buffer_ext", {10});
    EXPECT_EQ(RefIndex(), 32);
    EXPECT_EQ(VertexBuffer_SlotCount(), 64);
    int32_t last = 0, slots = 0;
    EXPECT_EQ(VertexBuffer_GetStats(&last, &slots), 33);
    EXPECT_EQ(last, 32);
    EXPECT_EQ(slots, 64);

    Call("vertex_get_buffer_size", {Buffer(32)});
    EXPECT_EQ(Real(), 256);
    Call("vertex_create_buffer_ext", {-5});
    Call("vertex_get_buffer_size", {Buffer(RefIndex())});
    EXPECT_EQ(Real(), 256);  // a negative size is the minimum, not a huge request

    // Growth by half plus one vertex, from the minimum.
    const int32_t f = Format({"position_3d", "colour", "texcoord"});
    Call("vertex_begin", {Buffer(32), FormatRef(f)});
    for (int32_t v = 0; v < 10; ++v) {
        Call("vertex_position_3d", {Buffer(32), 0, 0, 0});
        Call("vertex_colour", {Buffer(32), 0, 1});
        Call("vertex_texcoord", {Buffer(32), 0, 0});
    }
    Call("vertex_get_buffer_size", {Buffer(32)});
    EXPECT_EQ(Real(), 256);  // 10 vertices of 24 bytes fit, the 11th grows it
    Call("vertex_position_3d", {Buffer(32), 0, 0, 0});
    Call("vertex_get_buffer_size", {Buffer(32)});
    EXPECT_EQ(Real(), 256 + 128 + 24);

    Call("vertex_get_number", {Buffer(50)});
    EXPECT_EQ(Error(), "vertex_get_number: specified vertex buffer doesn't exists");
    EXPECT_EQ(Real(), 0);
    Call("vertex_get_buffer_size", {Buffer(50)});
    EXPECT_EQ(Error(), "Vertex Buffer index is out of range");
    EXPECT_EQ(Real(), -1);
    Call("vertex_create_buffer", {1});
    EXPECT_EQ(Error(), "vertex_create_buffer: Illegal argument count");
    EXPECT_EQ(uint32_t(m_result.v.bits), 0xFFFFFFFFu);
}

}  // namespace

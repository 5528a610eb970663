// Vertex formats: layout, masks, the input-element descriptions, the adders'
// checks, ids and deletion.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Buffer/VertexInternal.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Graphics/VertexTestSupport.h"

namespace {

using vertextest::Arg;

class VertexFormatTest : public vertextest::VertexFixture {};

TEST_F(VertexFormatTest, ElementsArePackedWithTheirBitsUsagesAndInputElements)
{
    const VertexFormat* f = VertexFormat_Find(Format({"position", "colour", "texcoord"}));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elementCount, 3);
    EXPECT_EQ(f->elements[0].offset, 0u);
    EXPECT_EQ(f->elements[1].offset, 8u);
    EXPECT_EQ(f->elements[2].offset, 12u);
    EXPECT_EQ(f->stride, 20u);
    EXPECT_EQ(f->elementMask, 7u);
    EXPECT_EQ(f->usageMask, 0x16u);

    const VertexFormat* g = VertexFormat_Find(Format({"position_3d", "normal", "colour", "texcoord", "textcoord"}));
    ASSERT_NE(g, nullptr);
    const uint32_t offsets[] = {0, 12, 24, 28, 36};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(g->elements[i].offset, offsets[i]) << i;
    EXPECT_EQ(g->stride, 44u);
    ASSERT_NE(g->inputElements, nullptr);
    EXPECT_STREQ(g->inputElements[1].SemanticName, "NORMAL");
    EXPECT_EQ(g->inputElements[1].SemanticIndex, 0u);
    EXPECT_EQ(g->inputElements[1].Format, d3d11::Format::R32G32B32_FLOAT);
    EXPECT_STREQ(g->inputElements[2].SemanticName, "COLOR");
    EXPECT_EQ(g->inputElements[2].Format, d3d11::Format::R8G8B8A8_UNORM);
    EXPECT_STREQ(g->inputElements[4].SemanticName, "TEXCOORD");
    EXPECT_EQ(g->inputElements[4].SemanticIndex, 1u);  // the second texture coordinate
    EXPECT_EQ(g->inputElements[4].AlignedByteOffset, 36u);

    // vertex_format_get_info reports the same layout.
    Call("vertex_format_get_info", {FormatRef(f->id)});
    ASSERT_EQ(RValue_Kind(&m_result.v), uint32_t(VALUE_OBJECT));
    VQObjectBase* info = m_result.v.obj;
    ASSERT_NE(info->FindProperty("stride"), nullptr);
    EXPECT_EQ(RValue_ToReal(info->FindProperty("stride")), 20);
    EXPECT_EQ(RValue_ToReal(info->FindProperty("num_elements")), 3);
    RValue* elements = info->FindProperty("elements");
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(RValue_Kind(elements), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(ArrayRef_Length(elements->arr), 3);
    VQObjectBase* colour = ArrayRef_ItemAt(elements->arr, 1)->obj;
    EXPECT_EQ(RValue_ToReal(colour->FindProperty("usage")), 2);
    EXPECT_EQ(RValue_ToReal(colour->FindProperty("type")), 5);
    EXPECT_EQ(RValue_ToReal(colour->FindProperty("size")), 4);
    EXPECT_EQ(RValue_ToReal(colour->FindProperty("offset")), 8);
}

TEST_F(VertexFormatTest, CustomElementsAndTheAddersChecks)
{
    Call("vertex_format_add_custom", {1, 1});
    EXPECT_EQ(Error(), "vertex_format_add_custom(): haven't started a new format.");
    Call("vertex_format_add_position");
    EXPECT_EQ(Error(), "vertex_format_add_position(): haven't started a new format.");

    Call("vertex_format_begin");
    EXPECT_EQ(Real(), -1);
    Call("vertex_format_begin");
    EXPECT_EQ(Error(), "vertex_format_begin(): Can't start a new format, still creating another one.");
    Call("vertex_format_add_custom", {6, 5});
    Call("vertex_format_add_custom", {7, 1});
    EXPECT_EQ(Error(), "vertex_format_add_custom(): illegal types");
    Call("vertex_format_add_custom", {1, 15});
    EXPECT_EQ(Error(), "vertex_format_add_custom(): illegal usage");
    for (int32_t i = 1; i < 32; ++i) {
        Call(i % 2 ? "vertex_format_add_color" : "vertex_format_add_custom", {1, 3});
        ASSERT_EQ(Error(), "") << i;
    }
    Call("vertex_format_add_color");
    EXPECT_EQ(Error(), "vertex_format_add_colour(): Too many elements");
    Call("vertex_format_add_custom", {1, 3});
    EXPECT_EQ(Error(), "vertex_format_add_custom(): Too many elements");
    Call("vertex_format_end");
    const VertexFormat* f = VertexFormat_Find(RefIndex());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elementCount, 32);
    EXPECT_EQ(f->elements[0].type, uint32_t(VERTEX_TYPE_UBYTE4));
    EXPECT_EQ(f->elements[0].usage, uint32_t(VERTEX_USAGE_TEXCOORD));  // blend indices are stored as texture coordinates
    EXPECT_EQ(f->elements[31].bit, 0x80000000u);
    EXPECT_EQ(f->elementMask, 0xFFFFFFFFu);
}

TEST_F(VertexFormatTest, IdsAreNeverReusedAndDeletedFormatsAreGone)
{
    Call("vertex_format_end");
    EXPECT_EQ(Error(), "vertex_format_end(): Can't end format, you haven't started one yet.");
    EXPECT_EQ(RValue_Kind(&m_result.v), uint32_t(VALUE_UNDEFINED));

    const int32_t first = Format({"position"});
    EXPECT_EQ(first, 0x1000000);
    EXPECT_EQ(uint32_t(m_result.v.bits >> 32), REFTYPE_TAG_VERTEX_FORMAT);
    Call("vertex_format_delete", {FormatRef(first)});
    EXPECT_EQ(VertexFormat_Find(first), nullptr);
    EXPECT_EQ(Format({"position"}), 0x1000001);
    Call("vertex_format_get_info", {FormatRef(first)});
    EXPECT_EQ(RValue_Kind(&m_result.v), uint32_t(VALUE_UNDEFINED));
    Call("vertex_format_delete", {FormatRef(first)});  // not in the table: nothing
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(VertexFormat_Count(), 1);
}

TEST_F(VertexFormatTest, DeletingTheFormatABufferIsWrittenWithEndsThatWrite)
{
    const int32_t f = Format({"position", "colour"});
    Call("vertex_create_buffer");
    const int32_t b = RefIndex();
    Call("vertex_begin", {Buffer(b), FormatRef(f)});
    Call("vertex_position", {Buffer(b), 1, 2});
    Call("vertex_colour", {Buffer(b), 0xFF, 1});
    Call("vertex_position", {Buffer(b), 3, 4});
    Call("vertex_format_delete", {FormatRef(f)});
    const VertexBuffer* vb = VertexBuffer_Get(b);
    EXPECT_EQ(vb->writingFormatPointer, nullptr);
    EXPECT_EQ(vb->writingFormat, -1);
    Call("vertex_colour", {Buffer(b), 0xFF, 1});
    EXPECT_EQ(Error(), "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    VertexColour(b, 0xFF, 1.0f);  // the direct entry does nothing either
    EXPECT_EQ(vb->writePosition, 12u);
    Call("vertex_submit", {Buffer(b), 4, -1});
    EXPECT_EQ(Error(), "vertex_submit: vertex format invalid");
}

}  // namespace

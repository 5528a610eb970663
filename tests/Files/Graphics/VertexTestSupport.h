#pragma once
// A renderer on the recording backing with the matrix, vertex-format,
// vertex-buffer and buffer built-ins registered, and helpers that call them
// with reals, arrays and references.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Gpu.h"
#include "Files/Function/Function_Matrix.h"
#include "Files/Graphics/DrawTestSupport.h"

namespace vertextest {

// One argument: a real, an array of reals or a reference.
struct Arg {
    RValue v{};
    Arg(double real) { RValue_InitReal(&v, real); }
    Arg(std::initializer_list<double> reals)
    {
        std::vector<double> r(reals);
        v.kind = VALUE_UNDEFINED;
        RValueArray_CreateReals(&v, int32_t(r.size()), r.data());
    }
    static Arg Ref(uint32_t tag, int32_t index)
    {
        Arg a(0.0);
        a.v.bits = (uint64_t(tag) << 32) | uint32_t(index);
        a.v.flags = 0;
        a.v.kind = VALUE_REF;
        return a;
    }
    static Arg Pointer(const void* p)
    {
        Arg a(0.0);
        a.v.ptr = const_cast<void*>(p);
        a.v.flags = 0;
        a.v.kind = VALUE_PTR;
        return a;
    }
    Arg(const Arg& o) { RValue_CopyConstruct(&v, &o.v); }
    ~Arg() { RValue_ReleaseIfRef(&v); }
};

class VertexFixture : public drawtest::DrawFixture {
protected:
    void SetUp() override
    {
        drawtest::DrawFixture::SetUp();
        Vertex_ResetForTests();
        Matrix_ResetForTests();
        Graphics_RegisterBuiltins();
        RegisterGpuFunctions();
        VertexFormat_RegisterBuiltins();
        VertexBuffer_RegisterBuiltins();
        RegisterBufferFunctions();
        RuntimeError_ClearLast();
    }
    void TearDown() override
    {
        Function_SetReleaseMode(true);
        Vertex_ResetForTests();
        Matrix_ResetForTests();
        Buffer_FreeAll();
        drawtest::DrawFixture::TearDown();
    }

    // Calls a built-in; the result is kept in m_result.
    RValue& Call(const char* name, std::initializer_list<Arg> args = {})
    {
        std::vector<RValue> values;
        for (const Arg& a : args) values.push_back(a.v);
        RValue_ReleaseIfRef(&m_result.v);
        m_result.v.kind = VALUE_UNDEFINED;
        RuntimeError_ClearLast();
        drawtest::CallBuiltin(m_result.v, name, values.data(), int32_t(values.size()));
        return m_result.v;
    }
    std::string Error() { return RuntimeError_LastMessage(); }
    double Real() { return RValue_Kind(&m_result.v) == VALUE_REAL ? m_result.v.real : std::nan(""); }
    std::vector<double> Reals()
    {
        std::vector<double> out;
        if (RValue_Kind(&m_result.v) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < ArrayRef_Length(m_result.v.arr); ++i)
            out.push_back(RValue_ToReal(ArrayRef_ItemAt(m_result.v.arr, i)));
        return out;
    }
    int32_t RefIndex() { return int32_t(uint32_t(m_result.v.bits)); }

    // A format of the adders named ("position", "colour", "texcoord", ...); its id.
    int32_t Format(std::initializer_list<const char*> adders)
    {
        Call("vertex_format_begin");
        for (const char* adder : adders) Call((std::string("vertex_format_add_") + adder).c_str());
        Call("vertex_format_end");
        return RefIndex();
    }
    static Arg Buffer(int32_t id) { return Arg::Ref(REFTYPE_TAG_VERTEX_BUFFER, id); }
    static Arg FormatRef(int32_t id) { return Arg::Ref(REFTYPE_TAG_VERTEX_FORMAT, id); }

    LocalValue m_result;
};

}  // namespace vertextest

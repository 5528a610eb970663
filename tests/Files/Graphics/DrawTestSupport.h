#pragma once
// A renderer on the recording backing with the draw state at its start-up
// values, and the vertices each flushed draw carried.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Shapes.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/RendererTestSupport.h"
#include "Files/Room/Room_Class.h"

namespace drawtest {

using rendertest::V16;
using rendertest::V24;

struct Drawn {
    d3d11::PrimitiveTopology topology;
    uint32_t stride;
    std::vector<V16> v16;
    std::vector<V24> v24;
};

// Calls a registered built-in by name; a script error's exception ends the call.
inline void CallBuiltin(RValue& result, const char* name, const RValue* args, int32_t count,
                        CInstance* self = nullptr)
{
    int32_t id = -1;
    ASSERT_TRUE(Function_Lookup(name, &id)) << name;
    const char* n = nullptr;
    BuiltinFunction f = nullptr;
    int32_t registered = 0;
    Function_GetByIndex(id, &n, &f, &registered);
    std::vector<RValue> values(args, args + count);
    values.resize(size_t(count) + 1);
    try {
        f(result, self, nullptr, count, values.data());
    } catch (const VQPKXException&) {
    }
}

// The real result of a built-in called with real arguments (NaN for another kind).
inline double CallReal(const char* name, const std::vector<double>& args)
{
    std::vector<RValue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) RValue_InitReal(&values[i], args[i]);
    LocalValue r;
    CallBuiltin(r.v, name, values.data(), int32_t(values.size()));
    return RValue_Kind(&r.v) == VALUE_REAL ? r.v.real : std::nan("");
}

class DrawFixture : public rendertest::RendererFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Start());
        // A batch extends only within the scratch block, which grows when a new
        // batch starts: grow it first so that each case sees its shapes batched
        // as a running game would, whatever ran before it in this process.
        for (int i = 0; i < 2; ++i) {
            Graphics::AllocVerts(4, nullptr, 16, 4096);
            Graphics::AllocVerts(4, nullptr, 24, 4096);
            Graphics::Flush();
        }
        Recording()->Clear();
        g_DrawState = DrawStateRecord{};
        DrawState_StartUp();
        DrawSetColour(0xFFFFFF);
        SetDrawDepth(0.0f);
        ScriptError_ResetForTests();
    }
    void TearDown() override
    {
        g_DrawState = DrawStateRecord{};
        Function_FreeTable();
        ScriptError_ResetForTests();
        RendererFixture::TearDown();
    }

    // The draws since the last call, in order.
    std::vector<Drawn> Take()
    {
        Graphics::Flush();
        std::vector<Drawn> out;
        for (const d3d11::DrawRecord& d : Recording()->draws) {
            Drawn drawn{d.topology, d.vertexStride, {}, {}};
            if (d.vertexStride == 16) {
                drawn.v16.resize(d.vertices.size() / 16);
                std::memcpy(drawn.v16.data(), d.vertices.data(), drawn.v16.size() * 16);
            } else if (d.vertexStride == 24) {
                drawn.v24.resize(d.vertices.size() / 24);
                std::memcpy(drawn.v24.data(), d.vertices.data(), drawn.v24.size() * 24);
            }
            out.push_back(std::move(drawn));
        }
        Recording()->Clear();
        return out;
    }

    static size_t VertexCount(const std::vector<Drawn>& draws)
    {
        size_t n = 0;
        for (const Drawn& d : draws) n += d.v16.size() + d.v24.size();
        return n;
    }

    void Call(RValue& result, const char* name, const std::vector<double>& args)
    {
        if (Function_Count() == 0) Graphics_RegisterBuiltins();
        std::vector<RValue> values(args.size());
        for (size_t i = 0; i < args.size(); ++i) RValue_InitReal(&values[i], args[i]);
        CallBuiltin(result, name, values.data(), int32_t(values.size()));
    }
};

}  // namespace drawtest

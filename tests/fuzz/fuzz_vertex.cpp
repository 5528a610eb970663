// Vertex buffers made of outside bytes: a script's vertex format (elements
// chosen by the input), a byte buffer holding the rest of the input, and the
// built-ins that turn its bytes into vertex buffers, update them, submit them
// into the batch and copy them back into byte buffers, with offsets and
// counts taken from the input too.
//
// Input: element count (1..8), one byte per element (type, usage), a kind
// byte, a primitive byte, six little-endian int16 parameters, then the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "FuzzSupport.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"

namespace {

RValue Real(double v)
{
    RValue r{};
    RValue_InitReal(&r, v);
    return r;
}
RValue Ref(uint32_t tag, int32_t index)
{
    RValue r{};
    r.bits = (uint64_t(tag) << 32) | uint32_t(index);
    r.kind = VALUE_REF;
    return r;
}

// Calls a built-in by name; the result's reference index (or -1).
int32_t Call(const char* name, std::initializer_list<RValue> args)
{
    int32_t id = -1;
    if (!Function_Lookup(name, &id)) return -1;
    const char* n = nullptr;
    BuiltinFunction f = nullptr;
    int32_t count = 0;
    Function_GetByIndex(id, &n, &f, &count);
    std::vector<RValue> values(args);
    values.push_back(Real(0));
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    try {
        f(result, nullptr, nullptr, int32_t(args.size()), values.data());
    } catch (const VQPKXException&) {
    }
    const int32_t index = RValue_Kind(&result) == VALUE_REF ? int32_t(uint32_t(result.bits)) : -1;
    RValue_ReleaseIfRef(&result);
    return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16)) return -1;
    Fuzz_QuietRuntime();
    static bool registered = false;
    if (!registered) {
        registered = true;
        VertexFormat_RegisterBuiltins();
        VertexBuffer_RegisterBuiltins();
        RegisterBufferFunctions();
    }
    if (size < 1) return 0;
    const size_t elements = size_t(data[0] % 8) + 1;
    const size_t header = 1 + elements + 2 + 12;
    if (size < header) return 0;
    Call("vertex_format_begin", {});
    for (size_t i = 0; i < elements; ++i)
        Call("vertex_format_add_custom", {Real(data[1 + i] % 6 + 1), Real((data[1 + i] >> 3) % 14 + 1)});
    const int32_t format = Call("vertex_format_end", {});
    const uint8_t* p = data + 1 + elements;
    const uint32_t kind = p[0] % 3;  // fixed, grow, wrap
    const int32_t prim = p[1] % 7;
    int16_t q[6];
    std::memcpy(q, p + 2, sizeof q);
    const uint8_t* bytes = data + header;
    const int32_t length = int32_t(size - header);

    const int32_t source = Buffer_Create(length, kind, 1);
    if (IBuffer* buffer = GetIBuffer(source)) {
        if (length > 0) std::memcpy(buffer->data, bytes, size_t(length));
        buffer->usedSize = length;
    }
    const RValue src = Ref(REFTYPE_TAG_BUFFER, source);
    const RValue fmt = Ref(REFTYPE_TAG_VERTEX_FORMAT, format);
    const int32_t whole = Call("vertex_create_buffer_from_buffer", {src, fmt});
    const int32_t part = Call("vertex_create_buffer_from_buffer_ext", {src, fmt, Real(q[0]), Real(q[1])});
    const RValue a = Ref(REFTYPE_TAG_VERTEX_BUFFER, whole);
    const RValue b = Ref(REFTYPE_TAG_VERTEX_BUFFER, part);
    Call("vertex_update_buffer_from_buffer", {b, Real(q[2]), src, Real(q[3]), Real(q[4])});
    Call("vertex_update_buffer_from_vertex", {a, Real(q[5]), b, Real(q[0]), Real(q[1])});
    Call("vertex_submit_ext", {a, Real(prim), Real(-1), Real(q[2]), Real(q[3])});
    Call("vertex_submit", {b, Real(prim), Real(-1)});

    const int32_t copy = Call("buffer_create_from_vertex_buffer", {a, Real(kind), Real(1)});
    Call("buffer_create_from_vertex_buffer_ext", {b, Real(kind), Real(4), Real(q[4]), Real(q[5])});
    Call("buffer_copy_from_vertex_buffer", {a, Real(q[0]), Real(q[1]), src, Real(q[2])});
    Call("vertex_freeze", {b});
    Call("vertex_submit", {b, Real(prim), Real(-1)});
    Call("buffer_delete", {Ref(REFTYPE_TAG_BUFFER, copy)});

    if (const VertexFormat* f = VertexFormat_Find(format)) {
        std::vector<uint8_t> scratch(bytes, bytes + length);
        VertexBuffer_SwapElementBytes(f, scratch.data(), q[0], q[1], length, (q[2] & 1) != 0);
        VertexBuffer_SwapElementBytes(f, scratch.data(), q[3], q[4], length, false);
    }

    Vertex_ResetForTests();
    Buffer_FreeAll();
    Nursery_Reset();
    return 0;
}

#pragma once
// Helpers for the value tests: owned test values, arrays whose collector nodes
// the test deletes (as the collector would), and the printed text of a value.
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Run/MainThread.h"
#include "Platform/MemoryManager.h"

// A value released at scope exit, as compiled code releases its locals.
struct TestValue {
    TestValue()
    {
        v.bits = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
    }
    ~TestValue() { RValue_ReleaseIfRef(&v); }
    TestValue(const TestValue&) = delete;
    TestValue& operator=(const TestValue&) = delete;
    RValue v;
};

inline RValue Real(double d)
{
    RValue v{};
    RValue_InitReal(&v, d);
    return v;
}

inline RValue Int32(int32_t i)
{
    RValue v{};
    v.v32 = i;
    v.kind = VALUE_INT32;
    return v;
}

inline RValue Bool(bool b)
{
    RValue v{};
    RValue_InitBool(&v, b);
    return v;
}

inline RValue OfKind(uint32_t kind, uint64_t bits = 0)
{
    RValue v{};
    v.bits = bits;
    v.kind = kind;
    return v;
}

inline RValue Undefined() { return OfKind(VALUE_UNDEFINED); }

// Printed text of a value, through a text buffer.
inline std::string TextOf(const RValue& value)
{
    TextBuffer buffer{};
    TextBuffer_AppendValue(&buffer, &value);
    std::string text = buffer.data != nullptr ? buffer.data : "";
    TextBuffer_Free(&buffer);
    return text;
}

// Owns the collector nodes of the arrays a test makes and frees them, newest
// first, with copy-on-write off, as the collector would.
class TestArrays {
public:
    TestArrays() { MainThread_Register(); }
    ~TestArrays()
    {
        g_ArrayCopyOnWrite = false;
        for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) (*it)->FreeObject(false);
    }
    TestArrays(const TestArrays&) = delete;
    TestArrays& operator=(const TestArrays&) = delete;

    // An array value (no reference of its own is counted) holding copies of the elements.
    RValue Make(std::initializer_list<RValue> elements)
    {
        auto* thing = new GCArrayThing();
        m_things.push_back(thing);
        ArrayRef* array = thing->m_array;
        array->length = int32_t(elements.size());
        if (array->length > 0) {
            array->items = static_cast<RValue*>(
                MemoryManager_Allocate(elements.size() * sizeof(RValue), __FILE__, __LINE__, true));
            int32_t i = 0;
            for (const RValue& e : elements) RValue_CopyConstruct(&array->items[i++], &e);
        }
        RValue v{};
        v.arr = array;
        v.kind = VALUE_ARRAY;
        return v;
    }

private:
    std::vector<GCArrayThing*> m_things;
};

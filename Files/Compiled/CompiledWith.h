#pragma once
// with (target) { ... } in compiled code:
//
//   pkx::With(target, [&] { self[hp] = self[hp] - 1; });
//
// The body runs once for each target the value names (self, other, all, an
// object with its descendants, one instance id, a struct), with self set to
// the target and other to the self of the enclosing code; both are restored
// afterwards, also when an exception leaves the body.
#include "Files/Code/FunctionTypes.h"
#include "Files/Compiled/CompiledCalls.h"
#include "Files/Compiled/CompiledValue.h"
#include "Files/Object/WithIterator.h"

namespace pkx {

template <typename Body>
void With(const Value& target, Body&& body)
{
    WithIterator it;
    VQObjectBase* self = AsObject(g_Context.self);
    VQObjectBase* other = AsObject(g_Context.other);
    int32_t count = WithIterator_Begin(&it, &self, &other, target.raw());
    struct Restore {
        WithIterator& it;
        VQObjectBase*& self;
        VQObjectBase*& other;
        ~Restore()
        {
            WithIterator_End(&it, &self, &other);
            g_Context.self = AsInstance(self);
            g_Context.other = AsInstance(other);
        }
    } restore{it, self, other};
    if (count <= 0) return;
    do {
        g_Context.self = AsInstance(self);
        g_Context.other = AsInstance(other);
        body();
    } while (WithIterator_Next(&it, &self));
}

}  // namespace pkx

#pragma once
// with (target) { ... } in compiled code:
//
//   PKX_WITH(target) {
//       self[hp] -= 1;                  // the target
//       if (other[shield] > 0) break;   // the enclosing code's self
//       if (self[hp] <= 0) return;      // leaves the enclosing script or event
//   }
//
// The body runs once for each target the value names (self, other, all, an
// object with its descendants, one instance id, a struct). Inside it `self`
// is the target and `other` the self of the enclosing code: the macro
// declares both, so the body cannot reach the enclosing self by mistake.
// `continue` goes on with the next target, `break` ends the walk, `return`
// leaves the enclosing function; the self and other of the running code are
// restored on every exit, also when an exception leaves the body. Calls made
// in the body (scripts, built-ins, `builtin[v]`) run with the target as self.
//
// A function body can take the place of the block: pkx::With(target,
// [&](Object self, Object other) { ... }); returning pkx::WithBreak from it
// ends the walk.
#include <type_traits>

#include "Files/Code/FunctionTypes.h"
#include "Files/Compiled/CompiledAccess.h"
#include "Files/Compiled/CompiledCalls.h"
#include "Files/Compiled/CompiledValue.h"
#include "Files/Object/WithIterator.h"

namespace pkx {

// The walk of one with-block over its targets. Its states tell a body that
// finished (or continued) from one that left by `break`.
class WithLoop {
public:
    explicit WithLoop(const In& target);
    ~WithLoop();
    WithLoop(const WithLoop&) = delete;
    WithLoop& operator=(const WithLoop&) = delete;

    // Moves to the next target (the first on the first call); false when the
    // walk is over or the last body left by `break`.
    bool Next();
    // True once per target: the body is entered.
    bool Enter()
    {
        if (m_state != State::Ready) return false;
        m_state = State::InBody;
        return true;
    }
    // The body reached its end (or `continue`).
    void Leave() { m_state = State::Done; }

    Object Self() const { return Object(m_self); }
    Object Other() const { return Object(m_other); }

private:
    enum class State : uint8_t { Start, Ready, InBody, Done, Over };
    WithIterator m_iterator;
    VQObjectBase* m_self;
    VQObjectBase* m_other;
    Context m_saved;
    State m_state = State::Start;
};

enum class WithResult : uint8_t { WithContinue, WithBreak };
using enum WithResult;

template <typename Body>
void With(const In& target, Body&& body)
{
    static_assert(std::is_invocable_v<Body, Object, Object>,
                  "a with body takes the target and the enclosing self: [&](Object self, Object other) { ... }");
    for (WithLoop loop(target); loop.Next();) {
        loop.Enter();
        if constexpr (std::is_same_v<std::invoke_result_t<Body, Object, Object>, WithResult>) {
            if (body(loop.Self(), loop.Other()) == WithBreak) break;
        } else {
            body(loop.Self(), loop.Other());
        }
        loop.Leave();
    }
}

}  // namespace pkx

#define PKX_WITH_JOIN2(a, b) a##b
#define PKX_WITH_JOIN(a, b) PKX_WITH_JOIN2(a, b)
#define PKX_WITH_LOOP PKX_WITH_JOIN(pkx_with_, __LINE__)
#define PKX_WITH(target)                                                                                      \
    for (::pkx::WithLoop PKX_WITH_LOOP(target); PKX_WITH_LOOP.Next();)                                        \
        for ([[maybe_unused]] ::pkx::Object self = PKX_WITH_LOOP.Self(), other = PKX_WITH_LOOP.Other();       \
             PKX_WITH_LOOP.Enter(); PKX_WITH_LOOP.Leave())

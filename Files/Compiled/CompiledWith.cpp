#include "Files/Compiled/CompiledWith.h"

namespace pkx {

WithLoop::WithLoop(const In& target)
    : m_self(AsObject(g_Context.self)), m_other(AsObject(g_Context.other)), m_saved(g_Context)
{
    if (WithIterator_Begin(&m_iterator, &m_self, &m_other, target.get()) <= 0) m_state = State::Over;
}

WithLoop::~WithLoop()
{
    WithIterator_End(&m_iterator, &m_self, &m_other);
    g_Context = m_saved;
}

bool WithLoop::Next()
{
    switch (m_state) {
    case State::Start:
        break;
    case State::Done:
        if (WithIterator_Next(&m_iterator, &m_self)) break;
        m_state = State::Over;
        return false;
    case State::Ready:   // never entered: treated as a finished body
    case State::InBody:  // the body left by `break`
    case State::Over:
        m_state = State::Over;
        return false;
    }
    m_state = State::Ready;
    g_Context.self = AsInstance(m_self);
    g_Context.other = AsInstance(m_other);
    return true;
}

}  // namespace pkx

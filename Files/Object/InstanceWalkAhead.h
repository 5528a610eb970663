#pragma once
// Reading ahead in a walk of a linked instance list. Each frame walks the
// same long lists several times, and a walk of a linked list waits for one
// instance to arrive from memory before it learns where the next one is.
// The walk ahead remembers the order it saw last time and asks the processor
// to fetch the instances a few places ahead of the current one, so that
// their fetches overlap.
//
// The remembered order is only a guess: when the list changed since, the
// guess is wrong for a while and the fetches are wasted, never harmful (a
// prefetch reads nothing and cannot fault, even at an address that has been
// freed since). What the walk does is never decided by it.
#include <cstddef>
#include <cstdint>
#include <vector>

class InstanceWalkAhead {
public:
    // How many bytes from each visited address on (the fields the walk
    // reads) are fetched.
    explicit InstanceWalkAhead(size_t bytes) : m_bytes(bytes) {}

    // Starts a walk.
    void Begin() { m_position = 0; }

    // The walk reached the item whose fields start at `item`: remember it,
    // fetch the one seen kDistance places further on in the last walk.
    void Visit(const void* item)
    {
        if (m_position < m_order.size()) m_order[m_position] = item;
        else m_order.push_back(item);
        ++m_position;
        const size_t ahead = m_position + kDistance;
        if (ahead < m_order.size()) {
            const uintptr_t first = reinterpret_cast<uintptr_t>(m_order[ahead]);
            for (uintptr_t line = first & ~uintptr_t(63); line < first + m_bytes; line += 64)
                __builtin_prefetch(reinterpret_cast<const void*>(line));
        }
    }

    // The walk ended: what it saw is the guess for the next one.
    void End() { m_order.resize(m_position); }

private:
    static constexpr size_t kDistance = 12;
    std::vector<const void*> m_order;
    size_t m_position = 0;
    size_t m_bytes;
};

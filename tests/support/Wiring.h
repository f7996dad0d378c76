// One-item connection storage, the way the generated models wire blocks: a
// port bound to one item with (storage, 1, 1, 0).
#ifndef QUORVELIX_WIRING_H
#define QUORVELIX_WIRING_H

#include <deque>

#include "CircularBuffer.h"

namespace QvTest {

// One item and the ports bound to it.
template <typename T>
struct Wire {
    T value{};
    void Bind(QuorvelixModelBuilder::CircularBuffer<T>& port) { port.SetBuffer(&value, 1, 1, 0); }
};

// As many wires as a test binds: each Bind gives a fresh zeroed item, and all
// items live as long as the wiring object.
template <typename T>
class Wiring {
public:
    T& Bind(QuorvelixModelBuilder::CircularBuffer<T>& port)
    {
        m_items.emplace_back();
        m_items.back().Bind(port);
        return m_items.back().value;
    }
    // Producer and consumer ports sharing one item.
    T& Connect(QuorvelixModelBuilder::CircularBuffer<T>& from,
               QuorvelixModelBuilder::CircularBuffer<T>& to)
    {
        m_items.emplace_back();
        m_items.back().Bind(from);
        m_items.back().Bind(to);
        return m_items.back().value;
    }

private:
    std::deque<Wire<T>> m_items; // deque: growing never moves the bound items
};

} // namespace QvTest

#endif

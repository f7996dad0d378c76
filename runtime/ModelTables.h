// The tables a generated model's Initialize walks: its blocks in the order
// they are initialised, the buffers that belong to no block, and its
// connections, one constant row each; its Finalize walks the same table of
// blocks. A model has hundreds of blocks and connections; written out line
// by line, their allocations, bindings and calls made Initialize the
// largest function of a model to compile, above all under the sanitizers,
// which check every member access of it. (Setup is written statement by
// statement: the generator says why.)
#ifndef QUORVELIX_MODELTABLES_H
#define QUORVELIX_MODELTABLES_H

#include "CircularBuffer.h"
#include "DFModel.h"

#include <array>
#include <cstddef>
#include <type_traits>

namespace QuorvelixModelBuilder {

// One end of a connection: a port of a block, an element of a port bus of a
// block (the block by its place in the model's block table, the port as a
// member of the block's class), or a buffer that no block holds (by its place
// in the model's buffer table of this element type). Constant, so that a
// model's connections are data, not code.
template <typename T>
class ConnectionEnd {
public:
    // The places are enumerators (the generated model names each block and
    // buffer by an enumerator of its own).
    template <typename Place, class Block>
    constexpr ConnectionEnd(Place block, CircularBuffer<T> Block::*port)
        : m_iBlock(static_cast<int>(block)), m_Port(static_cast<CircularBuffer<T> DFModel::*>(port))
    {
    }
    template <typename Place, class Block>
    constexpr ConnectionEnd(Place block, CircularBufferBusT<CircularBuffer<T>> Block::*bus,
                            std::size_t iElement)
        : m_iBlock(static_cast<int>(block)),
          m_Bus(static_cast<CircularBufferBusT<CircularBuffer<T>> DFModel::*>(bus)),
          m_iIndex(iElement)
    {
    }
    // Implicit, so that a row names such a buffer by its place alone.
    template <typename Place, typename = std::enable_if_t<std::is_enum<Place>::value>>
    constexpr ConnectionEnd(Place buffer) : m_iIndex(static_cast<std::size_t>(buffer))
    {
    }

    CircularBuffer<T>& In(DFModel* const* blocks, CircularBuffer<T>* const* buffers) const
    {
        if (m_iBlock < 0) {
            return *buffers[m_iIndex];
        }
        if (m_Bus != nullptr) {
            return (blocks[m_iBlock]->*m_Bus)[m_iIndex];
        }
        return blocks[m_iBlock]->*m_Port;
    }

private:
    int m_iBlock = -1;
    CircularBuffer<T> DFModel::*m_Port = nullptr;
    CircularBufferBusT<CircularBuffer<T>> DFModel::*m_Bus = nullptr;
    std::size_t m_iIndex = 0;
};

// One connection of a model: the member that owns its one element of
// storage, and the producer's end and the consumer's end, which share it.
template <class Model, typename T>
struct Connection {
    T* Model::*storage;
    ConnectionEnd<T> producer;
    ConnectionEnd<T> consumer;
};

// For each connection in order: one new element, zeroed, in its member, and
// both ends bound to it (one item, rate 1, current index 0). A failed
// allocation throws and leaves the later connections as they were.
template <class Model, typename T, std::size_t N>
void BindConnections(Model& model, const Connection<Model, T> (&connections)[N],
                     DFModel* const* blocks, CircularBuffer<T>* const* buffers)
{
    for (const Connection<Model, T>& c : connections) {
        T* storage = new T[1]();
        model.*c.storage = storage;
        c.producer.In(blocks, buffers).SetBuffer(storage, 1, 1, 0);
        c.consumer.In(blocks, buffers).SetBuffer(storage, 1, 1, 0);
    }
}

// Array delete of each connection's storage, and null in its member.
// Releases nothing that an earlier call released.
template <class Model, typename T, std::size_t N>
void ReleaseConnections(Model& model, const Connection<Model, T> (&connections)[N])
{
    for (const Connection<Model, T>& c : connections) {
        delete[](model.*c.storage);
        model.*c.storage = nullptr;
    }
}

// A model's blocks in the order they are initialised and finalised, at the
// places that its connection rows name.
template <std::size_t N>
using BlockTable = std::array<DFModel*, N>;

// One step (Initialize, Finalize) of every block in order, also after one
// has failed: the AND of their results.
template <std::size_t N>
bool EveryBlock(const BlockTable<N>& blocks, bool (DFModel::*step)())
{
    bool ok = true;
    for (DFModel* block : blocks) {
        ok &= (block->*step)();
    }
    return ok;
}

template <std::size_t N>
bool InitializeAll(const BlockTable<N>& blocks)
{
    return EveryBlock(blocks, &DFModel::Initialize);
}

template <std::size_t N>
bool FinalizeAll(const BlockTable<N>& blocks)
{
    return EveryBlock(blocks, &DFModel::Finalize);
}

} // namespace QuorvelixModelBuilder

#endif

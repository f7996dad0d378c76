// Circular sample buffers (block ports) and buses of them.
//
// A buffer is a typed window onto item storage that someone else owns: the
// storage pointer, its size in items, the storage slot of logical item 0 (the
// current position) and the number of items a firing moves (the rate). The
// index and size preconditions are caller obligations checked by debug
// assertions only: buffers are touched on every sample of every block.
#ifndef QUORVELIX_CIRCULARBUFFER_H
#define QUORVELIX_CIRCULARBUFFER_H

#include <algorithm>
#include <cassert>
#include <complex>
#include <cstddef>
#include <limits>
#include <new>
#include <utility>

namespace QuorvelixModelBuilder {

class CircularBufferBase {
public:
    virtual ~CircularBufferBase() = default;

    // Raw copy of iNumberItems items of the element type; the buffer's own
    // state is not involved.
    virtual void Copy(const void* pSource, void* pDestination, size_t iNumberItems) const = 0;
    // Copies items from logical index iFrom of this buffer to logical index iTo
    // of pDestination (same element type), wrapping on both sides.
    virtual void Copy(size_t iFrom, CircularBufferBase* pDestination, size_t iTo,
                      size_t iNumberItems) const = 0;
    // Zeroes iNumberItems items from logical index iStart on; pReference is
    // not used. Always returns true.
    virtual bool Zero(size_t iStart, size_t iNumberItems, void* pReference) = 0;
    // New storage for iNumberItems items, owned by the caller, not bound.
    // Every item starts at zero.
    virtual void* AllocateMemory(size_t iNumberItems) = 0;
    // Frees pBuffer; with null, frees the bound storage (which must come from
    // AllocateMemory) and unbinds it.
    virtual void DeallocateMemory(void* pBuffer) = 0;

    void SetBuffer(void* pBuffer, size_t iNumberItems, size_t iAdvanceRate, size_t iStartLocation)
    {
        assert(pBuffer == nullptr
                   ? (iNumberItems == 0 && iStartLocation == 0)
                   : (iStartLocation < iNumberItems && iAdvanceRate <= iNumberItems));
        m_pBuffer = pBuffer;
        m_iSize = iNumberItems;
        m_iRate = iAdvanceRate;
        m_iCurrent = iStartLocation;
    }

    // The history depth follows the rate upward but is never lowered by it.
    void SetRate(size_t iRate)
    {
        m_iRate = iRate;
        if (m_iHistoryDepth < iRate) {
            m_iHistoryDepth = iRate;
        }
    }

    // Storage index of logical item iIndex: at most one wrap. Item 0 is the
    // current slot itself (bound storage always holds it, SetBuffer checks
    // that), which every block port reads and writes on every sample.
    size_t IndexAt(size_t iIndex) const
    {
        if (iIndex == 0) {
            return m_iCurrent;
        }
        size_t i = iIndex + m_iCurrent;
        if (i >= m_iSize) {
            i -= m_iSize;
        }
        assert(m_iSize == 0 || i < m_iSize);
        return i;
    }

    void* GetBufferMemory() { return m_pBuffer; }
    size_t GetSize() const { return m_iSize; }
    size_t GetRate() const { return m_iRate; }
    size_t GetHistoryDepth() const { return m_iHistoryDepth; }
    // For a consumer that keeps its own look-back window (the FIR history):
    // sets the depth outright, unlike SetRate, which only raises it.
    void SetHistoryDepth(size_t iDepth) { m_iHistoryDepth = iDepth; }

protected:
    explicit CircularBufferBase(size_t iSizeOf) : m_iSizeOf(iSizeOf) {}
    CircularBufferBase(const CircularBufferBase&) = default;
    CircularBufferBase& operator=(const CircularBufferBase&) = default;

    size_t m_iRate = 1;
    size_t m_iHistoryDepth = 1;
    bool m_bContiguousBuffer = false;
    size_t m_iSizeOf;
    size_t m_iCurrent = 0;
    void* m_pBuffer = nullptr;
    size_t m_iSize = 0;
    bool m_bIsConnected = true;
};

// A port of element type T (double, int or std::complex<double>). It never
// owns the storage bound to it, so copying a buffer copies the view only.
// Final, so that calls through a port of known type bind directly.
template <typename T>
class CircularBuffer final : public CircularBufferBase {
public:
    CircularBuffer() : CircularBufferBase(sizeof(T)) {}

    T& operator[](size_t iIndex)
    {
        assert(m_pBuffer != nullptr);
        return Items()[IndexAt(iIndex)];
    }
    const T& operator[](size_t iIndex) const
    {
        assert(m_pBuffer != nullptr);
        return Items()[IndexAt(iIndex)];
    }

    void Copy(const void* pSource, void* pDestination, size_t iNumberItems) const override
    {
        assert(pSource != nullptr && pDestination != nullptr && iNumberItems > 0);
        std::copy_n(static_cast<const T*>(pSource), iNumberItems, static_cast<T*>(pDestination));
    }

    void Copy(size_t iFrom, CircularBufferBase* pDestination, size_t iTo,
              size_t iNumberItems) const override
    {
        auto* pDest = static_cast<CircularBuffer<T>*>(pDestination);
        assert(dynamic_cast<CircularBuffer<T>*>(pDestination) != nullptr);
        if (iNumberItems == 0) {
            return;
        }
        assert(iNumberItems <= m_iSize && iNumberItems <= pDest->m_iSize);
        size_t from = IndexAt(iFrom);
        size_t to = pDest->IndexAt(iTo);
        const T* pIn = Items();
        T* pOut = pDest->Items();
        if (iNumberItems == 1) {
            pOut[to] = pIn[from];
            return;
        }
        // Contiguous runs: each ring wraps at most once, so at most three runs.
        for (size_t remaining = iNumberItems; remaining > 0;) {
            const size_t count = std::min({remaining, m_iSize - from, pDest->m_iSize - to});
            std::copy_n(pIn + from, count, pOut + to);
            to += count;
            if (to == pDest->m_iSize) {
                to = 0;
            }
            from += count;
            if (from == m_iSize) {
                from = 0;
            }
            remaining -= count;
        }
    }

    bool Zero(size_t iStart, size_t iNumberItems, void*) override
    {
        assert(iNumberItems == 0 || (iStart < m_iSize && iNumberItems <= m_iSize));
        for (size_t k = 0; k < iNumberItems; ++k) {
            (*this)[iStart + k] = T();
        }
        return true;
    }

    // Value-initialised: connection storage starts at zero for every type, so
    // a block that reads a wire before its producer first fires reads 0.
    void* AllocateMemory(size_t iNumberItems) override
    {
        assert(iNumberItems > 0);
        // Checked here so every compiler reports a byte size that cannot be
        // represented the same way (some pass a saturated size to operator new).
        if (iNumberItems > std::numeric_limits<size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return new T[iNumberItems]();
    }

    void DeallocateMemory(void* pBuffer) override
    {
        if (pBuffer != nullptr) {
            assert(pBuffer != m_pBuffer);
            delete[] static_cast<T*>(pBuffer);
            return;
        }
        delete[] static_cast<T*>(m_pBuffer);
        m_pBuffer = nullptr;
        m_iCurrent = 0;
        m_iSize = 0;
    }

private:
    T* Items() { return static_cast<T*>(m_pBuffer); }
    const T* Items() const { return static_cast<const T*>(m_pBuffer); }
};

// A port with several connections: an owned array of buffers.
class CircularBufferBus {
public:
    virtual void Initialize(size_t iSize) = 0;
    virtual ~CircularBufferBus() = default;
    virtual CircularBufferBase* Get(size_t iIndex) = 0;

    size_t GetSize() const { return m_iSize; }

protected:
    CircularBufferBus() = default;
    CircularBufferBus(const CircularBufferBus&) = default;
    CircularBufferBus& operator=(const CircularBufferBus&) = default;

    size_t m_iSize = 0;
};

// Bus of buffers of type T (CircularBuffer<double> in the models). It owns
// the array of buffers, not their storage. Copies are deep: the copy gets its
// own array of buffers viewing the same storage, as a plain buffer port would.
template <typename T>
class CircularBufferBusT : public CircularBufferBus {
public:
    CircularBufferBusT() = default;
    CircularBufferBusT(const CircularBufferBusT& other) : CircularBufferBus()
    {
        CopyFromBus(other);
    }
    CircularBufferBusT(CircularBufferBusT&& other) noexcept : CircularBufferBus() { Swap(other); }
    CircularBufferBusT& operator=(const CircularBufferBusT& other)
    {
        if (this != &other) {
            CircularBufferBusT copy(other);
            Swap(copy);
        }
        return *this;
    }
    CircularBufferBusT& operator=(CircularBufferBusT&& other) noexcept
    {
        if (this != &other) {
            CircularBufferBusT empty;
            Swap(other);
            other.Swap(empty);
        }
        return *this;
    }
    ~CircularBufferBusT() override { delete[] m_pCirBufBus; }

    // Sizing to the current count keeps the buffers and their bindings, so a
    // repeated Setup keeps what Initialize bound; any other count starts over
    // with unbound buffers (the old storage is not the bus's to free).
    void Initialize(size_t iSize) override
    {
        if (iSize == m_iSize) {
            return;
        }
        delete[] m_pCirBufBus;
        m_pCirBufBus = nullptr;
        m_iSize = iSize;
        if (iSize > 0) {
            m_pCirBufBus = new T[iSize];
        }
    }

    CircularBufferBase* Get(size_t iIndex) override { return &(*this)[iIndex]; }

    T& operator[](size_t iIndex)
    {
        assert(iIndex < m_iSize);
        return m_pCirBufBus[iIndex];
    }
    const T& operator[](size_t iIndex) const
    {
        assert(iIndex < m_iSize);
        return m_pCirBufBus[iIndex];
    }

private:
    void CopyFromBus(const CircularBufferBusT& other)
    {
        Initialize(other.m_iSize);
        std::copy_n(other.m_pCirBufBus, other.m_iSize, m_pCirBufBus);
    }
    void Swap(CircularBufferBusT& other) noexcept
    {
        std::swap(m_iSize, other.m_iSize);
        std::swap(m_pCirBufBus, other.m_pCirBufBus);
    }

    T* m_pCirBufBus = nullptr;
};

} // namespace QuorvelixModelBuilder

#endif

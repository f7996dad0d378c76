/*
 * Checks how the ring buffer maps logical indices to storage, and how it binds, allocates, zeroes
 * and copies; then does the same for the bus, an array of such buffers. A test binds storage with
 * SetBuffer(memory, size, rate, position) and compares what the buffer reports or writes with the
 * raw items. Logical index i is expected at storage (position + i) mod size. Typed tests run for
 * double, int and complex items, the others with a single item type.
 */
#include <complex>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "CircularBuffer.h"

using namespace QuorvelixModelBuilder;

// Holds no state: each test builds its own buffer, so no binding carries over between cases.
template <typename T>
class CircularBufferTyped : public testing::Test {
};
using ItemTypes = testing::Types<double, int, std::complex<double>>;
TYPED_TEST_SUITE(CircularBufferTyped, ItemTypes);

TYPED_TEST(CircularBufferTyped, NewBufferIsUnbound)
{
    CircularBuffer<TypeParam> buffer;
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetRate(), 1u);
    EXPECT_EQ(buffer.GetHistoryDepth(), 1u);
    EXPECT_EQ(buffer.GetBufferMemory(), nullptr);
}

// Storage the runtime allocates starts at zero for every item type; freeing
// the bound storage unbinds but keeps rate and history depth.
TYPED_TEST(CircularBufferTyped, AllocatedStorageStartsZeroedAndDeallocateUnbinds)
{
    CircularBuffer<TypeParam> buffer;
    void* pStorage = buffer.AllocateMemory(5);
    const auto* pItems = static_cast<const TypeParam*>(pStorage);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(pItems[i], TypeParam()) << i;
    }
    buffer.SetRate(3);
    // Position 2 is deliberate: IndexAt(0) gives 0 further down only if unbinding resets the
    // position as well as the size.
    buffer.SetBuffer(pStorage, 5, 3, 2);
    void* pOther = buffer.AllocateMemory(1);
    buffer.DeallocateMemory(pOther); // frees only the argument
    EXPECT_EQ(buffer.GetBufferMemory(), pStorage);
    // Null selects the bound storage, so pStorage must not be used after this call.
    buffer.DeallocateMemory(nullptr);
    EXPECT_EQ(buffer.GetBufferMemory(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.IndexAt(0), 0u);
    EXPECT_EQ(buffer.GetRate(), 3u);
    // The depth of 3 was never set directly; SetRate(3) raised it from the initial 1.
    EXPECT_EQ(buffer.GetHistoryDepth(), 3u);
}

// Half the maximum count still overflows, because even an int item takes 4 bytes. The exact type
// matters: a plain std::bad_alloc from an attempted huge request would not satisfy the check.
TYPED_TEST(CircularBufferTyped, AllocationCountTooLargeForBytesThrows)
{
    CircularBuffer<TypeParam> buffer;
    EXPECT_THROW(buffer.AllocateMemory(std::numeric_limits<size_t>::max()),
                 std::bad_array_new_length);
    EXPECT_THROW(buffer.AllocateMemory(std::numeric_limits<size_t>::max() / 2),
                 std::bad_array_new_length);
}

TYPED_TEST(CircularBufferTyped, ZeroClearsLogicalRangeAcrossTheWrap)
{
    std::vector<TypeParam> storage = {TypeParam(1), TypeParam(2), TypeParam(3), TypeParam(4)};
    CircularBuffer<TypeParam> buffer;
    buffer.SetBuffer(storage.data(), 4, 1, 3);
    // Arguments are the logical start and the count. A count of 0 succeeds and must leave every
    // item alone.
    EXPECT_TRUE(buffer.Zero(1, 0, nullptr));
    EXPECT_EQ(storage,
              (std::vector<TypeParam>{TypeParam(1), TypeParam(2), TypeParam(3), TypeParam(4)}));
    EXPECT_TRUE(buffer.Zero(0, 2, nullptr)); // logical 0, 1 are storage 3, 0
    EXPECT_EQ(storage,
              (std::vector<TypeParam>{TypeParam(0), TypeParam(2), TypeParam(3), TypeParam(0)}));
}

// The pointer overload works on plain arrays, so a buffer with size 0 and no storage can still
// copy three items.
TYPED_TEST(CircularBufferTyped, RawCopyIgnoresBufferState)
{
    const TypeParam source[3] = {TypeParam(7), TypeParam(8), TypeParam(9)};
    TypeParam destination[3] = {};
    CircularBuffer<TypeParam> buffer;
    buffer.Copy(source, destination, 3);
    EXPECT_EQ(destination[0], TypeParam(7));
    EXPECT_EQ(destination[2], TypeParam(9));
}

TEST(CircularBuffer, OneItemBindingReachesTheItemAtIndexZeroAndOne)
{
    double item = 0.0;
    CircularBuffer<double> buffer;
    buffer.SetBuffer(&item, 1, 1, 0);
    buffer[0] = 2.5;
    EXPECT_EQ(item, 2.5);
    // With one item, index 1 wraps back to the same item.
    EXPECT_EQ(&buffer[1], &item);
}

TEST(CircularBuffer, IndexAtWrapsOnce)
{
    double storage[4] = {};
    CircularBuffer<double> buffer;
    buffer.SetBuffer(storage, 4, 1, 3);
    // Position 3 in 4 items: index 1 gives 3 + 1 - 4 = 0, and index 4, equal to the size, gives 3
    // + 4 - 4 = 3. The sum stays below twice the size, so a single wrap is enough.
    const size_t expected[] = {3, 0, 1, 2, 3};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(buffer.IndexAt(i), expected[i]) << i;
    }
    EXPECT_EQ(&buffer[1], &storage[0]);
}

TEST(CircularBuffer, RateRaisesHistoryDepthButNeverLowersIt)
{
    double storage[4] = {};
    CircularBuffer<double> buffer;
    buffer.SetRate(4);
    buffer.SetRate(1);
    EXPECT_EQ(buffer.GetRate(), 1u);
    EXPECT_EQ(buffer.GetHistoryDepth(), 4u);
    buffer.SetBuffer(storage, 4, 2, 0); // binding leaves the depth alone
    EXPECT_EQ(buffer.GetRate(), 2u);
    EXPECT_EQ(buffer.GetHistoryDepth(), 4u);
    // An explicit call can lower the depth, unlike SetRate or SetBuffer.
    buffer.SetHistoryDepth(2);
    EXPECT_EQ(buffer.GetHistoryDepth(), 2u);
    buffer.SetBuffer(nullptr, 0, 1, 0);
    EXPECT_EQ(buffer.GetBufferMemory(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);
}

TEST(CircularBuffer, RingCopyWrapsOnBothSides)
{
    // Source storage 3, 0, 1 must land in destination storage 1, 2, 0.
    double source[4] = {10, 11, 12, 13};
    double destination[3] = {-1, -1, -1};
    CircularBuffer<double> from;
    CircularBuffer<double> to;
    from.SetBuffer(source, 4, 1, 2);
    to.SetBuffer(destination, 3, 1, 1);
    // Source index 1 is storage (2 + 1) mod 4 = 3, and destination index 0 is storage 1. The
    // source wraps after one item and the destination after two, so no two of the three items form
    // one contiguous run on both sides.
    from.Copy(1, &to, 0, 3);
    EXPECT_EQ(destination[1], 13);
    EXPECT_EQ(destination[2], 10);
    EXPECT_EQ(destination[0], 11);
}

// Every combination of sizes, positions, start indices and counts gives what
// an item-by-item copy through the logical indices gives.
TEST(CircularBuffer, RingCopyMatchesItemByItemCopy)
{
    for (size_t nFrom = 1; nFrom <= 4; ++nFrom) {
        for (size_t nTo = 1; nTo <= 4; ++nTo) {
            for (size_t curFrom = 0; curFrom < nFrom; ++curFrom) {
                for (size_t curTo = 0; curTo < nTo; ++curTo) {
                    // The count stops at the smaller size, so no item is read or written twice
                    // within one copy.
                    for (size_t count = 0; count <= std::min(nFrom, nTo); ++count) {
                        for (size_t iFrom = 0; iFrom < nFrom; ++iFrom) {
                            for (size_t iTo = 0; iTo < nTo; ++iTo) {
                                std::vector<int> src(nFrom);
                                for (size_t k = 0; k < nFrom; ++k) {
                                    src[k] = static_cast<int>(100 + k);
                                }
                                // Source values start at 100, so a leftover -1 marks an item the
                                // copy did not touch, and a stray write shows up as well.
                                std::vector<int> dst(nTo, -1);
                                std::vector<int> ref(nTo, -1);
                                CircularBuffer<int> a, b, r;
                                a.SetBuffer(src.data(), nFrom, 1, curFrom);
                                b.SetBuffer(dst.data(), nTo, 1, curTo);
                                // Same size and position as b, so dst and ref can be compared in
                                // raw storage order.
                                r.SetBuffer(ref.data(), nTo, 1, curTo);
                                a.Copy(iFrom, &b, iTo, count);
                                for (size_t k = 0; k < count; ++k) {
                                    // The modulo keeps the logical index below the size before the
                                    // buffer applies its own wrap.
                                    r[(iTo + k) % nTo] = a[(iFrom + k) % nFrom];
                                }
                                ASSERT_EQ(dst, ref)
                                    << nFrom << ' ' << nTo << ' ' << curFrom << ' ' << curTo << ' '
                                    << count << ' ' << iFrom << ' ' << iTo;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(CircularBufferBus, ResizingToTheSameCountKeepsBindings)
{
    double storage[3] = {1, 2, 3};
    CircularBufferBusT<CircularBuffer<double>> bus;
    EXPECT_EQ(bus.GetSize(), 0u);
    bus.Initialize(3);
    for (size_t i = 0; i < 3; ++i) {
        bus[i].SetBuffer(&storage[i], 1, 1, 0);
    }
    bus.Initialize(3);
    EXPECT_EQ(bus[2][0], 3.0);
    EXPECT_EQ(bus.Get(1), &bus[1]);

    // A different count replaces the buffers: even the two that would still fit lose their
    // bindings.
    bus.Initialize(2);
    EXPECT_EQ(bus.GetSize(), 2u);
    EXPECT_EQ(bus[0].GetBufferMemory(), nullptr);
    EXPECT_EQ(bus[1].GetBufferMemory(), nullptr);
    bus.Initialize(0);
    EXPECT_EQ(bus.GetSize(), 0u);
    EXPECT_EQ(storage[0], 1.0); // the bus never frees bound storage
}

// Copies get their own array of buffers (the sanitizer build catches a double
// free); they view the same storage, as copied plain ports would.
TEST(CircularBufferBus, CopiesOwnTheirBuffers)
{
    double storage[2] = {4, 5};
    CircularBufferBusT<CircularBuffer<double>> bus;
    bus.Initialize(2);
    bus[0].SetBuffer(&storage[0], 1, 1, 0);
    bus[1].SetBuffer(&storage[1], 1, 1, 0);

    CircularBufferBusT<CircularBuffer<double>> copy(bus);
    CircularBufferBusT<CircularBuffer<double>> assigned;
    // Starts with five buffers so that assignment has to replace an existing array of another
    // size.
    assigned.Initialize(5);
    assigned = bus;
    CircularBufferBusT<CircularBuffer<double>> moved(std::move(copy));
    for (auto* p : {&assigned, &moved}) {
        ASSERT_EQ(p->GetSize(), 2u);
        // Different addresses show separate buffer arrays, while the value 5.0 shows both still
        // view the bus's storage.
        EXPECT_NE(&(*p)[0], &bus[0]);
        EXPECT_EQ((*p)[1][0], 5.0);
    }
    // The standard promises little about moved-from objects in general; this bus must be left
    // empty.
    EXPECT_EQ(copy.GetSize(), 0u);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.GetSize(), 2u);
    EXPECT_EQ(moved.GetSize(), 0u);
}

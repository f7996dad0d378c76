// The tables a generated model's Initialize walks (ModelTables.h), on a model
// of four blocks: every kind of connection end (a block's port, an element of
// a block's port bus, a buffer of the model's own), both element types, the
// release of the storage, and the order and results of the blocks' Initialize.
// In the allocation-counting program, so that an allocation can be made to
// fail part way through the table.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ModelTables.h"
#include "PrimitiveBlocks.h"
#include "TypeConverter.h"

#include <new>
#include <string>
#include <vector>

using namespace QuorvelixModelBuilder;

namespace {

using Double = CircularBuffer<double>;
using ForkBlock = Fork<Double>;
using GainBlock = Gain<double>;
using MuxBlock = Mux<Double>;
using ToInt = ScalarToScalar<Double, CircularBuffer<int>, TypeConverterRound, DFModel>;

// in -> fork.output[1] -> gain -> mux.input[0]; d2i -> control.
struct Tiny {
    ForkBlock fork;
    GainBlock gain;
    MuxBlock mux;
    ToInt d2i;
    Double in;
    CircularBuffer<int> control;
    double* inToFork = nullptr;
    double* forkToGain = nullptr;
    double* gainToMux = nullptr;
    int* d2iToControl = nullptr;

    Tiny()
    {
        fork.output.Initialize(2);
        mux.input.Initialize(1);
    }
    std::vector<DFModel*> Blocks() { return {&fork, &gain, &mux, &d2i}; }
};

enum class Block { fork, gain, mux, d2i };
enum class DoubleBuffer { in };
enum class IntBuffer { control };

// Constant, as the generated tables must be.
constexpr Connection<Tiny, double> kDoubleConnections[] = {
    {&Tiny::inToFork, DoubleBuffer::in, {Block::fork, &ForkBlock::input}},
    {&Tiny::forkToGain, {Block::fork, &ForkBlock::output, 1}, {Block::gain, &GainBlock::input}},
    {&Tiny::gainToMux, {Block::gain, &GainBlock::output}, {Block::mux, &MuxBlock::input, 0}},
};
constexpr Connection<Tiny, int> kIntConnections[] = {
    {&Tiny::d2iToControl, {Block::d2i, &ToInt::output}, IntBuffer::control},
};

// The model bound as a generated Initialize binds it.
struct Bound {
    Tiny model;
    std::vector<DFModel*> blocks = model.Blocks();
    Double* doubleBuffers[1] = {&model.in};
    CircularBuffer<int>* intBuffers[1] = {&model.control};

    void Bind()
    {
        BindConnections(model, kDoubleConnections, blocks.data(), doubleBuffers);
        BindConnections(model, kIntConnections, blocks.data(), intBuffers);
    }
    void Release()
    {
        ReleaseConnections(model, kDoubleConnections);
        ReleaseConnections(model, kIntConnections);
    }
};

void ExpectBoundTo(CircularBufferBase& port, const void* storage)
{
    EXPECT_EQ(port.GetBufferMemory(), storage);
    EXPECT_EQ(port.GetSize(), 1u);
    EXPECT_EQ(port.GetRate(), 1u);
    EXPECT_EQ(port.IndexAt(0), 0u);
}

} // namespace

TEST(ModelTables, EachConnectionBindsItsTwoEndsToOneZeroedItem)
{
    Bound b;
    Tiny& m = b.model;
    b.Bind();
    struct Case {
        const char* what;
        double* storage;
        Double& producer;
        Double& consumer;
    };
    const Case cases[] = {
        {"model buffer to port", m.inToFork, m.in, m.fork.input},
        {"bus element to port", m.forkToGain, m.fork.output[1], m.gain.input},
        {"port to bus element", m.gainToMux, m.gain.output, m.mux.input[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.storage, nullptr);
        EXPECT_EQ(*c.storage, 0.0);
        ExpectBoundTo(c.producer, c.storage);
        ExpectBoundTo(c.consumer, c.storage);
        c.producer[0] = 2.5;
        EXPECT_EQ(c.consumer[0], 2.5);
    }
    ASSERT_NE(m.d2iToControl, nullptr);
    EXPECT_EQ(*m.d2iToControl, 0);
    ExpectBoundTo(m.d2i.output, m.d2iToControl);
    ExpectBoundTo(m.control, m.d2iToControl);
    // The bus element that no row names stays unbound.
    EXPECT_EQ(m.fork.output[0].GetBufferMemory(), nullptr);
    b.Release();
}

// Release nulls every member; a second release, or one before any binding,
// frees nothing (the sanitizers see a double free), and binding again gives
// new storage.
TEST(ModelTables, ReleaseNullsEveryMemberOnce)
{
    Bound b;
    Tiny& m = b.model;
    b.Release();
    b.Bind();
    b.Release();
    for (const Connection<Tiny, double>& c : kDoubleConnections) {
        EXPECT_EQ(m.*c.storage, nullptr);
    }
    EXPECT_EQ(m.d2iToControl, nullptr);
    b.Release();
    b.Bind();
    EXPECT_EQ(m.gain.input.GetBufferMemory(), m.forkToGain);
    b.Release();
}

// A failed allocation leaves the rows before it bound and the later rows as
// they were: their members null, their ends unbound.
TEST(ModelTables, FailedAllocationLeavesTheLaterRowsAlone)
{
    Bound b;
    Tiny& m = b.model;
    bool threw = false;
    try {
        QvTest::FailAllocationsFrom(2);
        b.Bind();
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    QvTest::StopFailingAllocations();
    EXPECT_TRUE(threw);
    ASSERT_NE(m.inToFork, nullptr);
    EXPECT_EQ(m.fork.input.GetBufferMemory(), m.inToFork);
    EXPECT_EQ(m.forkToGain, nullptr);
    EXPECT_EQ(m.gainToMux, nullptr);
    EXPECT_EQ(m.gain.input.GetBufferMemory(), nullptr);
    EXPECT_EQ(m.fork.output[1].GetBufferMemory(), nullptr);
    b.Release();
}

namespace {

// A block that records its Initialize ('I') and Finalize ('F') in a shared
// log and returns a given result.
struct Recorder : DFModel {
    char name = '?';
    bool result = true;
    std::string* log = nullptr;
    bool Initialize() override { return Record('I'); }
    bool Finalize() override { return Record('F'); }
    bool Record(char step)
    {
        *log += step;
        *log += name;
        return result;
    }
};

} // namespace

// Every block is initialised, or finalised, once, in table order, also after
// one failed; the result is true only when all succeeded.
TEST(ModelTables, InitializeAllAndFinalizeAllReachEveryBlockInOrder)
{
    const struct {
        const char* failing;
        bool result;
    } cases[] = {{"", true}, {"a", false}, {"b", false}, {"c", false}, {"ac", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        std::string log;
        Recorder r[3];
        for (int i = 0; i < 3; ++i) {
            r[i].name = "abc"[i];
            r[i].log = &log;
            r[i].result = std::string(c.failing).find(r[i].name) == std::string::npos;
        }
        const BlockTable<3> blocks = {&r[0], &r[1], &r[2]};
        EXPECT_EQ(InitializeAll(blocks), c.result);
        EXPECT_EQ(log, "IaIbIc");
        log.clear();
        EXPECT_EQ(FinalizeAll(blocks), c.result);
        EXPECT_EQ(log, "FaFbFc");
    }
}

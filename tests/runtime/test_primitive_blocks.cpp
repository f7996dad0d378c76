/*
 * Checks the conversions from double to int and the small blocks, firing each block by hand. A
 * test binds ports to storage through Wiring, writes the input items, calls Run and reads the
 * output item. A bus must be sized before its ports are bound, Setup carries the multiplexer's
 * block size to its ports, and Initialize restarts the constant's delay. Failures are checked
 * twice, by the returned result and by the text captured from stderr. The last test chains
 * constant, converter and multiplexer.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "PrimitiveBlocks.h"
#include "ProcessSupport.h"
#include "Wiring.h"
#include "TypeConverter.h"

using namespace QuorvelixModelBuilder;
using QvTest::StderrOf;
using QvTest::Wiring;

using DoubleToInt =
    ScalarToScalar<CircularBuffer<double>, CircularBuffer<int>, TypeConverterRound, DFModel>;

TEST(RoundToClosestInteger, HalvesAwayFromZeroClampedNaNLowest)
{
    const double inf = std::numeric_limits<double>::infinity();
    const int iMax = std::numeric_limits<int>::max();
    const int iMin = std::numeric_limits<int>::min();
    // The values beside a half catch rounding done by adding 0.5 and truncating:
    // 0.49999999999999994 + 0.5 is 1.0 in double, which would give 1 instead of 0. Near the limits
    // some rows get there by rounding and others by clamping: 2147483646.5 rounds up to the
    // largest int, while 2147483648.0 is cut back to it.
    const struct {
        double x;
        int expected;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {2.5, 3},
        {-2.5, -3},
        {0.5, 1},
        {-0.5, -1},
        {1.4999999999999998, 1},
        {0.49999999999999994, 0},
        {-0.49999999999999994, 0},
        {0.50000000000000011, 1},
        {-0.50000000000000011, -1},
        {1.5, 2},
        {-1.5, -2},
        {4503599627370495.5, iMax},
        {15.0, 15},
        {15.5, 16},
        {2147483647.0 + 0.4, iMax},
        {2147483647.0 + 0.5, iMax},
        {2147483647.0 + 1.0, iMax},
        {-2147483648.0, iMin},
        {-2147483648.0 - 0.4, iMin},
        {-2147483648.0 - 0.5, iMin},
        {-2147483648.0 + 0.5, iMin},
        {-2147483647.4, -2147483647},
        {2147483646.5, iMax},
        {1e10, iMax},
        {-1e10, iMin},
        {1e300, iMax},
        {inf, iMax},
        {-inf, iMin},
        {std::numeric_limits<double>::quiet_NaN(), iMin},
        {-std::numeric_limits<double>::quiet_NaN(), iMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToClosestInteger<double>(c.x), c.expected) << c.x;
        // Starts at a value that no row expects, so an Assign that wrote nothing would fail the
        // check.
        int viaPolicy = 12345;
        TypeConverterRound::Assign(c.x, viaPolicy);
        EXPECT_EQ(viaPolicy, c.expected) << c.x;
    }
}

// A plain conversion where the int range holds the whole part; a bound
// beyond it, so no conversion is ever undefined.
TEST(TruncateToInt, TowardZeroClampedNaNLowest)
{
    const double inf = std::numeric_limits<double>::infinity();
    const int iMax = std::numeric_limits<int>::max();
    const int iMin = std::numeric_limits<int>::min();
    // The rows sit on both sides of each limit. 2147483647.9 loses its fraction and fits, whereas
    // 2147483648.0 needs the upper bound; likewise -2147483648.9 still truncates to the lowest
    // int, and -2147483649.0 is clamped to it.
    const struct {
        double x;
        int expected;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {32.0, 32},
        {2.9, 2},
        {-2.9, -2},
        {2147483647.0, iMax},
        {2147483647.9, iMax},
        {2147483648.0, iMax},
        {2.0 * 2147483647.0, iMax},
        {8.0 * 2147483647.0, iMax},
        {-2147483648.0, iMin},
        {-2147483648.9, iMin},
        {-2147483649.0, iMin},
        {1e300, iMax},
        {inf, iMax},
        {-inf, iMin},
        {std::numeric_limits<double>::quiet_NaN(), iMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TruncateToInt(c.x), c.expected) << c.x;
    }
}

TEST(ScalarToScalar, RoundsTheInputItemOntoTheIntWire)
{
    Wiring<double> doubles;
    Wiring<int> ints;
    DoubleToInt converter;
    // Bind returns a reference to the item behind the port, so the loop can change the input and
    // see the result without binding again.
    double& in = doubles.Bind(converter.input);
    int& out = ints.Bind(converter.output);
    const struct {
        double in;
        int out;
    } cases[] = {{-0.5, -1}, {7.49, 7}, {1e12, 2147483647}};
    for (const auto& c : cases) {
        in = c.in;
        EXPECT_TRUE(converter.Run());
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(Gain, MultipliesByTheFactor)
{
    Wiring<double> wires;
    Gain<double> gain;
    gain.m_Gain = -2.5;
    // The factor, the input and the product -10 are all exact in binary, so an exact comparison is
    // sound.
    wires.Bind(gain.input) = 4.0;
    double& out = wires.Bind(gain.output);
    EXPECT_TRUE(gain.Run());
    EXPECT_EQ(out, -10.0);
}

TEST(Sub, SubtractsEveryNegInputInBusOrder)
{
    Wiring<double> wires;
    Sub<double> sub;
    wires.Bind(sub.pos) = 1.0;
    double& out = wires.Bind(sub.output);
    EXPECT_TRUE(sub.Run()); // empty neg bus: output is pos
    EXPECT_EQ(out, 1.0);

    // The bus is sized after a firing, and the earlier bindings of pos and output still serve: 1.0
    // - 0.25 - 0.5 = 0.25.
    sub.neg.Initialize(2);
    wires.Bind(sub.neg[0]) = 0.25;
    wires.Bind(sub.neg[1]) = 0.5;
    EXPECT_TRUE(sub.Run());
    EXPECT_EQ(out, 0.25);
}

TEST(Fork, CopiesTheInputToEveryOutput)
{
    Wiring<double> wires;
    Fork<CircularBuffer<double>> fork;
    fork.output.Initialize(3);
    wires.Bind(fork.input) = 3.75;
    double* outs[3];
    for (size_t i = 0; i < 3; ++i) {
        // Each output has an item of its own, so its address is kept to check every copy
        // separately.
        outs[i] = &wires.Bind(fork.output[i]);
    }
    EXPECT_TRUE(fork.Run());
    for (double* p : outs) {
        EXPECT_EQ(*p, 3.75);
    }
}

// A multiplexer with its wiring, for tests that call Build first; out is null until then.
class MuxTest : public testing::Test {
protected:
    // Gives input i the value 10 + i, so the output tells which input was picked. Setup is left to
    // the test, because one test needs it to fail.
    void Build(size_t nInputs)
    {
        mux.input.Initialize(nInputs);
        for (size_t i = 0; i < nInputs; ++i) {
            wires.Bind(mux.input[i]) = 10.0 + static_cast<double>(i);
        }
        out = &wires.Bind(mux.output);
    }

    // Members are destroyed in reverse order, so the wiring outlives the multiplexer whose ports
    // are bound through it.
    Wiring<double> wires;
    Mux<CircularBuffer<double>> mux;
    double* out = nullptr;
};

TEST_F(MuxTest, PassesTheSelectedInput)
{
    Build(4);
    EXPECT_TRUE(mux.Setup());
    for (int control : {0, 3, 1}) {
        mux.control = control;
        EXPECT_TRUE(mux.Run());
        EXPECT_EQ(*out, 10.0 + control);
    }
}

// One text per failing firing; the output keeps its last value, and the
// multiplexer recovers as soon as the control is back in range.
TEST_F(MuxTest, ControlOutOfRangeFailsWithTheRangeText)
{
    // The text uses the singular for 0 and 1 inputs and the plural from 2 on. The upper end of the
    // range is the input count less one, so 16 is already out of range with 16 inputs, and an
    // empty bus reports [0,-1].
    const struct {
        size_t nInputs;
        int control;
        const char* text;
    } cases[] = {
        {1, 5,
         "Control input signal value is equal to 5.  There is 1 input connected.  "
         "The valid control input range is [0,0].\n"},
        {8, -1,
         "Control input signal value is equal to -1.  There are 8 inputs connected.  "
         "The valid control input range is [0,7].\n"},
        {16, 16,
         "Control input signal value is equal to 16.  There are 16 inputs connected.  "
         "The valid control input range is [0,15].\n"},
        {2, std::numeric_limits<int>::min(),
         "Control input signal value is equal to -2147483648.  There are 2 inputs connected.  "
         "The valid control input range is [0,1].\n"},
        {0, 0,
         "Control input signal value is equal to 0.  There is 0 input connected.  "
         "The valid control input range is [0,-1].\n"},
    };
    for (const auto& c : cases) {
        // Every row gets its own wiring and multiplexer, as the number of inputs differs; the
        // fixture's members are not used here.
        Wiring<double> wires;
        Mux<CircularBuffer<double>> m;
        m.input.Initialize(c.nInputs);
        for (size_t i = 0; i < c.nInputs; ++i) {
            wires.Bind(m.input[i]) = 1.0;
        }
        double& output = wires.Bind(m.output);
        // Differs from the 1.0 on every input, so a failed firing that still copied an item would
        // show.
        output = 42.0;
        m.control = c.control;
        bool ok = true;
        EXPECT_EQ(StderrOf([&] { ok = m.Run(); }), c.text);
        EXPECT_FALSE(ok);
        EXPECT_EQ(output, 42.0);
        // Run's two halves: Select fails silently, the report posts the text.
        EXPECT_EQ(StderrOf([&] { ok = m.Select(); }), "");
        EXPECT_FALSE(ok);
        EXPECT_EQ(output, 42.0);
        EXPECT_EQ(StderrOf([&] { m.ReportControlRange(); }), c.text);
        // With no inputs there is no valid control value, so recovery can't be tried for that row.
        if (c.nInputs > 0) {
            m.control = 0;
            EXPECT_TRUE(m.Run());
            EXPECT_EQ(output, 1.0);
            output = 42.0;
            EXPECT_TRUE(m.Select());
            EXPECT_EQ(output, 1.0);
            // The report checks the range itself and prints nothing when the control is valid.
            EXPECT_EQ(StderrOf([&] { m.ReportControlRange(); }), "");
        }
    }
}

TEST_F(MuxTest, BlockSizeBelowOneFailsSetupAndLeavesRates)
{
    Build(2);
    for (int blockSize : {0, -3}) {
        mux.BlockSize = blockSize;
        bool ok = true;
        EXPECT_EQ(StderrOf([&] { ok = mux.Setup(); }), "BlockSize must be >= 1\n");
        EXPECT_FALSE(ok);
        // Build doesn't call Setup, so a rate of 1 is the one from before the failed call.
        EXPECT_EQ(mux.output.GetRate(), 1u);
        EXPECT_EQ(mux.input[1].GetRate(), 1u);
    }
}

TEST(Mux, BlockSizeSetsRatesAndMovesThatManyItems)
{
    double in0[3] = {1, 2, 3};
    double in1[3] = {4, 5, 6};
    double outStorage[3] = {};
    Mux<CircularBuffer<double>> mux;
    mux.input.Initialize(2);
    mux.BlockSize = 3;
    // The block size has to be set before Setup, which turns it into the rates and the history
    // depth checked below.
    ASSERT_TRUE(mux.Setup());
    EXPECT_EQ(mux.output.GetRate(), 3u);
    EXPECT_EQ(mux.input[0].GetHistoryDepth(), 3u);
    mux.input[0].SetBuffer(in0, 3, 3, 0);
    // The last argument is the start position. Input 1 begins at its second item and wraps round,
    // so a block of three is read as 5, 6, 4 and not as 4, 5, 6.
    mux.input[1].SetBuffer(in1, 3, 3, 1);
    mux.output.SetBuffer(outStorage, 3, 3, 0);
    mux.control = 1;
    EXPECT_TRUE(mux.Run());
    EXPECT_EQ(outStorage[0], 5);
    EXPECT_EQ(outStorage[1], 6);
    EXPECT_EQ(outStorage[2], 4);
}

TEST(ConstUnTimed, DefaultsToZeroAndEmitsValueFromTheFirstFiring)
{
    Wiring<double> wires;
    ConstUnTimed<double> constant;
    EXPECT_EQ(constant.Value, 0.0);
    EXPECT_EQ(constant.m_iInitialDelay, 0);
    double& out = wires.Bind(constant.output);
    constant.Value = 3.5;
    // With a delay of 0 there are no leading zeros, so the first firing already emits Value.
    ASSERT_TRUE(constant.Initialize());
    EXPECT_TRUE(constant.Run());
    EXPECT_EQ(out, 3.5);
    constant.Value = -1.0; // read at every firing
    EXPECT_TRUE(constant.Run());
    EXPECT_EQ(out, -1.0);
}

TEST(ConstUnTimed, InitialDelayWritesZerosAndRestartsOnInitialize)
{
    Wiring<double> wires;
    ConstUnTimed<double> constant;
    double& out = wires.Bind(constant.output);
    constant.Value = 7.0;
    constant.m_iInitialDelay = 2;
    const double expected[] = {0.0, 0.0, 7.0, 7.0};
    // The second cycle shows that Initialize restarts the count: the delay was used up in the
    // first cycle, yet two zeros come again before the 7s.
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(constant.Initialize());
        for (double e : expected) {
            // Overwrites the item before each firing, so an expected 0 or 7 must come from this
            // Run and not from the one before.
            out = -99.0;
            EXPECT_TRUE(constant.Run());
            EXPECT_EQ(out, e) << "cycle " << cycle;
        }
    }
}

TEST(ConstUnTimed, NegativeDelayFailsInitializeAndUpdate)
{
    ConstUnTimed<double> constant;
    // No port is bound, because both calls reject the delay without needing an output.
    constant.m_iInitialDelay = -1;
    bool ok = true;
    EXPECT_EQ(StderrOf([&] { ok = constant.Initialize(); }), "InitialDelay must be >= 0\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(StderrOf([&] { ok = constant.UpdateDynamicParameters(); }),
              "InitialDelay must be >= 0\n");
    EXPECT_FALSE(ok);
}

// The way the models drive a selector: constant, rounding converter onto an
// int wire, control loaded into the multiplexer just before it runs.
TEST(PrimitiveBlocks, SelectorChainPicksTheRoundedVariant)
{
    Wiring<double> wires;
    Wiring<int> ints;
    ConstUnTimed<double> selector;
    DoubleToInt toInt;
    CircularBuffer<int> controlWire;
    Mux<CircularBuffer<double>> mux;
    // Connect puts both ports on one wire, so the item that the producer writes is the one the
    // consumer reads.
    wires.Connect(selector.output, toInt.input);
    ints.Connect(toInt.output, controlWire);
    mux.input.Initialize(3);
    for (size_t i = 0; i < 3; ++i) {
        wires.Bind(mux.input[i]) = 100.0 * static_cast<double>(i);
    }
    double& out = wires.Bind(mux.output);
    ASSERT_TRUE(mux.Setup());
    // 1.5 rounds to 2 and picks 200, and 0.4 rounds to 0 and picks 0. -0.5 rounds away from zero
    // to -1, which is out of range, so Run fails and the output keeps the 0 of the row before. 1.0
    // then picks 100, which shows the recovery.
    const struct {
        double value;
        bool ok;
        double out;
    } cases[] = {{1.5, true, 200.0}, {0.4, true, 0.0}, {-0.5, false, 0.0}, {1.0, true, 100.0}};
    for (const auto& c : cases) {
        selector.Value = c.value;
        ASSERT_TRUE(selector.Initialize());
        selector.Run();
        toInt.Run();
        // The control is a plain member and not a port, so it must be copied after the converter
        // has run and before the multiplexer does; otherwise the selection of the previous row
        // would be used.
        mux.control = controlWire[0];
        bool ok = true;
        // The capture keeps the range message of the failing row out of the test output; its text
        // is not compared here.
        StderrOf([&] { ok = mux.Run(); });
        EXPECT_EQ(ok, c.ok) << c.value;
        EXPECT_EQ(out, c.out) << c.value;
    }
}

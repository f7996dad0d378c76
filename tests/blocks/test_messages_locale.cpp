// The numbers in the blocks' messages are written as in the C locale
// whatever locale the host has set, C or C++ (std::locale::global): 1.5,
// never 1,5; 12345, never 12.345.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BiquadCascade.h"
#include "DecimalCommaLocale.h"
#include "PrimitiveBlocks.h"
#include "ProcessSupport.h"
#include "Trig.h"
#include "Wiring.h"

namespace QuorvelixModelBuilder {
namespace {

using QvTest::StderrOf;
using Wire = QvTest::Wire<double>;

// The text a function block posts for one input sample.
template <class Block>
std::string TrigText(double x)
{
    Block block;
    Wire in, out;
    in.Bind(block.m_dInput);
    out.Bind(block.m_dOutput);
    // Outside the capture, so the returned text holds only what Run posts; it is empty if the
    // input is accepted.
    block.Initialize();
    in.value = x;
    return StderrOf([&] { block.Run(); });
}

// The text a cascade posts from Initialize with these taps and outputs.
std::string CascadeText(std::vector<double> taps, size_t outputs)
{
    BiquadCascade cascade;
    cascade.m_pTaps = taps.data();
    cascade.m_iNumTaps = static_cast<int>(taps.size());
    cascade.m_dOutput.Initialize(outputs);
    // Sized in full before any binding, because growing the vector later would move wires that are
    // already bound. Wire 0 is the input and output k uses wire k + 1.
    std::vector<Wire> wires(outputs + 1);
    wires[0].Bind(cascade.m_dInput);
    for (size_t k = 0; k < outputs; ++k) {
        wires[k + 1].Bind(cascade.m_dOutput[k]);
    }
    // Only the text matters to the callers, which all pass settings that make Initialize fail.
    return StderrOf([&] { cascade.Initialize(); });
}

// n pure-gain biquads, D0 of number `zeroD0` (from 1; 0 for none) zero.
std::vector<double> Biquads(size_t n, size_t zeroD0 = 0)
{
    // For n = 3 and zeroD0 = 2 the D0 values are 1, 0, 1. The count from 1 matches the biquad
    // number in the message.
    std::vector<double> taps;
    for (size_t b = 1; b <= n; ++b) {
        taps.insert(taps.end(), {1.0, 0.0, 0.0, b == zeroD0 ? 0.0 : 1.0, 0.0, 0.0});
    }
    return taps;
}

TEST(BlockMessages, NumbersInTheCLocale)
{
    // The numbers have a decimal part or at least four digits, so a decimal comma or grouped
    // digits would show. 12345 taps are refused because 12345 = 6 * 2057 + 3. The texts are
    // functions, not strings, so each can be produced once per locale.
    const struct {
        const char* what;
        std::function<std::string()> text;
        const char* expected;
    } cases[] = {
        {"asin", [] { return TrigText<TrigAsin>(1.5); }, "Asin magnitude |1.5| exceed 1.0 .\n"},
        {"sinh", [] { return TrigText<TrigSinh>(-1234.5); },
         "Sinh input magnitude |-1234.5| exceed 710.476 .\n"},
        {"sin", [] { return TrigText<TrigSin>(1.25e15); },
         "Sin magnitude |1.25e+15| exceed 3.753e+14 radians.\n"},
        {"asinh", [] { return TrigText<TrigAsinh>(-123456789.0); },
         "Asinh input -1.23457e+08 is less than -6.71089e+07. \n"},
        {"cascade taps", [] { return CascadeText(std::vector<double>(12345, 1.0), 1); },
         "The number of parameter taps must not be zero and must be a multiple of 6 taps. "
         "There are currently 12345 taps.\n"},
        {"cascade D0", [] { return CascadeText(Biquads(1500, 1234), 1); },
         "The D0 coefficient for biquad number 1234 cannot be zero. \n"},
        {"cascade outputs", [] { return CascadeText(Biquads(1000), 1001); },
         "The number of outputs must be less than or equal to the number of biquads in the "
         "cascade.  Currently, there are 1001 outputs and 1000 biquads.\n"},
        {"multiplexer", [] { return MuxControlRangeMessage(-12345, 1234) + "\n"; },
         "Control input signal value is equal to -12345.  There are 1234 inputs connected.  "
         "The valid control input range is [0,1233].\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Checked before the locale changes, so a wrong expected text is not mistaken for a locale
        // effect.
        EXPECT_EQ(c.text(), c.expected) << "in the C locale";
        // Lives for the rest of this round only, as the next case starts by expecting the C locale
        // again.
        const QvTest::DecimalCommaLocale locale;
        // A host without such a locale ends the test as skipped, not failed.
        if (!locale.IsSet())
            GTEST_SKIP() << QvTest::kNoDecimalCommaLocale;
        EXPECT_EQ(c.text(), c.expected) << "in a locale with a decimal comma";
    }
}

} // namespace
} // namespace QuorvelixModelBuilder

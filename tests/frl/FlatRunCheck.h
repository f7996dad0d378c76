// The flat Run of a generated model against the blocks' own Run: the same
// input through two instances set up alike, one taking the flat path (and
// leaving it part way through), the other through the blocks from the start.
// A second Setup leaves the flat path without touching any state, so the
// outputs must be the same doubles, bit for bit.
#ifndef QUORVELIX_TESTS_FLATRUNCHECK_H
#define QUORVELIX_TESTS_FLATRUNCHECK_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace QvFlatRun {

// A +-0.5 NRZ pattern of 16 samples per bit with irregular transitions.
inline std::vector<double> Pattern(std::size_t samples)
{
    std::vector<double> wave(samples);
    unsigned state = 7;
    for (std::size_t i = 0; i < samples; ++i) {
        if (i % 16 == 0) {
            state = state * 1103515245u + 12345u;
        }
        wave[i] = (state >> 30) & 1u ? 0.5 : -0.5;
    }
    return wave;
}

template <class Model>
std::vector<double> Outputs(void (*configure)(Model&), const std::vector<double>& input,
                            bool flatFirst, std::size_t leaveFlatAt)
{
    Model m;
    double in = 0.0;
    double out = 0.0;
    m.rx_in.SetBuffer(&in, 1, 1, 0);
    m.rx_out.SetBuffer(&out, 1, 1, 0);
    configure(m);
    EXPECT_TRUE(m.Setup());
    EXPECT_TRUE(m.Initialize());
    if (!flatFirst) {
        EXPECT_TRUE(m.Setup());
    }
    std::vector<double> result;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (flatFirst && i == leaveFlatAt) {
            EXPECT_TRUE(m.Setup());
        }
        in = input[i];
        EXPECT_TRUE(m.Run());
        result.push_back(out);
    }
    EXPECT_TRUE(m.Finalize());
    return result;
}

template <class Model>
void ExpectFlatRunEqualsBlockRun(void (*configure)(Model&))
{
    const std::vector<double> input = Pattern(3000);
    const std::vector<double> blocks = Outputs<Model>(configure, input, false, 0);
    const std::vector<double> flat = Outputs<Model>(configure, input, true, 2000);
    ASSERT_EQ(blocks.size(), flat.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        differing += std::memcmp(&blocks[i], &flat[i], sizeof(double)) != 0 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
    // The pattern reaches the output: the comparison is not of silence.
    double energy = 0.0;
    for (double y : flat) {
        energy += y * y;
    }
    EXPECT_GT(energy, 1.0);
}

} // namespace QvFlatRun

#endif

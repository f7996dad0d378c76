// The flat Run of a generated model against the blocks' own Run: the same
// input through two instances set up alike, one taking the flat path (and
// leaving it part way through), the other through the blocks from the start.
// A second Setup leaves the flat path without touching any state, so the
// outputs must be the same doubles, bit for bit. Also the generated models'
// shared test pieces: the fewest samples per bit a model sets up with, and
// the texts its failing runs post.
#ifndef QUORVELIX_FLATRUNCHECK_H
#define QUORVELIX_FLATRUNCHECK_H

#include "BoundModel.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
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

// Setup succeeds from Model::kMinSamplesPerBit on and fails below it, each
// failure saying why on standard error and each success nothing; a model
// that sets up also runs. So the count AMI_Init refuses before Setup is
// exactly the count Setup fails on.
template <class Model>
void ExpectSetupSucceedsExactlyFromTheFewestSamplesPerBit(const std::vector<int>& counts)
{
    for (int samplesPerBit : counts) {
        SCOPED_TRACE(samplesPerBit);
        QvTest::BoundModel<Model> m;
        m.model.Samples_Per_Bit = samplesPerBit;
        testing::internal::CaptureStderr();
        const bool ok = m.model.Setup();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, samplesPerBit >= Model::kMinSamplesPerBit);
        EXPECT_EQ(err.empty(), ok) << err;
        if (ok) {
            EXPECT_TRUE(m.model.Initialize());
            m.Run(Pattern(3 * static_cast<std::size_t>(samplesPerBit)));
            EXPECT_TRUE(m.model.Finalize());
        }
    }
}

// What a multiplexer posts on standard error when its control selects none
// of its inputs.
inline std::string MultiplexerRangeText(const std::string& control, int inputs)
{
    return "Control input signal value is equal to " + control + ".  There are " +
           std::to_string(inputs) + " inputs connected.  The valid control input range is [0," +
           std::to_string(inputs - 1) + "].\n";
}

// The text count times over.
inline std::string Times(std::size_t count, const std::string& text)
{
    std::string all;
    for (std::size_t i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

// Two Runs of a model with these settings: each fails, and the standard
// error stream of each gets exactly the expected texts.
template <class Model>
void ExpectEveryRunFailsSaying(const std::vector<std::pair<double Model::*, double>>& settings,
                               const std::string& expected)
{
    QvTest::BoundModel<Model> m;
    for (const auto& [member, value] : settings) {
        m.model.*member = value;
    }
    ASSERT_TRUE(m.model.Setup());
    ASSERT_TRUE(m.model.Initialize());
    for (int run = 0; run < 2; ++run) {
        testing::internal::CaptureStderr();
        m.in = 0.5;
        EXPECT_FALSE(m.model.Run());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
    EXPECT_TRUE(m.model.Finalize());
}

template <class Model>
std::vector<double> Outputs(void (*configure)(Model&), const std::vector<double>& input,
                            bool flatFirst, std::size_t leaveFlatAt)
{
    QvTest::BoundModel<Model> m;
    configure(m.model);
    EXPECT_TRUE(m.model.Setup());
    EXPECT_TRUE(m.model.Initialize());
    if (!flatFirst) {
        EXPECT_TRUE(m.model.Setup());
    }
    std::vector<double> result;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (flatFirst && i == leaveFlatAt) {
            EXPECT_TRUE(m.model.Setup());
        }
        m.in = input[i];
        EXPECT_TRUE(m.model.Run());
        result.push_back(m.out);
    }
    EXPECT_TRUE(m.model.Finalize());
    return result;
}

// The same input in whole blocks through RunSamples, the blocks' sizes
// uneven and on both sides of the filters' chunk.
template <class Model>
std::vector<double> BlockOutputs(void (*configure)(Model&), const std::vector<double>& input)
{
    QvTest::BoundModel<Model> m;
    configure(m.model);
    EXPECT_TRUE(m.model.Setup());
    EXPECT_TRUE(m.model.Initialize());
    EXPECT_TRUE(m.model.CanRunSamples());
    std::vector<double> result = input;
    const std::size_t sizes[] = {700, 256, 1, 255, 257, 0, 1000};
    std::size_t done = 0;
    for (std::size_t k = 0; done < result.size(); ++k) {
        const std::size_t n = std::min(sizes[k % std::size(sizes)], result.size() - done);
        m.model.RunSamples(result.data() + done, static_cast<long>(n));
        done += n;
        if (n > 0) {
            EXPECT_EQ(m.out, result[done - 1]);
        }
    }
    EXPECT_TRUE(m.model.Finalize());
    return result;
}

template <class Model>
void ExpectFlatRunEqualsBlockRun(void (*configure)(Model&))
{
    const std::vector<double> input = Pattern(3000);
    const std::vector<double> blocks = Outputs<Model>(configure, input, false, 0);
    const std::vector<double> flat = Outputs<Model>(configure, input, true, 2000);
    const std::vector<double> whole = BlockOutputs<Model>(configure, input);
    ASSERT_EQ(blocks.size(), flat.size());
    ASSERT_EQ(blocks.size(), whole.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        differing += std::memcmp(&blocks[i], &flat[i], sizeof(double)) != 0 ? 1 : 0;
        differing += std::memcmp(&blocks[i], &whole[i], sizeof(double)) != 0 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
    // The pattern reaches the output: the comparison is not of silence.
    double energy = 0.0;
    for (double y : flat) {
        energy += y * y;
    }
    EXPECT_GT(energy, 1.0);
}

// How many shards of settingsPerShard the settings of the model's table
// (ParameterTable.h) make.
template <class Model>
constexpr std::size_t ShardCount(std::size_t settingsPerShard)
{
    return (QvTest::SettingCount<Model>() + settingsPerShard - 1) / settingsPerShard;
}

// Every setting of the parameters in the model's table (ParameterTable.h),
// in shards of settingsPerShard that CTest runs side by side; this is shard
// number shard of ShardCount. For each setting the flat path (whole blocks
// through RunSamples, several block sizes including single samples through
// Run, and for every third setting a Setup part-way that hands the rest to
// the blocks' own Run) against the blocks' own Run from the start, bit for
// bit.
template <class Model>
void ExpectFlatPathEqualsBlocksForEverySetting(std::size_t shard, std::size_t settingsPerShard)
{
    const std::size_t first = shard * settingsPerShard;
    const std::size_t last = std::min(first + settingsPerShard, QvTest::SettingCount<Model>());
    ASSERT_LT(first, last) << "no settings in shard " << shard;
    const std::size_t samples = 160;
    const std::vector<double> input = Pattern(samples);
    const std::size_t blockSizes[] = {1, 3, 16, 64, 160};
    std::size_t differing = 0;
    double energy = 0.0;
    for (std::size_t index = first; index < last; ++index) {
        const QvTest::Setting setting = QvTest::SettingAt<Model>(index);
        double in = 0.0;
        double out = 0.0;
        auto blocks = std::make_unique<Model>();
        auto flat = std::make_unique<Model>();
        for (Model* m : {blocks.get(), flat.get()}) {
            m->rx_in.SetBuffer(&in, 1, 1, 0);
            m->rx_out.SetBuffer(&out, 1, 1, 0);
            QvTest::Apply(*m, setting);
            ASSERT_TRUE(m->Setup());
            ASSERT_TRUE(m->Initialize());
            std::string message;
            EXPECT_TRUE(m->CheckParameterRanges(message));
            EXPECT_TRUE(m->CanRunSamples());
        }
        ASSERT_TRUE(blocks->Setup()); // leaves the flat path, touches no state
        std::vector<double> expected(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            in = input[i];
            EXPECT_TRUE(blocks->Run());
            expected[i] = out;
        }
        const std::size_t block = blockSizes[index % std::size(blockSizes)];
        const std::size_t switchAt = index % 3 == 0 ? 100 : samples;
        std::vector<double> got = input;
        for (std::size_t i = 0; i < switchAt;) {
            const std::size_t n = std::min(block, switchAt - i);
            if (n == 1) {
                in = input[i];
                EXPECT_TRUE(flat->Run());
                got[i] = out;
            } else {
                flat->RunSamples(got.data() + i, static_cast<long>(n));
            }
            i += n;
        }
        if (switchAt < samples) {
            ASSERT_TRUE(flat->Setup());
            EXPECT_FALSE(flat->CanRunSamples());
            for (std::size_t i = switchAt; i < samples; ++i) {
                in = input[i];
                EXPECT_TRUE(flat->Run());
                got[i] = out;
            }
        }
        EXPECT_TRUE(blocks->Finalize());
        EXPECT_TRUE(flat->Finalize());
        const bool same = std::memcmp(expected.data(), got.data(), samples * sizeof(double)) == 0;
        differing += same ? 0 : 1;
        if (!same && differing <= 3) {
            ADD_FAILURE() << "setting " << index << " (" << QvTest::Describe<Model>(setting)
                          << ") differs";
        }
        for (double y : got) {
            energy += y * y;
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(energy, static_cast<double>(last - first));
}

} // namespace QvFlatRun

#endif

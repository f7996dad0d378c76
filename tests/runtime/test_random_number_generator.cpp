#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "RandomNumberGenerator.h"

using namespace QuorvelixModelBuilder;

namespace {

constexpr double kDivisor = 4294967295.0;

template <typename G>
std::vector<double> Draw(G& generator, size_t n)
{
    std::vector<double> values(n);
    for (double& v : values) {
        v = generator();
    }
    return values;
}

} // namespace

// Published MT19937 outputs for seed 5489: the first draw, and the 10000th,
// which the C++ standard fixes for its default-seeded mt19937.
TEST(CUniform01, FollowsTheStandardMersenneTwister)
{
    CUniform01 uniform(5489);
    EXPECT_EQ(uniform(), 3499211612.0 / kDivisor);
    for (int i = 2; i < 10000; ++i) {
        uniform();
    }
    EXPECT_EQ(uniform(), 4123659995.0 / kDivisor);
}

// Against the standard library's engine for a spread of seeds, including the
// widest 32-bit one.
TEST(CUniform01, MatchesStandardEngineForFixedSeeds)
{
    for (unsigned long seed : {1ul, 7ul, 5489ul, 19650218ul, 4294967295ul}) {
        CUniform01 uniform(seed);
        std::mt19937 reference(static_cast<std::uint32_t>(seed));
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(uniform(), static_cast<double>(reference()) / kDivisor)
                << "seed " << seed << " draw " << i;
        }
    }
}

TEST(CUniform01, InitializeRestartsTheSequence)
{
    CUniform01 uniform(42);
    const std::vector<double> first = Draw(uniform, 5);
    uniform.Initialize(42);
    EXPECT_EQ(Draw(uniform, 5), first);
}

// Seeds are unsigned long: 64 bits on Linux, 32 on Windows. Only the low 32
// bits reach the engine, and a non-zero seed with zero low bits seeds it with
// 0 rather than drawing from the seed generator.
// Only where unsigned long is wider than 32 bits (not on Windows): elsewhere
// no seed lies above 2^32 - 1, and the case would only skip.
#if ULONG_MAX > 0xFFFFFFFFul
TEST(CUniform01, LongSeedsUseTheirLow32Bits)
{
    const unsigned long two32 =
        static_cast<unsigned long>(std::numeric_limits<std::uint32_t>::max()) + 1;
    CUniform01 low(7);
    CUniform01 high(two32 + 7);
    EXPECT_EQ(Draw(low, 10), Draw(high, 10));

    CUniform01 zeroLowBits(two32);
    std::mt19937 reference(0);
    EXPECT_EQ(zeroLowBits(), static_cast<double>(reference()) / kDivisor);
}
#endif

TEST(CUniform01, SeedWidthFollowsThePlatform)
{
#ifdef _WIN32
    EXPECT_EQ(sizeof(unsigned long), 4u);
#else
    EXPECT_EQ(sizeof(unsigned long), 8u);
#endif
}

// Seed 0 takes the next non-zero output of the process-wide seed generator.
TEST(CUniform01, SeedZeroDrawsFromTheSeedGenerator)
{
    std::uint32_t expectedSeeds[2];
    {
        std::lock_guard<std::mutex> lock(gRandomSeedGenLock);
        gRandomSeedGen.seed(2024);
        std::mt19937 copy = gRandomSeedGen;
        expectedSeeds[0] = static_cast<std::uint32_t>(copy());
        expectedSeeds[1] = static_cast<std::uint32_t>(copy());
    }
    ASSERT_NE(expectedSeeds[0], 0u);
    ASSERT_NE(expectedSeeds[1], 0u);
    CUniform01 a(0);
    CUniform01 b(0);
    CUniform01 refA(expectedSeeds[0]);
    CUniform01 refB(expectedSeeds[1]);
    const std::vector<double> drawsA = Draw(a, 5);
    EXPECT_EQ(drawsA, Draw(refA, 5));
    EXPECT_EQ(Draw(b, 5), Draw(refB, 5));
    EXPECT_NE(drawsA, Draw(b, 5));
}

TEST(CUniform, ScalesTheUnitSource)
{
    CUniform01 unit(99);
    CUniform shifted(-0.5, 0.5, 99);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(shifted(), unit() * 1.0 + -0.5);
    }
    CUniform byDefault;
    CUniform01 reference(5489);
    EXPECT_EQ(byDefault(), reference());

    CUniform reinit(0.0, 1.0, 1);
    reinit.Initialize(2.0, 6.0, 99);
    CUniform01 unit2(99);
    EXPECT_EQ(reinit(), unit2() * 4.0 + 2.0);
}

TEST(CNormal, SameSeedSameSequenceAndVarianceScales)
{
    CNormal a(0.0, 1.0, 5489);
    CNormal b(0.0, 1.0, 5489);
    CNormal wide(0.0, 4.0, 5489);
    CNormal byDefault;
    for (int i = 0; i < 1000; ++i) {
        const double x = a();
        ASSERT_EQ(b(), x);
        ASSERT_EQ(byDefault(), x);
        ASSERT_DOUBLE_EQ(wide(), 2.0 * x);
    }
}

// The polar method on the pair (u, v): the second uniform's variate comes
// first, the first one's is cached; pairs outside the unit circle are redrawn.
TEST(CNormal, PolarMethodOrderAndCache)
{
    CUniform source(-1.0, 1.0, 777);
    CNormal normal(3.0, 2.0, 777);
    for (int pair = 0; pair < 50; ++pair) {
        double u = 0.0, v = 0.0, s = 0.0;
        do {
            u = source();
            v = source();
            s = u * u + v * v;
        } while (s >= 1.0);
        const double f = std::sqrt((-2.0 * 2.0) * std::log(s) / s);
        ASSERT_EQ(normal(), 3.0 + v * f);
        ASSERT_EQ(normal(), 3.0 + u * f);
    }
}

TEST(CNormal, InitializeDiscardsThePendingCachedValue)
{
    CNormal normal(0.0, 1.0, 11);
    const double first = normal();
    normal(); // the cached partner
    normal(); // leaves a cached value pending
    normal.Initialize(0.0, 1.0, 11);
    EXPECT_EQ(normal(), first);
}

TEST(CNormal, LongRunStatistics)
{
    CNormal normal(1.0, 0.25, 5489);
    const int n = 200000;
    double sum = 0.0, sumSq = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = normal();
        sum += x;
        sumSq += x * x;
    }
    const double mean = sum / n;
    const double variance = sumSq / n - mean * mean;
    EXPECT_NEAR(mean, 1.0, 0.01);
    EXPECT_NEAR(variance, 0.25, 0.01);
}

TEST(CNegativeExpntl, MinusLogOfTheUnitSourceTimesMean)
{
    CUniform01 unit(31);
    CNegativeExpntl exponential(2.5, 31);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(exponential(), -std::log(unit()) * 2.5);
    }
    CNegativeExpntl byDefault;
    CUniform01 reference(5489);
    EXPECT_EQ(byDefault(), -std::log(reference()));

    exponential.Initialize(1.0, 31);
    CUniform01 unit2(31);
    EXPECT_EQ(exponential(), -std::log(unit2()));
}

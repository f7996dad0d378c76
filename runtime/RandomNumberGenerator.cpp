/*
 * Turns the raw 32-bit output of a Mersenne Twister into uniform, Gaussian and exponential
 * variates. CUniform01 holds the engine; CUniform scales its output, CNormal draws pairs from a
 * CUniform, and CNegativeExpntl takes the logarithm of a CUniform01 value. Seeds pass down the
 * same chain to CUniform01::Initialize, where seed 0 is replaced by a draw from a shared, locked
 * generator. Default constructors use a fixed seed, so their sequences repeat from run to run.
 */
#include "RandomNumberGenerator.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace QuorvelixModelBuilder {

namespace {

constexpr unsigned long kDefaultSeed = 5489;

std::uint32_t s_WallClockSeed()
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu);
}

} // namespace

std::mt19937 gRandomSeedGen(s_WallClockSeed());
std::mutex gRandomSeedGenLock; // constexpr constructor: ready before any dynamic initialiser

CUniform01::CUniform01(unsigned long seed)
{
    Initialize(seed);
}

void CUniform01::Initialize(unsigned long seed)
{
    // Taken for every seed, not only 0, so generator creation is serialised.
    std::lock_guard<std::mutex> lock(gRandomSeedGenLock);
    std::uint32_t engineSeed = static_cast<std::uint32_t>(seed & 0xFFFFFFFFul);
    if (seed == 0) {
        do {
            engineSeed = static_cast<std::uint32_t>(gRandomSeedGen());
        } while (engineSeed == 0);
    }
    m_Engine.seed(engineSeed);
}

double CUniform01::operator()()
{
    return static_cast<double>(m_Engine()) / 4294967295.0;
}

CUniform::CUniform() : CUniform(0.0, 1.0, kDefaultSeed) {}

CUniform::CUniform(double a, double b, unsigned long seed)
    : m_Uniform01(seed), m_dRange(b - a), m_dLow(a)
{
}

void CUniform::Initialize(double a, double b, unsigned long seed)
{
    m_dRange = b - a;
    m_dLow = a;
    m_Uniform01.Initialize(seed);
}

double CUniform::operator()()
{
    return m_Uniform01() * m_dRange + m_dLow;
}

CNormal::CNormal() : CNormal(0.0, 1.0, kDefaultSeed) {}

CNormal::CNormal(double mean, double variance, unsigned long seed)
    : m_dMean(mean), m_dVariance(variance), m_dCached(0.0), m_bHasCached(false),
      m_Uniform(-1.0, 1.0, seed)
{
}

void CNormal::Initialize(double mean, double variance, unsigned long seed)
{
    // A variate left from the old seed, mean and variance would otherwise be the first result
    // after re-seeding.
    m_bHasCached = false;
    m_dMean = mean;
    m_dVariance = variance;
    m_Uniform.Initialize(-1.0, 1.0, seed);
}

double CNormal::operator()()
{
    if (m_bHasCached) {
        m_bHasCached = false;
        return m_dCached;
    }
    double u = 0.0;
    double v = 0.0;
    double s = 0.0;
    // Keeps only points inside the unit circle, where log(s) is negative and the root below is
    // real. s cannot be 0: the uniform's divisor is odd, so no engine output maps to exactly 0 on
    // [-1, 1].
    do {
        u = m_Uniform();
        v = m_Uniform();
        s = u * u + v * v;
    } while (s >= 1.0);
    // The variance sits inside the root, so f scales by the standard deviation: u = v = 0.5 gives
    // s = 0.5, and variance 4 then gives f of about 3.33.
    const double f = std::sqrt((-2.0 * m_dVariance) * std::log(s) / s);
    m_dCached = m_dMean + u * f;
    m_bHasCached = true;
    return m_dMean + v * f;
}

CNegativeExpntl::CNegativeExpntl() : CNegativeExpntl(1.0, kDefaultSeed) {}

CNegativeExpntl::CNegativeExpntl(double mean, unsigned long seed) : m_Uniform01(seed), m_dMean(mean)
{
}

void CNegativeExpntl::Initialize(double mean, unsigned long seed)
{
    m_dMean = mean;
    m_Uniform01.Initialize(seed);
}

double CNegativeExpntl::operator()()
{
    // The logarithm of a value up to 1 is never positive, hence the minus: uniform 0.5 with mean 2
    // gives about 1.386.
    return -std::log(m_Uniform01()) * m_dMean;
}

} // namespace QuorvelixModelBuilder

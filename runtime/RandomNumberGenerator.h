// Random-number generators, each owning its own 32-bit Mersenne Twister, so
// instances never share a sequence. Seeds are unsigned long: 64 bits on Linux,
// 32 bits on Windows; only the low 32 bits seed the engine.
#ifndef QUORVELIX_RANDOMNUMBERGENERATOR_H
#define QUORVELIX_RANDOMNUMBERGENERATOR_H

#include <mutex>
#include <random>

namespace QuorvelixModelBuilder {

// Supplies seeds to generators created or re-seeded with seed 0. Seeded from
// the wall clock (whole seconds, low 32 bits) when the library loads; every
// use is under gRandomSeedGenLock.
extern std::mt19937 gRandomSeedGen;
extern std::mutex gRandomSeedGenLock;

// Uniform on the closed interval [0, 1]: engine output / (2^32 - 1).
class CUniform01 {
public:
    explicit CUniform01(unsigned long seed);
    // Seed 0 draws a non-zero seed from gRandomSeedGen; any other seed uses
    // its low 32 bits. Restarts the sequence as if newly built.
    void Initialize(unsigned long seed);
    double operator()();

private:
    std::mt19937 m_Engine;
};

// Uniform on [a, b].
class CUniform {
public:
    CUniform();
    CUniform(double a, double b, unsigned long seed);
    void Initialize(double a, double b, unsigned long seed);
    double operator()();

private:
    CUniform01 m_Uniform01;
    double m_dRange;
    double m_dLow;
};

// Gaussian by the polar method; each accepted pair gives two variates, the
// second uniform's first and the first uniform's cached for the next call.
class CNormal {
public:
    CNormal();
    CNormal(double mean, double variance, unsigned long seed);
    void Initialize(double mean, double variance, unsigned long seed);
    double operator()();

private:
    double m_dMean;
    double m_dVariance;
    double m_dCached;
    bool m_bHasCached;
    CUniform m_Uniform;
};

// Exponential with the given mean: -ln(uniform) * mean.
class CNegativeExpntl {
public:
    CNegativeExpntl();
    CNegativeExpntl(double mean, unsigned long seed);
    void Initialize(double mean, unsigned long seed);
    double operator()();

private:
    CUniform01 m_Uniform01;
    double m_dMean;
};

} // namespace QuorvelixModelBuilder

#endif

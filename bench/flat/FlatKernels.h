// The arithmetic of the models' filters as plain loops over plain arrays,
// for the benchmarks' flat reference loops: the same operations in the same
// order as the blocks, with the coefficients copied out of blocks that a
// model instance has designed (so the outputs can be compared bit for bit).
#ifndef QUORVELIX_BENCH_FLATKERNELS_H
#define QUORVELIX_BENCH_FLATKERNELS_H

#include "BesselLPF.h"
#include "FIR.h"
#include "SDomainIIR.h"
#include "TypeConverter.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace QvBench {

// A cascade of direct-form II biquads (N0 N1 N2 D0 D1 D2 per section, D0 = 1).
class FlatCascade {
public:
    explicit FlatCascade(const QuorvelixModelBuilder::SDomainIIR& filter)
        : m_c(filter.m_pTaps, filter.m_pTaps + 6 * filter.m_iNumBiquads),
          m_s1(filter.m_iNumBiquads, 0.0),
          m_s2(filter.m_iNumBiquads, 0.0),
          m_negate(filter.m_dGain < 0.0)
    {
    }

    double Step(double x)
    {
        for (std::size_t b = 0; b < m_s1.size(); ++b) {
            const double* c = &m_c[6 * b];
            const double w = (x - c[4] * m_s1[b]) - c[5] * m_s2[b];
            const double y = (c[0] * w + c[1] * m_s1[b]) + c[2] * m_s2[b];
            m_s2[b] = m_s1[b];
            m_s1[b] = w;
            x = y;
        }
        return m_negate ? -x : x;
    }

private:
    std::vector<double> m_c;
    std::vector<double> m_s1;
    std::vector<double> m_s2;
    bool m_negate;
};

// A direct-form convolution over a circular delay line, newest input at the
// delay index, tap k against the input k samples back.
class FlatConvolution {
public:
    explicit FlatConvolution(const QuorvelixModelBuilder::BesselLPF& filter)
        : m_taps(filter.m_DesignedTaps),
          m_line(filter.m_DelayLine),
          m_index(static_cast<std::size_t>(filter.m_iDelayIndex))
    {
    }

    double Step(double x)
    {
        const std::size_t m = m_taps.size();
        m_line[m_index] = x;
        double y = 0.0;
        for (std::size_t k = 0; k < m - m_index; ++k) {
            y += m_taps[k] * m_line[m_index + k];
        }
        for (std::size_t k = m - m_index; k < m; ++k) {
            y += m_taps[k] * m_line[m_index + k - m];
        }
        m_index = m_index == 0 ? m - 1 : m_index - 1;
        return y;
    }

private:
    std::vector<double> m_taps;
    std::vector<double> m_line;
    std::size_t m_index;
};

// A two-tap FIR filter: t0 x[n] + t1 x[n-1], summed from zero.
class FlatTwoTap {
public:
    explicit FlatTwoTap(const QuorvelixModelBuilder::FIR<double, false>& filter)
        : m_t0(filter.m_Taps[0]), m_t1(filter.m_Taps[1])
    {
    }

    double Step(double x)
    {
        double y = 0.0;
        y += m_t0 * x;
        y += m_t1 * m_previous;
        m_previous = x;
        return y;
    }

private:
    double m_t0;
    double m_t1;
    double m_previous = 0.0;
};

// A*tanh(B*x).
inline double Limit(double x, double b, double a) { return std::tanh(x * b) * a; }

// The input a multiplexer passes for a control value.
inline int Select(double control) { return QuorvelixModelBuilder::RoundToClosestInteger(control); }

} // namespace QvBench

#endif

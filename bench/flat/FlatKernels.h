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

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace QvBench {

// A cascade of direct-form II biquads (N0 N1 N2 D0 D1 D2 per section, D0 = 1).
class FlatCascade {
public:
    explicit FlatCascade(const QuorvelixModelBuilder::SDomainIIR& filter)
        : m_c(filter.m_pTaps, filter.m_pTaps + 6 * filter.m_iNumBiquads),
          m_s1(filter.m_iNumBiquads, 0.0), m_s2(filter.m_iNumBiquads, 0.0),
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
        : m_taps(filter.m_DesignedTaps), m_line(filter.m_DelayLine),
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

// Independent cascades advanced side by side (sections outer, filters
// inner), each with exactly its own sums: what a hand-written loop over a
// bank of filters does to keep the processor busy.
class FlatCascadeBank {
public:
    void Add(const QuorvelixModelBuilder::SDomainIIR& filter)
    {
        m_filters.emplace_back(filter);
        m_sections = std::max(m_sections, filter.m_iNumBiquads);
    }
    std::size_t Size() const { return m_filters.size(); }

    // y[f] = filter f of x[f].
    void Step(const double* x, double* y)
    {
        const std::size_t n = m_filters.size();
        for (std::size_t f = 0; f < n; ++f) {
            y[f] = x[f];
        }
        for (std::size_t b = 0; b < m_sections; ++b) {
            for (std::size_t f = 0; f < n; ++f) {
                Filter& q = m_filters[f];
                if (b >= q.s1.size()) {
                    continue;
                }
                const double* c = &q.c[6 * b];
                const double w = (y[f] - c[4] * q.s1[b]) - c[5] * q.s2[b];
                const double out = (c[0] * w + c[1] * q.s1[b]) + c[2] * q.s2[b];
                q.s2[b] = q.s1[b];
                q.s1[b] = w;
                y[f] = out;
            }
        }
        for (std::size_t f = 0; f < n; ++f) {
            if (m_filters[f].negate) {
                y[f] = -y[f];
            }
        }
    }

private:
    struct Filter {
        explicit Filter(const QuorvelixModelBuilder::SDomainIIR& filter)
            : c(filter.m_pTaps, filter.m_pTaps + 6 * filter.m_iNumBiquads),
              s1(filter.m_iNumBiquads, 0.0), s2(filter.m_iNumBiquads, 0.0),
              negate(filter.m_dGain < 0.0)
        {
        }
        std::vector<double> c;
        std::vector<double> s1;
        std::vector<double> s2;
        bool negate;
    };
    std::vector<Filter> m_filters;
    std::size_t m_sections = 0;
};

// Convolutions of one length and delay position advanced side by side, the
// taps and delay lines interleaved by filter (tap k of every filter, then
// tap k + 1), each sum in its own order of taps.
class FlatConvolutionBank {
public:
    // Every filter must have the tap count and delay index of the first.
    void Add(const QuorvelixModelBuilder::BesselLPF& filter) { m_filters.push_back(&filter); }
    std::size_t Size() const { return m_n; }

    // Lays the added filters out; call once, after the last Add.
    void Build()
    {
        m_n = m_filters.size();
        m_m = m_filters.empty() ? 0 : m_filters[0]->m_DesignedTaps.size();
        m_index = m_filters.empty() ? 0 : static_cast<std::size_t>(m_filters[0]->m_iDelayIndex);
        m_taps.assign(m_n * m_m, 0.0);
        m_line.assign(m_n * m_m, 0.0);
        for (std::size_t f = 0; f < m_n; ++f) {
            for (std::size_t k = 0; k < m_m; ++k) {
                m_taps[k * m_n + f] = m_filters[f]->m_DesignedTaps[k];
                m_line[k * m_n + f] = m_filters[f]->m_DelayLine[k];
            }
        }
        m_filters.clear();
    }

    // y[f] = filter f of x[f].
    void Step(const double* x, double* y)
    {
        const std::size_t n = m_n;
        const std::size_t m = m_m;
        for (std::size_t f = 0; f < n; ++f) {
            m_line[m_index * n + f] = x[f];
            y[f] = 0.0;
        }
        for (std::size_t k = 0; k < m; ++k) {
            const std::size_t slot = k < m - m_index ? m_index + k : m_index + k - m;
            const double* t = &m_taps[k * n];
            const double* l = &m_line[slot * n];
            for (std::size_t f = 0; f < n; ++f) {
                y[f] += t[f] * l[f];
            }
        }
        m_index = m_index == 0 ? m - 1 : m_index - 1;
    }

private:
    std::vector<const QuorvelixModelBuilder::BesselLPF*> m_filters;
    std::size_t m_n = 0;
    std::size_t m_m = 0;
    std::size_t m_index = 0;
    std::vector<double> m_taps; // tap k of filter f at k * n + f
    std::vector<double> m_line; // slot s of filter f at s * n + f
};

// A*tanh(B*x).
inline double Limit(double x, double b, double a)
{
    return std::tanh(x * b) * a;
}

// The input a multiplexer passes for a control value.
inline int Select(double control)
{
    return QuorvelixModelBuilder::RoundToClosestInteger(control);
}

} // namespace QvBench

#endif

// Rational-rate FIR filter in polyphase form.
#ifndef QUORVELIX_FIR_H
#define QUORVELIX_FIR_H

#include <complex>
#include <cstddef>

#include "BlockReadiness.h"
#include "CircularBuffer.h"
#include "DFModel.h"

namespace QuorvelixModelBuilder {

// Every firing consumes Decimation inputs and produces Interpolation outputs.
// Output m uses polyphase branch (DecimationPhase + m*D) mod I of the taps,
// with input depth - D + (DecimationPhase + m*D) / I as its newest sample.
// The taps belong to the owner. bExportInterface has no effect on behaviour.
template <typename T, bool bExportInterface>
class FIR : public DFModel {
public:
    FIR() = default;
    ~FIR() override { delete[] m_pHistoryStorage; }
    FIR(const FIR&) = delete;
    FIR& operator=(const FIR&) = delete;

    bool Setup() override;
    bool Initialize() override;
    bool Run() override;
    bool Finalize() override;

    // True after a successful Initialize, until Finalize or a new geometry.
    bool IsReady() const { return m_bReady; }
    // A plain filter: one input and one output per firing.
    bool IsPlain() const { return m_Geometry.decimation == 1 && m_Geometry.interpolation == 1; }
    // One firing of a ready plain filter for an owner that holds the wire
    // values itself: takes the input and returns the output, the ports
    // untouched (Run's own plain path).
    T Step(T x);

    CircularBuffer<T> m_input;
    CircularBuffer<T> m_output;
    CircularBuffer<T> m_History; // past inputs, newest at position depth - 1
    T* m_pHistoryStorage = nullptr;
    T* m_Taps = nullptr; // owner's array of m_iNumTaps values
    int m_iNumTaps = 0;
    int Decimation = 1;
    int DecimationPhase = 0;
    int Interpolation = 1;
    int m_iTapsPerPhase = 0;

private:
    // The geometry Setup validated. Initialize and Run use these, so
    // parameters changed after Setup can never index past the history.
    struct Geometry {
        size_t numTaps = 0;
        size_t decimation = 0;
        size_t phase = 0;
        size_t interpolation = 0;
        size_t tapsPerPhase = 0;
        size_t depth = 0;
        bool operator==(const Geometry& o) const
        {
            return numTaps == o.numTaps && decimation == o.decimation && phase == o.phase &&
                   interpolation == o.interpolation && tapsPerPhase == o.tapsPerPhase &&
                   depth == o.depth;
        }
    };

    bool CheckParameters();
    T Branch(size_t phi, size_t pos) const;

    Geometry m_Geometry;
    bool m_bSetupDone = false;
    bool m_bReady = false;
    size_t m_iHistoryCurrent = 0;
};

template <typename T, bool bExportInterface>
bool FIR<T, bExportInterface>::CheckParameters()
{
    bool ok = true;
    auto test = [this, &ok](bool failed, const char* pText) {
        if (failed) {
            DFErrorHandler::PostError(this, pText);
            ok = false;
        }
    };
    test(m_iNumTaps < 1, "There must be at least one Tap");
    test(m_iNumTaps >= 1 && m_Taps == nullptr, "The tap array m_Taps is not set.");
    test(Decimation < 1, "Decimation must be > 0");
    test(DecimationPhase < 0, "DecimationPhase must be >= 0");
    test(DecimationPhase >= Decimation, "DecimationPhase must be < Decimation ratio");
    test(Interpolation < 1, "Interpolation must be > 0");
    return ok;
}

template <typename T, bool bExportInterface>
bool FIR<T, bExportInterface>::Setup()
{
    m_bSetupDone = false;
    if (!CheckParameters()) {
        return false;
    }
    Geometry g;
    g.numTaps = static_cast<size_t>(m_iNumTaps);
    g.decimation = static_cast<size_t>(Decimation);
    g.phase = static_cast<size_t>(DecimationPhase);
    g.interpolation = static_cast<size_t>(Interpolation);
    g.tapsPerPhase = g.numTaps / g.interpolation + (g.numTaps % g.interpolation != 0 ? 1 : 0);
    // Deep enough that the oldest sample a branch reaches stays inside.
    g.depth = g.decimation + g.numTaps / g.interpolation + 1;
    m_input.SetRate(g.decimation);
    m_output.SetRate(g.interpolation);
    m_History.SetRate(g.decimation);
    m_History.SetHistoryDepth(g.depth);
    m_iTapsPerPhase = static_cast<int>(g.tapsPerPhase);
    // A new geometry no longer fits the history built for the old one.
    if (!(g == m_Geometry)) {
        m_bReady = false;
    }
    m_Geometry = g;
    m_bSetupDone = true;
    return true;
}

template <typename T, bool bExportInterface>
bool FIR<T, bExportInterface>::Initialize()
{
    m_bReady = false;
    if (!m_bSetupDone) {
        DFErrorHandler::PostError(this, "Initialize called without a successful Setup.");
        return false;
    }
    const size_t depth = m_Geometry.depth;
    delete[] m_pHistoryStorage;
    m_pHistoryStorage = nullptr;
    m_pHistoryStorage = new T[depth]();
    m_iHistoryCurrent = 0;
    m_History.SetBuffer(m_pHistoryStorage, depth, m_Geometry.decimation, 0);
    m_bReady = true;
    return true;
}

// One output: taps phi, phi + I, phi + 2I, ... against the history from
// position pos backwards; indices past the last tap are skipped.
template <typename T, bool bExportInterface>
T FIR<T, bExportInterface>::Branch(size_t phi, size_t pos) const
{
    const size_t n = m_Geometry.numTaps;
    const size_t step = m_Geometry.interpolation;
    T sum = T();
    size_t tap = phi;
    for (size_t t = 0; t < m_Geometry.tapsPerPhase && tap < n; ++t, tap += step) {
        sum += m_Taps[tap] * m_History[pos - t];
    }
    return sum;
}

template <typename T, bool bExportInterface>
bool FIR<T, bExportInterface>::Run()
{
    if (!m_bReady) {
        return PostRunWithoutInitialize(this);
    }
    if (IsPlain()) {
        m_output[0] = Step(m_input[0]);
        return true;
    }
    const size_t D = m_Geometry.decimation;
    const size_t I = m_Geometry.interpolation;
    const size_t depth = m_Geometry.depth;
    for (size_t j = 0; j < D; ++j) {
        m_History[depth - D + j] = m_input[j];
    }
    size_t phi = m_Geometry.phase;
    size_t m = 0;
    for (size_t pos = depth - D; pos < depth; ++pos) {
        for (; phi < I; phi += D) {
            m_output[m++] = Branch(phi, pos);
        }
        phi -= I;
    }
    m_iHistoryCurrent += D;
    if (m_iHistoryCurrent >= depth) {
        m_iHistoryCurrent -= depth;
    }
    m_History.SetBuffer(m_pHistoryStorage, depth, D, m_iHistoryCurrent);
    return true;
}

// Branch(0, depth - 1) with the history slots walked directly (same
// products, same order); two taps, the feed-forward equalisers' case,
// without the loop.
template <typename T, bool bExportInterface>
T FIR<T, bExportInterface>::Step(T x)
{
    const size_t depth = m_Geometry.depth;
    size_t slot = m_iHistoryCurrent == 0 ? depth - 1 : m_iHistoryCurrent - 1;
    m_pHistoryStorage[slot] = x;
    T sum = T();
    if (m_Geometry.numTaps == 2) {
        sum += m_Taps[0] * x;
        sum += m_Taps[1] * m_pHistoryStorage[slot == 0 ? depth - 1 : slot - 1];
    } else {
        for (size_t t = 0; t < m_Geometry.numTaps; ++t) {
            sum += m_Taps[t] * m_pHistoryStorage[slot];
            slot = slot == 0 ? depth - 1 : slot - 1;
        }
    }
    // The history advances by one: the slot written now is the newest.
    m_iHistoryCurrent = m_iHistoryCurrent + 1 >= depth ? 0 : m_iHistoryCurrent + 1;
    m_History.SetBuffer(m_pHistoryStorage, depth, 1, m_iHistoryCurrent);
    return sum;
}

template <typename T, bool bExportInterface>
bool FIR<T, bExportInterface>::Finalize()
{
    m_bReady = false;
    m_History.SetBuffer(nullptr, 0, m_Geometry.decimation, 0);
    delete[] m_pHistoryStorage;
    m_pHistoryStorage = nullptr;
    return true;
}

extern template class FIR<double, true>;
extern template class FIR<double, false>;
extern template class FIR<std::complex<double>, false>;

} // namespace QuorvelixModelBuilder

#endif

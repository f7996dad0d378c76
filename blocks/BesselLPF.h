// FIR low-pass designed by frequency sampling of an analog Bessel response.
#ifndef QUORVELIX_BESSELLPF_H
#define QUORVELIX_BESSELLPF_H

#include <array>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "CircularBuffer.h"
#include "DFModel.h"

namespace QuorvelixModelBuilder {

// Initialize samples theta_n(0) / theta_n(j*w) of order BesselOrder on
// FFTSize frequencies over one period of SampleRate (Bandwidth / 2 lands on
// the -3 dB point), takes the inverse transform and keeps NumTaps taps
// around time zero, delayed by NumTaps / 2 samples so the filter is causal.
// Run is a direct-form convolution over a circular delay line.
class BesselLPF : public DFModel {
public:
    BesselLPF();

    bool Setup() override;
    bool Initialize() override;
    bool Run() override;
    bool Finalize() override;

    // Fires each filter once, exactly as its own Run would (same samples,
    // each sum in the same order of taps), but advances the N dot products
    // side by side: a filter's sum is one chain of dependent additions, and
    // independent chains let the processor overlap them. The filters must
    // not feed one another. Filters of different tap counts or positions,
    // or one not ready, fire one by one through Run instead.
    template <size_t N>
    static bool RunGroup(const std::array<BesselLPF*, N>& filters);

    // The same firing for an owner that holds the wire values itself: x
    // brings each filter's input and takes back its output; no port is
    // touched. The filters must be ready and in step (InStep).
    template <size_t N>
    static void StepGroup(const std::array<BesselLPF*, N>& filters, std::array<double, N>& x);

    // True when every filter is ready and all have the same tap count and
    // delay position, so that their sums can advance side by side.
    template <size_t N>
    static bool InStep(const std::array<BesselLPF*, N>& filters);

    // Every input of the design, by its bits: the key under which a set-up
    // scope keeps the taps (DFSetupScope.h), so that the filters of a model
    // with equal keys design once.
    std::string DesignKey() const;

    // Reverse Bessel polynomial theta_order(s); orders outside 1..6 give the sixth.
    std::complex<double> BesselPoly(int order, std::complex<double> s) const;
    // In-place transform of nn complex values stored as 2*nn interleaved
    // doubles: isign 1 forward (kernel e^-j), -1 the unscaled inverse. Powers
    // of two take the radix-2 path; any other size Bluestein's chirp
    // transform on radix-2 transforms, O(n log n) as well.
    static void fft_rif(double* data, int nn, int isign);
    // Transforms the first n values of data in place; isign other than 1
    // also scales by 1/n. An n outside 1..data.size() changes nothing.
    static void fft_cx(std::vector<std::complex<double>>& data, int n, int isign);
    // fft_cx itself, under the name of the inverse that the block's
    // interface gives it apart (callers pass isign -1 for the scaled
    // inverse): one transform, two names.
    static void ifft_cx(std::vector<std::complex<double>>& data, int n, int isign)
    {
        fft_cx(data, n, isign);
    }

    double Bandwidth; // Hz; the response is 3 dB down at Bandwidth / 2
    int BesselOrder;
    int NumTaps;
    double SampleRate;
    int FFTSize;
    CircularBuffer<double> Input;
    CircularBuffer<double> Output;
    std::vector<double> m_DesignedTaps;
    std::vector<double> m_DelayLine; // the last NumTaps inputs, circular
    int m_iDelayIndex;               // slot of the newest input

private:
    // One sample of every filter; they must be ready and in step.
    template <size_t N>
    static void Advance(const std::array<BesselLPF*, N>& filters);

    bool CheckDesignSizes();
    void Design();
    std::vector<std::complex<double>> SampledResponse() const;
    std::complex<double> ResponseBin(int k, double norm, const std::complex<double>& dc) const;
    size_t TapBin(size_t k) const;
    void DesignTapsDirect();
    void DesignTaps(const std::vector<std::complex<double>>& spectrum);

    bool m_bReady = false;
};

template <size_t N>
bool BesselLPF::InStep(const std::array<BesselLPF*, N>& filters)
{
    for (const BesselLPF* f : filters) {
        if (!f->m_bReady || f->m_DesignedTaps.size() != filters[0]->m_DesignedTaps.size() ||
            f->m_iDelayIndex != filters[0]->m_iDelayIndex) {
            return false;
        }
    }
    return true;
}

template <size_t N>
bool BesselLPF::RunGroup(const std::array<BesselLPF*, N>& filters)
{
    if (!InStep(filters)) {
        bool ok = true;
        for (BesselLPF* f : filters) {
            ok &= f->Run();
        }
        return ok;
    }
    Advance(filters);
    return true;
}

// The newest input goes into the slot at the delay index; tap k meets slot
// (index + k) mod NumTaps, taken as two contiguous runs in the order of k.
template <size_t N>
void BesselLPF::Advance(const std::array<BesselLPF*, N>& filters)
{
    std::array<double, N> x;
    for (size_t f = 0; f < N; ++f) {
        x[f] = filters[f]->Input[0];
    }
    StepGroup(filters, x);
    for (size_t f = 0; f < N; ++f) {
        filters[f]->Output[0] = x[f];
    }
}

template <size_t N>
void BesselLPF::StepGroup(const std::array<BesselLPF*, N>& filters, std::array<double, N>& x)
{
    const size_t m = filters[0]->m_DesignedTaps.size();
    const size_t i = static_cast<size_t>(filters[0]->m_iDelayIndex);
    std::array<const double*, N> taps;
    std::array<double*, N> line;
    std::array<double, N> y;
    for (size_t f = 0; f < N; ++f) {
        taps[f] = filters[f]->m_DesignedTaps.data();
        line[f] = filters[f]->m_DelayLine.data();
        line[f][i] = x[f];
        y[f] = 0.0;
    }
    const size_t firstRun = m - i;
    for (size_t k = 0; k < firstRun; ++k) {
        for (size_t f = 0; f < N; ++f) {
            y[f] += taps[f][k] * line[f][i + k];
        }
    }
    for (size_t k = firstRun; k < m; ++k) {
        for (size_t f = 0; f < N; ++f) {
            y[f] += taps[f][k] * line[f][i + k - m];
        }
    }
    const int next = static_cast<int>(i == 0 ? m - 1 : i - 1);
    for (size_t f = 0; f < N; ++f) {
        x[f] = y[f];
        filters[f]->m_iDelayIndex = next;
    }
}

} // namespace QuorvelixModelBuilder

#endif

// FIR low-pass designed by frequency sampling of an analog Bessel response.
#ifndef QUORVELIX_BESSELLPF_H
#define QUORVELIX_BESSELLPF_H

#include <complex>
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

    // Reverse Bessel polynomial theta_order(s); orders outside 1..6 give the sixth.
    std::complex<double> BesselPoly(int order, std::complex<double> s) const;
    // In-place transform of nn complex values stored as 2*nn interleaved
    // doubles: isign 1 forward (kernel e^-j), -1 the unscaled inverse. Powers
    // of two take the radix-2 path; any other size an exact direct transform.
    static void fft_rif(double* data, int nn, int isign);
    // Transforms the first n values of data in place; isign other than 1
    // also scales by 1/n. An n outside 1..data.size() changes nothing.
    static void fft_cx(std::vector<std::complex<double>>& data, int n, int isign);
    // Same as fft_cx; callers pass isign -1 for the scaled inverse.
    static void ifft_cx(std::vector<std::complex<double>>& data, int n, int isign);

    double Bandwidth;  // Hz; the response is 3 dB down at Bandwidth / 2
    int BesselOrder;
    int NumTaps;
    double SampleRate;
    int FFTSize;
    CircularBuffer<double> Input;
    CircularBuffer<double> Output;
    std::vector<double> m_DesignedTaps;
    std::vector<double> m_DelayLine;  // the last NumTaps inputs, circular
    int m_iDelayIndex;                // slot of the newest input

private:
    bool CheckDesignSizes();
    std::vector<std::complex<double>> SampledResponse() const;
    void DesignTaps(const std::vector<std::complex<double>>& spectrum);

    bool m_bReady = false;
};

} // namespace QuorvelixModelBuilder

#endif

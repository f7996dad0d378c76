// Adds timing jitter to a sampled waveform: the input delayed by Latency
// samples, re-sampled (linear interpolation) at an instant displaced by a
// Gaussian (RJ) plus uniform (DJ) jitter drawn once per bit, weighted fully
// near bit transitions and tapered to nothing mid-bit. Both sources are seeded
// with 5489, so the jitter sequence is the same in every instance and run.
#ifndef QUORVELIX_JITTERGENERATOR_H
#define QUORVELIX_JITTERGENERATOR_H

#include <cstdint>
#include <memory>
#include <vector>

#include "CircularBuffer.h"
#include "DFModel.h"
#include "RandomNumberGenerator.h"

namespace QuorvelixModelBuilder {

class JitterGenerator : public DFModel {
public:
    JitterGenerator() = default;
    // It owns its random sources; copies are not needed and not allowed.
    JitterGenerator(const JitterGenerator&) = delete;
    JitterGenerator& operator=(const JitterGenerator&) = delete;

    bool Setup() override;
    bool Initialize() override;
    bool Run() override;
    bool Finalize() override;
    ~JitterGenerator() override;

    // Set up and initialized with a history that matches the latency.
    bool IsReady() const;
    // One firing of a ready generator for an owner that holds the wire
    // values itself: takes the input and returns the output, the ports
    // untouched.
    double Step(double x);

    CircularBuffer<double> Input;
    CircularBuffer<double> Output;
    int SamplesPerBit = 16;
    double SampleInterval = 1e-10;
    int m_iWindow = 5;
    int Latency = 8;
    double RJ = 0.0;
    double DJ = 0.0;

private:
    const char* TimingFault() const;
    const char* JitterFault() const;
    void StartHistory();
    void UpdateBitPhase(double x);
    void DrawJitter();
    void PushSample(double x);
    double Weight(int iPhase) const;
    double Interpolate(double t) const;

    std::unique_ptr<CNormal> m_pNormal;
    std::unique_ptr<CUniform> m_pUniform;
    std::int64_t m_lSampleIndex = 0;
    std::vector<double> m_vValue;
    std::vector<double> m_vTime;
    std::vector<int> m_vPhase;
    std::vector<double> m_vJitter;
    double m_dPrevInput = 0.0;
    int m_iBitPhase = 0;
    double m_dJitter = 0.0;
};

} // namespace QuorvelixModelBuilder

#endif

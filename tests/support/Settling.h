// How many bits a redriver model takes to forget that it started at rest:
// the same random NRZ wave through a model that starts at rest (cold) and
// through one that has run a long random history before (warm); the model
// has settled from the first bit after which no output sample of the two
// differs by more than the tolerance. The figures of Ignore_Bits in
// docs/models.md come from here: the sweep over every setting and input shape
// (bench/settling) and the test that holds Ignore_Bits above the slowest
// settings and shapes the sweep found (simulator_files_tests).
//
// The input's shape is part of a run: the swing and DC offset of every wave
// and of the history, a run of equal bits that the warm model sees right
// before each compared wave (its state then is furthest from rest), and the
// samples per bit. A cold model may also first run a lead-in of its own,
// as long as what the warm model ran before the wave: the TMDS model's
// jitter draws follow the count of bit periods run of waves about 0 V, so
// for those a lead-in of silence lines its draws up with the warm model's
// while its filters stay at rest (a wave with a level at 0 V draws fewer:
// bench/settling finds the count of silence that lines it up).
//
// The model class is driven as AMI_Init and AMI_GetWave drive it (timing,
// parameters, one double per port, Setup and Initialize in a set-up scope,
// then whole blocks through RunSamples), so that a configure step can also
// reach what no AMI parameter sets, such as the TMDS model's jitter.
#ifndef QUORVELIX_SETTLING_H
#define QUORVELIX_SETTLING_H

#include "DFSetupScope.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace QvTest {

// The largest difference between the samples of a and b from the given bit
// (counted from 0) on.
double LargestDifference(const std::vector<double>& a, const std::vector<double>& b,
                         int samplesPerBit, std::size_t fromBit);

// A random NRZ wave of bits * samplesPerBit samples, each bit offset +-
// amplitude with equal odds, the same for a seed on every platform.
std::vector<double> RandomNrz(std::size_t bits, int samplesPerBit, unsigned seed,
                              double amplitude = 0.5, double offset = 0.0);

// The first bit (counted from 0) from which every sample of a and b, waves
// of equal length, differs by at most tolerance; the wave's bit count when
// even its last sample differs by more.
int SettledFromBit(const std::vector<double>& a, const std::vector<double>& b, int samplesPerBit,
                   double tolerance);

// What a cold model runs before the compared wave, given how many samples
// the warm model ran before it.
using LeadIn = std::function<std::vector<double>(std::size_t warmSamples)>;

// How one measurement runs.
struct SettlingRun {
    double bitTime = 1.0 / 12e9;
    int samplesPerBit = 16;
    std::size_t historyBits = 20000; // random bits the warm model runs before the first wave
    std::size_t waveBits = 1000;     // bits of each compared wave
    int waves = 6;                   // random waves compared, one after the other
    double amplitude = 0.5;          // swing of the random NRZ waves about the offset, volts
    double offset = 0.0;             // DC offset of the history and the waves, volts
    // Bits of one level, offset + runLevel * amplitude, that the warm model
    // runs right before each compared wave (0: none, its history ends random).
    std::size_t runBits = 0;
    int runLevel = 1;
    LeadIn coldLeadIn;       // none: the cold model meets the wave at rest
    double tolerance = 1e-6; // volts
    unsigned seed = 1;       // of the history; wave k has seed + 1 + k
};

// What a run's input looks like: the swing about the DC offset of every wave
// and of the history, the run of equal bits that the warm model sees right
// before each wave, and the samples per bit.
struct InputShape {
    double amplitude = 0.5;  // volts, about the offset
    double offset = 0.0;     // volts
    std::size_t runBits = 0; // equal bits at offset + runLevel * amplitude before each wave
    int runLevel = 1;
    int samplesPerBit = 16;
};

// The run with its input of this shape.
inline SettlingRun WithShape(SettlingRun run, const InputShape& shape)
{
    run.amplitude = shape.amplitude;
    run.offset = shape.offset;
    run.runBits = shape.runBits;
    run.runLevel = shape.runLevel;
    run.samplesPerBit = shape.samplesPerBit;
    return run;
}

// Wave k of a measurement.
inline std::vector<double> RandomWave(const SettlingRun& run, int k)
{
    return RandomNrz(run.waveBits, run.samplesPerBit, run.seed + 1 + static_cast<unsigned>(k),
                     run.amplitude, run.offset);
}

// Lead-ins: as many samples of 0 V as the warm model ran, give or take
// extra samples.
LeadIn Silence(long extraSamples = 0);

// The slowest of the compared waves.
struct Settling {
    int bit = 0;  // settled from this bit on
    int wave = 0; // in this wave (0 for the first)
};

// The model class set up for one instance as the entry layer sets it up.
template <class Model>
class ModelRun {
public:
    using Configure = std::function<void(Model&)>;

    ModelRun(const SettlingRun& run, const Configure& configure)
    {
        m_pModel->Bit_Time = run.bitTime;
        m_pModel->Samples_Per_Bit = run.samplesPerBit;
        configure(*m_pModel);
        m_pModel->rx_in.SetBuffer(&m_dInput, 1, 1, 0);
        m_pModel->rx_out.SetBuffer(&m_dOutput, 1, 1, 0);
        QuorvelixModelBuilder::DFSetupScope scope;
        if (!m_pModel->Setup() || !m_pModel->Initialize() || !m_pModel->CanRunSamples()) {
            throw std::runtime_error("the model does not set up with these settings");
        }
    }
    ~ModelRun() { m_pModel->Finalize(); }
    ModelRun(const ModelRun&) = delete;
    ModelRun& operator=(const ModelRun&) = delete;

    // The samples through the model, continuing its waveform.
    std::vector<double> Process(std::vector<double> wave)
    {
        m_pModel->RunSamples(wave.data(), static_cast<long>(wave.size()));
        return wave;
    }

private:
    std::unique_ptr<Model> m_pModel = std::make_unique<Model>();
    double m_dInput = 0.0;
    double m_dOutput = 0.0;
};

// The model with these settings, cold and warm, over the waves of a run:
// the warm model runs the history, then before each wave the run of equal
// bits (if any) and the wave (its history grows by every wave), each wave
// against a cold model of its own, which runs its lead-in (if any) first;
// compare(k, cold output, warm output) sees each pair.
template <class Model>
void CompareColdAndWarm(
    const SettlingRun& run, const typename ModelRun<Model>::Configure& configure,
    const std::function<void(int, const std::vector<double>&, const std::vector<double>&)>& compare)
{
    const std::size_t bitSamples = static_cast<std::size_t>(run.samplesPerBit);
    ModelRun<Model> warm(run, configure);
    warm.Process(
        RandomNrz(run.historyBits, run.samplesPerBit, run.seed, run.amplitude, run.offset));
    std::size_t warmSamples = run.historyBits * bitSamples;
    const std::vector<double> equalBits(run.runBits * bitSamples,
                                        run.offset + run.runLevel * run.amplitude);
    for (int k = 0; k < run.waves; ++k) {
        warm.Process(equalBits);
        warmSamples += equalBits.size();
        const std::vector<double> wave = RandomWave(run, k);
        ModelRun<Model> cold(run, configure);
        if (run.coldLeadIn) {
            cold.Process(run.coldLeadIn(warmSamples));
        }
        const std::vector<double> coldOutput = cold.Process(wave);
        compare(k, coldOutput, warm.Process(wave));
        warmSamples += wave.size();
    }
}

// The settling of the model with these settings: the slowest wave.
template <class Model>
Settling MeasureSettling(const SettlingRun& run,
                         const typename ModelRun<Model>::Configure& configure)
{
    Settling slowest;
    CompareColdAndWarm<Model>(
        run, configure,
        [&](int k, const std::vector<double>& cold, const std::vector<double>& warm) {
            const int bit = SettledFromBit(cold, warm, run.samplesPerBit, run.tolerance);
            if (bit > slowest.bit) {
                slowest = {bit, k};
            }
        });
    return slowest;
}

// Whether bit periods of 0 V line a model's jitter draws up with another's:
// a model that runs `count` bit periods of 0 V and then `compared` gives,
// within the tolerance from bit `fromBit` of `compared` (counted from 0) on,
// `expected`, the other model's output over the same samples.
template <class Model>
bool LinesUp(const SettlingRun& run, const typename ModelRun<Model>::Configure& configure,
             std::size_t count, const std::vector<double>& compared,
             const std::vector<double>& expected, std::size_t fromBit)
{
    ModelRun<Model> silent(run, configure);
    silent.Process(std::vector<double>(count * static_cast<std::size_t>(run.samplesPerBit), 0.0));
    const int bit =
        SettledFromBit(silent.Process(compared), expected, run.samplesPerBit, run.tolerance);
    return static_cast<std::size_t>(bit) <= fromBit;
}

} // namespace QvTest

#endif

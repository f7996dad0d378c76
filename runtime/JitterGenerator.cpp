#include "JitterGenerator.h"

#include <algorithm>
#include <cmath>

#include "MathConstants.h"

namespace QuorvelixModelBuilder {

namespace {

constexpr unsigned long kSourceSeed = 5489;

// Drops entry 0 and appends the newest value at the back.
template <typename T>
void s_Shift(std::vector<T>& history, T newest)
{
    std::copy(history.begin() + 1, history.end(), history.begin());
    history.back() = newest;
}

} // namespace

JitterGenerator::~JitterGenerator() = default;

// The timing tests of Setup in their order: the first failing text, or null.
const char* JitterGenerator::TimingFault() const
{
    if (SamplesPerBit < 4) {
        return "SamplesPerBit must be larger than or equal to 4.";
    }
    if (!(SampleInterval > 0.0)) { // NaN fails here too
        return "SampleInterval must be a positive number.";
    }
    if (!std::isfinite(SampleInterval)) {
        return "SampleInterval must be a finite number.";
    }
    if (Latency < 0 || Latency > SamplesPerBit / 2) {
        return "Latency must be lager than or equal to 0 and smaller than or equal to SamplesPerBit / 2.";
    }
    if (Latency == 0) {
        // A one-entry history has no pair of samples to interpolate between.
        return "Latency must be larger than 0.";
    }
    return nullptr;
}

// The jitter-size tests of Setup, after the window is set.
const char* JitterGenerator::JitterFault() const
{
    if (!(RJ >= 0.0)) {
        return "RJ must be larger than or equal to 0.";
    }
    if (!std::isfinite(RJ)) {
        return "RJ must be a finite number.";
    }
    if (!(DJ >= 0.0)) {
        return "DJ must be larger than or equal to 0.";
    }
    if (!std::isfinite(DJ)) {
        return "DJ must be a finite number.";
    }
    return nullptr;
}

bool JitterGenerator::Setup()
{
    const char* pError = TimingFault();
    if (pError == nullptr) {
        m_iWindow = 2 * Latency + 1;
        pError = JitterFault();
    }
    if (pError != nullptr) {
        DFErrorHandler::PostError(this, pError);
        return false;
    }
    return true;
}

bool JitterGenerator::Initialize()
{
    // The history is built from the parameters, so only from ones Setup
    // accepts: without that (no Setup, a failed one, or parameters changed
    // since) the phase arithmetic could divide by a zero SamplesPerBit.
    if (TimingFault() != nullptr || JitterFault() != nullptr || m_iWindow != 2 * Latency + 1) {
        m_pNormal.reset();
        m_pUniform.reset();
        DFErrorHandler::PostError(this, "Initialize called without a successful Setup.");
        return false;
    }
    m_pNormal.reset();
    m_pNormal = std::make_unique<CNormal>(0.0, 1.0, kSourceSeed);
    m_pUniform.reset();
    m_pUniform = std::make_unique<CUniform>((-DJ) * 0.5, 0.5 * DJ, kSourceSeed);
    StartHistory();
    m_lSampleIndex = 0;
    m_dPrevInput = 0.0;
    m_iBitPhase = 0;
    m_dJitter = 0.0;
    return true;
}

// The history describes samples -W .. -1 of a silent input.
void JitterGenerator::StartHistory()
{
    const int W = m_iWindow;
    m_vValue.assign(static_cast<size_t>(W), 0.0);
    m_vTime.assign(static_cast<size_t>(W), 0.0);
    m_vPhase.assign(static_cast<size_t>(W), 0);
    m_vJitter.assign(static_cast<size_t>(W), 0.0);
    for (int i = 0; i < W; ++i) {
        m_vTime[static_cast<size_t>(i)] = static_cast<double>(i - W) * SampleInterval;
        m_vPhase[static_cast<size_t>(i)] = SamplesPerBit - ((W - i) % SamplesPerBit);
    }
}

// Run needs the sources and a history that matches the current latency; a
// caller that skipped Setup or Initialize (or changed Latency after them) gets
// a failure instead of reads outside the history.
bool JitterGenerator::IsReady() const
{
    return m_pNormal && m_pUniform && Latency >= 1 && m_iWindow == 2 * Latency + 1 &&
           m_vValue.size() == static_cast<size_t>(m_iWindow);
}

bool JitterGenerator::Run()
{
    if (!IsReady()) {
        DFErrorHandler::PostError(this,
                                  "JitterGenerator must be set up and initialized before it runs.");
        return false;
    }
    Output[0] = Step(Input[0]);
    return true;
}

double JitterGenerator::Step(double x)
{
    UpdateBitPhase(x);
    m_dPrevInput = x;
    if (m_iBitPhase == SamplesPerBit / 2) {
        DrawJitter();
    }
    PushSample(x);

    const size_t c = static_cast<size_t>(m_iWindow - 1 - Latency);
    const double w = Weight(m_vPhase[c]);
    double t = w * m_vJitter[c] + static_cast<double>(m_lSampleIndex - Latency) * SampleInterval;
    t = std::min(m_vTime.back(), std::max(m_vTime.front(), t));
    const double y = Interpolate(t);
    ++m_lSampleIndex;
    return y;
}

// A strict sign change starts a bit; a run without one is cut every
// SamplesPerBit samples. A zero sample never counts as a sign change.
void JitterGenerator::UpdateBitPhase(double x)
{
    if (m_dPrevInput * x < 0.0) {
        m_iBitPhase = 0;
        return;
    }
    ++m_iBitPhase;
    if (m_iBitPhase == SamplesPerBit) {
        m_iBitPhase = 0;
    }
}

// One draw per bit, in mid-bit; kept below Latency samples either way so the
// displaced instant stays inside the history.
void JitterGenerator::DrawJitter()
{
    double j = RJ * (*m_pNormal)();
    j = j + (*m_pUniform)();
    const double limit = (Latency - 1) * SampleInterval;
    if (j > limit) {
        j = limit;
    } else if (j < (Latency - 1) * (-SampleInterval)) {
        j = (Latency - 1) * (-SampleInterval);
    }
    m_dJitter = j;
}

void JitterGenerator::PushSample(double x)
{
    s_Shift(m_vValue, x);
    s_Shift(m_vTime, static_cast<double>(m_lSampleIndex) * SampleInterval);
    s_Shift(m_vPhase, m_iBitPhase);
    s_Shift(m_vJitter, m_dJitter);
}

// Raised cosine of the bit phase: 1 near the transitions (phases below h or
// above SamplesPerBit - h, and at h itself), falling to about 0 in mid-bit.
double JitterGenerator::Weight(int iPhase) const
{
    const int h = Latency / 2;
    if (iPhase < h || iPhase > SamplesPerBit - h) {
        return 1.0;
    }
    const double q =
        static_cast<double>(iPhase - h) / static_cast<double>(SamplesPerBit - 2 * h + 1);
    return 0.5 * std::fabs(1.0 + std::cos(2.0 * q * kPi));
}

// Linear interpolation between the two history entries around t. The entry
// index is range-checked as a double before the conversion, so rounding in the
// time arithmetic can never select an entry outside the history.
double JitterGenerator::Interpolate(double t) const
{
    const double d = (t - m_vTime.front()) / SampleInterval;
    const double dLast = static_cast<double>(m_iWindow - 1);
    size_t m = 0;
    if (d >= dLast) {
        m = static_cast<size_t>(m_iWindow - 2);
    } else if (d > 0.0) {
        m = static_cast<size_t>(d);
    }
    return m_vValue[m] +
           ((t - m_vTime[m]) * (m_vValue[m + 1] - m_vValue[m])) / (m_vTime[m + 1] - m_vTime[m]);
}

bool JitterGenerator::Finalize()
{
    m_pNormal.reset();
    m_pUniform.reset();
    return true;
}

} // namespace QuorvelixModelBuilder

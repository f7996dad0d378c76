#include "BiquadCascade.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "BlockReadiness.h"
#include "c_numeric.h"

namespace QuorvelixModelBuilder {

namespace {

constexpr int kTapsPerBiquad = 6;
enum Coefficient { N0 = 0, N1, N2, D0, D1, D2 };

// The counts in the texts are written as in the C locale, whatever locale
// the host has set.
void s_PostText(DFModel* pBlock, const std::string& text)
{
    DFErrorHandler::PostError(pBlock, text.c_str());
}

} // namespace

BiquadCascade::BiquadCascade()
    : m_pTaps(nullptr), m_iNumTaps(0), m_pState1(nullptr), m_pState2(nullptr), m_iNumBiquads(0)
{
}

BiquadCascade::~BiquadCascade()
{
    delete[] m_pState1;
    delete[] m_pState2;
}

bool BiquadCascade::Initialize()
{
    m_bReady = false;
    if (m_iNumTaps < 1 || m_iNumTaps % kTapsPerBiquad != 0) {
        s_PostText(this,
                   "The number of parameter taps must not be zero and must be a multiple of " +
                       NumberTextC(kTapsPerBiquad) + " taps. There are currently " +
                       NumberTextC(m_iNumTaps) + " taps.");
        return false;
    }
    if (m_pTaps == nullptr) {
        DFErrorHandler::PostError(this, "The coefficient array m_pTaps is not set.");
        return false;
    }
    m_iNumBiquads = static_cast<size_t>(m_iNumTaps / kTapsPerBiquad);
    if (!NormaliseSections()) {
        return false;
    }
    ResetStates();
    const size_t outputs = m_dOutput.GetSize();
    if (outputs > m_iNumBiquads) {
        s_PostText(this, "The number of outputs must be less than or equal to the number of "
                         "biquads in the cascade.  Currently, there are " +
                             NumberTextC(outputs) + " outputs and " + NumberTextC(m_iNumBiquads) +
                             " biquads.");
        return false;
    }
    m_bReady = true;
    return true;
}

// Moves every division out of Run: each section becomes D0 = 1. Sections
// before a failing one stay normalised in the owner's array.
bool BiquadCascade::NormaliseSections()
{
    for (size_t b = 0; b < m_iNumBiquads; ++b) {
        double* c = m_pTaps + kTapsPerBiquad * b;
        const double d0 = c[D0];
        if (std::fabs(d0) < DBL_MIN) {
            s_PostText(this, "The D0 coefficient for biquad number " + NumberTextC(b + 1) +
                                 " cannot be zero. ");
            return false;
        }
        c[D0] = 1.0;
        c[N0] /= d0;
        c[N1] /= d0;
        c[N2] /= d0;
        c[D1] /= d0;
        c[D2] /= d0;
    }
    return true;
}

void BiquadCascade::ResetStates()
{
    delete[] m_pState1;
    m_pState1 = nullptr;
    delete[] m_pState2;
    m_pState2 = nullptr;
    m_pState1 = new double[m_iNumBiquads]();
    m_pState2 = new double[m_iNumBiquads]();
}

bool BiquadCascade::Run()
{
    if (!m_bReady) {
        return PostRunWithoutInitialize(this);
    }
    Advance<1>({this});
    return true;
}

// The states stay until the next Initialize or destruction, but Run is
// refused until that Initialize: an owner may release the coefficients now.
bool BiquadCascade::Finalize()
{
    m_bReady = false;
    return true;
}

} // namespace QuorvelixModelBuilder

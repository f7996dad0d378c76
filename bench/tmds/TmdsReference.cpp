#include "TmdsReference.h"

#include <stdexcept>

using QvBench::FlatCascade;
using QvBench::FlatConvolution;
using QvBench::Limit;
using QvBench::Select;

namespace {

template <class Bank>
std::vector<FlatCascade> s_Bank(Bank& bank)
{
    std::vector<FlatCascade> out;
    for (const auto* s : {&bank.S0, &bank.S1, &bank.S2, &bank.S3, &bank.S4, &bank.S5, &bank.S6, &bank.S7, &bank.S8,
                          &bank.S9, &bank.S10, &bank.S11, &bank.S12, &bank.S13, &bank.S14, &bank.S15}) {
        out.emplace_back(*s);
    }
    return out;
}

} // namespace

template <class SwingClass, class SlewClass>
Redriver_TMDS_Signal_PathReference::Variant Redriver_TMDS_Signal_PathReference::MakeVariant(SwingClass& swing,
                                                                                           SlewClass& slew,
                                                                                           double control,
                                                                                           double offset)
{
    return Variant{{swing.G1.m_Gain, swing.G4.m_Gain, swing.G3.m_Gain, swing.G2.m_Gain, swing.G5.m_Gain,
                    swing.G8.m_Gain, swing.G7.m_Gain, swing.G6.m_Gain},
                   {FlatConvolution(slew.B3), FlatConvolution(slew.B4), FlatConvolution(slew.B5)},
                   Select(control - offset)};
}

Redriver_TMDS_Signal_PathReference::Redriver_TMDS_Signal_PathReference(Model& m)
    : m_banks{s_Bank(m.RX_Nom_Path.Subnetwork1), s_Bank(m.RX_Nom_Path.CTLE_Nom_SIIR)},
      m_receiveLimiter{m.RX_Nom_Path.CTLE_Nom_DC_NL.G22.m_Gain, m.RX_Nom_Path.CTLE_Nom_DC_NL.G23.m_Gain},
      m_lowPass{FlatConvolution(m.RX_Nom_Path.CTLE_Nom_LPF.B1)},
      m_transmitLimiter{m.TX_Nom_Path.TX_Nom_DC_NL.G22.m_Gain, m.TX_Nom_Path.TX_Nom_DC_NL.G23.m_Gain},
      m_eq(Select(m.EQ)),
      m_ctleSel(Select(m.CTLE_SEL)),
      m_vod(Select(m.VOD)),
      m_term(Select(m.TERM))
{
    // A generator of its own with the model's settings: the same draws.
    m_jitter.SamplesPerBit = m.J1.SamplesPerBit;
    m_jitter.SampleInterval = m.J1.SampleInterval;
    m_jitter.Latency = m.J1.Latency;
    m_jitter.RJ = m.J1.RJ;
    m_jitter.DJ = m.J1.DJ;
    if (!m_jitter.Setup() || !m_jitter.Initialize()) {
        throw std::invalid_argument("jitter settings");
    }
    auto& tx = m.TX_Nom_Path;
    m_variants.push_back(MakeVariant(tx.Subnetwork1.TX_VOD_NT_3G, tx.Subnetwork1.TX_Slew3g_NT_3G, m.SLEW_3G, 2.0));
    m_variants.push_back(MakeVariant(tx.Subnetwork2.TX_VOD_NT_6G, tx.Subnetwork2.TX_Slew3g_NT_6G, m.SLEW_3G, 2.0));
    m_variants.push_back(
        MakeVariant(tx.Subnetwork3.TX_VOD_300_3G, tx.Subnetwork3.TX_Slew3g_300_3G, m.SLEW_3G, 2.0));
    m_variants.push_back(
        MakeVariant(tx.Subnetwork4.TX_VOD_300_6G, tx.Subnetwork4.TX_Slew3g_300_6G, m.SLEW_3G, 2.0));
    m_variants.push_back(
        MakeVariant(tx.Subnetwork5.TX_VOD_100_3G, tx.Subnetwork5.TX_Slew6g_100_3G, m.SLEW_6G, 3.0));
    m_variants.push_back(
        MakeVariant(tx.Subnetwork6.TX_VOD_100_6G, tx.Subnetwork6.TX_Slew6g_100_6G, m.SLEW_6G, 3.0));
}

bool Redriver_TMDS_Signal_PathReference::Valid() const
{
    for (const Variant& v : m_variants) {
        if (v.slewSelection < 0 || v.slewSelection >= 3) {
            return false;
        }
    }
    return m_eq >= 0 && m_eq < 16 && m_ctleSel >= 0 && m_ctleSel < 2 && m_vod >= 0 && m_vod < 8 && m_term >= 0 &&
           m_term < 4;
}

// Every gain and filter of the variant, whatever the selections.
double Redriver_TMDS_Signal_PathReference::VariantSample(Variant& v, double x) const
{
    double swung[8];
    for (std::size_t k = 0; k < 8; ++k) {
        swung[k] = x * v.swing[k];
    }
    const double swing = swung[m_vod];
    const double slewed[3] = {v.slew[0].Step(swing), v.slew[1].Step(swing), v.slew[2].Step(swing)};
    return slewed[v.slewSelection];
}

double Redriver_TMDS_Signal_PathReference::Sample(double x)
{
    double banks[2];
    for (std::size_t b = 0; b < 2; ++b) {
        double equalised[16];
        for (std::size_t k = 0; k < 16; ++k) {
            equalised[k] = m_banks[b][k].Step(x);
        }
        banks[b] = equalised[m_eq];
    }
    const double received = Limit(banks[m_ctleSel], m_receiveLimiter.b, m_receiveLimiter.a);
    const double jittered = m_jitter.Step(m_lowPass[0].Step(received));
    const double limited = Limit(jittered, m_transmitLimiter.b, m_transmitLimiter.a);
    double variants[6];
    for (std::size_t k = 0; k < 6; ++k) {
        variants[k] = VariantSample(m_variants[k], limited);
    }
    // M_NT, M_300ohm, M_100ohm1, M_100ohm by CTLE_SEL, then M_NT1 by TERM.
    const double nt1[4] = {variants[m_ctleSel], variants[2 + m_ctleSel], variants[4 + m_ctleSel],
                           variants[4 + m_ctleSel]};
    return nt1[m_term];
}

void Redriver_TMDS_Signal_PathReference::Run(double* wave, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        wave[i] = Sample(wave[i]);
    }
}

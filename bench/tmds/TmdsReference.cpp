/*
 * Recomputes the model's output from gains, filters and selections copied once out of a prepared
 * model. Run hands each sample to Sample, which evaluates both equaliser banks and all six
 * transmit variants and only then picks results by index. Filter banks and the jitter source are
 * members that persist between calls, so consecutive blocks must be passed in signal order. Sample
 * does not check its indexes, so Valid must have returned true before Run.
 */
#include "TmdsReference.h"

#include <stdexcept>

using QvBench::Limit;
using QvBench::Select;

namespace {

// The order of adding fixes each filter's place in the bank: S0 to S15 must stay in sequence
// because Sample uses EQ directly as the offset.
template <class Bank>
void s_AddBank(QvBench::FlatCascadeBank& out, Bank& bank)
{
    for (const auto* s :
         {&bank.S0, &bank.S1, &bank.S2, &bank.S3, &bank.S4, &bank.S5, &bank.S6, &bank.S7, &bank.S8,
          &bank.S9, &bank.S10, &bank.S11, &bank.S12, &bank.S13, &bank.S14, &bank.S15}) {
        out.Add(*s);
    }
}

} // namespace

// Appends three filters to m_slew as a side effect, so the order of calls must match the order of
// m_variants.
template <class SwingClass, class SlewClass>
Redriver_TMDS_Signal_PathReference::Variant
Redriver_TMDS_Signal_PathReference::MakeVariant(SwingClass& swing, SlewClass& slew, double control,
                                                double offset)
{
    m_slew.Add(slew.B3);
    m_slew.Add(slew.B4);
    m_slew.Add(slew.B5);
    // A gain's position, not its name, is what VOD selects: 1 picks G4 and 3 picks G2.
    return Variant{{swing.G1.m_Gain, swing.G4.m_Gain, swing.G3.m_Gain, swing.G2.m_Gain,
                    swing.G5.m_Gain, swing.G8.m_Gain, swing.G7.m_Gain, swing.G6.m_Gain},
                   Select(control - offset)};
}

Redriver_TMDS_Signal_PathReference::Redriver_TMDS_Signal_PathReference(Model& m)
    : m_receiveLimiter{m.RX_Nom_Path.CTLE_Nom_DC_NL.G22.m_Gain,
                       m.RX_Nom_Path.CTLE_Nom_DC_NL.G23.m_Gain},
      m_transmitLimiter{m.TX_Nom_Path.TX_Nom_DC_NL.G22.m_Gain,
                        m.TX_Nom_Path.TX_Nom_DC_NL.G23.m_Gain},
      m_eq(Select(m.EQ)), m_ctleSel(Select(m.CTLE_SEL)), m_vod(Select(m.VOD)),
      m_term(Select(m.TERM))
{
    // This bank takes outputs 0 to 15 and the next 16 to 31; swapping the two calls would reverse
    // the meaning of CTLE_SEL.
    s_AddBank(m_equalisers, m.RX_Nom_Path.Subnetwork1);
    s_AddBank(m_equalisers, m.RX_Nom_Path.CTLE_Nom_SIIR);
    m_lowPass.Add(m.RX_Nom_Path.CTLE_Nom_LPF.B1);
    m_lowPass.Build();
    // A generator of its own with the model's settings: the same draws.
    m_jitter.SamplesPerBit = m.J1.SamplesPerBit;
    m_jitter.SampleInterval = m.J1.SampleInterval;
    m_jitter.Latency = m.J1.Latency;
    m_jitter.RJ = m.J1.RJ;
    m_jitter.DJ = m.J1.DJ;
    // The settings must be copied before this point. A failure of either step throws, so no partly
    // prepared object reaches the caller.
    if (!m_jitter.Setup() || !m_jitter.Initialize()) {
        throw std::invalid_argument("jitter settings");
    }
    auto& tx = m.TX_Nom_Path;
    // Variants go in as pairs, one pair per termination, with CTLE_SEL choosing inside the pair;
    // Sample relies on this order.
    m_variants.push_back(
        MakeVariant(tx.Subnetwork1.TX_VOD_NT_3G, tx.Subnetwork1.TX_Slew3g_NT_3G, m.SLEW_3G, 2.0));
    m_variants.push_back(
        MakeVariant(tx.Subnetwork2.TX_VOD_NT_6G, tx.Subnetwork2.TX_Slew3g_NT_6G, m.SLEW_3G, 2.0));
    m_variants.push_back(
        MakeVariant(tx.Subnetwork3.TX_VOD_300_3G, tx.Subnetwork3.TX_Slew3g_300_3G, m.SLEW_3G, 2.0));
    m_variants.push_back(
        MakeVariant(tx.Subnetwork4.TX_VOD_300_6G, tx.Subnetwork4.TX_Slew3g_300_6G, m.SLEW_3G, 2.0));
    m_variants.push_back(
        MakeVariant(tx.Subnetwork5.TX_VOD_100_3G, tx.Subnetwork5.TX_Slew6g_100_3G, m.SLEW_6G, 3.0));
    m_variants.push_back(
        MakeVariant(tx.Subnetwork6.TX_VOD_100_6G, tx.Subnetwork6.TX_Slew6g_100_6G, m.SLEW_6G, 3.0));
    m_slew.Build();
}

bool Redriver_TMDS_Signal_PathReference::Valid() const
{
    // Unselected variants are tested too, because Sample indexes the slew outputs of all six for
    // every sample.
    for (const Variant& v : m_variants) {
        if (v.slewSelection < 0 || v.slewSelection >= 3) {
            return false;
        }
    }
    return m_eq >= 0 && m_eq < 16 && m_ctleSel >= 0 && m_ctleSel < 2 && m_vod >= 0 && m_vod < 8 &&
           m_term >= 0 && m_term < 4;
}

// Every gain and filter of every variant, whatever the selections; the
// filters of one kind advance side by side.
double Redriver_TMDS_Signal_PathReference::Sample(double x)
{
    double inputs[32];
    double equalised[32];
    for (double& in : inputs) {
        in = x;
    }
    m_equalisers.Step(inputs, equalised);
    // With EQ at 5, the candidates are outputs 5 and 21.
    const double banks[2] = {equalised[m_eq], equalised[16 + m_eq]};
    double lowPassed = 0.0;
    const double received = Limit(banks[m_ctleSel], m_receiveLimiter.b, m_receiveLimiter.a);
    m_lowPass.Step(&received, &lowPassed);
    const double limited =
        Limit(m_jitter.Step(lowPassed), m_transmitLimiter.b, m_transmitLimiter.a);
    double slewIn[3 * kVariants];
    double slewOut[3 * kVariants];
    for (std::size_t k = 0; k < kVariants; ++k) {
        double swung[8];
        for (std::size_t g = 0; g < 8; ++g) {
            swung[g] = limited * m_variants[k].swing[g];
        }
        // All three slew filters get the same input, whichever one is selected.
        slewIn[3 * k] = slewIn[3 * k + 1] = slewIn[3 * k + 2] = swung[m_vod];
    }
    m_slew.Step(slewIn, slewOut);
    double variants[kVariants];
    for (std::size_t k = 0; k < kVariants; ++k) {
        // For variant 4 with slew selection 1, this reads output 13.
        variants[k] = slewOut[3 * k + static_cast<std::size_t>(m_variants[k].slewSelection)];
    }
    // M_NT, M_300ohm, M_100ohm1, M_100ohm by CTLE_SEL, then M_NT1 by TERM.
    const double nt1[4] = {variants[m_ctleSel], variants[2 + m_ctleSel], variants[4 + m_ctleSel],
                           variants[4 + m_ctleSel]};
    // TERM 1 with CTLE_SEL 1 returns variant 3; TERM 2 and 3 give the same result.
    return nt1[m_term];
}

void Redriver_TMDS_Signal_PathReference::Run(double* wave, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        wave[i] = Sample(wave[i]);
    }
}

/*
 * Runs a waveform through the single chain of stages that one set of TMDS parameter values
 * selects, leaving out the branches not chosen. The constructor turns the parameters into indices,
 * checks them, and takes the matching filters and gains out of the model; TakeVariant supplies the
 * swing gain and slew filter. Run then needs no selection per sample. It dereferences stages that
 * are set only when m_valid ends up true, so a caller must check that first.
 */
#include "TmdsPathReference.h"

#include <array>

using QvBench::Limit;
using QvBench::Select;

// A template because each transmit variant has its own swing and slew classes, which share only
// their member names. Both indices must already be range-checked: the array access is unchecked,
// and a slewSelection other than 0 or 1 takes B5.
template <class SwingClass, class SlewClass>
void Redriver_TMDS_Signal_PathPathReference::TakeVariant(SwingClass& swing, SlewClass& slew,
                                                         int vod, int slewSelection)
{
    // Multiplexer input k carries tx_gain_k.
    const std::array<double, 8> gains = {swing.G1.m_Gain, swing.G4.m_Gain, swing.G3.m_Gain,
                                         swing.G2.m_Gain, swing.G5.m_Gain, swing.G8.m_Gain,
                                         swing.G7.m_Gain, swing.G6.m_Gain};
    // The G numbers do not follow the input order: vod 1 picks G4 and vod 3 picks G2.
    m_swing = gains[static_cast<std::size_t>(vod)];
    m_slew.emplace(slewSelection == 0 ? slew.B3 : slewSelection == 1 ? slew.B4 : slew.B5);
}

Redriver_TMDS_Signal_PathPathReference::Redriver_TMDS_Signal_PathPathReference(Model& m)
{
    const int eq = Select(m.EQ);
    const int ctleSel = Select(m.CTLE_SEL);
    const int vod = Select(m.VOD);
    // SLEW_3G counts from 2 and SLEW_6G from 3, so 2 to 4 and 3 to 5 both become 0 to 2.
    const int slew3g = Select(m.SLEW_3G - 2.0);
    const int slew6g = Select(m.SLEW_6G - 3.0);
    const int term = Select(m.TERM);
    m_valid = eq >= 0 && eq < 16 && ctleSel >= 0 && ctleSel < 2 && vod >= 0 && vod < 8 &&
              slew3g >= 0 && slew3g < 3 && slew6g >= 0 && slew6g < 3 && term >= 0 && term < 4;
    // A generator of its own with the model's settings: the same draws.
    m_jitter.SamplesPerBit = m.J1.SamplesPerBit;
    m_jitter.SampleInterval = m.J1.SampleInterval;
    m_jitter.Latency = m.J1.Latency;
    m_jitter.RJ = m.J1.RJ;
    m_jitter.DJ = m.J1.DJ;
    // Short-circuiting keeps the generator from being set up when an index is out of range.
    m_valid = m_valid && m_jitter.Setup() && m_jitter.Initialize();
    if (!m_valid) {
        return;
    }
    auto& rx = m.RX_Nom_Path;
    const QuorvelixModelBuilder::SDomainIIR* bank0[16] = {
        &rx.Subnetwork1.S0,  &rx.Subnetwork1.S1,  &rx.Subnetwork1.S2,  &rx.Subnetwork1.S3,
        &rx.Subnetwork1.S4,  &rx.Subnetwork1.S5,  &rx.Subnetwork1.S6,  &rx.Subnetwork1.S7,
        &rx.Subnetwork1.S8,  &rx.Subnetwork1.S9,  &rx.Subnetwork1.S10, &rx.Subnetwork1.S11,
        &rx.Subnetwork1.S12, &rx.Subnetwork1.S13, &rx.Subnetwork1.S14, &rx.Subnetwork1.S15};
    auto& siir = rx.CTLE_Nom_SIIR;
    const QuorvelixModelBuilder::SDomainIIR* bank1[16] = {
        &siir.S0, &siir.S1, &siir.S2,  &siir.S3,  &siir.S4,  &siir.S5,  &siir.S6,  &siir.S7,
        &siir.S8, &siir.S9, &siir.S10, &siir.S11, &siir.S12, &siir.S13, &siir.S14, &siir.S15};
    m_equaliser.emplace(ctleSel == 0 ? *bank0[eq] : *bank1[eq]);
    m_receiveB = rx.CTLE_Nom_DC_NL.G22.m_Gain;
    m_receiveA = rx.CTLE_Nom_DC_NL.G23.m_Gain;
    m_lowPass.emplace(rx.CTLE_Nom_LPF.B1);
    auto& tx = m.TX_Nom_Path;
    m_transmitB = tx.TX_Nom_DC_NL.G22.m_Gain;
    m_transmitA = tx.TX_Nom_DC_NL.G23.m_Gain;
    // M_NT1 by TERM: none, 300 ohm, 100 ohm twice; each by CTLE_SEL the 3G
    // or the 6G variant.
    switch ((term < 2 ? term : 2) * 2 + ctleSel) {
    case 0:
        TakeVariant(tx.Subnetwork1.TX_VOD_NT_3G, tx.Subnetwork1.TX_Slew3g_NT_3G, vod, slew3g);
        break;
    case 1:
        TakeVariant(tx.Subnetwork2.TX_VOD_NT_6G, tx.Subnetwork2.TX_Slew3g_NT_6G, vod, slew3g);
        break;
    case 2:
        TakeVariant(tx.Subnetwork3.TX_VOD_300_3G, tx.Subnetwork3.TX_Slew3g_300_3G, vod, slew3g);
        break;
    case 3:
        TakeVariant(tx.Subnetwork4.TX_VOD_300_6G, tx.Subnetwork4.TX_Slew3g_300_6G, vod, slew3g);
        break;
    case 4:
        // From here SLEW_6G chooses the slew filter; the cases above use SLEW_3G, even those with
        // a 6G swing.
        TakeVariant(tx.Subnetwork5.TX_VOD_100_3G, tx.Subnetwork5.TX_Slew6g_100_3G, vod, slew6g);
        break;
    // TERM 2 and 3 share a variant: with CTLE_SEL 1, either gives 2 * 2 + 1 = 5.
    default:
        TakeVariant(tx.Subnetwork6.TX_VOD_100_6G, tx.Subnetwork6.TX_Slew6g_100_6G, vod, slew6g);
        break;
    }
}

// Equaliser, receive limiter, low-pass, jitter, transmit limiter, swing gain,
// slew filter.
void Redriver_TMDS_Signal_PathPathReference::Run(double* wave, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        double y = Limit(m_equaliser->Step(wave[i]), m_receiveB, m_receiveA);
        y = m_jitter.Step(m_lowPass->Step(y));
        // The swing gain scales the limiter's output, so it does not change how hard the limiter
        // is driven.
        y = Limit(y, m_transmitB, m_transmitA) * m_swing;
        wave[i] = m_slew->Step(y);
    }
}

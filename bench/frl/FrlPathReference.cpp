/*
 * Resolves a configured model's parameters once, at construction, to the coefficients of the
 * single path they select, so that the per-sample loop has no choice left to make. The constructor
 * turns each parameter into an index, checks the ranges, then takes the equaliser and receive
 * limiter and passes one transmit branch to TakeNonlinear or TakeLinear. Both fill the same
 * members, which is why one Run serves either kind of branch. Run needs Valid() to be true: after
 * a failed range check the optional filters are still empty, and dereferencing them is undefined.
 */
#include "FrlPathReference.h"

#include <array>

using QvBench::Limit;
using QvBench::Select;

// The swing gains are a separate argument because their block is called Subnetwork1 in branches 1,
// 6, 7, 8, 11, 16, 17 and 18 and TX_gain_block in the others. The caller must have checked both
// indices, as vod indexes an array directly.
template <class BranchClass, class SwingClass>
void Redriver_FRL_Signal_PathPathReference::TakeNonlinear(BranchClass& branch, SwingClass& swing,
                                                          int vod, int slew)
{
    m_transmitB = branch.TX_DC_NL_block.G22.m_Gain;
    m_transmitA = branch.TX_DC_NL_block.G23.m_Gain;
    // Multiplexer input k carries tx_gain_k.
    const std::array<double, 8> gains = {swing.G1.m_Gain, swing.G4.m_Gain, swing.G3.m_Gain,
                                         swing.G2.m_Gain, swing.G5.m_Gain, swing.G8.m_Gain,
                                         swing.G7.m_Gain, swing.G6.m_Gain};
    // The gain numbers do not follow the input order: VOD 1 takes G4 and VOD 3 takes G2.
    m_gain = gains[static_cast<std::size_t>(vod)];
    m_ffe.emplace(branch.TX_FFE_block);
    auto& s = branch.TX_slew_block;
    // The filter and the gain behind it must follow the same setting: B3 goes with the slew6 gain,
    // B4 with the slew7 gain.
    m_slew.emplace(slew == 0 ? s.B3 : s.B4);
    m_gainAfter = slew == 0 ? s.TX_gain1_slew6_block.m_Gain : s.TX_gain1_slew7_block.m_Gain;
}

// A linear branch has one gain and one low-pass, so VOD, SLEW_8G10G12G and TXFFE do not matter
// here.
template <class BranchClass>
void Redriver_FRL_Signal_PathPathReference::TakeLinear(BranchClass& branch)
{
    m_transmitB = branch.TX_DC_NL_block.G22.m_Gain;
    m_transmitA = branch.TX_DC_NL_block.G23.m_Gain;
    m_gain = branch.TX_gain_block.m_Gain;
    m_ffe.emplace(branch.TX_FFE_block);
    m_slew.emplace(branch.B3);
    m_gainAfter = branch.TX_gain1_block.m_Gain;
}

Redriver_FRL_Signal_PathPathReference::Redriver_FRL_Signal_PathPathReference(Model& m)
{
    const int eq = Select(m.EQ);
    const int vod = Select(m.VOD);
    // Settings 6 and 7 become the indices 0 and 1.
    const int slew = Select(m.SLEW_8G10G12G - 6.0);
    const int txffe = Select(m.TXFFE);
    const int acCoupled = Select(m.TX_AC_EN);
    const int linear = Select(m.GLOBAL_LINR_EN);
    // All six are checked even where the path ignores some: VOD 8 is refused with GLOBAL_LINR_EN 1
    // too.
    m_valid = eq >= 0 && eq < 16 && vod >= 0 && vod < 8 && slew >= 0 && slew < 2 && txffe >= 0 &&
              txffe < 8 && acCoupled >= 0 && acCoupled < 2 && linear >= 0 && linear < 2;
    if (!m_valid) {
        return;
    }
    auto& bank = m.Subnetwork1.CTLE_Nom_12G;
    const QuorvelixModelBuilder::SDomainIIR* equalisers[16] = {
        &bank.S0, &bank.S1, &bank.S2,  &bank.S3,  &bank.S4,  &bank.S5,  &bank.S6,  &bank.S7,
        &bank.S8, &bank.S9, &bank.S10, &bank.S11, &bank.S12, &bank.S13, &bank.S14, &bank.S15};
    m_equaliser.emplace(*equalisers[eq]);
    m_receiveB = m.Subnetwork1.CTLE_Nom_DC_NL.G22.m_Gain;
    m_receiveA = m.Subnetwork1.CTLE_Nom_DC_NL.G23.m_Gain;
    auto& tx = m.TX_Signal_Path;
    if (linear == 1) {
        // M_NT5: branch 19 for TX_AC_EN 0, branch 9 for 1.
        if (acCoupled == 1) {
            TakeLinear(tx.Subnetwork9);
        } else {
            TakeLinear(tx.Subnetwork19);
        }
        return;
    }
    // M_NT1 (TX_AC_EN 1): branches 1, 6, 7, 8, 2, 3, 4, 5 by TXFFE; M_NT3
    // (TX_AC_EN 0): branches 11, 16, 17, 18, 12, 13, 14, 15.
    switch (txffe + (acCoupled == 1 ? 0 : 8)) {
    case 0:
        TakeNonlinear(tx.Subnetwork1, tx.Subnetwork1.Subnetwork1, vod, slew);
        break;
    case 1:
        TakeNonlinear(tx.Subnetwork6, tx.Subnetwork6.Subnetwork1, vod, slew);
        break;
    case 2:
        TakeNonlinear(tx.Subnetwork7, tx.Subnetwork7.Subnetwork1, vod, slew);
        break;
    case 3:
        TakeNonlinear(tx.Subnetwork8, tx.Subnetwork8.Subnetwork1, vod, slew);
        break;
    case 4:
        TakeNonlinear(tx.Subnetwork2, tx.Subnetwork2.TX_gain_block, vod, slew);
        break;
    case 5:
        TakeNonlinear(tx.Subnetwork3, tx.Subnetwork3.TX_gain_block, vod, slew);
        break;
    case 6:
        TakeNonlinear(tx.Subnetwork4, tx.Subnetwork4.TX_gain_block, vod, slew);
        break;
    case 7:
        TakeNonlinear(tx.Subnetwork5, tx.Subnetwork5.TX_gain_block, vod, slew);
        break;
    case 8:
        TakeNonlinear(tx.Subnetwork11, tx.Subnetwork11.Subnetwork1, vod, slew);
        break;
    case 9:
        TakeNonlinear(tx.Subnetwork16, tx.Subnetwork16.Subnetwork1, vod, slew);
        break;
    case 10:
        TakeNonlinear(tx.Subnetwork17, tx.Subnetwork17.Subnetwork1, vod, slew);
        break;
    case 11:
        TakeNonlinear(tx.Subnetwork18, tx.Subnetwork18.Subnetwork1, vod, slew);
        break;
    // For example, TXFFE 4 with TX_AC_EN 0 gives 4 + 8 = 12.
    case 12:
        TakeNonlinear(tx.Subnetwork12, tx.Subnetwork12.TX_gain_block, vod, slew);
        break;
    case 13:
        TakeNonlinear(tx.Subnetwork13, tx.Subnetwork13.TX_gain_block, vod, slew);
        break;
    case 14:
        TakeNonlinear(tx.Subnetwork14, tx.Subnetwork14.TX_gain_block, vod, slew);
        break;
    // Only 15 is left, since the range check limits the sum to 7 + 8.
    default:
        TakeNonlinear(tx.Subnetwork15, tx.Subnetwork15.TX_gain_block, vod, slew);
        break;
    }
}

// Equaliser, receive limiter, the branch's limiter, gain, feed-forward
// equaliser, Bessel low-pass and the gain behind it.
void Redriver_FRL_Signal_PathPathReference::Run(double* wave, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        double y = m_equaliser->Step(wave[i]);
        y = Limit(y, m_receiveB, m_receiveA);
        // Each gain stays a multiplication of its own at its place in the chain; folding m_gain
        // into m_gainAfter would change the rounding and lose bit equality.
        y = Limit(y, m_transmitB, m_transmitA) * m_gain;
        y = m_slew->Step(m_ffe->Step(y));
        wave[i] = y * m_gainAfter;
    }
}

/*
 * Computes all 18 transmit branches for every sample and only then picks one result, so the work
 * does not depend on the settings. The constructor copies gains into per-branch tables and gathers
 * the filters of one kind into banks; Sample feeds a bank all its inputs at once and reads the
 * outputs back by position. The tables and the Bessel bank are tied together only by the order in
 * which they are filled, so a change to that order must be made in the constructor and in Sample
 * alike. Valid() must hold before Run, because Sample indexes with the selections unchecked.
 */
#include "FrlReference.h"

using QvBench::FlatTwoTap;
using QvBench::Limit;
using QvBench::Select;

// Besides returning the branch's table, this adds its two slew filters to m_bessel. Call j
// therefore claims bank positions 2j and 2j + 1, and the calls must run in the order of
// m_nonlinear, before any linear low-pass is added.
template <class BranchClass, class SwingClass>
Redriver_FRL_Signal_PathReference::Nonlinear
Redriver_FRL_Signal_PathReference::MakeNonlinear(BranchClass& branch, SwingClass& swing)
{
    auto& slew = branch.TX_slew_block;
    m_bessel.Add(slew.B3);
    m_bessel.Add(slew.B4);
    return Nonlinear{{branch.TX_DC_NL_block.G22.m_Gain, branch.TX_DC_NL_block.G23.m_Gain},
                     {swing.G1.m_Gain, swing.G4.m_Gain, swing.G3.m_Gain, swing.G2.m_Gain,
                      swing.G5.m_Gain, swing.G8.m_Gain, swing.G7.m_Gain, swing.G6.m_Gain},
                     FlatTwoTap(branch.TX_FFE_block),
                     slew.TX_gain1_slew6_block.m_Gain,
                     slew.TX_gain1_slew7_block.m_Gain};
}

// Unlike MakeNonlinear, this leaves m_bessel alone; the constructor adds the linear low-passes
// itself.
template <class BranchClass>
Redriver_FRL_Signal_PathReference::Linear
Redriver_FRL_Signal_PathReference::MakeLinear(BranchClass& branch)
{
    return Linear{{branch.TX_DC_NL_block.G22.m_Gain, branch.TX_DC_NL_block.G23.m_Gain},
                  branch.TX_gain_block.m_Gain,
                  FlatTwoTap(branch.TX_FFE_block),
                  branch.TX_gain1_block.m_Gain};
}

Redriver_FRL_Signal_PathReference::Redriver_FRL_Signal_PathReference(Model& m)
    : m_receiveLimiter{m.Subnetwork1.CTLE_Nom_DC_NL.G22.m_Gain,
                       m.Subnetwork1.CTLE_Nom_DC_NL.G23.m_Gain},
      m_eq(Select(m.EQ)), m_vod(Select(m.VOD)), m_slew(Select(m.SLEW_8G10G12G - 6.0)),
      m_txffe(Select(m.TXFFE)), m_acCoupled(Select(m.TX_AC_EN)),
      m_linearEnabled(Select(m.GLOBAL_LINR_EN))
{
    auto& bank = m.Subnetwork1.CTLE_Nom_12G;
    for (const auto* s :
         {&bank.S0, &bank.S1, &bank.S2, &bank.S3, &bank.S4, &bank.S5, &bank.S6, &bank.S7, &bank.S8,
          &bank.S9, &bank.S10, &bank.S11, &bank.S12, &bank.S13, &bank.S14, &bank.S15}) {
        m_equalisers.Add(*s);
    }
    auto& tx = m.TX_Signal_Path;
    // The order is that of the multiplexer inputs: entries 0 to 7 serve TX_AC_EN 1 and entries 8
    // to 15 serve TX_AC_EN 0, each by TXFFE.
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork1, tx.Subnetwork1.Subnetwork1));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork6, tx.Subnetwork6.Subnetwork1));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork7, tx.Subnetwork7.Subnetwork1));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork8, tx.Subnetwork8.Subnetwork1));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork2, tx.Subnetwork2.TX_gain_block));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork3, tx.Subnetwork3.TX_gain_block));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork4, tx.Subnetwork4.TX_gain_block));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork5, tx.Subnetwork5.TX_gain_block));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork11, tx.Subnetwork11.Subnetwork1));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork16, tx.Subnetwork16.Subnetwork1));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork17, tx.Subnetwork17.Subnetwork1));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork18, tx.Subnetwork18.Subnetwork1));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork12, tx.Subnetwork12.TX_gain_block));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork13, tx.Subnetwork13.TX_gain_block));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork14, tx.Subnetwork14.TX_gain_block));
    m_nonlinear.push_back(MakeNonlinear(tx.Subnetwork15, tx.Subnetwork15.TX_gain_block));
    // These take positions 32 and 33, behind the 2 * 16 slew filters, in the same order as
    // m_linear: 19 for TX_AC_EN 0, then 9 for 1.
    m_bessel.Add(tx.Subnetwork19.B3);
    m_bessel.Add(tx.Subnetwork9.B3);
    m_linear = {MakeLinear(tx.Subnetwork19), MakeLinear(tx.Subnetwork9)};
    // Built once, after the last of the 34 filters has been added.
    m_bessel.Build();
}

bool Redriver_FRL_Signal_PathReference::Valid() const
{
    return m_eq >= 0 && m_eq < 16 && m_vod >= 0 && m_vod < 8 && m_slew >= 0 && m_slew < 2 &&
           m_txffe >= 0 && m_txffe < 8 && m_acCoupled >= 0 && m_acCoupled < 2 &&
           m_linearEnabled >= 0 && m_linearEnabled < 2;
}

// Every gain, limiter and filter of every branch, whatever the selections;
// the filters of one kind advance side by side.
double Redriver_FRL_Signal_PathReference::Sample(double x)
{
    double inputs[16];
    double equalised[16];
    // Each equaliser gets the same sample; the choice by EQ is made on the outputs.
    for (double& in : inputs) {
        in = x;
    }
    m_equalisers.Step(inputs, equalised);
    const double received = Limit(equalised[m_eq], m_receiveLimiter.b, m_receiveLimiter.a);
    double slewIn[kBessel];
    double slewOut[kBessel];
    for (std::size_t j = 0; j < kNonlinear; ++j) {
        Nonlinear& n = m_nonlinear[j];
        const double limited = Limit(received, n.limiter.b, n.limiter.a);
        double swung[8];
        // All eight products are formed although only the one VOD selects goes on to the
        // feed-forward equaliser.
        for (std::size_t k = 0; k < 8; ++k) {
            swung[k] = limited * n.swing[k];
        }
        // Both slew filters of a branch take the same input, so branch entry 12 fills positions 24
        // and 25.
        slewIn[2 * j] = slewIn[2 * j + 1] = n.ffe.Step(swung[m_vod]);
    }
    for (std::size_t k = 0; k < kLinear; ++k) {
        Linear& l = m_linear[k];
        slewIn[2 * kNonlinear + k] = l.ffe.Step(Limit(received, l.limiter.b, l.limiter.a) * l.gain);
    }
    m_bessel.Step(slewIn, slewOut);
    double nonlinear[kNonlinear];
    for (std::size_t j = 0; j < kNonlinear; ++j) {
        const double slewed[2] = {slewOut[2 * j] * m_nonlinear[j].gain6,
                                  slewOut[2 * j + 1] * m_nonlinear[j].gain7};
        // Index 0 is the slew6 result and index 1 the slew7 result, matching SLEW_8G10G12G - 6.
        nonlinear[j] = slewed[m_slew];
    }
    double linear[kLinear];
    for (std::size_t k = 0; k < kLinear; ++k) {
        linear[k] = slewOut[2 * kNonlinear + k] * m_linear[k].gain1;
    }
    // The selection tree: M_NT1 and M_NT3 by TXFFE, M_NT4 and M_NT5 by
    // TX_AC_EN, M_NT by GLOBAL_LINR_EN.
    const double nt4[2] = {nonlinear[8 + m_txffe], nonlinear[m_txffe]};
    // With TXFFE 4 and TX_AC_EN 0, nt4[0] is nonlinear[12], which is branch 12; the linear
    // alternative is then linear[0], branch 19.
    const double nt[2] = {nt4[m_acCoupled], linear[m_acCoupled]};
    return nt[m_linearEnabled];
}

void Redriver_FRL_Signal_PathReference::Run(double* wave, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        wave[i] = Sample(wave[i]);
    }
}

#include "FrlReference.h"

using QvBench::FlatCascade;
using QvBench::FlatConvolution;
using QvBench::FlatTwoTap;
using QvBench::Limit;
using QvBench::Select;

template <class BranchClass, class SwingClass>
Redriver_FRL_Signal_PathReference::Nonlinear Redriver_FRL_Signal_PathReference::MakeNonlinear(BranchClass& branch,
                                                                                             SwingClass& swing)
{
    auto& slew = branch.TX_slew_block;
    return Nonlinear{{branch.TX_DC_NL_block.G22.m_Gain, branch.TX_DC_NL_block.G23.m_Gain},
                     {swing.G1.m_Gain, swing.G4.m_Gain, swing.G3.m_Gain, swing.G2.m_Gain, swing.G5.m_Gain,
                      swing.G8.m_Gain, swing.G7.m_Gain, swing.G6.m_Gain},
                     FlatTwoTap(branch.TX_FFE_block),
                     FlatConvolution(slew.B3),
                     slew.TX_gain1_slew6_block.m_Gain,
                     FlatConvolution(slew.B4),
                     slew.TX_gain1_slew7_block.m_Gain};
}

template <class BranchClass>
Redriver_FRL_Signal_PathReference::Linear Redriver_FRL_Signal_PathReference::MakeLinear(BranchClass& branch)
{
    return Linear{{branch.TX_DC_NL_block.G22.m_Gain, branch.TX_DC_NL_block.G23.m_Gain},
                  branch.TX_gain_block.m_Gain,
                  FlatTwoTap(branch.TX_FFE_block),
                  FlatConvolution(branch.B3),
                  branch.TX_gain1_block.m_Gain};
}

Redriver_FRL_Signal_PathReference::Redriver_FRL_Signal_PathReference(Model& m)
    : m_receiveLimiter{m.Subnetwork1.CTLE_Nom_DC_NL.G22.m_Gain, m.Subnetwork1.CTLE_Nom_DC_NL.G23.m_Gain},
      m_eq(Select(m.EQ)),
      m_vod(Select(m.VOD)),
      m_slew(Select(m.SLEW_8G10G12G - 6.0)),
      m_txffe(Select(m.TXFFE)),
      m_acCoupled(Select(m.TX_AC_EN)),
      m_linearEnabled(Select(m.GLOBAL_LINR_EN))
{
    auto& bank = m.Subnetwork1.CTLE_Nom_12G;
    for (const auto* s : {&bank.S0, &bank.S1, &bank.S2, &bank.S3, &bank.S4, &bank.S5, &bank.S6, &bank.S7, &bank.S8,
                          &bank.S9, &bank.S10, &bank.S11, &bank.S12, &bank.S13, &bank.S14, &bank.S15}) {
        m_equalisers.emplace_back(*s);
    }
    auto& tx = m.TX_Signal_Path;
    m_nonlinear = {MakeNonlinear(tx.Subnetwork1, tx.Subnetwork1.Subnetwork1),
                   MakeNonlinear(tx.Subnetwork6, tx.Subnetwork6.Subnetwork1),
                   MakeNonlinear(tx.Subnetwork7, tx.Subnetwork7.Subnetwork1),
                   MakeNonlinear(tx.Subnetwork8, tx.Subnetwork8.Subnetwork1),
                   MakeNonlinear(tx.Subnetwork2, tx.Subnetwork2.TX_gain_block),
                   MakeNonlinear(tx.Subnetwork3, tx.Subnetwork3.TX_gain_block),
                   MakeNonlinear(tx.Subnetwork4, tx.Subnetwork4.TX_gain_block),
                   MakeNonlinear(tx.Subnetwork5, tx.Subnetwork5.TX_gain_block),
                   MakeNonlinear(tx.Subnetwork11, tx.Subnetwork11.Subnetwork1),
                   MakeNonlinear(tx.Subnetwork16, tx.Subnetwork16.Subnetwork1),
                   MakeNonlinear(tx.Subnetwork17, tx.Subnetwork17.Subnetwork1),
                   MakeNonlinear(tx.Subnetwork18, tx.Subnetwork18.Subnetwork1),
                   MakeNonlinear(tx.Subnetwork12, tx.Subnetwork12.TX_gain_block),
                   MakeNonlinear(tx.Subnetwork13, tx.Subnetwork13.TX_gain_block),
                   MakeNonlinear(tx.Subnetwork14, tx.Subnetwork14.TX_gain_block),
                   MakeNonlinear(tx.Subnetwork15, tx.Subnetwork15.TX_gain_block)};
    m_linear = {MakeLinear(tx.Subnetwork19), MakeLinear(tx.Subnetwork9)};
}

// Every gain, limiter and filter of the branch, whatever the selections.
double Redriver_FRL_Signal_PathReference::NonlinearSample(Nonlinear& n, double x) const
{
    const double limited = Limit(x, n.limiter.b, n.limiter.a);
    double swung[8];
    for (int k = 0; k < 8; ++k) {
        swung[k] = limited * n.swing[static_cast<std::size_t>(k)];
    }
    const double equalised = n.ffe.Step(swung[m_vod]);
    const double slewed[2] = {n.slew6.Step(equalised) * n.gain6, n.slew7.Step(equalised) * n.gain7};
    return slewed[m_slew];
}

double Redriver_FRL_Signal_PathReference::Sample(double x)
{
    double equalised[16];
    for (std::size_t k = 0; k < 16; ++k) {
        equalised[k] = m_equalisers[k].Step(x);
    }
    const double received = Limit(equalised[m_eq], m_receiveLimiter.b, m_receiveLimiter.a);
    double nonlinear[16];
    for (std::size_t k = 0; k < 16; ++k) {
        nonlinear[k] = NonlinearSample(m_nonlinear[k], received);
    }
    double linear[2];
    for (std::size_t k = 0; k < 2; ++k) {
        Linear& l = m_linear[k];
        const double equalisedTx = l.ffe.Step(Limit(received, l.limiter.b, l.limiter.a) * l.gain);
        linear[k] = l.lowPass.Step(equalisedTx) * l.gain1;
    }
    // The selection tree: M_NT1 and M_NT3 by TXFFE, M_NT4 and M_NT5 by
    // TX_AC_EN, M_NT by GLOBAL_LINR_EN.
    const double nt4[2] = {nonlinear[8 + m_txffe], nonlinear[m_txffe]};
    const double nt[2] = {nt4[m_acCoupled], linear[m_acCoupled]};
    return nt[m_linearEnabled];
}

bool Redriver_FRL_Signal_PathReference::Valid() const
{
    return m_eq >= 0 && m_eq < 16 && m_vod >= 0 && m_vod < 8 && m_slew >= 0 && m_slew < 2 && m_txffe >= 0 &&
           m_txffe < 8 && m_acCoupled >= 0 && m_acCoupled < 2 && m_linearEnabled >= 0 && m_linearEnabled < 2;
}

void Redriver_FRL_Signal_PathReference::Run(double* wave, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        wave[i] = Sample(wave[i]);
    }
}

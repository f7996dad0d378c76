#!/usr/bin/env python3
"""Second read of the FRL netlist's constants.

The constants below are typed again from the model's data sheet, apart from
the netlist, and compared with what the generator reads from it. The pole and
zero tables of the sixteen equaliser filters (given and designed) are checked
through their response: DC gain, gain at 6 GHz, peak frequency and height
must reproduce the data sheet's response table within its own precision.
Standard library only.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "modelgen"))
import modelgen  # noqa: E402

NETLIST = os.path.join(ROOT, "source", "AMI-Redriver_FRL_Signal_Path", "Redriver_FRL_Signal_Path.net")

# Filter: DC gain, gain at 6 GHz over DC (dB), peak frequency (GHz), peak over DC (dB).
RESPONSE = {
    "S0": (1.2269, -1.37, 2.77, 0.33), "S1": (1.2288, -0.44, 3.29, 0.77),
    "S2": (1.2272, 0.47, 3.35, 1.61), "S3": (1.2322, 1.22, 3.73, 2.10),
    "S4": (1.2335, 1.99, 3.73, 2.97), "S5": (1.2350, 2.62, 3.95, 3.45),
    "S6": (1.2353, 3.14, 3.89, 4.02), "S7": (1.2367, 3.68, 4.05, 4.47),
    "S8": (1.2400, 4.32, 4.17, 5.10), "S9": (1.2445, 5.12, 4.30, 5.83),
    "S10": (1.2129, 6.08, 4.34, 6.89), "S11": (1.2122, 6.72, 4.38, 7.53),
    "S12": (1.2395, 7.07, 4.15, 8.03), "S13": (1.2397, 7.56, 4.16, 8.54),
    "S14": (1.2101, 8.17, 4.09, 9.25), "S15": (1.2090, 8.58, 4.09, 9.69),
}
# Filter: gain constant, real poles, complex pole pairs, real zeros, complex zero pairs.
COUNTS = {
    "S0": (11186638474.28639, 2, 6, 3, 5), "S1": (14464899148.47458, 3, 5, 2, 5),
    "S2": (5371582737.531179, 2, 5, 3, 4), "S3": (12246719925.94345, 2, 6, 3, 5),
    "S4": (19097723128.58862, 4, 5, 3, 5), "S5": (21128237103.91991, 4, 5, 3, 5),
    "S6": (22546398590.20009, 4, 5, 3, 5), "S7": (23910698905.45669, 4, 5, 3, 5),
    "S8": (24124626724.31337, 4, 5, 3, 5), "S9": (26379262281.45547, 4, 5, 3, 5),
    "S10": (11876351962.31706, 1, 4, 2, 3), "S11": (12774043702.29518, 1, 4, 2, 3),
    "S12": (26879706335.37025, 4, 5, 3, 5), "S13": (28327985183.00264, 4, 5, 3, 5),
    "S14": (26884068964.21294, 1, 5, 2, 4), "S15": (27950141743.87201, 1, 5, 2, 4),
}

# Nonlinear branches: gain stage member, given swing gains 1/3/5, second FFE
# tap, Bessel bandwidths (Hz) and gains of slew 6 and slew 7.
NONLINEAR = {
    1: ("Subnetwork1", (12.8, 13.7, 14.7), -0.87, (8e10, 9e10), (1.0, 1.0)),
    6: ("Subnetwork1", (12.8, 13.7, 14.7), -0.87, (8e10, 9e10), (1.0, 1.0)),
    7: ("Subnetwork1", (12.8, 13.7, 14.7), -0.87, (8e10, 9e10), (1.0, 1.0)),
    8: ("Subnetwork1", (12.8, 13.7, 14.7), -0.87, (8e10, 9e10), (1.0, 1.0)),
    2: ("TX_gain_block", (31.4, 34.0, 36.6), -0.93, (9.8e9, 1e10), (1.04, 1.0)),
    3: ("TX_gain_block", (33.3, 36.1, 38.6), -0.94, (9.8e9, 1e10), (1.04, 1.0)),
    4: ("TX_gain_block", (34.6, 37.9, 40.0), -0.945, (9.8e9, 1e10), (1.04, 1.0)),
    5: ("TX_gain_block", (37.4, 41.0, 43.2), -0.955, (9.8e9, 1e10), (1.04, 1.0)),
    11: ("Subnetwork1", (12.8, 13.7, 14.7), 0.0, (9.8e9, 1e10), (0.26, 0.25)),
    16: ("Subnetwork1", (12.8, 13.7, 14.7), 0.0, (9.8e9, 1e10), (0.26, 0.25)),
    17: ("Subnetwork1", (12.8, 13.7, 14.7), 0.0, (9.8e9, 1e10), (0.26, 0.25)),
    18: ("Subnetwork1", (12.8, 13.7, 14.7), 0.0, (9.8e9, 1e10), (0.26, 0.25)),
    12: ("TX_gain_block", (31.4, 34.0, 36.6), -0.87, (9.8e9, 1e10), (0.624, 0.6)),
    13: ("TX_gain_block", (33.3, 36.1, 38.6), -0.925, (9.8e9, 1e10), (0.884, 0.85)),
    14: ("TX_gain_block", (34.6, 37.9, 40.0), -0.93, (9.8e9, 1e10), (0.832, 0.8)),
    15: ("TX_gain_block", (37.4, 41.0, 43.2), -0.94, (9.8e9, 1e10), (0.832, 0.8)),
}
# Linear branches: tanh B, tanh A, gain, second FFE tap, Bessel bandwidth (Hz).
LINEAR = {9: (1.0, 1.0, 22.0, -0.91, 1e11), 19: (5.0, 0.55, 1.0, 0.0, 2e10)}


def var(cls, name):
    for kind, v in cls.members:
        if kind in ("var", "param") and v[0] == name:
            return float(v[1])
    raise KeyError("%s has no %s" % (cls.name, name))


def sub(cls, name):
    m = cls.member(name)
    assert isinstance(m, modelgen.Sub), name
    return m.cls


def field(cls, block, name):
    return dict(cls.member(block).fields)[name]


def response(table, f_hz):
    s = 2j * math.pi * f_hz
    h = complex(float(table.gain))
    for key, sign in (("real_zeros", 1), ("real_poles", -1)):
        for v in table.lists[key]:
            h *= (s - float(v)) ** sign
    for key, sign in (("complex_zeros", 1), ("complex_poles", -1)):
        for re_, im in table.lists[key]:
            z = complex(float(re_), float(im))
            h *= ((s - z) * (s - z.conjugate())) ** sign
    return h


def check_filter(name, table, problems):
    gain, rp, cp, rz, cz = COUNTS[name]
    got = (float(table.gain), len(table.lists["real_poles"]), len(table.lists["complex_poles"]),
           len(table.lists["real_zeros"]), len(table.lists["complex_zeros"]))
    if got != (gain, rp, cp, rz, cz):
        problems.append("%s: gain and counts %s, expected %s" % (name, got, COUNTS[name]))
    dc, db6, fpk, dbpk = RESPONSE[name]
    h0 = abs(response(table, 0.0))

    def db(f):
        return 20 * math.log10(abs(response(table, f)) / h0)
    # Peak: a grid of 1 MHz, then golden-section refinement.
    grid = [k * 1e6 for k in range(100, 10001)]
    f = max(grid, key=db)
    a, b = f - 1e6, f + 1e6
    for _ in range(60):
        m1, m2 = a + (b - a) * 0.382, a + (b - a) * 0.618
        if db(m1) < db(m2):
            a = m1
        else:
            b = m2
    f = (a + b) / 2
    slack = 1e-9
    for what, value, expected, half in (("DC gain", h0, dc, 0.5e-4), ("6 GHz dB", db(6e9), db6, 0.005),
                                        ("peak GHz", f / 1e9, fpk, 0.005), ("peak dB", db(f), dbpk, 0.005)):
        if abs(value - expected) > half + slack:
            problems.append("%s: %s %.6f, table %.4f" % (name, what, value, expected))


def main():
    model = modelgen.Builder(modelgen.Source(NETLIST)).build()
    source = modelgen.Source(NETLIST)
    problems = []

    rx = sub(model, "Subnetwork1")
    bank = sub(rx, "CTLE_Nom_12G")
    for k in range(16):
        name = "S%d" % k
        check_filter(name, source.tables[field(bank, name, "table")], problems)
    limiter = sub(rx, "CTLE_Nom_DC_NL")
    if (var(limiter, "ctle_dc_nl_tanhB"), var(limiter, "ctle_dc_nl_tanhA")) != (0.5, 1.1):
        problems.append("receive limiter constants")

    tx = sub(model, "TX_Signal_Path")
    for number, (stage, gains, tap, bandwidths, slew_gains) in NONLINEAR.items():
        branch = sub(tx, "Subnetwork%d" % number)
        swing = sub(branch, stage)
        slew = sub(branch, "TX_slew_block")
        lim = sub(branch, "TX_DC_NL_block")
        got = (tuple(var(swing, "tx_gain_%d" % i) for i in (1, 3, 5)),
               [float(v) for v in field(branch, "TX_FFE_block", "taps").split(",")],
               (var(slew, "tx_bessel_bw_slew6"), var(slew, "tx_bessel_bw_slew7")),
               (var(slew, "tx_gain1_slew6"), var(slew, "tx_gain1_slew7")),
               (var(lim, "tx_dc_nl_tanhB"), var(lim, "tx_dc_nl_tanhA")))
        want = (gains, [1.0, tap], bandwidths, slew_gains, (15.0, 0.275))
        if got != want:
            problems.append("branch %d: %s, expected %s" % (number, got, want))
    for number, (b, a, g, tap, bw) in LINEAR.items():
        branch = sub(tx, "Subnetwork%d" % number)
        lim = sub(branch, "TX_DC_NL_block")
        got = (var(lim, "tx_dc_nl_tanhB"), var(lim, "tx_dc_nl_tanhA"),
               float(field(branch, "TX_gain_block", "m_Gain")),
               [float(v) for v in field(branch, "TX_FFE_block", "taps").split(",")],
               float(field(branch, "B3", "Bandwidth")), float(field(branch, "TX_gain1_block", "m_Gain")))
        want = (b, a, g, [1.0, tap], bw, 1.0)
        if got != want:
            problems.append("branch %d: %s, expected %s" % (number, got, want))

    for p in problems:
        print(p)
    print("%d problem(s)" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

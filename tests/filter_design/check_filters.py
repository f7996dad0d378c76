#!/usr/bin/python3
"""Checks the committed receive-equaliser tables against their rows.

Independent of the design tool: the rows below are a second transcription of
the equaliser tables, and every figure is computed here straight from the
JSON, H(jw) = gain * prod(jw - z) / prod(jw - p) over every pole and zero and
its conjugate. Run with Debian's interpreter (numpy, scipy).
"""

import json
import math
import os
import unittest

import numpy as np
from scipy import optimize

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.join(HERE, "..", "..", "tools", "filter_design", "out")

# name, gain, real poles, complex pole pairs, real zeros, complex zero pairs,
# DC gain, 6 GHz over DC (dB), peak (GHz), peak over DC (dB)
FRL_ROWS = """
S0 11186638474.28639 2 6 3 5 1.2269 -1.37 2.77 0.33
S1 14464899148.47458 3 5 2 5 1.2288 -0.44 3.29 0.77
S2 5371582737.531179 2 5 3 4 1.2272 0.47 3.35 1.61
S3 12246719925.94345 2 6 3 5 1.2322 1.22 3.73 2.10
S4 19097723128.58862 4 5 3 5 1.2335 1.99 3.73 2.97
S5 21128237103.91991 4 5 3 5 1.2350 2.62 3.95 3.45
S6 22546398590.20009 4 5 3 5 1.2353 3.14 3.89 4.02
S7 23910698905.45669 4 5 3 5 1.2367 3.68 4.05 4.47
S8 24124626724.31337 4 5 3 5 1.2400 4.32 4.17 5.10
S9 26379262281.45547 4 5 3 5 1.2445 5.12 4.30 5.83
S10 11876351962.31706 1 4 2 3 1.2129 6.08 4.34 6.89
S11 12774043702.29518 1 4 2 3 1.2122 6.72 4.38 7.53
S12 26879706335.37025 4 5 3 5 1.2395 7.07 4.15 8.03
S13 28327985183.00264 4 5 3 5 1.2397 7.56 4.16 8.54
S14 26884068964.21294 1 5 2 4 1.2101 8.17 4.09 9.25
S15 27950141743.87201 1 5 2 4 1.2090 8.58 4.09 9.69
"""

# bank, name, K, the four counts, DC gain, 3 GHz over DC (dB)
TMDS_ROWS = """
Subnetwork1 S0 193235929.759342 3 5 4 4 0.657 1.0
Subnetwork1 S1 866043448.338609 3 5 6 3 0.654 2.6
Subnetwork1 S2 626391755.269301 3 5 6 3 0.652 4.4
Subnetwork1 S3 897440314.198301 3 5 6 3 0.651 5.7
Subnetwork1 S4 780474526.249122 3 5 6 3 0.652 6.9
Subnetwork1 S5 1406671362.15636 5 4 6 3 0.650 7.9
Subnetwork1 S6 110845044.467314 4 5 7 3 0.642 8.9
Subnetwork1 S7 1047993075.03626 5 3 4 3 0.624 9.9
Subnetwork1 S8 641858220.243923 4 5 5 4 0.652 10.6
Subnetwork1 S9 1226511015.82119 2 6 5 4 0.644 11.3
Subnetwork1 S10 10731497249.334 4 5 3 5 0.641 11.9
Subnetwork1 S11 1577239227.56409 2 6 5 4 0.639 12.4
Subnetwork1 S12 1799871054.26189 4 5 3 5 0.649 12.7
Subnetwork1 S13 1161345562.30892 3 4 4 3 0.628 13.4
Subnetwork1 S14 1147076820.60255 3 4 4 3 0.629 13.7
Subnetwork1 S15 1712682322.83099 4 4 3 4 0.640 13.9
CTLE_Nom_SIIR S0 132225324.231879 3 2 4 1 0.650 0.2
CTLE_Nom_SIIR S1 702767268.758519 2 2 3 1 0.650 0.9
CTLE_Nom_SIIR S2 53827112.0313588 3 3 4 2 0.653 2.2
CTLE_Nom_SIIR S3 188052355.684631 3 3 4 2 0.653 2.9
CTLE_Nom_SIIR S4 136154382.274614 3 3 6 1 0.653 4.1
CTLE_Nom_SIIR S5 377042529.578552 3 3 4 2 0.652 4.8
CTLE_Nom_SIIR S6 322906003.824771 2 3 3 2 0.654 5.6
CTLE_Nom_SIIR S7 201645045.481188 2 3 5 1 0.649 6.3
CTLE_Nom_SIIR S8 128639935.111696 3 3 4 2 0.658 7.0
CTLE_Nom_SIIR S9 371446683.8004 5 4 8 2 0.652 7.6
CTLE_Nom_SIIR S10 530433731.482384 4 5 5 4 0.646 8.3
CTLE_Nom_SIIR S11 820611147.00708 3 5 6 3 0.647 8.8
CTLE_Nom_SIIR S12 317508615.521805 4 4 7 2 0.642 9.4
CTLE_Nom_SIIR S13 425406396.478153 4 4 7 2 0.648 9.8
CTLE_Nom_SIIR S14 232020985.841537 1 3 2 2 0.638 10.3
CTLE_Nom_SIIR S15 98207608.83115 1 3 4 1 0.636 10.7
"""

# The filters whose roots the tables give: (bank, name) -> real poles,
# complex poles as re im re im ..., real zeros, complex zeros.
GIVEN = {
    ("CTLE_Nom_12G", "S0"): (
        "-17195359863.58772 -691288356.5547632",
        "-47487512471.28021 -213021954134.2477 -18985817684.97202 -121244925353.7109 "
        "-13296321054.0426 -126553563117.7324 -2054812855.400587 -120914768468.2344 "
        "-51227987419.36066 -64447657864.68407 -37830416521.52737 -21995797089.22229",
        "-111673178411.7529 -12898536164.05825 -736976106.9400891",
        "-46727308684.57002 -201591869110.7942 -90068037390.61842 -99088763090.33838 "
        "-13507439052.51699 -127052996899.3017 -18776721675.62968 -120094616379.0412 "
        "-1996563740.534039 -120900504327.6971"),
    ("CTLE_Nom_12G", "S15"): (
        "-5971769121.844035",
        "-19150182986.38843 -141334763126.055 -3222577165.749813 -125164513421.9684 "
        "-71301614491.72536 -63605610044.68868 -52197421563.81886 -39190248929.55331 "
        "-24979942679.64372 -18339665638.44785",
        "-12631483884.83855 -3009434598.602233",
        "-54933800443.82549 -137774296519.8613 -20845630442.90958 -143132766253.9067 "
        "-3285724105.336517 -125246319798.9056 -92969624321.53743 -50598158207.89645"),
    ("CTLE_Nom_SIIR", "S0"): (
        "-63678204568.7012 -39019783376.3464 -809031975.91486",
        "-66315846601.0754 -97462728353.9365 -23401282457.107 -21078378587.2924",
        "-888714304331.521 -113524645565.757 -20417907989.3756 -866218766.424642",
        "-258270151682.983 -98250745243.9105"),
    ("Subnetwork1", "S15"): (
        "-74529437779.9817 -28686067850.4089 -17050108705.2996 -1587273157.22881",
        "-59901208041.5843 -89016741543.5033 -15010551295.5402 -14545770118.0892 "
        "-24117737592.0627 -21800770621.1302 -15278560797.9444 -12797859560.5155",
        "-23288247428.2732 -1922935071.85679 -1886695684.35468",
        "-104129488063.993 -182978889325.029 -151572173679.095 -100625964097.495 "
        "-23469792689.9762 -22056028576.6906 -15240894443.0853 -11077031324.9537"),
}

LISTS = ("m_RealPoles", "m_ComplexConjugatePoles", "m_RealZeros", "m_ComplexConjugateZeros")
GHZ = 1e9


def half_unit(text):
    """Half a unit of the last printed digit: the precision of a figure."""
    return 0.5 * 10.0 ** -(len(text.split(".")[1]) if "." in text else 0)


def rows(model):
    out = {}
    if model == "frl":
        for line in FRL_ROWS.split("\n"):
            if line:
                f = line.split()
                out[("CTLE_Nom_12G", f[0])] = {
                    "gain": float(f[1]), "counts": [int(c) for c in f[2:6]],
                    "dc_gain": f[6], "gain_6ghz_db": f[7], "peak_ghz": f[8], "peak_db": f[9]}
    else:
        for line in TMDS_ROWS.split("\n"):
            if line:
                f = line.split()
                out[(f[0], f[1])] = {
                    "gain": float(f[2]), "counts": [int(c) for c in f[3:7]],
                    "dc_gain": f[7], "boost_3ghz_db": f[8]}
    return out


def load(model):
    with open(os.path.join(TABLES, model + "_rx_eq.json"), encoding="utf-8") as f:
        return json.load(f)


# ------------------------------------------------------------ evaluation

def roots(entry):
    """(zeros, poles) with every conjugate partner spelt out."""
    def spell(real, cplx):
        out = [complex(v) for v in real]
        for re_part, im_part in cplx:
            out += [complex(re_part, im_part), complex(re_part, -im_part)]
        return np.array(out)
    return (spell(entry["m_RealZeros"], entry["m_ComplexConjugateZeros"]),
            spell(entry["m_RealPoles"], entry["m_ComplexConjugatePoles"]))


def log_abs_h(entry, f_hz):
    """ln |H(j 2 pi f)|, summed factor by factor (the plain products of up to
    fourteen factors near 1e11 would overflow)."""
    zeros, poles = roots(entry)
    s = 2j * math.pi * np.atleast_1d(np.asarray(f_hz, dtype=float))[:, None]
    return (math.log(abs(entry["m_dGain"])) + np.log(np.abs(s - zeros[None, :])).sum(axis=1)
            - np.log(np.abs(s - poles[None, :])).sum(axis=1))


def db_over_dc(entry, f_hz):
    return 20.0 / math.log(10.0) * (log_abs_h(entry, f_hz) - log_abs_h(entry, 0.0)[0])


def global_peak(entry):
    """(GHz, dB over DC) of the highest point of |H| on the whole axis."""
    f = np.logspace(6, 12, 24001)
    db = db_over_dc(entry, f)
    i = int(np.argmax(db))
    lo, hi = f[max(i - 1, 0)], f[min(i + 1, len(f) - 1)]
    best = optimize.minimize_scalar(lambda x: -db_over_dc(entry, x)[0], bounds=(lo, hi),
                                    method="bounded", options={"xatol": 1.0})
    return best.x / GHZ, -best.fun, db[i:]


def problems(entry, row, model):
    """Every way in which a filter breaks its row; empty when it keeps it."""
    out = []
    if entry["m_dGain"] != row["gain"]:
        out.append("gain %r, row %r" % (entry["m_dGain"], row["gain"]))
    counts = [len(entry[k]) for k in LISTS]
    if counts != row["counts"]:
        out.append("counts %s, row %s" % (counts, row["counts"]))
    for key in LISTS:
        for v in entry[key]:
            values = v if isinstance(v, list) else [v]
            if not all(math.isfinite(x) and x < 0.0 for x in values):
                out.append("%s entry %r not in the left half plane with a negative "
                           "imaginary part" % (key, v))
    if out:
        return out
    got = {"dc_gain": math.exp(log_abs_h(entry, 0.0)[0])}
    if model == "frl":
        got["gain_6ghz_db"] = db_over_dc(entry, 6.0 * GHZ)[0]
    else:
        got["boost_3ghz_db"] = db_over_dc(entry, 3.0 * GHZ)[0]
    peak_ghz, peak_db, after = global_peak(entry)
    if model == "frl":
        got["peak_ghz"], got["peak_db"] = peak_ghz, peak_db
    for key, value in got.items():
        # a figure is met when it rounds to the printed text
        if abs(value - float(row[key])) > half_unit(row[key]) * (1 + 1e-9):
            out.append("%s %.6g, row %s" % (key, value, row[key]))
    if np.any(np.diff(after) > 1e-9):
        out.append("the response rises again above its peak at %.3g GHz" % peak_ghz)
    return out


# ----------------------------------------------------------------- tests

class EqualiserTables(unittest.TestCase):
    MODELS = {"frl": (["CTLE_Nom_12G"], 16), "tmds": (["Subnetwork1", "CTLE_Nom_SIIR"], 32)}

    def test_every_filter_keeps_its_row(self):
        for model, (banks, count) in self.MODELS.items():
            table = load(model)
            expected = rows(model)
            self.assertEqual(table["model"], model)
            self.assertEqual(table["unit"], "rad/s")
            keys = [(f["bank"], f["name"]) for f in table["filters"]]
            self.assertEqual(len(keys), count)
            self.assertEqual(sorted(keys), sorted(expected))
            for entry in table["filters"]:
                with self.subTest(model=model, bank=entry["bank"], filter=entry["name"]):
                    self.assertEqual(entry["index"], int(entry["name"][1:]))
                    self.assertEqual(entry["origin"],
                                     "given" if (entry["bank"], entry["name"]) in GIVEN
                                     else "designed")
                    self.assertEqual(problems(entry, expected[(entry["bank"], entry["name"])],
                                              model), [])

    def test_given_filters_are_the_printed_values(self):
        for model in self.MODELS:
            for entry in load(model)["filters"]:
                key = (entry["bank"], entry["name"])
                if key not in GIVEN:
                    continue
                with self.subTest(filter=key):
                    for name, text in zip(LISTS, GIVEN[key]):
                        values = [float(v) for v in text.split()]
                        got = entry[name]
                        if name.startswith("m_Complex"):
                            got = [x for pair in got for x in pair]
                        self.assertEqual(got, values, name)

    def test_boost_rises_along_each_bank(self):
        def boosts(model, bank, f_hz):
            table = sorted((f for f in load(model)["filters"] if f["bank"] == bank),
                           key=lambda f: f["index"])
            return [db_over_dc(f, f_hz)[0] for f in table]

        frl = boosts("frl", "CTLE_Nom_12G", 6.0 * GHZ)
        self.assertTrue(all(b > a for a, b in zip(frl, frl[1:])), frl)
        peaks = [global_peak(f)[1] for f in sorted(load("frl")["filters"],
                                                   key=lambda f: f["index"])]
        self.assertTrue(all(b > a for a, b in zip(peaks, peaks[1:])), peaks)
        strong = boosts("tmds", "Subnetwork1", 3.0 * GHZ)
        mild = boosts("tmds", "CTLE_Nom_SIIR", 3.0 * GHZ)
        for bank in (strong, mild):
            self.assertTrue(all(b > a for a, b in zip(bank, bank[1:])), bank)
        self.assertTrue(all(s > m for s, m in zip(strong, mild)))

    def test_the_check_catches_broken_filters(self):
        entry = next(f for f in load("frl")["filters"] if f["name"] == "S7")
        row = rows("frl")[("CTLE_Nom_12G", "S7")]

        def changed(edit):
            broken = json.loads(json.dumps(entry))
            edit(broken)
            return broken

        def scale_first(key, factor):
            return lambda e: e[key].__setitem__(0, e[key][0] * factor)

        def drop_pair(key):
            return lambda e: e[key].pop()

        def sharpen_far_pole(e):
            # the farthest pole pair, same magnitude (so the same DC gain),
            # damping 0.05: a resonance far above the peak
            poles = e["m_ComplexConjugatePoles"]
            k = max(range(len(poles)), key=lambda i: abs(complex(*poles[i])))
            m = abs(complex(*poles[k]))
            poles[k] = [-0.05 * m, -math.sqrt(1 - 0.05 ** 2) * m]

        cases = [
            ("right half plane", scale_first("m_RealPoles", -1.0), "left half plane"),
            ("positive imaginary part",
             lambda e: e["m_ComplexConjugateZeros"][0].__setitem__(1, 1e9), "left half plane"),
            ("gain", lambda e: e.__setitem__("m_dGain", e["m_dGain"] * (1 + 1e-15)), "gain"),
            ("counts", drop_pair("m_ComplexConjugateZeros"), "counts"),
            ("DC gain", scale_first("m_RealZeros", 1.001), "dc_gain"),
            ("bump above the peak", sharpen_far_pole, "rises again"),
        ]
        self.assertEqual(problems(entry, row, "frl"), [])
        for name, edit, expected in cases:
            with self.subTest(case=name):
                found = problems(changed(edit), row, "frl")
                self.assertTrue(any(expected in p for p in found), found)


if __name__ == "__main__":
    unittest.main()

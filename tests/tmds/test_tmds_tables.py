#!/usr/bin/env python3
"""The TMDS model's constant tables, read a second time from the data sheet
and compared with the generated classes that the library is built from.

The end-to-end tests see the swing gains and the equaliser DC gains through
the model's output; what they cannot see closely (the slew filters'
bandwidths, the equaliser filters' gains, pole and zero counts and boosts, the
two filters the data sheet writes out, the jitter block's settings) is
checked here on the generated source. The AMI parameters are read from the
generated parameter table, not typed again, so that a parameter added to the
netlist needs no edit here; the model's variables must be the data sheet's
constants below and the table's parameters, so that a parameter turned into
a plain variable (which AMI_Init would no longer read) fails here. Standard
library only.
"""

import math
import os
import re
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MODEL_DIR = os.path.join(ROOT, "source", "AMI-Redriver_TMDS_Signal_Path")
MODEL = "Redriver_TMDS_Signal_Path"

# ---- The data sheet, transcribed for this test ----

# Transmit variants: slew stage, offset subtracted from the slew setting,
# B3/B4/B5 bandwidths (Hz), swing stage, tx_gain_1/3/5, destination.
VARIANTS = [
    (1, "TX_Slew3g_NT_3G", 2.0, (4.2e9, 4.4e9, 4.6e9), "TX_VOD_NT_3G", (2.12, 2.28, 2.46), ["M_NT_input_0_"]),
    (2, "TX_Slew3g_NT_6G", 2.0, (4.06e9, 4.14e9, 4.5e9), "TX_VOD_NT_6G", (2.17, 2.34, 2.5), ["M_NT_input_1_"]),
    (3, "TX_Slew3g_300_3G", 2.0, (6.4e9, 6.8e9, 7.1e9), "TX_VOD_300_3G", (1.833, 1.9516, 2.0967),
     ["M_300ohm_input_0_"]),
    (4, "TX_Slew3g_300_6G", 2.0, (6.3e9, 6.6e9, 7.0e9), "TX_VOD_300_6G", (1.86, 2.0, 2.14), ["M_300ohm_input_1_"]),
    (5, "TX_Slew6g_100_3G", 3.0, (12.5e9, 14e9, 31e9), "TX_VOD_100_3G", (1.84, 1.98, 2.12),
     ["M_100ohm_input_0_", "M_100ohm1_input_0_"]),
    (6, "TX_Slew6g_100_6G", 3.0, (13e9, 15.4e9, 31e9), "TX_VOD_100_6G", (1.866, 2.0136, 2.155),
     ["M_100ohm_input_1_", "M_100ohm1_input_1_"]),
]

# Equaliser filters S0..S15 per bank: gain K, real poles, complex pole pairs,
# real zeros, complex zero pairs, DC gain, gain at 3 GHz over DC in dB.
FILTERS = {
    "Subnetwork1": [
        ("193235929.759342", 3, 5, 4, 4, 0.657, 1.0),
        ("866043448.338609", 3, 5, 6, 3, 0.654, 2.6),
        ("626391755.269301", 3, 5, 6, 3, 0.652, 4.4),
        ("897440314.198301", 3, 5, 6, 3, 0.651, 5.7),
        ("780474526.249122", 3, 5, 6, 3, 0.652, 6.9),
        ("1406671362.15636", 5, 4, 6, 3, 0.650, 7.9),
        ("110845044.467314", 4, 5, 7, 3, 0.642, 8.9),
        ("1047993075.03626", 5, 3, 4, 3, 0.624, 9.9),
        ("641858220.243923", 4, 5, 5, 4, 0.652, 10.6),
        ("1226511015.82119", 2, 6, 5, 4, 0.644, 11.3),
        ("10731497249.334", 4, 5, 3, 5, 0.641, 11.9),
        ("1577239227.56409", 2, 6, 5, 4, 0.639, 12.4),
        ("1799871054.26189", 4, 5, 3, 5, 0.649, 12.7),
        ("1161345562.30892", 3, 4, 4, 3, 0.628, 13.4),
        ("1147076820.60255", 3, 4, 4, 3, 0.629, 13.7),
        ("1712682322.83099", 4, 4, 3, 4, 0.640, 13.9),
    ],
    "CTLE_Nom_SIIR": [
        ("132225324.231879", 3, 2, 4, 1, 0.650, 0.2),
        ("702767268.758519", 2, 2, 3, 1, 0.650, 0.9),
        ("53827112.0313588", 3, 3, 4, 2, 0.653, 2.2),
        ("188052355.684631", 3, 3, 4, 2, 0.653, 2.9),
        ("136154382.274614", 3, 3, 6, 1, 0.653, 4.1),
        ("377042529.578552", 3, 3, 4, 2, 0.652, 4.8),
        ("322906003.824771", 2, 3, 3, 2, 0.654, 5.6),
        ("201645045.481188", 2, 3, 5, 1, 0.649, 6.3),
        ("128639935.111696", 3, 3, 4, 2, 0.658, 7.0),
        ("371446683.8004", 5, 4, 8, 2, 0.652, 7.6),
        ("530433731.482384", 4, 5, 5, 4, 0.646, 8.3),
        ("820611147.00708", 3, 5, 6, 3, 0.647, 8.8),
        ("317508615.521805", 4, 4, 7, 2, 0.642, 9.4),
        ("425406396.478153", 4, 4, 7, 2, 0.648, 9.8),
        ("232020985.841537", 1, 3, 2, 2, 0.638, 10.3),
        ("98207608.83115", 1, 3, 4, 1, 0.636, 10.7),
    ],
}

# The two filters the data sheet gives in full (rad/s).
WRITTEN_OUT = {
    ("CTLE_Nom_SIIR", "S0"): (
        [-63678204568.7012, -39019783376.3464, -809031975.91486],
        [(-66315846601.0754, -97462728353.9365), (-23401282457.107, -21078378587.2924)],
        [-888714304331.521, -113524645565.757, -20417907989.3756, -866218766.424642],
        [(-258270151682.983, -98250745243.9105)],
    ),
    ("Subnetwork1", "S15"): (
        [-74529437779.9817, -28686067850.4089, -17050108705.2996, -1587273157.22881],
        [(-59901208041.5843, -89016741543.5033), (-15010551295.5402, -14545770118.0892),
         (-24117737592.0627, -21800770621.1302), (-15278560797.9444, -12797859560.5155)],
        [-23288247428.2732, -1922935071.85679, -1886695684.35468],
        [(-104129488063.993, -182978889325.029), (-151572173679.095, -100625964097.495),
         (-23469792689.9762, -22056028576.6906), (-15240894443.0853, -11077031324.9537)],
    ),
}

# The model class's variables that are no AMI parameter.
MODEL_CONSTANTS = {
    "Bit_Time": 1.666666666666667e-10, "Samples_Per_Bit": 16.0, "ctle_dc_nl_tanhB": 1.577,
    "ctle_dc_nl_tanhA": 0.8584, "ctle_bessel_bw": 1e30, "ctle_bessel_order": 5.0, "ctle_RJ": 1e-12,
    "tx_dc_nl_tanhB": 15.0, "tx_dc_nl_tanhA": 0.275,
}
# Bank member order: the filters sorted by name as text.
FILTER_MEMBERS = sorted("S%d" % i for i in range(16))

# ---- Reading the generated source ----


def read(name):
    with open(os.path.join(MODEL_DIR, name), encoding="utf-8") as f:
        return f.read()


SOURCE = read(MODEL + ".cpp")
HEADER = read(MODEL + ".h")


def parameter_table():
    """The rows of the model's parameter table in order: name, member read,
    default, least and most accepted value."""
    m = re.search(r"kParameters\[\] = \{\n(.*?)^ *\};", HEADER, re.M | re.S)
    if m is None:
        raise AssertionError("no parameter table")
    rows = []
    for line in m.group(1).splitlines():
        row = re.fullmatch(r' +\{"(\w+)", &%s::(\w+), ([^,]+), ([^,]+), ([^,]+)\},' % MODEL, line)
        if row is None:
            raise AssertionError("parameter table row %r" % line)
        name, member, default, least, most = row.groups()
        rows.append((name, member, float(default), float(least), float(most)))
    return rows


def class_path(*members):
    """Qualified name of a (nested) class of the model, given its member path."""
    names = [MODEL]
    for i in range(len(members)):
        names.append("Subnetwork_" + "_".join(members[: i + 1]))
    return "::".join(names)


def body(cls, function):
    m = re.search(r"^\w+ %s::%s\(\)\n\{\n(.*?)^\}" % (re.escape(cls), function), SOURCE, re.M | re.S)
    if m is None:
        raise AssertionError("no %s::%s" % (cls, function))
    return m.group(1)


def constructor_values(cls):
    short = cls.rsplit("::", 1)[-1]
    m = re.search(r"^%s::%s\(\)\n    : (.*)\n\{" % (re.escape(cls), short), SOURCE, re.M)
    if m is None:
        raise AssertionError("no constructor values of %s" % cls)
    return {k: float(v) for k, v in re.findall(r"(\w+)\(([^()]*)\)", m.group(1))}


def assigned(text, target):
    m = re.search(r"^\s*%s = (.*);$" % re.escape(target), text, re.M)
    if m is None:
        raise AssertionError("%s is not set" % target)
    return m.group(1)


def static_array(text, name):
    m = re.search(r"static const (double|std::complex<double>) %s\[(\d+)\] = \{(.*?)\};" % name, text, re.S)
    if m is None:
        return []
    if m.group(1) == "double":
        values = [float(v) for v in m.group(3).split(",") if v.strip()]
    else:
        values = [(float(a), float(b)) for a, b in re.findall(r"\{([^,{}]+),([^,{}]+)\}", m.group(3))]
    if len(values) != int(m.group(2)):
        raise AssertionError("%s: %d values for %s" % (name, len(values), m.group(2)))
    dims = re.search(r"static const size_t %s_Dimensions\[2\] = \{(\d+), (\d+)\};" % name, text)
    if dims is None or (int(dims.group(1)), int(dims.group(2))) != (1, len(values)):
        raise AssertionError("%s: dimension record" % name)
    return values


def response(k, rp, cp, rz, cz, w):
    s = 1j * w
    num, den = complex(k), complex(1.0)
    for z in rz:
        num *= s - z
    for re_, im in cz:
        z = complex(re_, im)
        num *= (s - z) * (s - z.conjugate())
    for p in rp:
        den *= s - p
    for re_, im in cp:
        p = complex(re_, im)
        den *= (s - p) * (s - p.conjugate())
    return num / den


class TransmitVariants(unittest.TestCase):
    def test_slew_and_swing_constants_of_every_variant(self):
        for n, slew, offset, bandwidths, swing, gains, _ in VARIANTS:
            with self.subTest(variant=n):
                variant = "Subnetwork%d" % n
                digits = (2, 3, 4) if n <= 4 else (3, 4, 5)
                parameter = "slew3g" if n <= 4 else "slew6g"
                slew_cls = class_path("TX_Nom_Path", variant, slew)
                values = constructor_values(slew_cls)
                setup = body(slew_cls, "Setup")
                for block, digit, bandwidth in zip(("B3", "B4", "B5"), digits, bandwidths):
                    name = "tx_bessel_bw_%d" % digit
                    self.assertEqual(values[name], bandwidth, name)
                    self.assertEqual(assigned(setup, block + ".Bandwidth"), name)
                    self.assertEqual(assigned(setup, block + ".BesselOrder"), "5")
                self.assertEqual(float(assigned(setup, "C1.Value")), offset)
                self.assertEqual(assigned(setup, "C9.Value"), parameter)
                swing_values = constructor_values(class_path("TX_Nom_Path", variant, swing))
                self.assertEqual(
                    [swing_values["tx_gain_%d" % i] for i in (1, 3, 5)], list(gains))

    def test_every_variant_reaches_its_multiplexer_inputs(self):
        for n, slew, _, _, _, _, destinations in VARIANTS:
            with self.subTest(variant=n):
                producer = "TX_Nom_Path_Subnetwork%d_%s_M9_output" % (n, slew)
                if len(destinations) == 2:
                    fork = "TX_Nom_Path_Subnetwork%d_tx_out_output" % n
                    self.assertIn("m_pBuffer_%s_To_%s_input" % (producer, fork), HEADER)
                    sources = ["%s_output_%d_" % (fork, i) for i in range(2)]
                else:
                    sources = [producer]
                for source, destination in zip(sources, destinations):
                    self.assertIn("m_pBuffer_%s_To_TX_Nom_Path_%s " % (source, destination), HEADER)


class EqualiserFilters(unittest.TestCase):
    def test_gain_counts_and_response_of_every_filter(self):
        for bank, rows in FILTERS.items():
            setup = body(class_path("RX_Nom_Path", bank), "Setup")
            for index, (k, nrp, ncp, nrz, ncz, dc, boost) in enumerate(rows):
                f = "S%d" % index
                with self.subTest(bank=bank, filter=f):
                    self.assertEqual(float(assigned(setup, f + ".m_dGain")), float(k))
                    rp = static_array(setup, f + "_m_RealPoles")
                    cp = static_array(setup, f + "_m_ComplexConjugatePoles")
                    rz = static_array(setup, f + "_m_RealZeros")
                    cz = static_array(setup, f + "_m_ComplexConjugateZeros")
                    self.assertEqual((len(rp), len(cp), len(rz), len(cz)), (nrp, ncp, nrz, ncz))
                    # Left half plane; one member of each pair, negative imaginary part.
                    self.assertTrue(all(v < 0 for v in rp + rz))
                    self.assertTrue(all(re_ < 0 and im < 0 for re_, im in cp + cz))
                    h0 = abs(response(float(k), rp, cp, rz, cz, 0.0))
                    h3 = abs(response(float(k), rp, cp, rz, cz, 2 * math.pi * 3e9))
                    self.assertLessEqual(abs(h0 - dc), 0.0005 + 1e-12)
                    self.assertLessEqual(abs(20 * math.log10(h3 / h0) - boost), 0.05 + 1e-9)

    def test_bank_filters_feed_their_multiplexer_in_index_order(self):
        for bank in FILTERS:
            p = "RX_Nom_Path_%s_" % bank
            for j, f in enumerate(FILTER_MEMBERS):
                with self.subTest(bank=bank, filter=f):
                    self.assertIn("m_pBuffer_%sinput_output_output_%d__To_%s%s_m_dInput " % (p, j, p, f), HEADER)
                    self.assertIn("m_pBuffer_%s%s_m_dOutput_0__To_%sM9_input_%s_ " % (p, f, p, f[1:]), HEADER)

    def test_written_out_filters_value_by_value(self):
        for (bank, f), (rp, cp, rz, cz) in WRITTEN_OUT.items():
            with self.subTest(bank=bank, filter=f):
                setup = body(class_path("RX_Nom_Path", bank), "Setup")
                self.assertEqual(static_array(setup, f + "_m_RealPoles"), rp)
                self.assertEqual(static_array(setup, f + "_m_ComplexConjugatePoles"), cp)
                self.assertEqual(static_array(setup, f + "_m_RealZeros"), rz)
                self.assertEqual(static_array(setup, f + "_m_ComplexConjugateZeros"), cz)


class ModelClass(unittest.TestCase):
    def test_variables_are_the_constants_and_the_table_parameters_with_its_defaults(self):
        values = constructor_values(MODEL)
        parameters = {n: d for n, _, d, _, _ in parameter_table()}
        for name, value in list(MODEL_CONSTANTS.items()) + list(parameters.items()):
            with self.subTest(name=name):
                self.assertEqual(values.get(name), value)
        for name in sorted(set(values) - set(MODEL_CONSTANTS) - set(parameters)):
            with self.subTest(name=name):
                self.fail("%s is a variable of the model class but not in its parameter table, which AMI_Init "
                          "reads: no constant of the data sheet, and no AMI parameter (a param line turned into "
                          "a var?)" % name)

    def test_each_table_row_reads_its_member_and_accepts_its_default(self):
        rows = parameter_table()
        self.assertTrue(rows, "no parameter table")
        for name, member, default, least, most in rows:
            with self.subTest(name=name):
                self.assertEqual(member, name)
                self.assertEqual((least, most), (int(least), int(most)))
                self.assertTrue(least <= default <= most, (default, least, most))
        self.assertIn("Model::kParameters,\n    std::size(Model::kParameters),", read(MODEL + "_AMI.cpp"))

    def test_jitter_block_settings(self):
        setup = body(MODEL, "Setup")
        expected = {"J1.Latency": "8", "J1.DJ": "0.0", "J1.RJ": "ctle_RJ", "J1.SampleInterval": "Sample_Interval"}
        for target, value in expected.items():
            with self.subTest(target=target):
                self.assertEqual(assigned(setup, target), value)
        self.assertIn("Samples_Per_Bit", assigned(setup, "J1.SamplesPerBit"))
        self.assertEqual(assigned(body(MODEL, "RunEquations"), "Sample_Interval").replace(" ", ""), "1.0/SamplesRate")


if __name__ == "__main__":
    unittest.main()

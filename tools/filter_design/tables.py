"""Tables of the receive-equaliser filters, held in their printed form.

The text is kept as printed (the FRL tables write their minus signs as
U+2212, the TMDS tables as ASCII '-'); `number()` reads either. Every value
that the design uses or writes to the JSON comes from this text, so a
reviewer can compare it line by line with the printed tables.
"""

MINUS = "\u2212"

# FRL bank: per filter the gain constant and the counts of real poles,
# complex pole pairs, real zeros, complex zero pairs (then the pole, zero and
# biquad-section totals that follow from them).
FRL_COUNTS = """
| S0 | 11186638474.28639 | 2 | 6 | 3 | 5 | 14 | 13 | 7 |
| S1 | 14464899148.47458 | 3 | 5 | 2 | 5 | 13 | 12 | 7 |
| S2 | 5371582737.531179 | 2 | 5 | 3 | 4 | 12 | 11 | 6 |
| S3 | 12246719925.94345 | 2 | 6 | 3 | 5 | 14 | 13 | 7 |
| S4 | 19097723128.58862 | 4 | 5 | 3 | 5 | 14 | 13 | 7 |
| S5 | 21128237103.91991 | 4 | 5 | 3 | 5 | 14 | 13 | 7 |
| S6 | 22546398590.20009 | 4 | 5 | 3 | 5 | 14 | 13 | 7 |
| S7 | 23910698905.45669 | 4 | 5 | 3 | 5 | 14 | 13 | 7 |
| S8 | 24124626724.31337 | 4 | 5 | 3 | 5 | 14 | 13 | 7 |
| S9 | 26379262281.45547 | 4 | 5 | 3 | 5 | 14 | 13 | 7 |
| S10 | 11876351962.31706 | 1 | 4 | 2 | 3 | 9 | 8 | 5 |
| S11 | 12774043702.29518 | 1 | 4 | 2 | 3 | 9 | 8 | 5 |
| S12 | 26879706335.37025 | 4 | 5 | 3 | 5 | 14 | 13 | 7 |
| S13 | 28327985183.00264 | 4 | 5 | 3 | 5 | 14 | 13 | 7 |
| S14 | 26884068964.21294 | 1 | 5 | 2 | 4 | 11 | 10 | 6 |
| S15 | 27950141743.87201 | 1 | 5 | 2 | 4 | 11 | 10 | 6 |
"""

# FRL bank: response of H_k(j 2 pi f): DC gain, gain at 6 GHz relative to DC,
# frequency of the peak, peak relative to DC.
FRL_RESPONSE = """
| S0 | 1.2269 | −1.37 dB | 2.77 GHz | +0.33 dB |
| S1 | 1.2288 | −0.44 dB | 3.29 GHz | +0.77 dB |
| S2 | 1.2272 | +0.47 dB | 3.35 GHz | +1.61 dB |
| S3 | 1.2322 | +1.22 dB | 3.73 GHz | +2.10 dB |
| S4 | 1.2335 | +1.99 dB | 3.73 GHz | +2.97 dB |
| S5 | 1.2350 | +2.62 dB | 3.95 GHz | +3.45 dB |
| S6 | 1.2353 | +3.14 dB | 3.89 GHz | +4.02 dB |
| S7 | 1.2367 | +3.68 dB | 4.05 GHz | +4.47 dB |
| S8 | 1.2400 | +4.32 dB | 4.17 GHz | +5.10 dB |
| S9 | 1.2445 | +5.12 dB | 4.30 GHz | +5.83 dB |
| S10 | 1.2129 | +6.08 dB | 4.34 GHz | +6.89 dB |
| S11 | 1.2122 | +6.72 dB | 4.38 GHz | +7.53 dB |
| S12 | 1.2395 | +7.07 dB | 4.15 GHz | +8.03 dB |
| S13 | 1.2397 | +7.56 dB | 4.16 GHz | +8.54 dB |
| S14 | 1.2101 | +8.17 dB | 4.09 GHz | +9.25 dB |
| S15 | 1.2090 | +8.58 dB | 4.09 GHz | +9.69 dB |
"""

# FRL filters whose poles and zeros are given: (name, gain, list rows).
FRL_GIVEN = {
    "S0": ("11186638474.28639", """
| real poles | −17195359863.58772; −691288356.5547632 |
| complex-conjugate poles | (−47487512471.28021, −213021954134.2477); (−18985817684.97202, −121244925353.7109); (−13296321054.0426, −126553563117.7324); (−2054812855.400587, −120914768468.2344); (−51227987419.36066, −64447657864.68407); (−37830416521.52737, −21995797089.22229) |
| real zeros | −111673178411.7529; −12898536164.05825; −736976106.9400891 |
| complex-conjugate zeros | (−46727308684.57002, −201591869110.7942); (−90068037390.61842, −99088763090.33838); (−13507439052.51699, −127052996899.3017); (−18776721675.62968, −120094616379.0412); (−1996563740.534039, −120900504327.6971) |
"""),
    "S15": ("27950141743.87201", """
| real poles | −5971769121.844035 |
| complex-conjugate poles | (−19150182986.38843, −141334763126.055); (−3222577165.749813, −125164513421.9684); (−71301614491.72536, −63605610044.68868); (−52197421563.81886, −39190248929.55331); (−24979942679.64372, −18339665638.44785) |
| real zeros | −12631483884.83855; −3009434598.602233 |
| complex-conjugate zeros | (−54933800443.82549, −137774296519.8613); (−20845630442.90958, −143132766253.9067); (−3285724105.336517, −125246319798.9056); (−92969624321.53743, −50598158207.89645) |
"""),
}

# TMDS banks: bank, filter, K, counts (real poles, complex pole pairs, real
# zeros, complex zero pairs), DC gain, gain at 3 GHz over DC in dB.
TMDS_ROWS = """
| `Subnetwork1` | `S0` | 193235929.759342 | 3 | 5 | 4 | 4 | 0.657 | +1.0 |
| `Subnetwork1` | `S1` | 866043448.338609 | 3 | 5 | 6 | 3 | 0.654 | +2.6 |
| `Subnetwork1` | `S2` | 626391755.269301 | 3 | 5 | 6 | 3 | 0.652 | +4.4 |
| `Subnetwork1` | `S3` | 897440314.198301 | 3 | 5 | 6 | 3 | 0.651 | +5.7 |
| `Subnetwork1` | `S4` | 780474526.249122 | 3 | 5 | 6 | 3 | 0.652 | +6.9 |
| `Subnetwork1` | `S5` | 1406671362.15636 | 5 | 4 | 6 | 3 | 0.650 | +7.9 |
| `Subnetwork1` | `S6` | 110845044.467314 | 4 | 5 | 7 | 3 | 0.642 | +8.9 |
| `Subnetwork1` | `S7` | 1047993075.03626 | 5 | 3 | 4 | 3 | 0.624 | +9.9 |
| `Subnetwork1` | `S8` | 641858220.243923 | 4 | 5 | 5 | 4 | 0.652 | +10.6 |
| `Subnetwork1` | `S9` | 1226511015.82119 | 2 | 6 | 5 | 4 | 0.644 | +11.3 |
| `Subnetwork1` | `S10` | 10731497249.334 | 4 | 5 | 3 | 5 | 0.641 | +11.9 |
| `Subnetwork1` | `S11` | 1577239227.56409 | 2 | 6 | 5 | 4 | 0.639 | +12.4 |
| `Subnetwork1` | `S12` | 1799871054.26189 | 4 | 5 | 3 | 5 | 0.649 | +12.7 |
| `Subnetwork1` | `S13` | 1161345562.30892 | 3 | 4 | 4 | 3 | 0.628 | +13.4 |
| `Subnetwork1` | `S14` | 1147076820.60255 | 3 | 4 | 4 | 3 | 0.629 | +13.7 |
| `Subnetwork1` | `S15` | 1712682322.83099 | 4 | 4 | 3 | 4 | 0.640 | +13.9 |
| `CTLE_Nom_SIIR` | `S0` | 132225324.231879 | 3 | 2 | 4 | 1 | 0.650 | +0.2 |
| `CTLE_Nom_SIIR` | `S1` | 702767268.758519 | 2 | 2 | 3 | 1 | 0.650 | +0.9 |
| `CTLE_Nom_SIIR` | `S2` | 53827112.0313588 | 3 | 3 | 4 | 2 | 0.653 | +2.2 |
| `CTLE_Nom_SIIR` | `S3` | 188052355.684631 | 3 | 3 | 4 | 2 | 0.653 | +2.9 |
| `CTLE_Nom_SIIR` | `S4` | 136154382.274614 | 3 | 3 | 6 | 1 | 0.653 | +4.1 |
| `CTLE_Nom_SIIR` | `S5` | 377042529.578552 | 3 | 3 | 4 | 2 | 0.652 | +4.8 |
| `CTLE_Nom_SIIR` | `S6` | 322906003.824771 | 2 | 3 | 3 | 2 | 0.654 | +5.6 |
| `CTLE_Nom_SIIR` | `S7` | 201645045.481188 | 2 | 3 | 5 | 1 | 0.649 | +6.3 |
| `CTLE_Nom_SIIR` | `S8` | 128639935.111696 | 3 | 3 | 4 | 2 | 0.658 | +7.0 |
| `CTLE_Nom_SIIR` | `S9` | 371446683.8004 | 5 | 4 | 8 | 2 | 0.652 | +7.6 |
| `CTLE_Nom_SIIR` | `S10` | 530433731.482384 | 4 | 5 | 5 | 4 | 0.646 | +8.3 |
| `CTLE_Nom_SIIR` | `S11` | 820611147.00708 | 3 | 5 | 6 | 3 | 0.647 | +8.8 |
| `CTLE_Nom_SIIR` | `S12` | 317508615.521805 | 4 | 4 | 7 | 2 | 0.642 | +9.4 |
| `CTLE_Nom_SIIR` | `S13` | 425406396.478153 | 4 | 4 | 7 | 2 | 0.648 | +9.8 |
| `CTLE_Nom_SIIR` | `S14` | 232020985.841537 | 1 | 3 | 2 | 2 | 0.638 | +10.3 |
| `CTLE_Nom_SIIR` | `S15` | 98207608.83115 | 1 | 3 | 4 | 1 | 0.636 | +10.7 |
"""

# TMDS filters whose poles and zeros are given, one sentence each.
TMDS_GIVEN = {
    ("CTLE_Nom_SIIR", "S0"): """K = 132225324.231879; real poles -63678204568.7012, -39019783376.3464, -809031975.91486; complex poles (-66315846601.0754, -97462728353.9365), (-23401282457.107, -21078378587.2924); real zeros -888714304331.521, -113524645565.757, -20417907989.3756, -866218766.424642; complex zeros (-258270151682.983, -98250745243.9105).""",
    ("Subnetwork1", "S15"): """K = 1712682322.83099; real poles -74529437779.9817, -28686067850.4089, -17050108705.2996, -1587273157.22881; complex poles (-59901208041.5843, -89016741543.5033), (-15010551295.5402, -14545770118.0892), (-24117737592.0627, -21800770621.1302), (-15278560797.9444, -12797859560.5155); real zeros -23288247428.2732, -1922935071.85679, -1886695684.35468; complex zeros (-104129488063.993, -182978889325.029), (-151572173679.095, -100625964097.495), (-23469792689.9762, -22056028576.6906), (-15240894443.0853, -11077031324.9537).""",
}


def number(text):
    """Reads one printed value: either minus sign, an optional unit."""
    text = text.strip().replace(MINUS, "-")
    for unit in (" dB", " GHz"):
        if text.endswith(unit):
            text = text[: -len(unit)]
    return float(text)


def decimals(text):
    """Number of digits after the point: the precision of a printed figure."""
    text = text.strip().split(" ")[0]
    return len(text.split(".")[1]) if "." in text else 0


def table_rows(block):
    """Cells of each row of a printed table (outer bars and ticks dropped)."""
    rows = []
    for line in block.strip().splitlines():
        cells = [c.strip().strip("`") for c in line.strip().strip("|").split("|")]
        rows.append(cells)
    return rows


def complex_entries(text):
    """'(re, im); (re, im)' or '(re, im), (re, im)' -> list of (re, im)."""
    entries = []
    for chunk in text.split("(")[1:]:
        re_text, im_text = chunk.split(")")[0].split(",")
        entries.append((number(re_text), number(im_text)))
    return entries


def frl_given_lists(block):
    """The four lists of an FRL filter from its four table rows, keyed
    real_poles, complex_poles, real_zeros, complex_zeros."""
    lists = {}
    for kind, entries in table_rows(block):
        if kind.startswith("complex"):
            lists["complex_" + kind.split(" ")[-1]] = complex_entries(entries)
        else:
            lists["real_" + kind.split(" ")[-1]] = [number(v) for v in entries.split(";")]
    return lists


def tmds_given_lists(sentence):
    """The gain and the four lists of a TMDS filter from its sentence."""
    lists = {}
    gain = None
    for part in sentence.strip().rstrip(".").split(";"):
        part = part.strip()
        if part.startswith("K = "):
            gain = number(part[4:])
        elif part.startswith("complex"):
            lists["complex_" + part.split(" ")[1]] = complex_entries(part)
        else:
            words = part.split(" ", 2)
            lists["real_" + words[1]] = [number(v) for v in words[2].split(",")]
    return gain, lists

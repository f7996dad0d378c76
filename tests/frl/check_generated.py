#!/usr/bin/env python3
"""Second read of the generated FRL model class.

The model's structure is typed again below, apart from the netlist: every
class and its members in declaration order, every block with the values its
Setup gives it, every connection (member name, type and both ends), the
orders of Setup, Initialize, Finalize, DeleteBuffers and
DeleteArrayParameters. It is
compared with the generated C++ itself (header and source), so a fault of the
netlist or of the generator shows here, including wiring faults that no
output test can see: branches 1, 6, 7 and 8 carry the same constants (and so
do 11, 16, 17 and 18), so swapping two of them at a fork output or a
multiplexer input changes no sample. Run is checked for what any correct
schedule must hold: every block fires once, after the producers of all its
inputs, each multiplexer after its control is loaded, and the multiplexers'
messages in the model's firing order. The flat Run (the wire values in
locals) is read as a computation: the value it hands to rx_out must be the
netlist's own expression, every multiplexer input and filter input in place,
every filter and constant advanced once per sample, the controls computed
from the right constants, and equal gains shared only where their factors
are the same literal.

The AMI parameters are not typed again: they are read from the generated
parameter table (kParameters, which the entry points read), so that a
parameter added to the netlist needs no edit here for its name, default or
range. What the typed structure says of them is checked: the table's
parameters are the model's variables, with the constructor's values as
defaults, each row reads the member of its name, and the model variables
whose values the typed structure carries into a multiplexer's control are
exactly the table's parameters, so that a parameter turned into a plain
variable (which AMI_Init would no longer read) fails here.

The pole and zero values of the equaliser filters are checked elsewhere
(check_netlist.py through their response, and the generator against the
hand-typed tables); here only their counts and the sizes of their arrays.
Standard library only.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GENERATED = os.path.join(ROOT, "source", "AMI-Redriver_FRL_Signal_Path")
MODEL = "Redriver_FRL_Signal_Path"
NS = "QuorvelixModelBuilder::"
BIT_TIME = "1.666666666666667e-10"

# ---------------------------------------------------------------- constants
# Equaliser filter: gain constant, real poles, complex pole pairs, real
# zeros, complex zero pairs.
FILTERS = {
    "S0": ("11186638474.28639", 2, 6, 3, 5), "S1": ("14464899148.47458", 3, 5, 2, 5),
    "S2": ("5371582737.531179", 2, 5, 3, 4), "S3": ("12246719925.94345", 2, 6, 3, 5),
    "S4": ("19097723128.58862", 4, 5, 3, 5), "S5": ("21128237103.91991", 4, 5, 3, 5),
    "S6": ("22546398590.20009", 4, 5, 3, 5), "S7": ("23910698905.45669", 4, 5, 3, 5),
    "S8": ("24124626724.31337", 4, 5, 3, 5), "S9": ("26379262281.45547", 4, 5, 3, 5),
    "S10": ("11876351962.31706", 1, 4, 2, 3), "S11": ("12774043702.29518", 1, 4, 2, 3),
    "S12": ("26879706335.37025", 4, 5, 3, 5), "S13": ("28327985183.00264", 4, 5, 3, 5),
    "S14": ("26884068964.21294", 1, 5, 2, 4), "S15": ("27950141743.87201", 1, 5, 2, 4),
}
# Nonlinear branch: gain stage member, multiplexer input it drives, given
# swing gains 1/3/5, second FFE tap, Bessel bandwidths and gains of slew 6/7.
NONLINEAR = {
    1: ("Subnetwork1", "M_NT1", 0, ("12.8", "13.7", "14.7"), "-0.87", ("8e10", "9e10"), ("1.0", "1.0")),
    6: ("Subnetwork1", "M_NT1", 1, ("12.8", "13.7", "14.7"), "-0.87", ("8e10", "9e10"), ("1.0", "1.0")),
    7: ("Subnetwork1", "M_NT1", 2, ("12.8", "13.7", "14.7"), "-0.87", ("8e10", "9e10"), ("1.0", "1.0")),
    8: ("Subnetwork1", "M_NT1", 3, ("12.8", "13.7", "14.7"), "-0.87", ("8e10", "9e10"), ("1.0", "1.0")),
    2: ("TX_gain_block", "M_NT1", 4, ("31.4", "34.0", "36.6"), "-0.93", ("9.8e9", "1e10"), ("1.04", "1.0")),
    3: ("TX_gain_block", "M_NT1", 5, ("33.3", "36.1", "38.6"), "-0.94", ("9.8e9", "1e10"), ("1.04", "1.0")),
    4: ("TX_gain_block", "M_NT1", 6, ("34.6", "37.9", "40.0"), "-0.945", ("9.8e9", "1e10"), ("1.04", "1.0")),
    5: ("TX_gain_block", "M_NT1", 7, ("37.4", "41.0", "43.2"), "-0.955", ("9.8e9", "1e10"), ("1.04", "1.0")),
    11: ("Subnetwork1", "M_NT3", 0, ("12.8", "13.7", "14.7"), "0.0", ("9.8e9", "1e10"), ("0.26", "0.25")),
    16: ("Subnetwork1", "M_NT3", 1, ("12.8", "13.7", "14.7"), "0.0", ("9.8e9", "1e10"), ("0.26", "0.25")),
    17: ("Subnetwork1", "M_NT3", 2, ("12.8", "13.7", "14.7"), "0.0", ("9.8e9", "1e10"), ("0.26", "0.25")),
    18: ("Subnetwork1", "M_NT3", 3, ("12.8", "13.7", "14.7"), "0.0", ("9.8e9", "1e10"), ("0.26", "0.25")),
    12: ("TX_gain_block", "M_NT3", 4, ("31.4", "34.0", "36.6"), "-0.87", ("9.8e9", "1e10"), ("0.624", "0.6")),
    13: ("TX_gain_block", "M_NT3", 5, ("33.3", "36.1", "38.6"), "-0.925", ("9.8e9", "1e10"), ("0.884", "0.85")),
    14: ("TX_gain_block", "M_NT3", 6, ("34.6", "37.9", "40.0"), "-0.93", ("9.8e9", "1e10"), ("0.832", "0.8")),
    15: ("TX_gain_block", "M_NT3", 7, ("37.4", "41.0", "43.2"), "-0.94", ("9.8e9", "1e10"), ("0.832", "0.8")),
}
# Linear branch: multiplexer input, limiter B and A, gain, second FFE tap,
# Bessel bandwidth.
LINEAR = {
    9: (1, "1.0", "1.0", "22.0", "-0.91", "1e11"),
    19: (0, "5.0", "0.55", "1.0", "0.0", "2e10"),
}

# ---------------------------------------------------------------- structure
D2I = "ScalarToScalar<CircularBuffer<double>, CircularBuffer<int>, TypeConverterRound, DFModel>"
TYPES = {"gain": "Gain<double>", "sub": "Sub<double>", "fork": "Fork<CircularBuffer<double>>",
         "mux": "Mux<CircularBuffer<double>>", "const": "ConstUnTimed<double>", "d2i": D2I,
         "sdiir": "SDomainIIR", "bessel": "BesselLPF", "fir": "FIR<double, false>", "tanh": "TrigTanh"}
BUS = {"mux": "input", "fork": "output", "sub": "neg"}
FIR_FIELDS = {"m_iNumTaps": "2", "Decimation": "1", "DecimationPhase": "0", "Interpolation": "1"}
CONTROL = "_control_CircularBuffer"


class Cls:
    """A generated class: members in declaration order (name, kind, detail),
    the fields its Setup gives each block, the values pushed into each
    subnetwork, the derived variables and the connections it holds."""

    def __init__(self, name):
        self.name = name
        self.members = []
        self.fields = {}
        self.pushes = {}
        self.derive = []
        self.conns = []
        self.sorted_members = False

    def block(self, name, kind, **fields):
        self.members.append((name, kind, None))
        if kind == "mux":
            self.members.append((name + CONTROL, "control", None))
        self.fields[name] = fields

    def subnet(self, name, cls, **pushes):
        self.members.append((name, "subnet", cls))
        self.pushes[name] = pushes

    def var(self, name, value):
        self.members.append((name, "var", value))

    def derived(self, *pairs):
        self.derive = list(pairs)
        self.members += [(n, "derive", None) for n, _ in pairs]

    def connect(self, *pairs):
        self.conns += list(pairs)


def limiter(cname, prefix, b, a):
    c = Cls(cname)
    c.block("G22", "gain", m_Gain=prefix + "_dc_nl_tanhB")
    c.block("G23", "gain", m_Gain=prefix + "_dc_nl_tanhA")
    c.block("T8", "tanh")
    c.var(prefix + "_dc_nl_tanhB", b)
    c.var(prefix + "_dc_nl_tanhA", a)
    c.connect(("G22.output", "T8.m_dInput"), ("T8.m_dOutput", "G23.input"))
    return c


BANK = ["S0", "S1"] + ["S%d" % k for k in range(10, 16)] + ["S%d" % k for k in range(2, 10)]


def receive_path():
    bank = Cls("Subnetwork_Subnetwork1_CTLE_Nom_12G")
    for s in BANK:
        bank.block(s, "sdiir", SampleRate="SamplesRate", m_dGain=FILTERS[s][0],
                   m_FreqUnit=NS + "SDomainIIR::eRad")
    bank.block("Dbl_to_Int_at_C9_output", "d2i")
    bank.block("C9", "const", m_iInitialDelay="0", Value="EQ")
    bank.block("M9", "mux", BlockSize="1")
    bank.block("input_output", "fork")
    bank.var("Bit_Time", BIT_TIME)
    bank.var("Samples_Per_Bit", "16")
    bank.var("EQ", "8")
    bank.derived(("SamplesRate", "Samples_Per_Bit/Bit_Time"))
    bank.connect(*[("input_output.output[%d]" % j, s + ".m_dInput") for j, s in enumerate(BANK)])
    bank.connect(*[("S%d.m_dOutput[0]" % k, "M9.input[%d]" % k) for k in range(16)])
    bank.connect(("C9.output", "Dbl_to_Int_at_C9_output.input"),
                 ("Dbl_to_Int_at_C9_output.output", "M9" + CONTROL))
    rx = Cls("Subnetwork_Subnetwork1")
    rx.subnet("CTLE_Nom_12G", bank, Bit_Time="Bit_Time", Samples_Per_Bit="Samples_Per_Bit", EQ="EQ")
    rx.subnet("CTLE_Nom_DC_NL", limiter("Subnetwork_Subnetwork1_CTLE_Nom_DC_NL", "ctle", "0.5", "1.1"))
    rx.var("Bit_Time", BIT_TIME)
    rx.var("Samples_Per_Bit", "16")
    rx.var("EQ", "8")
    rx.connect(("CTLE_Nom_12G.M9.output", "CTLE_Nom_DC_NL.G22.input"))
    return rx


# Swing gain block -> (gain variable, M9 input).
SWING = {"G1": ("tx_gain_0", 0), "G2": ("tx_gain_3", 3), "G3": ("tx_gain_2", 2), "G4": ("tx_gain_1", 1),
         "G5": ("tx_gain_4", 4), "G6": ("tx_gain_7", 7), "G7": ("tx_gain_6", 6), "G8": ("tx_gain_5", 5)}


def swing_stage(cname, gains):
    c = Cls(cname)
    c.block("Dbl_to_Int_at_C9_output", "d2i")
    c.block("C9", "const", m_iInitialDelay="0", Value="VOD")
    for k in range(1, 9):
        c.block("G%d" % k, "gain", m_Gain=SWING["G%d" % k][0])
    c.block("M9", "mux", BlockSize="1")
    c.block("input_output", "fork")
    c.var("VOD", "3")
    for i, g in zip((1, 3, 5), gains):
        c.var("tx_gain_%d" % i, g)
    c.derived(("tx_gain_2", "(tx_gain_3+tx_gain_1)*0.5"), ("tx_gain_4", "(tx_gain_3+tx_gain_5)*0.5"),
              ("tx_gain_0", "tx_gain_1-(tx_gain_2-tx_gain_1)"), ("tx_gain_6", "(tx_gain_5-tx_gain_4)+tx_gain_5"),
              ("tx_gain_7", "tx_gain_6+(tx_gain_6-tx_gain_5)"))
    c.connect(*[("input_output.output[%d]" % (k - 1), "G%d.input" % k) for k in range(1, 9)])
    c.connect(*[("G%d.output" % k, "M9.input[%d]" % SWING["G%d" % k][1]) for k in range(1, 9)])
    c.connect(("C9.output", "Dbl_to_Int_at_C9_output.input"), ("Dbl_to_Int_at_C9_output.output", "M9" + CONTROL))
    return c


BESSEL = {"BesselOrder": "5", "NumTaps": "int(NumTaps)", "SampleRate": "SamplesRate", "FFTSize": "int(FFTSize)"}
BESSEL_RATES = (("SamplesRate", "Samples_Per_Bit/Bit_Time"), ("FFTSize", "8.0*Samples_Per_Bit"),
                ("NumTaps", "Samples_Per_Bit+Samples_Per_Bit"))


def slew_stage(cname, bandwidths, gains):
    c = Cls(cname)
    c.block("B3", "bessel", Bandwidth="tx_bessel_bw_slew6", **BESSEL)
    c.block("B4", "bessel", Bandwidth="tx_bessel_bw_slew7", **BESSEL)
    c.block("Dbl_to_Int_at_S1_output", "d2i")
    c.block("C1", "const", m_iInitialDelay="0", Value="6.0")
    c.block("C9", "const", m_iInitialDelay="0", Value="slew8g10g12g")
    c.block("M9", "mux", BlockSize="1")
    c.block("S1", "sub")
    c.block("TX_gain1_slew6_block", "gain", m_Gain="tx_gain1_slew6")
    c.block("TX_gain1_slew7_block", "gain", m_Gain="tx_gain1_slew7")
    c.block("input_output", "fork")
    c.var("Bit_Time", BIT_TIME)
    c.var("Samples_Per_Bit", "16")
    c.var("slew8g10g12g", "7")
    c.var("tx_bessel_bw_slew6", bandwidths[0])
    c.var("tx_gain1_slew6", gains[0])
    c.var("tx_bessel_bw_slew7", bandwidths[1])
    c.var("tx_gain1_slew7", gains[1])
    c.derived(*BESSEL_RATES)
    c.connect(("input_output.output[0]", "B3.Input"), ("input_output.output[1]", "B4.Input"),
              ("B3.Output", "TX_gain1_slew6_block.input"), ("B4.Output", "TX_gain1_slew7_block.input"),
              ("TX_gain1_slew6_block.output", "M9.input[0]"), ("TX_gain1_slew7_block.output", "M9.input[1]"),
              ("C9.output", "S1.pos"), ("C1.output", "S1.neg[0]"), ("S1.output", "Dbl_to_Int_at_S1_output.input"),
              ("Dbl_to_Int_at_S1_output.output", "M9" + CONTROL))
    return c


def nonlinear_branch(n):
    stage, _, _, gains, tap, bandwidths, slew_gains = NONLINEAR[n]
    cname = "Subnetwork_TX_Signal_Path_Subnetwork%d" % n
    c = Cls(cname)
    parts = {stage: (swing_stage(cname + "_" + stage, gains), {"VOD": "VOD"}),
             "TX_DC_NL_block": (limiter(cname + "_TX_DC_NL_block", "tx", "15", "0.275"), {}),
             "TX_slew_block": (slew_stage(cname + "_TX_slew_block", bandwidths, slew_gains),
                               {"Bit_Time": "Bit_Time", "Samples_Per_Bit": "Samples_Per_Bit",
                                "slew8g10g12g": "slew8g10g12g"})}
    for name in sorted(parts):  # the three stages stand in byte order of their names
        c.subnet(name, parts[name][0], **parts[name][1])
    c.block("TX_FFE_block", "fir", taps=("1.0", tap), **FIR_FIELDS)
    c.sorted_members = True
    c.var("Bit_Time", BIT_TIME)
    c.var("Samples_Per_Bit", "16")
    c.var("slew8g10g12g", "7")
    c.var("VOD", "3")
    c.connect(("TX_DC_NL_block.G23.output", stage + ".input_output.input"),
              (stage + ".M9.output", "TX_FFE_block.m_input"),
              ("TX_FFE_block.m_output", "TX_slew_block.input_output.input"))
    return c


def linear_branch(n):
    _, b, a, gain, tap, bandwidth = LINEAR[n]
    cname = "Subnetwork_TX_Signal_Path_Subnetwork%d" % n
    c = Cls(cname)
    c.subnet("TX_DC_NL_block", limiter(cname + "_TX_DC_NL_block", "tx", b, a))
    c.block("B3", "bessel", Bandwidth=bandwidth, **BESSEL)
    c.block("TX_FFE_block", "fir", taps=("1.0", tap), **FIR_FIELDS)
    c.block("TX_gain1_block", "gain", m_Gain="1.0")
    c.block("TX_gain_block", "gain", m_Gain=gain)
    c.sorted_members = True
    c.var("Bit_Time", BIT_TIME)
    c.var("Samples_Per_Bit", "16")
    c.derived(*BESSEL_RATES)
    c.connect(("TX_DC_NL_block.G23.output", "TX_gain_block.input"), ("TX_gain_block.output", "TX_FFE_block.m_input"),
              ("TX_FFE_block.m_output", "B3.Input"), ("B3.Output", "TX_gain1_block.input"))
    return c


BRANCHES = sorted(list(NONLINEAR) + list(LINEAR), key=lambda n: str(n))  # 1, 11 ... 19, 2 ... 9
SELECTORS = {0: ("M_NT", "linear_en"), 1: ("M_NT1", "TXFFE"), 3: ("M_NT3", "TXFFE"), 4: ("M_NT4", "tx_ac_en"),
             5: ("M_NT5", "tx_ac_en")}


def transmit_path():
    tx = Cls("Subnetwork_TX_Signal_Path")
    for n in BRANCHES:
        pushes = {"Bit_Time": "Bit_Time", "Samples_Per_Bit": "Samples_Per_Bit"}
        if n in NONLINEAR:
            pushes.update(slew8g10g12g="slew8g10g12g", VOD="VOD")
        tx.subnet("Subnetwork%d" % n, nonlinear_branch(n) if n in NONLINEAR else linear_branch(n), **pushes)
    for k in (5, 4, 3, 1, 0):
        tx.block("Dbl_to_Int_at_C%d_output" % k, "d2i")
    for k in sorted(SELECTORS):
        tx.block("C%d" % k, "const", m_iInitialDelay="0", Value=SELECTORS[k][1])
    for m in ("M_NT", "M_NT1", "M_NT3", "M_NT4", "M_NT5"):
        tx.block(m, "mux", BlockSize="1")
    tx.block("input_output", "fork")
    for name, value in (("Bit_Time", BIT_TIME), ("Samples_Per_Bit", "16"), ("VOD", "3"), ("slew8g10g12g", "7"),
                        ("linear_en", "0"), ("TXFFE", "0"), ("tx_ac_en", "0")):
        tx.var(name, value)
    tx.connect(*[("input_output.output[%d]" % j, "Subnetwork%d.TX_DC_NL_block.G22.input" % n)
                 for j, n in enumerate(BRANCHES)])
    for n in BRANCHES:
        if n in NONLINEAR:
            tx.connect(("Subnetwork%d.TX_slew_block.M9.output" % n, "%s.input[%d]" % NONLINEAR[n][1:3]))
        else:
            tx.connect(("Subnetwork%d.TX_gain1_block.output" % n, "M_NT5.input[%d]" % LINEAR[n][0]))
    for k in sorted(SELECTORS):
        tx.connect(("C%d.output" % k, "Dbl_to_Int_at_C%d_output.input" % k),
                   ("Dbl_to_Int_at_C%d_output.output" % k, SELECTORS[k][0] + CONTROL))
    tx.connect(("M_NT3.output", "M_NT4.input[0]"), ("M_NT1.output", "M_NT4.input[1]"),
               ("M_NT4.output", "M_NT.input[0]"), ("M_NT5.output", "M_NT.input[1]"))
    return tx


def model(parameters):
    """The model class; its parameters (name, default) come from the
    generated table."""
    m = Cls(MODEL)
    m.var("Bit_Time", BIT_TIME)
    m.var("Samples_Per_Bit", "16")
    for name, value in parameters:
        m.var(name, value)
    m.subnet("Subnetwork1", receive_path(), Bit_Time="Bit_Time", Samples_Per_Bit="Samples_Per_Bit", EQ="EQ")
    m.subnet("TX_Signal_Path", transmit_path(), Bit_Time="Bit_Time", Samples_Per_Bit="Samples_Per_Bit", VOD="VOD",
             slew8g10g12g="SLEW_8G10G12G", linear_en="GLOBAL_LINR_EN", TXFFE="TXFFE", tx_ac_en="TX_AC_EN")
    m.connect(("rx_in", "Subnetwork1.CTLE_Nom_12G.input_output.input"), ("TX_Signal_Path.M_NT.output", "rx_out"),
              ("Subnetwork1.CTLE_Nom_DC_NL.G23.output", "TX_Signal_Path.input_output.input"))
    return m


# ---------------------------------------------------------------- derived views
def reaches_control(cls, block):
    """Whether the output of a block of cls reaches a multiplexer's control
    buffer in cls, through converters and subtractors (a control is a
    parameter less constants)."""
    kinds = {n: k for n, k, _ in cls.members}
    ports, seen = [block + ".output"], set()
    while ports:
        port = ports.pop()
        for a, b in cls.conns:
            if a != port:
                continue
            if b.endswith(CONTROL):
                return True
            dest = b.split(".")[0]
            if kinds.get(dest) in ("d2i", "sub") and dest not in seen:
                seen.add(dest)
                ports.append(dest + ".output")
    return False


def control_variables(cls):
    """The names of cls whose values the typed structure carries into a
    multiplexer's control: a constant's Value, or what cls pushes into a
    subnetwork variable that is one there."""
    out = set()
    for name, kind, sub in cls.members:
        if kind == "const" and reaches_control(cls, name):
            out.add(cls.fields[name]["Value"])
        elif kind == "subnet":
            out |= {cls.pushes[name][v] for v in control_variables(sub) if v in cls.pushes[name]}
    return {v for v in out if re.fullmatch(r"[A-Za-z_]\w*", v)}


def walk(cls, chain=()):
    """(class, chain of class names from the model) for every class."""
    chain = chain + (cls.name,)
    yield cls, chain
    for _, kind, sub in cls.members:
        if kind == "subnet":
            yield from walk(sub, chain)


def blocks(cls, prefix=""):
    """(path, kind) of every block in declaration order."""
    for name, kind, sub in cls.members:
        if kind == "subnet":
            yield from blocks(sub, prefix + name + ".")
        elif kind in TYPES:
            yield prefix + name, kind


def initialize_order(cls, prefix=""):
    """Blocks in the order Initialize and Finalize visit them: a branch takes
    its members in byte order of their names, every other class its
    subnetworks first and then its own blocks, each in declaration order."""
    members = [(n, k, s) for n, k, s in cls.members if k in TYPES or k == "subnet"]
    if cls.sorted_members:
        members.sort(key=lambda m: m[0])
    else:
        members.sort(key=lambda m: m[1] != "subnet")  # stable: declaration order within each group
    out = []
    for name, kind, sub in members:
        out += initialize_order(sub, prefix + name + ".") if kind == "subnet" else [(prefix + name, kind)]
    return out


def connections(cls, prefix=""):
    out = [(prefix + a, prefix + b) for a, b in cls.conns]
    for name, kind, sub in cls.members:
        if kind == "subnet":
            out += connections(sub, prefix + name + ".")
    return out


def static_gains(cls, prefix="", pushed=()):
    """(path, factor) of every gain: the literal when the netlist fixes it (a
    literal, or a literal variable of its class that its parent does not
    push), else the gain's own path (equal to no other)."""
    values = {n: v for n, k, v in cls.members if k == "var" and n not in pushed}
    for name, kind, sub in cls.members:
        if kind == "subnet":
            yield from static_gains(sub, prefix + name + ".", cls.pushes[name])
        elif kind == "gain":
            factor = values.get(cls.fields[name]["m_Gain"], cls.fields[name]["m_Gain"])
            try:
                yield prefix + name, repr(float(factor))
            except ValueError:
                yield prefix + name, prefix + name


def member_name(producer, consumer):
    flat = lambda p: re.sub(r"\[(\d+)\]", r"_\1_", p).replace(".", "_")
    return "m_pBuffer_" + flat(producer) + "_To_" + flat(consumer)


def owner(port):
    """The block (or pseudo block) at a connection end."""
    if port in ("rx_in", "rx_out"):
        return "<" + port + ">"
    if port.endswith(CONTROL):
        return port[:-len(CONTROL)]
    return re.sub(r"\.\w+(\[\d+\])?$", "", port)


def allocation_order(conns, order):
    ports = [c for c in conns if c[0] == "rx_in"] + [c for c in conns if c[1] == "rx_out"]
    pos = {p: i for i, (p, _) in enumerate(order)}
    index = lambda port: int(re.search(r"\[(\d+)\]$", port).group(1)) if port.endswith("]") else -1
    rest = sorted((c for c in conns if c not in ports), key=lambda c: (pos[owner(c[0])], index(c[0])))
    return ports + rest


# Multiplexers in the model's firing order; their messages keep this order.
def mux_order():
    def branch(n):
        p = "TX_Signal_Path.Subnetwork%d." % n
        return [] if n in LINEAR else [p + NONLINEAR[n][0] + ".M9", p + "TX_slew_block.M9"]
    out = ["Subnetwork1.CTLE_Nom_12G.M9"]
    for n in (9, 8, 7, 6, 5, 4, 3, 2, 19):
        out += branch(n)
    out.append("TX_Signal_Path.M_NT5")
    for n in (18, 17, 16, 15, 14, 13, 12, 11):
        out += branch(n)
    out.append("TX_Signal_Path.M_NT3")
    out += branch(1)
    return out + ["TX_Signal_Path.M_NT1", "TX_Signal_Path.M_NT4", "TX_Signal_Path.M_NT"]


# ---------------------------------------------------------------- generated code
class Generated:
    def __init__(self, folder):
        read = lambda name: open(os.path.join(folder, MODEL + name), encoding="utf-8").read()
        self.header = read(".h")
        self.source = read(".cpp")
        self.entry = read("_AMI.cpp")
        self.classes = self._classes()
        self.parameters = self._parameters()
        self.functions = {}
        pattern = (r"^(?:bool |void |%sBlockTable<\d+> )?(%s(?:::\w+)*?)::(~?\w+)\(\)\n"
                   r"((?:    : [^\n]*\n)?)\{\n(.*?)^\}\n" % (NS, MODEL))
        for m in re.finditer(pattern, self.source, re.M | re.S):
            self.functions[(m.group(1).split("::")[-1], m.group(2))] = (m.group(3), m.group(4))

    def _classes(self):
        """Class name -> (chain of enclosing classes, [(member, type, access)])."""
        out, stack = {}, []
        table = None  # the rows of a constant table member being read
        for line in self.header.split("\n"):
            s = line.strip()
            m = re.match(r"class (\w+)( : public [\w:]+)? \{$", s)
            t = re.match(r"(.+?)\s+(\w+)\[\] = \{$", s)
            if table is not None:
                if s == "};":
                    table = None
                else:
                    table.append(s)
            elif t and stack:
                table = []
                stack[-1][3].append((t.group(2), t.group(1).replace(NS, ""), stack[-1][2], table))
            elif m:
                chain = (stack[-1][1] if stack else ()) + (m.group(1),)
                stack.append([m.group(1), chain, "private", []])
                out[m.group(1)] = (chain, stack[-1][3], bool(m.group(2)))
            elif s == "};" and stack:
                stack.pop()
            elif s in ("public:", "private:") and stack:
                stack[-1][2] = s[:-1]
            elif stack and s and "(" not in s and not s.startswith("//"):
                m = re.match(r"(.+?)\s+(\w+)(?: = (.+))?;$", s)
                if m:
                    stack[-1][3].append((m.group(2), m.group(1).replace(NS, ""), stack[-1][2], m.group(3)))
        return out

    def _parameters(self):
        """The rows of the model's parameter table: name, class and member
        read, default, least and most accepted value (texts), in order;
        None for a row that does not read so."""
        rows = [init for name, _, _, init in self.classes.get(MODEL, ((), [], False))[1] if name == "kParameters"]
        out = []
        for row in rows[0] if rows else []:
            m = re.fullmatch(r'\{"(\w+)", &(\w+)::(\w+), ([^,{}]+), ([^,{}]+), ([^,{}]+)\},', row)
            out.append(m.groups() if m else None)
        return out

    def statements(self, cls, function):
        if (cls, function) not in self.functions:
            return None
        body = re.sub(r"//[^\n]*", "", self.functions[(cls, function)][1])
        # The guard around the deferred multiplexer messages is no statement.
        body = re.sub(r"^\s*(?:if \(!ok\) \{|\})\s*$", ";", body, flags=re.M)
        return [s.strip() for s in re.split(r";\s*\n", body) if s.strip()]


def same(got, want):
    got = got.replace(" ", "").replace(NS, "")
    got = re.sub(r"(?:static_cast<int>|TruncateToInt)\((\w+)\)", r"int(\1)", got)
    want = want.replace(" ", "").replace(NS, "")
    if got == want:
        return True
    try:
        return float(got) == float(want)
    except ValueError:
        return False


class Checker:
    def __init__(self, gen):
        self.gen = gen
        self.problems = []
        self.root = model([(row[0], row[3]) for row in gen.parameters if row])

    def problem(self, text):
        self.problems.append(text)

    def classes(self):
        conns = allocation_order(connections(self.root), initialize_order(self.root))
        for cls, chain in walk(self.root):
            got = self.gen.classes.get(cls.name)
            if got is None or got[0] != chain:
                self.problem("class %s missing or not nested as %s" % (cls.name, "::".join(chain)))
                continue
            if got[2] != (cls is self.root):
                self.problem("class %s: base class" % cls.name)
            members = [(n, t, a) for n, t, a, _ in got[1]]
            self.compare_list(cls.name + " members", members, self.expected_members(cls, conns))
            if cls is self.root:
                unset = [n for n, _, _, init in got[1] if n.startswith("m_pBuffer_") and init != "nullptr"]
                if unset:
                    self.problem("%d connection members not null after construction" % len(unset))
                # The Bessel low-passes of the transmit branches get NumTaps =
                # 2 x Samples_Per_Bit and need 3 taps: 2 samples per bit at least.
                least = [init for n, _, _, init in got[1] if n == "kMinSamplesPerBit"]
                if least != ["2"]:
                    self.problem("kMinSamplesPerBit is %s, expected 2" % least)
            self.constructor(cls)
            self.setup(cls)

    def expected_members(self, cls, conns):
        if cls is self.root:
            out = [("rx_in", "CircularBuffer<double>", "public"), ("rx_out", "CircularBuffer<double>", "public")]
            out += [(n, "double", "public") for n, k, _ in cls.members if k == "var"]
            out += [("kMinSamplesPerBit", "static constexpr int", "public"),
                    ("kParameters", "static constexpr QuorvelixAmi::ModelParameter<%s>" % MODEL, "public")]
            out += [(MODEL + "Reference", "friend struct", "public"),
                    (MODEL + "PathReference", "friend struct", "public")]
            # Subnetworks and blocks of the model class, in declaration order.
            types = dict(TYPES, control="CircularBuffer<int>")
            out += [(n, s.name if k == "subnet" else types[k], "private") for n, k, s in cls.members
                    if k in types or k == "subnet"]
            kind = lambda c: "int*" if c[1].endswith(CONTROL) else "double*"
            out += [(member_name(*conns[0]), "double*", "private"),
                    ("rx_in_CirBuf", "CircularBuffer<double>", "private"),
                    (member_name(*conns[1]), "double*", "private"),
                    ("rx_out_CirBuf", "CircularBuffer<double>", "private")]
            out += [(member_name(*c), kind(c), "private") for c in conns[2:]]
            return out + [("m_bFlatRun", "bool", "private"), ("m_FlatScratch", "std::vector<double>", "private")]
        types = dict(TYPES, var="double", derive="double", control="CircularBuffer<int>")
        return [(n, s.name if k == "subnet" else types[k], "private" if k == "derive" else "public")
                for n, k, s in cls.members]

    def compare_list(self, what, got, want):
        if got == want:
            return
        for i, (g, w) in enumerate(zip(got, want)):
            if g != w:
                self.problem("%s: entry %d is %s, expected %s" % (what, i, g, w))
                return
        self.problem("%s: %d entries, expected %d" % (what, len(got), len(want)))

    def constructor(self, cls):
        init = self.gen.functions.get((cls.name, cls.name), ("", ""))[0]
        got = re.findall(r"(\w+)\(([^()]*)\)", init)
        want = [(n, v) for n, k, v in cls.members if k == "var"]
        if [n for n, _ in got] != [n for n, _ in want] or not all(same(g, w) for (_, g), (_, w) in zip(got, want)):
            self.problem("%s: constructor values %s, expected %s" % (cls.name, got, want))
        if ("Bit_Time", BIT_TIME) in want and ("Bit_Time", BIT_TIME) not in got:
            self.problem("%s: Bit_Time is not the literal %s" % (cls.name, BIT_TIME))
        equations = self.gen.statements(cls.name, "RunEquations")
        if cls.derive:
            got = [tuple(s.replace(" ", "").split("=", 1)) for s in equations or [] if "=" in s]
            if got != cls.derive:
                self.problem("%s: RunEquations %s, expected %s" % (cls.name, got, cls.derive))
        elif equations is not None:
            self.problem("%s: RunEquations without derived variables" % cls.name)

    def setup(self, cls):
        st = self.gen.statements(cls.name, "Setup")
        if st is None:
            self.problem("%s: no Setup" % cls.name)
            return
        order, fields, arrays = [], {}, {}
        if cls is self.root:
            if st[0] != "m_bFlatRun = false":
                self.problem("model Setup does not leave the flat Run first")
            st = st[1:]
        for s in st:
            m = (re.fullmatch(r"ok &= (\w+)\.Setup\(\)", s) or
                 re.fullmatch(r"static const ([\w:<>]+) (\w+)\[(\d+)\] = \{(.*)\}", s, re.S) or
                 re.fullmatch(r"(\w+)\.(\w+)\.Initialize\((\d+)\)", s) or
                 re.fullmatch(r"(\w+)\.(\w+)\.(?:ResizeMultidimensional|CopyFrom)\((\w+), (\w+)\)", s) or
                 re.fullmatch(r"std::copy\((\w+), \w+ \+ (\d+), (\w+)\.m_Taps\)", s) or
                 re.fullmatch(r"(\w+)\.(\w+) = (.+)", s, re.S))
            if s.endswith(".Setup()"):
                order.append(m.group(1))
            elif s.startswith("static const"):
                arrays[m.group(2)] = (m.group(1), re.findall(r"\{[^{}]*\}|[^{},\s][^,{}]*", m.group(4).strip()))
            elif ".Initialize(" in s:
                fields.setdefault(m.group(1), {})["bus " + m.group(2)] = m.group(3)
            elif "ResizeMultidimensional" in s or "CopyFrom" in s:
                fields.setdefault(m.group(1), {}).setdefault("matrix " + m.group(2), []).append((m.group(3), m.group(4)))
            elif s.startswith("std::copy"):
                fields.setdefault(m.group(3), {})["tap copy"] = (m.group(1), m.group(2))
            elif m:
                fields.setdefault(m.group(1), {})[m.group(2)] = m.group(3)
            elif s not in ("bool ok = true", "return ok", "RunEquations()", "DeleteArrayParameters()",
                           "rx_in.SetRate(1)", "rx_out.SetRate(1)"):
                self.problem("%s Setup: unexpected statement %r" % (cls.name, s[:80]))
        want_order = [n for n, k, _ in cls.members if k in TYPES or k == "subnet"]
        self.compare_list(cls.name + " Setup order", order, want_order)
        if bool(cls.derive) != ("RunEquations()" in st[:2]):
            self.problem("%s: Setup does not start with RunEquations" % cls.name)
        if cls is self.root and (st[0] != "DeleteArrayParameters()" or
                                 st[-3:] != ["rx_in.SetRate(1)", "rx_out.SetRate(1)", "return ok"]):
            self.problem("model Setup: tap arrays not released first, or port rates not set last")
        sizes = {}
        for a, b in cls.conns:
            for p in (a, b):
                m = re.fullmatch(r"(\w+)\.(\w+)\[(\d+)\]", p)
                if m:
                    key = (m.group(1), m.group(2))
                    sizes[key] = max(sizes.get(key, 0), int(m.group(3)) + 1)
        for name, kind, _ in cls.members:
            if kind == "subnet":
                if fields.get(name, {}) != cls.pushes[name]:
                    self.problem("%s: pushed into %s %s, expected %s" % (cls.name, name, fields.get(name), cls.pushes[name]))
            elif kind in TYPES:
                self.block_fields(cls, name, kind, dict(fields.get(name, {})), arrays, sizes)

    def block_fields(self, cls, name, kind, got, arrays, sizes):
        want = dict(cls.fields[name])
        if kind in BUS:
            want["bus " + BUS[kind]] = str(sizes.get((name, BUS[kind]), 0))
        if kind == "sdiir":
            for i, field in enumerate(("RealPoles", "ComplexConjugatePoles", "RealZeros", "ComplexConjugateZeros")):
                array, n = "%s_m_%s" % (name, field), FILTERS[name][i + 1]
                want["matrix m_" + field] = [("2", array + "_Dimensions"), (array, str(n))]
                element = "std::complex<double>" if "Complex" in field else "double"
                if arrays.get(array, ("", []))[0] != element or len(arrays[array][1]) != n:
                    self.problem("%s: %s is not %d values of %s" % (cls.name, array, n, element))
                if arrays.get(array + "_Dimensions") != ("size_t", ["1", str(n)]):
                    self.problem("%s: %s_Dimensions is not {1, %d}" % (cls.name, array, n))
        if kind == "fir":
            taps = want.pop("taps")
            got_taps = arrays.get(name + "_m_Taps", ("", []))
            if got_taps[0] != "double" or len(got_taps[1]) != 2 or not all(map(same, got_taps[1], taps)):
                self.problem("%s: taps %s, expected %s" % (cls.name, got_taps, taps))
            want["m_Taps"] = "new double[2]"
            want["tap copy"] = (name + "_m_Taps", "2")
        for key in sorted(set(got) | set(want)):
            g, w = got.get(key), want.get(key)
            if g is None or w is None or (g != w if isinstance(w, (list, tuple)) else not same(g, w)):
                self.problem("%s.%s %s = %s, expected %s" % (cls.name, name, key, g, w))

    def initialize(self):
        """Initialize walks tables: the blocks in initialisation order, the
        buffers that are no block's ports, and the constant connection rows
        (ModelTables.h), which name a block or buffer by an enumerator of its
        place. Each row is read back to its member and the two ports it binds."""
        order = [p for p, _ in initialize_order(self.root)]
        conns = allocation_order(connections(self.root), initialize_order(self.root))
        st = self.gen.statements(MODEL, "Initialize")
        if st[:2] != ["m_bFlatRun = false", "DeleteBuffers()"] or st[-2] != "m_bFlatRun = ok && PrepareFlatRun()":
            self.problem("Initialize does not leave the flat Run and release the previous storage first, "
                         "or does not prepare the flat Run last")
        # The one table of the blocks, which Initialize and Finalize take.
        table = self.gen.statements(MODEL, "Blocks") or [""]
        t = re.fullmatch(r"return \{\{(.*)\}\}", table[0], re.S)
        tables, calls = {"blocks": re.findall(r"&([\w.]+),", t.group(1)) if t else []}, []
        if len(table) != 1 or not t:
            self.problem("Blocks: not one table of the blocks")
        for s in st[2:-2]:
            t = re.fullmatch(r"(?:%s)?CircularBuffer<\w+>\* const (\w+)\[\] = \{(.*)\}" % NS, s, re.S)
            if t:
                tables[t.group(1)] = re.findall(r"&([\w.]+),", t.group(2))
            elif s.startswith(NS) or s.startswith("const bool ok = ") or s.startswith("const " + NS):
                calls.append(s.replace(NS, ""))
            else:
                self.problem("Initialize: unexpected statement %r" % s[:80])
        self.compare_list("Initialize's calls", calls,
                          ["const BlockTable<%d> blocks = Blocks()" % len(order),
                           "BindConnections(*this, kDoubleConnections, blocks.data(), doubleBuffers)",
                           "BindConnections(*this, kIntConnections, blocks.data(), intBuffers)",
                           "const bool ok = InitializeAll(blocks)"])
        inits = tables.get("blocks", [])
        self.compare_list("Initialize block order", inits, order)
        kinds = dict(blocks(self.root))
        aliases = {a: t.replace(NS, "") for a, t in re.findall(r"^using (\w+) = (.+);$", self.gen.source, re.M)}
        places = {}
        for enum, table in (("Block", "blocks"), ("DoubleBuffer", "doubleBuffers"), ("IntBuffer", "intBuffers")):
            m = re.search(r"^enum class %s \{\n(.*?)^\};" % enum, self.gen.source, re.M | re.S)
            names = re.findall(r"^    (\w+),$", m.group(1), re.M) if m else []
            # An enumerator is named after what stands at its place.
            self.compare_list(enum + " enumerators", names,
                              [p.replace(".", "_") for p in tables.get(table, [])])
            places[enum] = dict(zip(names, tables.get(table, [])))

        def port(end):
            b = re.fullmatch(r"\{Block::(\w+), &(\w+)::(\w+)(?:, (\d+))?\}", end)
            f = re.fullmatch(r"(Double|Int)Buffer::(\w+)", end)
            if b:
                path = places["Block"].get(b.group(1), "?")
                # The member pointer must be of the block's own class.
                if aliases.get(b.group(2)) != TYPES.get(kinds.get(path)):
                    self.problem("connection end %s: %s is not the class of %s" % (end, b.group(2), path))
                return path + "." + b.group(3) + ("[%s]" % b.group(4) if b.group(4) else "")
            if f:
                return places[f.group(1) + "Buffer"].get(f.group(2), "?").replace("_CirBuf", "")
            self.problem("connection end %r" % end)
            return "?"
        made = []
        for ctype in ("double", "int"):
            m = re.search(r"^const %sConnection<Model, %s> %s::k%sConnections\[\] = \{\n(.*?)^\};"
                          % (NS, ctype, MODEL, ctype.capitalize()), self.gen.source, re.M | re.S)
            rows = re.findall(r"^    \{&Model::(m_pBuffer_\w+), (\{[^}]*\}|\w+::\w+), (\{[^}]*\}|\w+::\w+)\},$",
                              m.group(1) if m else "", re.M)
            made += [(n, ctype, [port(a), port(b)]) for n, a, b in rows]
        # Each element type has a table of its own, in allocation order.
        want = [(member_name(a, b), "int" if b.endswith(CONTROL) else "double", sorted((a, b))) for a, b in conns]
        want = [w for w in want if w[1] == "double"] + [w for w in want if w[1] == "int"]
        self.compare_list("connections (member, type, ends) in allocation order",
                          [(n, t, sorted(e)) for n, t, e in made], want)
        self.compare_list("Finalize", self.gen.statements(MODEL, "Finalize"),
                          ["m_bFlatRun = false", "const bool ok = %sFinalizeAll(Blocks())" % NS,
                           "DeleteBuffers()", "DeleteArrayParameters()", "return ok"])
        self.compare_list("destructor", self.gen.statements(MODEL, "~" + MODEL),
                          ["DeleteBuffers()", "DeleteArrayParameters()"])
        release = lambda p: ["delete[] " + p, p + " = nullptr"]
        self.compare_list("DeleteBuffers", self.gen.statements(MODEL, "DeleteBuffers"),
                          [NS + "ReleaseConnections(*this, kDoubleConnections)",
                           NS + "ReleaseConnections(*this, kIntConnections)"])
        self.compare_list("DeleteArrayParameters", self.gen.statements(MODEL, "DeleteArrayParameters"),
                          sum((release("TX_Signal_Path.Subnetwork%d.TX_FFE_block.m_Taps" % n) for n in BRANCHES), []))
        return len(made), len(inits)

    def run(self):
        """Whatever the call syntax, the block paths that a statement names
        in textual order are the blocks it fires."""
        kinds = dict(blocks(self.root))

        def block_prefix(token):
            parts = token.split(".")
            for n in range(len(parts), 0, -1):
                if ".".join(parts[:n]) in kinds:
                    return ".".join(parts[:n])
            return None
        fired, loaded, messages = [], set(), []
        for s in self.gen.statements(MODEL, "RunBlocks"):
            paths = [p for p in map(block_prefix, re.findall(r"[A-Za-z_][\w.]*", s)) if p]
            if s == "rx_in.Copy(0, &rx_in_CirBuf, 0, 1)":
                fired.append("<rx_in>")
            elif s == "rx_out_CirBuf.Copy(0, &rx_out, 0, 1)":
                fired.append("<rx_out>")
            elif ".control = " in s:
                m = re.fullmatch(r"([\w.]+)\.control = ([\w.]+)%s\[0\]" % CONTROL, s)
                if not m or m.group(1) != m.group(2) or not paths:
                    self.problem("RunBlocks: %r" % s)
                    continue
                loaded.add(paths[0])
            elif "ReportControlRange" in s:
                messages += paths
            elif paths:
                for p in paths:
                    if kinds[p] == "mux" and p not in loaded:
                        self.problem("RunBlocks: %s fires before its control is loaded" % p)
                fired += paths
            elif s not in ("bool ok = true", "return ok"):
                self.problem("RunBlocks: unexpected statement %r" % s[:80])
        if sorted(p for p in fired if p in kinds) != sorted(kinds) or fired[0] != "<rx_in>" or fired[-1] != "<rx_out>":
            self.problem("RunBlocks does not fire every block exactly once between the two port copies")
            return
        pos = {p: i for i, p in enumerate(fired)}
        for a, b in connections(self.root):
            if pos[owner(a)] > pos[owner(b)]:
                self.problem("RunBlocks: %s fires after %s, which reads it" % (owner(a), owner(b)))
        muxes = [p for p in fired if kinds.get(p) == "mux"]
        self.compare_list("multiplexer message order", messages or muxes, mux_order())

    def flat_run(self):
        """Reads the flat Run line by line as a computation of terms and
        compares the term it hands to rx_out with the netlist's own."""
        kinds = dict(blocks(self.root))
        feeds = {b: a for a, b in connections(self.root)}
        gain_values = dict(static_gains(self.root))
        inport = {"sdiir": "m_dInput", "bessel": "Input", "fir": "m_input", "tanh": "m_dInput", "gain": "input"}

        def want(port, memo={}):
            """The netlist's term for the value at a producer port."""
            if port not in memo:
                blk = owner(port)
                kind = kinds.get(blk)
                arg = lambda p: want(feeds[blk + "." + p])
                if port == "rx_in":
                    term = ("in",)
                elif kind == "fork":
                    term = arg("input")
                elif kind == "gain":
                    term = ("gain", gain_values[blk], arg("input"))
                elif kind == "tanh":
                    term = ("tanh", arg("m_dInput"))
                elif kind in ("sdiir", "bessel", "fir"):
                    term = (kind, blk, arg(inport[kind]))
                elif kind == "mux":
                    n = sum(1 for c in feeds if c.startswith(blk + ".input["))
                    term = ("mux", blk, tuple(arg("input[%d]" % i) for i in range(n)))
                else:
                    term = ("unexpected", blk)
                memo[port] = term
            return memo[port]

        def control(mux):
            """The control expression the netlist gives a multiplexer."""
            def value(port):
                blk = owner(port)
                if kinds[blk] == "const":
                    return blk + ".Value"
                if kinds[blk] == "d2i":
                    return value(feeds[blk + ".input"])
                if kinds[blk] == "sub":
                    return "(%s - %s)" % (value(feeds[blk + ".pos"]), value(feeds[blk + ".neg[0]"]))
                return "?"
            return value(feeds[mux + CONTROL])

        prepare = self.gen.functions.get((MODEL, "PrepareFlatRun"), ("", ""))[1]
        controls = {}
        for expr, k in re.findall(r"TypeConverterRound::Assign\((.+), m_FlatControl\[(\d+)\]\);", prepare):
            muxes = [m for m, kind in kinds.items() if kind == "mux" and control(m) == expr]
            if len(muxes) != 1:
                self.problem("PrepareFlatRun: control %s from %s, which no multiplexer has" % (k, expr))
                continue
            controls[k] = muxes[0]
            n = sum(1 for c in feeds if c.startswith(muxes[0] + ".input["))
            if "ok = ok && m_FlatControl[%s] >= 0 && m_FlatControl[%s] < %d;" % (k, k, n) not in prepare:
                self.problem("PrepareFlatRun: control %s is not checked against %d inputs" % (k, n))
        if sorted(controls.values()) != sorted(m for m, kind in kinds.items() if kind == "mux"):
            self.problem("PrepareFlatRun: not every multiplexer has its control")

        # The pruning rule, read again from the netlist: a block reaches
        # rx_out when a consumer does, a multiplexer input only when the
        # multiplexer selects it. Constant wires are no part of it.
        by_mux = {m: k for k, m in controls.items()}
        live = {}
        for k, expr, blk in re.findall(r"m_FlatLive\[(\d+)\] = (.*); // ([\w.]+)", prepare):
            live[blk] = (k, expr)
        constant = {b for b, k in kinds.items() if k in ("const", "d2i", "sub")}
        signal = sorted(b for b in kinds if b not in constant)
        if sorted(live) != signal:
            self.problem("PrepareFlatRun: the pruning covers %d blocks, the signal runs through %d"
                         % (len(live), len(signal)))
            return
        for blk in signal:
            terms = set()
            for a, c in connections(self.root):
                if owner(a) != blk:
                    continue
                if c == "rx_out":
                    terms = {"true"}
                    break
                consumer = owner(c)
                ref = "m_FlatLive[%s]" % live[consumer][0]
                if kinds[consumer] == "mux":
                    index = re.search(r"\[(\d+)\]$", c).group(1)
                    ref = "(%s && m_FlatControl[%s] == %s)" % (ref, by_mux[consumer], index)
                terms.add(ref)
            if set(live[blk][1].split(" || ")) != terms:
                self.problem("PrepareFlatRun: %s reaches the output when %s" % (blk, live[blk][1]))
        position = {blk: i for i, blk in
                    enumerate(re.findall(r"m_FlatLive\[\d+\] = .*; // ([\w.]+)", prepare))}
        for blk in signal:
            for a, c in connections(self.root):
                if owner(a) == blk and owner(c) in live and position[owner(c)] > position[blk]:
                    self.problem("PrepareFlatRun: %s is decided before its consumer %s" % (blk, owner(c)))

        # RunSamples: each block that reaches the output takes the block in
        # place, as its kind computes, after the block that feeds it.
        name_of = {k: blk for blk, (k, _) in live.items()}
        m = re.search(r"^void %s::RunSamples\(double\* wave, long count\)\n\{\n(.*?)^\}\n" % MODEL,
                      self.gen.source, re.M | re.S)
        body = m.group(1) if m else ""
        lines = [l.strip() for l in re.sub(r"//[^\n]*", "", body).split("\n") if l.strip()]
        counted = [l[:-len(".iSampleCount += n;")] for l in lines if l.endswith(".iSampleCount += n;")]
        if sorted(counted) != sorted(b for b, k in kinds.items() if k == "const"):
            self.problem("RunSamples: the constants do not count the samples exactly once each")
        stages, current = [], None
        for line in lines:
            m = re.fullmatch(r"if \(m_FlatLive\[(\d+)\]\) \{", line)
            if m:
                current = [name_of[m.group(1)], []]
                stages.append(current)
            elif current is not None:
                current[1].append(line)
        inport = {"sdiir": "m_dInput", "bessel": "Input", "fir": "m_input", "tanh": "m_dInput",
                  "gain": "input", "mux": None}
        outport = {"sdiir": "m_dOutput[0]", "bessel": "Output", "fir": "m_output", "mux": "output"}
        fired = [blk for blk, _ in stages]
        want_fired = sorted(b for b in signal if kinds[b] != "fork")
        if sorted(fired) != want_fired:
            self.problem("RunSamples: not every block that can reach the output is a stage once")
        for blk, text in stages:
            kind = kinds[blk]
            joined = " ".join(text)
            if kind == "gain":
                ok = ("const double gain = %s.m_Gain;" % blk) in joined and "wave[i] = wave[i] * gain;" in joined
            elif kind == "tanh":
                ok = "wave[i] = QuorvelixModelBuilder::TrigTanhValue(wave[i]);" in joined
            elif kind == "sdiir":
                ok = ("QuorvelixModelBuilder::StepBlock(%s, wave, n);" % blk) in joined
            elif kind == "bessel":
                ok = ("QuorvelixModelBuilder::StepBlock(%s, wave, n, m_FlatScratch.data());" % blk) in joined
            elif kind == "fir":
                ok = ("wave[i] = %s.Step(wave[i]);" % blk) in joined
            else:
                ok = kind == "mux"
            if kind in outport:
                store = "*%s = wave[n - 1];" % [member_name(a, c) for a, c in connections(self.root)
                                                 if a == blk + "." + outport[kind]][0]
                ok = ok and store in text
            if not ok:
                self.problem("RunSamples: %s does not compute as a %s" % (blk, kind))

        # Over many selections: the chain of stages that reach the output,
        # composed in their order, must be the netlist's term for rx_out
        # under that selection.
        def selected(port, sel, memo):
            if port in memo:
                return memo[port]
            blk = owner(port)
            kind = kinds.get(blk)
            arg = lambda p: selected(feeds[blk + "." + p], sel, memo)
            if port == "rx_in":
                term = ("in",)
            elif kind == "fork":
                term = arg("input")
            elif kind == "mux":
                term = arg("input[%d]" % sel[blk])
            elif kind == "gain":
                term = ("gain", blk, arg("input"))
            elif kind == "tanh":
                term = ("tanh", arg("m_dInput"))
            else:
                term = (kind, blk, arg(inport[kind]))
            memo[port] = term
            return term

        import random
        rng = random.Random(5)
        sizes = {m: sum(1 for c in feeds if c.startswith(m + ".input[")) for m in by_mux}
        exprs = [(blk, re.sub(r"m_FlatLive\[(\d+)\]", r"L[\1]",
                              re.sub(r"m_FlatControl\[(\d+)\]", r"C[\1]", e))
                  .replace("&&", "and").replace("||", "or").replace("true", "True"))
                 for blk, (k, e) in sorted(live.items(), key=lambda x: position[x[0]])]
        for trial in range(400):
            sel = {m: rng.randrange(sizes[m]) for m in by_mux}
            C = {int(by_mux[m]): sel[m] for m in by_mux}
            L = {}
            for blk, e in exprs:
                L[int(live[blk][0])] = eval(e, {}, {"L": L, "C": C, "True": True})
            term = ("in",)
            for blk, _ in stages:
                if not L[int(live[blk][0])]:
                    continue
                kind = kinds[blk]
                if kind == "gain":
                    term = ("gain", blk, term)
                elif kind == "tanh":
                    term = ("tanh", term)
                elif kind != "mux":
                    term = (kind, blk, term)
            if term != selected(feeds["rx_out"], sel, {}):
                self.problem("RunSamples: under the selection %s the output is not the netlist's" % sel)
                break

        run = self.gen.functions.get((MODEL, "Run"), ("", ""))[1]
        lines = [l.strip() for l in re.sub(r"//[^\n]*", "", run).split("\n") if l.strip()]
        if lines != ["if (!m_bFlatRun) {", "return RunBlocks();", "}", "double sample = rx_in[0];",
                     "RunSamples(&sample, 1);", "return true;"]:
            self.problem("Run: not the flat path through RunSamples guarded by m_bFlatRun")

    def parameters(self):
        """The class's parameter table, which the entry points read, against
        the typed structure: each row reads the member of its name, its
        default is among the whole numbers it accepts, and its parameters
        are the model variables that reach a multiplexer's control."""
        if not self.gen.parameters:
            self.problem("no parameter table")
        names = []
        for row in self.gen.parameters:
            if row is None or row[1:3] != (MODEL, row[0]):
                self.problem("parameter table row %s does not read the model member of its name" % (row,))
                continue
            name, _, _, default, least, most = row
            names.append(name)
            try:
                lo, hi, value = float(least), float(most), float(default)
            except ValueError:
                self.problem("%s: default %s, range %s to %s are not numbers" % (name, default, least, most))
                continue
            if lo != int(lo) or hi != int(hi) or not lo <= value <= hi:
                self.problem("%s: default %s outside the whole numbers %s to %s" % (name, default, least, most))
        controls = control_variables(self.root)
        for name in sorted(controls - set(names)):
            self.problem("%s selects multiplexer inputs but is not in the parameter table: "
                         "AMI_Init does not read it (a param line turned into a var?)" % name)
        for name in names:
            if name not in controls:
                self.problem("parameter %s selects no multiplexer input in the typed structure" % name)

    def entry_points(self):
        """The entry points read the class's parameter table."""
        if ('"%s", &Model::rx_in, &Model::rx_out, Model::kParameters, std::size(Model::kParameters),'
                % MODEL) not in " ".join(self.gen.entry.split()):
            self.problem("entry points: model name, ports or parameter table")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else GENERATED
    checker = Checker(Generated(folder))
    all_blocks = list(blocks(checker.root))
    all_conns = connections(checker.root)
    checker.classes()
    made, initialised = checker.initialize()
    checker.run()
    checker.flat_run()
    checker.parameters()
    checker.entry_points()
    for p in checker.problems:
        print(p)
    print("%d classes, %d blocks, %d connections (%d control lines) compared; %d generated, %d initialised"
          % (len(list(walk(checker.root))), len(all_blocks), len(all_conns),
             sum(b.endswith(CONTROL) for _, b in all_conns), made, initialised))
    print("%d problem(s)" % len(checker.problems))
    return 1 if checker.problems else 0


if __name__ == "__main__":
    sys.exit(main())

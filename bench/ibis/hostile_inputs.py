#!/usr/bin/python3
"""Hostile inputs of the IBIS checker: files whose output, memory or time
would grow with the square of their size if a check compared every pair of
rows, rebuilt an index per line, copied a growing text per line, walked a
growing list per row, stored a sparse matrix row densely, found its keys by
a hash that a file can aim at, or read a table's NA run once per point.

    hostile_inputs.py DIR [SCALE]

writes one file per case into DIR at SCALE times its base size (default 1),
and prints one line per file: case, file name, rows. A case whose file needs
others beside it (package files to search) gets a folder of its own, and
its file name is the path within DIR. hostile_bench.sh runs the checker
over them at three sizes: the base size, half the large one and the large
one (ten times the base unless it is given another).
"""

import os
import random
import sys

import numpy as np


def pin_name(i):
    """A distinct pin name of at most five characters (base 36)."""
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    text = ""
    while True:
        text = digits[i % 36] + text
        i //= 36
        if i == 0:
            return "P" + text if len(text) < 5 else text


def ibs_header(name, version="3.2"):
    return "[IBIS Ver] %s\n[File Name] %s\n[File Rev] 1.0\n" % (version, name)


def component(name, package_model=None):
    """A complete component of one pin: it reports nothing of its own (but
    for a package model that no file defines)."""
    return ("[Component] %s\n[Manufacturer] Quorvelix\n[Package]\n"
            "R_pkg 250m 225m 275m\nL_pkg 5nH 4.5nH 5.5nH\n"
            "C_pkg 1pF 0.9pF 1.1pF\n%s"
            "[Pin] signal_name model_name\n1 VDD POWER\n"
            % (name, "[Package Model] %s\n" % package_model if package_model else ""))


def dup_pins(name, n):
    """One component whose [Pin] table gives one pin name n times."""
    rows = "".join("1 VDD%d POWER\n" % (i % 10) for i in range(n))
    return (ibs_header(name) + component("DUP")
            + rows + "[End]\n")


def dup_components(name, n):
    """n complete components of one name."""
    return ibs_header(name) + component("SAME") * n + "[End]\n"


def many_components(name, n):
    """n complete components of distinct names."""
    return (ibs_header(name)
            + "".join(component("C%d" % i) for i in range(n)) + "[End]\n")


def pkg_record(name, pins, body):
    return ("[Define Package Model] %s\n[Manufacturer] Quorvelix\n"
            "[OEM] Quorvelix\n[Description] Generated\n"
            "[Number Of Pins] %d\n%s[End Package Model]\n" % (name, pins, body))


def pkg_header(name):
    return "[IBIS Ver] 3.2\n[File Name] %s\n[File Rev] 1.0\n" % name


def pin_sections(name, n):
    """A plain [Pin Numbers] list of n pins, then [Number Of Sections] and
    the list again in the sectioned form, which rewrites every name."""
    plain = "".join("%s\n" % pin_name(i) for i in range(n))
    sect = "".join("%s Len=0 L=1n /\n" % pin_name(n - 1 - i) for i in range(n))
    body = ("[Pin Numbers]\n" + plain + "[Number Of Sections] 1\n"
            "[Pin Numbers]\n" + sect)
    return pkg_header(name) + pkg_record("SECT", n, body) + "[End]\n"


def sparse_diagonal(name, n):
    """A well-formed package model: three diagonal-only sparse matrices."""
    pins = [pin_name(i) for i in range(n)]
    body = "[Pin Numbers]\n" + "".join(p + "\n" for p in pins) + "[Model Data]\n"
    for kind, value in (("Resistance", "0.1"), ("Inductance", "1n"),
                        ("Capacitance", "1p")):
        body += "[%s Matrix] Sparse_matrix\n" % kind
        body += "".join("[Row] %s\n%s %s\n" % (p, p, value) for p in pins)
    body += "[End Model Data]\n"
    return pkg_header(name) + pkg_record("DIAG", n, body) + "[End]\n"


def sparse_far(name, n):
    """n pins; the first n/16 rows of a sparse matrix each give the last
    pin's column only, far beyond the row's own."""
    pins = [pin_name(i) for i in range(n)]
    rows = n // 16
    body = "[Pin Numbers]\n" + "".join(p + "\n" for p in pins) + "[Model Data]\n"
    body += "[Capacitance Matrix] Sparse_matrix\n"
    body += "".join("[Row] %s\n%s 1p\n" % (pins[i], pins[-1]) for i in range(rows))
    body += "[Inductance Matrix] Sparse_matrix\n[Row] %s\n%s 1n\n" % (pins[0], pins[0])
    body += "[End Model Data]\n"
    return pkg_header(name) + pkg_record("FAR", n, body) + "[End]\n"


def sparse_alternate(name, n):
    """Rows that reach two matrices in turn: a repeated matrix keyword makes
    the matrix defined first take the next [Row]."""
    pins = [pin_name(i) for i in range(n)]
    body = "[Pin Numbers]\n" + "".join(p + "\n" for p in pins) + "[Model Data]\n"
    body += "[Inductance Matrix] Sparse_matrix\n[Capacitance Matrix] Sparse_matrix\n"
    for i, p in enumerate(pins):
        kind = "Inductance" if i % 2 else "Capacitance"
        body += "[%s Matrix] Sparse_matrix\n[Row] %s\n%s 1p\n" % (kind, p, p)
    body += "[End Model Data]\n"
    return pkg_header(name) + pkg_record("ALT", n, body) + "[End]\n"


def component_pins(name, pins):
    """A component whose [Pin] table gives the named pins (ground pins)."""
    return ("[Component] %s\n[Manufacturer] Quorvelix\n[Package]\n"
            "R_pkg 250m 225m 275m\nL_pkg 5nH 4.5nH 5.5nH\n"
            "C_pkg 1pF 0.9pF 1.1pF\n[Pin] signal_name model_name\n" % name
            + "".join("%s S%s GND\n" % (p, p) for p in pins))


def model(name, model_type="Input"):
    return ("[Model] %s\nModel_type %s\nVinl = 0.8\nVinh = 2.0\n"
            "C_comp 2p 1p 3p\n[Voltage Range] 3.3 3.0 3.6\n" % (name, model_type))


def dup_switch_groups(name, n):
    """One [Series Switch Groups] entry that names one group n times, ten
    names a line."""
    lines = "".join(" group_a" * 10 + "\n" for _ in range(n // 10))
    return (ibs_header(name, "4.2") + component_pins("SWG", ["1", "2"])
            + "[Series Pin Mapping] pin_2 model_name function_table_group\n"
            "1 2 SSW group_a\n[Series Switch Groups]\nOn" + lines + "/\n"
            "[Model] SSW\nModel_type Series_switch\nC_comp 1p 0.9p 1.1p\n"
            "[Voltage Range] 3.3 3.0 3.6\n[On]\n[R Series] 10 9 11\n"
            "[Off]\n[R Series] 1M 0.9M 1.1M\n[End]\n")


def dup_nodes(name, n):
    """[Node Declarations] of one node name n times."""
    return (ibs_header(name, "4.2") + component_pins("NODES", ["1"])
            + "[Node Declarations]\n" + "node_name_a\n" * n
            + "[End Node Declarations]\n[End]\n")


def pin_node_clash(name, n):
    """n/2 pins of one name and n/2 declared nodes of the same name."""
    return (ibs_header(name, "4.2")
            + component_pins("CLASH", ["PIN1"] * (n // 2))
            + "[Node Declarations]\n" + "PIN1\n" * (n // 2)
            + "[End Node Declarations]\n[End]\n")


def dup_pin_emi(name, n):
    """A [Pin EMI] table of one pin n times."""
    return (ibs_header(name, "5.0") + component_pins("EMI", []) + "1 S1 m_a\n"
            + "[Begin EMI Component]\nDomain digital\n"
            "[Pin EMI] domain_name clock_div\n" + "1 core 1\n" * n
            + "[Pin Domain EMI] percentage\ncore 60\n[End EMI Component]\n"
            + model("m_a") + "[End]\n")


def dup_pin_mapping(name, n):
    """A [Pin Mapping] table of one pin n times."""
    return (ibs_header(name) + component_pins("MAP", ["1"])
            + "[Pin Mapping] pulldown_ref pullup_ref\n" + "1 GNDBUS NC\n" * n
            + "[End]\n")


def dup_matrix_rows(name, n):
    """A sparse matrix of n pins whose [Row] names the last pin n times."""
    pins = [pin_name(i) for i in range(n)]
    last = pins[-1]
    body = ("[Pin Numbers]\n" + "".join(p + "\n" for p in pins)
            + "[Model Data]\n[Resistance Matrix] Sparse_matrix\n"
            + ("[Row] %s\n%s 1.0\n" % (last, last)) * n + "[End Model Data]\n")
    return pkg_header(name) + pkg_record("ROWS", n, body) + "[End]\n"


def diff_pin_shared(name, n):
    """[Diff Pin] rows that pair one pin with n other pins."""
    others = [pin_name(i) for i in range(n)]
    rows = "".join("PIN1 %s 0.1 1n\n" % p for p in others)
    return (ibs_header(name) + component_pins("DIFF", ["PIN1"] + others)
            + "[Diff Pin] inv_pin vdiff tdelay_typ\n" + rows + "[End]\n")


def dup_selector_entries(name, n):
    """A [Model Selector] that lists one model n times."""
    return (ibs_header(name) + component_pins("SEL", ["1"])
            + "[Model Selector] sel\n" + "m_a the model a\n" * n
            + model("m_a") + "[End]\n")


def dup_table_x(name, n):
    """A [GND Clamp] table of n lines at one voltage (lines past the
    table's limit are kept and checked all the same)."""
    return (ibs_header(name) + component_pins("TBL", ["1"]) + model("m_a")
            + "[GND Clamp]\n" + "0.0 1.0m 1.0m 1.0m\n" * n + "[End]\n")


def dup_series_mosfet(name, n):
    """n [Series MOSFET] tables of one Vds in one set."""
    table = "[Series MOSFET]\nVds = 1.0\n0.0 0 0 0\n1.0 1m 1m 1m\n"
    return (ibs_header(name) + component_pins("SER", ["1"])
            + "[Model] ser\nModel_type Series\nC_comp 2p 1p 3p\n"
            "[Voltage Range] 3.3 3.0 3.6\n" + table * n + "[End]\n")


def dup_algmod_entries(name, n):
    """An [Algorithmic Model] of one entry n times."""
    return (ibs_header(name, "5.0") + component_pins("ALG", ["1"]) + model("m_a")
            + "[Algorithmic Model]\n"
            + "Executable Linux_gcc_64 model.so model.ami\n" * n
            + "[End Algorithmic Model]\n[End]\n")


def dup_package_models(name, n):
    """n [Define Package Model] records of one name in a component file."""
    record = pkg_record("PM", 1, "[Pin Numbers]\n1\n")
    return ibs_header(name) + component_pins("PKG", ["1"]) + record * n + "[End]\n"


def board(name, body):
    return ("[Begin Board Description] %s\n[Manufacturer] Quorvelix\n"
            "[Number Of Pins] 1\n[Pin List] signal_name\n1 D1\n%s"
            "[End Board Description]\n" % (name, body))


def ebd_header(name):
    return "[IBIS Ver] 4.2\n[File Name] %s\n[File Rev] 1.0\n" % name


def dup_paths(name, n):
    """A board whose [Path Description] name is given n times."""
    paths = "[Path Description] P1\nPin 1 Len=0 L=1n / Node U1.1\n" * n
    return (ebd_header(name)
            + board("PATHS", paths + "[Reference Designator Map]\nU1 ram.ibs RAM\n")
            + "[End]\n")


def dup_designators(name, n):
    """A board whose [Reference Designator Map] gives one designator n
    times."""
    body = ("[Path Description] P1\nPin 1 Len=0 L=1n / Node U1.1\n"
            "[Reference Designator Map]\n" + "U1 ram.ibs RAM\n" * n)
    return ebd_header(name) + board("DESIG", body) + "[End]\n"


def dup_boards(name, n):
    """n boards of one name."""
    body = ("[Path Description] P1\nPin 1 Len=0 L=1n / Node U1.1\n"
            "[Reference Designator Map]\nU1 ram.ibs RAM\n")
    return ebd_header(name) + board("SAME", body) * n + "[End]\n"


def long_header_texts(name, n):
    """A header whose [Notes] and [Source] blocks hold n lines each, the
    second [Disclaimer] block adding to the first."""
    def lines(word):
        return "".join("%s line %d of a long header text\n" % (word, i) for i in range(n))
    return (ibs_header(name) + "[Notes] first\n" + lines("note")
            + "[Source] first\n" + lines("source")
            + "[Disclaimer] a\n[Disclaimer] b\n" + component("TEXTS") + "[End]\n")


def header_texts_turn(name, n):
    """A header whose [Notes] and [Copyright] blocks take turns, n/2 of
    each, each block with a line after its keyword line: every block after
    the first of its keyword is reported, and its line still goes to that
    keyword's text, so the lines go to the two texts in turn."""
    blocks = "".join("[Notes] note %d\nnote line %d of a header text\n"
                     "[Copyright] copyright %d\ncopyright line %d of a header text\n"
                     % (i, i, i, i) for i in range(n // 2))
    return ibs_header(name) + blocks + component("TURNS") + "[End]\n"


def add_submodels(name, n):
    """One model whose [Add Submodel] block names n submodels, each defined
    after it (dynamic clamps of one voltage range, so that their sum stays
    small)."""
    add = "".join("sub%d Non-Driving\n" % i for i in range(n))
    subs = "".join("[Submodel] sub%d\nSubmodel_type Dynamic_clamp\n[GND Clamp]\n"
                   "-3.3 -1m -1m -1m\n0 0 0 0\n" % i for i in range(n))
    return (ibs_header(name, "4.2") + component_pins("ADD", []) + "1 S1 m_a\n"
            + model("m_a") + "[Add Submodel]\n" + add + subs + "[End]\n")


def driver(name):
    """An output model with the tables its waveforms are checked against."""
    return ("[Model] %s\nModel_type Output\nVmeas = 1.5\nC_comp 2p 1p 3p\n"
            "[Voltage Range] 3.3 3.0 3.6\n[Pulldown]\n-3.3 -1 -1 -1\n0 0 0 0\n3.3 1 1 1\n"
            "[Pullup]\n-3.3 1 1 1\n0 0 0 0\n3.3 -1 -1 -1\n[Ramp]\n"
            "dV/dt_r 1.0/1n 0.9/1.1n 1.1/0.9n\ndV/dt_f 1.0/1n 0.9/1.1n 1.1/0.9n\n" % name)


# Tables that meet the driver's I-V tables at both ends.
RISING = "[Rising Waveform]\nR_fixture = 50\nV_fixture = 0\n0 0 0 0\n1n 3.1 2.81 3.38\n"
FALLING = "[Falling Waveform]\nR_fixture = 50\nV_fixture = 0\n0 3.1 2.81 3.38\n1n 0 0 0\n"


def waveforms_in_turn(name, n):
    """One model of n rising and n falling tables in turn (the tables past
    the hundredth of each list are reported)."""
    return (ibs_header(name, "4.2") + component_pins("WAVES", []) + "1 S1 drv\n"
            + driver("drv") + (RISING + FALLING) * n + "[End]\n")


def composite_tables(name, n):
    """One model of n rising tables, each with its [Composite Current]."""
    composite = "[Composite Current]\n0 0 0 0\n1n 1m 1m 1m\n"
    return (ibs_header(name, "5.0") + component_pins("COMP", []) + "1 S1 drv\n"
            + driver("drv") + (RISING + composite) * n + "[End]\n")


def submodel_waveforms(name, n):
    """A bus-hold submodel of n rising and n falling tables in turn."""
    return (ibs_header(name, "4.2") + component_pins("SUBW", []) + "1 S1 m_a\n"
            + model("m_a") + "[Add Submodel]\nsub Non-Driving\n[Submodel] sub\n"
            "Submodel_type Bus_hold\n[Submodel Spec]\nV_trigger_r 0.5 0.5 0.5\n"
            "V_trigger_f 0.5 0.5 0.5\n[Pullup]\n-3.3 1m 1m 1m\n0 0 0 0\n"
            "[Pulldown]\n-3.3 -1m -1m -1m\n0 0 0 0\n" + (RISING + FALLING) * n + "[End]\n")


def ext_parameters(name, n):
    """An [External Circuit] of n Parameters lines."""
    params = "".join("Parameters par%d\n" % i for i in range(n))
    return (ibs_header(name, "4.2") + "[External Circuit] cir\nLanguage SPICE\n"
            "Corner Typ c.sp cir\nPorts p1\n" + params + "[End External Circuit]\n"
            + component_pins("PARS", ["1"]) + "[End]\n")


def ext_converters(name, n):
    """An [External Model] of n analog ports, each driven by a D_to_A line
    of one digital port: the port pairs of a corner are counted."""
    ports = "".join("Ports A_signal%d\n" % i for i in range(n))
    lines = "".join("D_to_A D_drive A_signal%d A_gnd 0 3.3 1n 1n\n" % i for i in range(n))
    return (ibs_header(name, "4.2") + component_pins("CONV", []) + "1 S1 xm\n"
            "[Model] xm\nModel_type Output\nVmeas = 1.5\nC_comp 2p 1p 3p\n"
            "[Voltage Range] 3.3 3.0 3.6\n[External Model]\nLanguage SPICE\n"
            "Corner Typ a.sp x\nPorts A_signal D_drive A_gnd\n" + ports + lines
            + "[End External Model]\n[End]\n")


def ext_corners(name, n):
    """An [External Model] and an [External Circuit] of n/2 analog ports
    each, every port with its converter lines in the Typ, Min and Max
    corners: each Min and Max line is matched against the Typ lines."""
    half = n // 2
    ports = "".join("Ports A_s%d A_r%d\n" % (i, i) for i in range(half))
    model_lines = "".join("D_to_A D_drive A_s%d A_gnd 0 3.3 1n 1n%s\n" % (i, corner)
                          for corner in ("", " Min", " Max") for i in range(half))
    circuit_lines = "".join("D_to_A dd%d A_s%d A_gnd 0 3.3 1n 1n%s\n"
                            "A_to_D da%d A_r%d A_gnd 0.8 2.0%s\n" % (i, i, corner, i, i, corner)
                            for corner in ("", " Min", " Max") for i in range(half))
    return (ibs_header(name, "4.2")
            + "[External Circuit] cir\nLanguage SPICE\nCorner Typ c.sp cir\n" + ports
            + circuit_lines + "[End External Circuit]\n"
            + component_pins("CNRS", []) + "1 S1 xm\n"
            "[Model] xm\nModel_type Output\nVmeas = 1.5\nC_comp 2p 1p 3p\n"
            "[Voltage Range] 3.3 3.0 3.6\n[External Model]\nLanguage SPICE\n"
            "Corner Typ a.sp x\nPorts A_signal A_gnd\n" + ports + model_lines
            + "[End External Model]\n[End]\n")


def ext_repeated(name, n):
    """One model of n [External Model] blocks, each with converter lines of
    its three corners and a Max line that matches no Typ line: every block
    after the first replaces the one before, and each end checks its own."""
    block = ("[External Model]\nLanguage SPICE\nCorner Typ a.sp x\n"
             "Ports A_signal A_gnd A_puref\n"
             "D_to_A D_drive A_signal A_gnd 0 3.3 1n 1n\n"
             "D_to_A D_enable A_signal A_puref 0 3.3 1n 1n\n"
             "A_to_D D_receive A_signal A_gnd 0.8 2.0\n"
             "D_to_A D_drive A_signal A_gnd 0 3.3 1n 1n Min\n"
             "A_to_D D_receive A_signal A_gnd 0.8 2.0 Min\n"
             "D_to_A D_drive A_gnd A_signal 0 3.3 1n 1n Max\n"
             "[End External Model]\n")
    return (ibs_header(name, "4.2") + component_pins("REPS", []) + "1 S1 xm\n"
            + model("xm", "I/O") + block * n + "[End]\n")


def board_headers(name, n):
    """A board file of n/8 headers (each [IBIS Ver] line opens one) whose
    path gives n designator nodes: each node is checked against the first
    header's [File Name]."""
    forks = "Fork\nNode U1.1\nEndfork\n" * n
    body = ("[Path Description] P1\nPin 1 Len=0 L=1n /\n" + forks + "Node U1.1\n"
            "[Reference Designator Map]\nU1 ram.ibs RAM\n")
    return ebd_header(name) + "[IBIS Ver] 4.2\n" * (n // 8) + board("HDRS", body) + "[End]\n"


def packed(word, names, per_line=8):
    """Lines of the word followed by at most per_line of the names each."""
    return "".join("%s %s\n" % (word, " ".join(names[i:i + per_line]))
                   for i in range(0, len(names), per_line))


def circuit_component(name, nodes, calls):
    """A component of one pin that declares the nodes and holds the calls."""
    return (component_pins(name, ["1"]) + "[Node Declarations]\n"
            + "".join("%s\n" % " ".join(nodes[i:i + 8]) for i in range(0, len(nodes), 8))
            + "[End Node Declarations]\n" + calls)


def ccall_ports(name, n):
    """An [External Circuit] of n analog ports, each with a D_to_A and an
    A_to_D line of digital ports of its own, called twice, each call
    mapping all 3n ports: each Port_map line binds the converter ports
    that name its port."""
    ports = ["a%d" % i for i in range(n)]
    lines = "".join("D_to_A d%d a%d A_gnd 0 3.3 1n 1n\nA_to_D r%d a%d A_gnd 0.8 2.0\n"
                    % (i, i, i, i) for i in range(n))
    maps = "".join("Port_map a%d n%d\nPort_map d%d m%d\nPort_map r%d m%d\n"
                   % (i, i, i, i, i, i) for i in range(n))
    nodes = [x for i in range(n) for x in ("n%d" % i, "m%d" % i)]
    calls = ("[Circuit Call] cir\n" + maps + "[End Circuit Call]\n") * 2
    return (ibs_header(name, "4.2") + "[External Circuit] cir\nLanguage SPICE\n"
            "Corner Typ c.sp cir\n" + packed("Ports", ports) + lines
            + "[End External Circuit]\n" + circuit_component("PORTS", nodes, calls)
            + "[End]\n")


def ccall_calls(name, n):
    """n calls of one circuit of 16 analog ports and two converter pairs,
    every call mapping every port, each node shared by two calls: each
    node's converter bindings are found among every call's."""
    ports = ["p%d" % j for j in range(16)]
    lines = "".join("D_to_A d%d p%d A_gnd 0 3.3 1n 1n\nA_to_D r%d p%d A_gnd 0.8 2.0\n"
                    % (j, j, j, j) for j in range(2))
    calls, nodes = "", []
    for c in range(n // 20):
        k = c // 2
        if c % 2 == 0:
            nodes += ["n%d_%d" % (k, j) for j in range(16)] + ["m%d_%d" % (k, j) for j in range(2)]
        calls += ("[Circuit Call] cir\n"
                  + "".join("Port_map p%d n%d_%d\n" % (j, k, j) for j in range(16))
                  + "".join("Port_map d%d m%d_%d\nPort_map r%d m%d_%d\n" % (j, k, j, j, k, j)
                            for j in range(2)) + "[End Circuit Call]\n")
    return (ibs_header(name, "4.2") + "[External Circuit] cir\nLanguage SPICE\n"
            "Corner Typ c.sp cir\n" + packed("Ports", ports) + lines
            + "[End External Circuit]\n" + circuit_component("CALLS", nodes, calls)
            + "[End]\n")


def ccall_convs(name, n):
    """A circuit of n D_to_A lines of one digital port and n A_to_D lines
    whose first analog port is the second of every D_to_A line: converter
    lines that share ports are merged, every line with every later one."""
    ports = ["a%d" % i for i in range(n)]
    lines = "".join("D_to_A dd a%d A_gnd 0 3.3 1n 1n\n" % i for i in range(n))
    lines += "".join("A_to_D r%d A_gnd a%d 0.8 2.0\n" % (i, i) for i in range(n))
    maps = "".join("Port_map r%d m%d\n" % (i, i) for i in range(n))
    nodes = ["m%d" % i for i in range(n)]
    return (ibs_header(name, "4.2") + "[External Circuit] cir\nLanguage SPICE\n"
            "Corner Typ c.sp cir\n" + packed("Ports", ports) + lines
            + "[End External Circuit]\n"
            + circuit_component("CONVS", nodes, "[Circuit Call] cir\n" + maps
                                + "[End Circuit Call]\n") + "[End]\n")


def pair_component(name, models):
    """A component of two pins per model, each two a [Diff Pin] pair."""
    pins = "".join("%s S%d %s\n%s S%d %s\n" % (pin_name(2 * i), i, m, pin_name(2 * i + 1), i, m)
                   for i, m in enumerate(models))
    rows = "".join("%s %s 0.1 1n\n" % (pin_name(2 * i), pin_name(2 * i + 1))
                   for i in range(len(models)))
    return (component_pins(name, []) + pins
            + "[Diff Pin] inv_pin vdiff tdelay_typ\n" + rows)


def diff_models(name, n):
    """n models, each on a [Diff Pin] pair of its own: every model is asked
    whether a differential pin uses it."""
    models = ["m%d" % i for i in range(n)]
    return (ibs_header(name, "4.2") + pair_component("PAIRS", models)
            + "".join(model(m) for m in models) + "[End]\n")


def diff_selector(name, n):
    """One [Model Selector] of n models, used by one [Diff Pin] pair: every
    model is looked for among the selector's entries."""
    models = ["m%d" % i for i in range(n)]
    return (ibs_header(name, "4.2") + pair_component("SELP", ["sel"])
            + "[Model Selector] sel\n" + "".join("%s model %s\n" % (m, m) for m in models)
            + "".join(model(m) for m in models) + "[End]\n")


def diff_tests(name, n):
    """n [Diff Pin] pairs, only the last two of which use the driver and the
    inverted receiver, and n/4 [Test Data] and [Test Load] blocks whose
    inverted models are asked for on a differential pin."""
    blocks = n // 4
    loads = "".join("[Test Load] tl%d\nTest_load_type Differential\nR_diff_near = 100\n"
                    "Receiver_model rcv\nReceiver_model_inv rin\n" % i for i in range(blocks))
    data = "".join("[Test Data] td%d\nTest_data_type Differential\nDriver_model drv\n"
                   "Driver_model_inv drv\nTest_load tl%d\n[Diff Rising Waveform Near]\n"
                   "0.0n 0.0 0.0 0.0\n1.0n 1.5 1.5 1.5\n" % (i, i) for i in range(blocks))
    return (ibs_header(name, "4.2")
            + pair_component("TESTS", ["rcv"] * (n - 2) + ["drv", "rin"])
            + model("rcv") + model("rin") + driver("drv") + loads + data + "[End]\n")


def missing_packages(name, n):
    """n components naming package models that no file defines, beside a
    package file of n other models: each name is searched for among the
    models the package files define."""
    folder = name.rsplit(".", 1)[0]
    ibs = (ibs_header(name)
           + "".join(component("C%d" % i, "MISS%d" % i) for i in range(n)) + "[End]\n")
    pkg = (pkg_header("others.pkg")
           + "".join(pkg_record("PKG%d" % i, 1, "[Pin Numbers]\n1\n") for i in range(n))
           + "[End]\n")
    return {"%s/%s" % (folder, name): ibs, "%s/others.pkg" % folder: pkg}


def no_table_lines(name, n):
    """n output models described by an [External Model], in a file without
    a table line: the AC/DC check of each makes and drops empty curves."""
    block = ("[Model] x%d\nModel_type Output\nVmeas = 1.5\nC_comp 2p 1p 3p\n"
             "[Voltage Range] 3.3 3.0 3.6\n[Ramp]\ndV/dt_r 1.0/1n 0.9/1.1n 1.1/0.9n\n"
             "dV/dt_f 1.0/1n 0.9/1.1n 1.1/0.9n\n[External Model]\nLanguage SPICE\n"
             "Corner Typ a.sp x\nPorts A_signal A_gnd\n"
             "D_to_A D_drive A_signal A_gnd 0 3.3 1n 1n\n[End External Model]\n")
    return (ibs_header(name, "4.2") + component_pins("NOTAB", [])
            + "".join("%s S%d x%d\n" % (pin_name(i), i, i) for i in range(n))
            + "".join(block % i for i in range(n)) + "[End]\n")


def table_after_large(name, n):
    """One [GND Clamp] table of n/2 lines (it draws the error of a table
    over 100 lines), then n/8 models of two-line tables: each later table
    starts its index of x values afresh."""
    small = ("[Model] s%d\nModel_type Input\nVinl = 0.8\nVinh = 2.0\nC_comp 2p 1p 3p\n"
             "[Voltage Range] 3.3 3.0 3.6\n[GND Clamp]\n-1.0 -1m -1m -1m\n0.0 0 0 0\n")
    return (ibs_header(name) + component_pins("LARGE", []) + "1 S1 m_a\n"
            + "".join("%s S s%d\n" % (pin_name(i), i) for i in range(n // 8))
            + model("m_a") + "[GND Clamp]\n"
            + "".join("%d -%du -%du -%du\n" % (-i, i, i, i) for i in range(n // 2))
            + "".join(small % i for i in range(n // 8)) + "[End]\n")


def series_selector(name, n):
    """n [Series Pin Mapping] rows naming one [Model Selector] of n series
    models: each row's models are judged against its function group."""
    models = ["ser%d" % i for i in range(n)]
    series = ("[Model] %s\nModel_type Series\nC_comp 1p 0.9p 1.1p\n"
              "[Voltage Range] 3.3 3.0 3.6\n[R Series] 20 18 22\n")
    return (ibs_header(name) + component_pins("SERSEL", []) + "1 A1 NC\n2 B1 NC\n"
            + "[Series Pin Mapping] pin_2 model_name\n" + "1 2 sel\n" * n
            + "[Model Selector] sel\n" + "".join("%s series %s\n" % (m, m) for m in models)
            + "".join(series % m for m in models) + "[End]\n")


def board_turns(name, n):
    """A board of n paths, each ending at a pin of one of two components of
    a component file beside it, the two in turn: each pin is looked up
    among its component's pins."""
    folder = name.rsplit(".", 1)[0]
    half = n // 2
    pins = [pin_name(i) for i in range(half)]
    ibs = (ibs_header("%s.ibs" % folder) + component_pins("LEFT", pins)
           + component_pins("RIGHT", pins) + "[End]\n")
    paths = "".join("[Path Description] P%d\nPin %s Len=0 L=1n /\nNode U%d.%s\n"
                    % (i, pin_name(i), 1 + i % 2, pins[i // 2]) for i in range(n))
    ebd = (ebd_header(name) + "[Begin Board Description] TURNS\n[Manufacturer] Quorvelix\n"
           "[Number Of Pins] %d\n[Pin List] signal_name\n" % n
           + "".join("%s S%d\n" % (pin_name(i), i) for i in range(n)) + paths
           + "[Reference Designator Map]\nU1 %s.ibs LEFT\nU2 %s.ibs RIGHT\n" % (folder, folder)
           + "[End Board Description]\n[End]\n")
    return {"%s/%s" % (folder, name): ebd, "%s/%s.ibs" % (folder, folder): ibs}


# Keys chosen against the unkeyed hashes that the checker's tables once
# used: a file whose keys all have their home slots in a short run of a
# table with linear probing makes every key walk that run. A keyed hash
# (the key drawn per process) scatters them like any other keys.

def table_bits(n):
    """Bits of the slot index of a table that holds n keys (at most half
    of its slots used, 64 slots at least)."""
    bits = 6
    while (1 << bits) < 2 * n:
        bits += 1
    return bits


NAME_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def colliding_names(n):
    """n distinct names of five characters whose FNV-1a hashes (64 bits,
    unkeyed) agree in all the bits a table of n names indexes with but the
    few that spread them over a short run of home slots. The last two
    characters are solved for, given the first three: the low bits of the
    hash depend only on the low bits of the state and the characters."""
    bits = table_bits(n)
    mask = (1 << bits) - 1
    prime = 16777619
    inverse = pow(prime, -1, 1 << bits)
    by_high = {}
    for a in NAME_CHARS:
        for b in NAME_CHARS:
            for c in NAME_CHARS:
                h = 2166136261
                for ch in (a, b, c):
                    h = ((h ^ ord(ch)) * prime) & mask
                by_high.setdefault(h >> 8, []).append((h, a + b + c))
    allowed = set(ord(ch) for ch in NAME_CHARS)
    names = []
    target = 0x5A5A5A5A & mask
    while len(names) < n:
        for last in NAME_CHARS:
            # the state before the last character, then before the fourth
            wanted = ((((target * inverse) & mask) ^ ord(last)) * inverse) & mask
            for h, prefix in by_high.get(wanted >> 8, ()):
                fourth = (h ^ wanted) & 0xFF
                if fourth in allowed:
                    names.append(prefix + chr(fourth) + last)
        target = (target + 1) & mask
    return names[:n]


def ordinary_names(n):
    """n distinct names of five characters, counted in base 36."""
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    names = []
    for i in range(n):
        text = ""
        for _ in range(4):
            text = digits[i % 36] + text
            i //= 36
        names.append("P" + text)
    return names


def names_component(name, pins):
    """A clean component of the named pins, each a ground pin."""
    return ibs_header(name) + component_pins("NAMES", pins) + "[End]\n"


def names_colliding(name, n):
    """A component of n pins whose names were chosen to collide."""
    return names_component(name, colliding_names(n))


def names_ordinary(name, n):
    """The control: as many pins of ordinary names."""
    return names_component(name, ordinary_names(n))


def colliding_voltages(n):
    """n distinct negative whole voltages out of the 53 n nearest to zero
    whose hashes under the fixed mixer of the x-value index (64 bits,
    unkeyed) put their home slots in a short run of a table of n values."""
    bits = table_bits(n)
    span = 53 * n
    run = ((n << bits) // span) * 5 // 4 + 1
    found = []
    for start in range(0, span, 1 << 22):
        values = -np.arange(start, min(span, start + (1 << 22)), dtype=np.float64)
        u = values.view(np.uint64).copy()
        u ^= u >> np.uint64(33)
        u *= np.uint64(0xFF51AFD7ED558CCD)
        u ^= u >> np.uint64(33)
        home = (u - np.uint64(0x1234567)) & np.uint64((1 << bits) - 1)
        found.append((home[home < run], values[home < run]))
    homes = np.concatenate([h for h, _ in found])
    values = np.concatenate([v for _, v in found])
    return [int(v) for v in values[np.argsort(homes, kind="stable")[:n]]]


def voltages_table(name, voltages):
    """An input model whose [GND Clamp] is a table at the voltages, in an
    order of no direction (a table whose voltages only rise or only fall
    needs no index of them), with falling currents: the table is over 100
    lines and not monotonic, and those are its messages."""
    voltages = sorted(voltages)
    random.Random(46).shuffle(voltages)
    rows = "".join("%d -%du -%du -%du\n" % (v, i, i, i) for i, v in enumerate(voltages))
    return (ibs_header(name) + component_pins("VOLTS", []) + "1 S1 m_a\n"
            + model("m_a") + "[GND Clamp]\n" + rows + "[End]\n")


def x_colliding(name, n):
    """A table of n voltages chosen to collide in the x-value index."""
    return voltages_table(name, colliding_voltages(n))


def x_ordinary(name, n):
    """The control: voltages 53 apart."""
    return voltages_table(name, [-53 * i for i in range(n)])


def drive_tables(name, n, na_between):
    """An output model whose [Pulldown] and [Pullup] hold n/2 lines each,
    their minimum and maximum columns given on the first and last line and
    NA between (na_between), or given on every line."""
    def table(sign):
        half = n // 2
        rows = ""
        for i in range(half):
            v = -3.3 + 0.001 * i
            cur = sign * 0.001 * i
            given = not na_between or i in (0, half - 1)
            corner = "%10s" % ("%.6f" % cur if given else "NA")
            rows += "%.3f %.6f %s %s\n" % (v, cur, corner, corner)
        return rows
    return (ibs_header(name) + component_pins("DRIVE", []) + "1 S1 drv\n"
            "[Model] drv\nModel_type Output\nVmeas = 1.5\nC_comp 2p 1p 3p\n"
            "[Voltage Range] 3.3 3.0 3.6\n[Pulldown]\n" + table(1) + "[Pullup]\n" + table(-1)
            + "[Ramp]\ndV/dt_r 1.0/1n 0.9/1.1n 1.1/0.9n\ndV/dt_f 1.0/1n 0.9/1.1n 1.1/0.9n\n"
            "[End]\n")


def corners_na_between(name, n):
    return drive_tables(name, n, True)


def corners_full(name, n):
    """The control: every corner given on every line."""
    return drive_tables(name, n, False)


# case, extension, builder, rows at the base size (about 1 MB each, the
# pin-name cases a little less)
CASES = [
    ("dup_pins", "ibs", dup_pins, 80000),
    ("dup_components", "ibs", dup_components, 6000),
    ("many_components", "ibs", many_components, 6000),
    ("pin_sections", "pkg", pin_sections, 40000),
    ("sparse_diagonal", "pkg", sparse_diagonal, 20000),
    ("sparse_far", "pkg", sparse_far, 100000),
    ("sparse_alternate", "pkg", sparse_alternate, 30000),
    # one name repeated: each repeating row reported once
    ("dup_switch_groups", "ibs", dup_switch_groups, 125000),
    ("dup_nodes", "ibs", dup_nodes, 80000),
    ("pin_node_clash", "ibs", pin_node_clash, 100000),
    ("dup_pin_emi", "ibs", dup_pin_emi, 110000),
    ("dup_pin_mapping", "ibs", dup_pin_mapping, 80000),
    ("dup_matrix_rows", "pkg", dup_matrix_rows, 45000),
    ("diff_pin_shared", "ibs", diff_pin_shared, 31000),
    ("dup_selector", "ibs", dup_selector_entries, 60000),
    ("dup_table_x", "ibs", dup_table_x, 52000),
    ("dup_series_mosfet", "ibs", dup_series_mosfet, 20000),
    ("dup_algmod", "ibs", dup_algmod_entries, 22000),
    ("dup_pkg_models", "ibs", dup_package_models, 7000),
    ("dup_paths", "ebd", dup_paths, 20000),
    ("dup_designators", "ebd", dup_designators, 65000),
    ("dup_boards", "ebd", dup_boards, 4500),
    # a text block of many lines, and lines that go to two texts in turn:
    # each line added in time of its own length
    ("long_texts", "ibs", long_header_texts, 15000),
    ("texts_turn", "ibs", header_texts_turn, 17600),
    # long lists of a record: each row linked, found or counted in one step
    ("add_submodels", "ibs", add_submodels, 9700),
    ("waveforms_turn", "ibs", waveforms_in_turn, 6900),
    ("composite_tables", "ibs", composite_tables, 8900),
    ("sub_waveforms", "ibs", submodel_waveforms, 6900),
    ("ext_parameters", "ibs", ext_parameters, 54000),
    ("ext_converters", "ibs", ext_converters, 16000),
    ("ext_corners", "ibs", ext_corners, 5000),
    ("ext_repeated", "ibs", ext_repeated, 3000),
    # a file of many headers: its own name found once, not per node
    ("board_headers", "ebd", board_headers, 42000),
    # circuit calls: each Port_map line, binding and node finds what it
    # needs in an index of its call, and converter lines that share a port
    # are merged in one pass
    ("ccall_ports", "ibs", ccall_ports, 5200),
    ("ccall_calls", "ibs", ccall_calls, 45000),
    ("ccall_convs", "ibs", ccall_convs, 11000),
    # a check asks another module of every model, block or component: the
    # answers come from an index made once per check
    ("diff_models", "ibs", diff_models, 7000),
    ("diff_selector", "ibs", diff_selector, 8800),
    ("diff_tests", "ibs", diff_tests, 9400),
    ("pkg_missing", "ibs", missing_packages, 5500),
    # table lines: a block of lines kept when none is in use, and an index
    # of x values that each table starts afresh
    ("no_table_lines", "ibs", no_table_lines, 3300),
    ("table_after_large", "ibs", table_after_large, 30000),
    # rows that name a selector, pins of components in turn: judged once
    # per selector, looked up component by component
    ("series_selector", "ibs", series_selector, 7500),
    ("board_turns", "ebd", board_turns, 14000),
    # keys chosen against an unkeyed hash, each beside a control of the same
    # size: names, x values, and drive tables whose minimum and maximum are
    # NA between the first and last line
    ("names_collide", "ibs", names_colliding, 60000),
    ("names_ordinary", "ibs", names_ordinary, 60000),
    ("x_collide", "ibs", x_colliding, 40000),
    ("x_ordinary", "ibs", x_ordinary, 40000),
    ("corners_na", "ibs", corners_na_between, 40000),
    ("corners_full", "ibs", corners_full, 40000),
]


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    scale = int(argv[2]) if len(argv) == 3 else 1
    os.makedirs(out, exist_ok=True)
    for case, ext, build, rows in CASES:
        name = "%s_x%d.%s" % (case, scale, ext)
        files = build(name, rows * scale)
        if isinstance(files, str):
            files = {name: files}
        for path, text in files.items():
            os.makedirs(os.path.join(out, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(out, path), "w", newline="\n") as f:
                f.write(text)
        print(case, next(iter(files)), rows * scale)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

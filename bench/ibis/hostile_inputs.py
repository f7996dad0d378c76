#!/usr/bin/python3
"""Hostile inputs of the IBIS checker: files whose output, memory or time
would grow with the square of their size if a check compared every pair of
rows, rebuilt an index per line or stored a sparse matrix row densely.

    hostile_inputs.py DIR [SCALE]

writes one file per case into DIR at SCALE times its base size (default 1),
and prints one line per file: case, file name, rows. hostile_bench.sh runs
the checker over them at the base size and at ten times it.
"""

import os
import sys


def pin_name(i):
    """A distinct pin name of at most five characters (base 36)."""
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    text = ""
    while True:
        text = digits[i % 36] + text
        i //= 36
        if i == 0:
            return "P" + text if len(text) < 5 else text


def ibs_header(name):
    return "[IBIS Ver] 3.2\n[File Name] %s\n[File Rev] 1.0\n" % name


def component(name):
    """A complete component of one pin: it reports nothing of its own."""
    return ("[Component] %s\n[Manufacturer] Quorvelix\n[Package]\n"
            "R_pkg 250m 225m 275m\nL_pkg 5nH 4.5nH 5.5nH\n"
            "C_pkg 1pF 0.9pF 1.1pF\n"
            "[Pin] signal_name model_name\n1 VDD POWER\n" % name)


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
        with open(os.path.join(out, name), "w", newline="\n") as f:
            f.write(build(name, rows * scale))
        print(case, name, rows * scale)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

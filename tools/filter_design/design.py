#!/usr/bin/python3
"""Designs the receive-equaliser filters of the FRL and TMDS models.

Each equaliser filter is H(s) = gain * prod(s - z) / prod(s - p) with poles
and zeros in rad/s. The equaliser tables (tables.py) give, for every filter,
its gain constant, its counts of real poles, complex pole pairs, real zeros
and complex zero pairs, and a few figures of its response; for two filters of
the FRL bank and one filter of each TMDS bank they also give the poles and
zeros. This tool keeps the given filters as printed and designs the others:

* exactly the row's counts and gain constant;
* every pole and zero in the left half plane, complex entries stored with a
  negative imaginary part (the partner is implied);
* the row's response figures met at the centre of their printed precision;
* a falling response above the peak, up to 1 THz;
* a family: each filter starts from its already designed neighbour and keeps
  its response as close as it can to a blend of the given filters' responses,
  weighted by where its boost lies between theirs.

Run with Debian's interpreter (numpy, scipy):

    /usr/bin/python3 tools/filter_design/design.py           # write out/*.json
    /usr/bin/python3 tools/filter_design/design.py --check   # compare with out/

The design is deterministic. Beside the tables it records the SHA-256 of
its inputs (this tool and its tables) and of the tables it wrote, in
out/design.sha256 (the form `sha256sum -c` reads in out/). --check
reruns the design only when an input differs from the record, and then
fails when the tables it builds differ from the committed files; with the
inputs unchanged it checks that the tables are still the ones recorded, so
neither a numpy or scipy update nor the minutes of the design reach every
check.
"""

import argparse
import hashlib
import json
import math
import os
import sys

# One BLAS thread: the same operations in the same order on every run, so
# that the design is reproducible to the last bit.
for _name in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_name] = "1"

import numpy as np  # noqa: E402 (after the thread settings)
from scipy import optimize  # noqa: E402

import layout  # noqa: E402
import tables  # noqa: E402

KINDS = ("real_poles", "complex_poles", "real_zeros", "complex_zeros")
JSON_KEYS = {
    "real_poles": "m_RealPoles",
    "complex_poles": "m_ComplexConjugatePoles",
    "real_zeros": "m_RealZeros",
    "complex_zeros": "m_ComplexConjugateZeros",
}
GHZ = 1e9
TWO_PI = 2.0 * math.pi
# Peaks of these equalisers lie well inside this band; the final check looks
# at the whole axis.
PEAK_SEARCH_HZ = (0.3 * GHZ, 15.0 * GHZ)
# Grid on which a design is kept close to its family's reference response.
SHAPE_GRID_HZ = np.logspace(7, math.log10(30.0 * GHZ), 160)
SHAPE_WEIGHT = np.where(SHAPE_GRID_HZ <= 15.0 * GHZ, 1.0, 0.3)
# Above the peaks the response must keep falling: the design penalises every
# rise between neighbours of this grid (the check looks at a finer one).
FALL_GRID_HZ = np.logspace(math.log10(6.5 * GHZ), 12, 1200)
FALL_WEIGHT = 100.0
FALL_MARGIN_DB = 1e-3
# Pull towards the starting point: keeps parts that the response grid does
# not see (far poles and zeros, near-cancelling pairs) where they were.
PARAM_PULL = 1e-3
# Bounds of |pole| and |zero| in rad/s, and of ln(imag/real) of a complex
# entry (damping between about 0.0025 and 0.9999).
LOG_MAG_BOUNDS = (math.log(1e7), math.log(5e12))
LOG_SLOPE_BOUNDS = (-4.0, 6.0)


# ---------------------------------------------------------------- response

def log_mag_sq(lists, w):
    """ln |prod over the lists' roots of (jw - root)|^2 for poles and zeros
    separately, summed in logs so that no product overflows."""
    w = np.asarray(w, dtype=float)[:, None]
    out = {}
    for side in ("poles", "zeros"):
        r = np.asarray(lists["real_" + side], dtype=float)[None, :]
        c = np.asarray(lists["complex_" + side], dtype=complex)[None, :]
        a2, b = c.real ** 2, c.imag
        acc = np.log(w * w + r * r).sum(axis=1)
        acc += (np.log((w - b) ** 2 + a2) + np.log((w + b) ** 2 + a2)).sum(axis=1)
        out[side] = acc
    return out


def db_rel_dc(lists, w):
    """20 log10 |H(jw) / H(0)|: the gain constant cancels."""
    at_w = log_mag_sq(lists, w)
    at_0 = log_mag_sq(lists, [0.0])
    ln_sq = (at_w["zeros"] - at_0["zeros"][0]) - (at_w["poles"] - at_0["poles"][0])
    return 10.0 / math.log(10.0) * ln_sq


def dc_gain(gain, lists):
    at_0 = log_mag_sq(lists, [0.0])
    return abs(gain) * math.exp(0.5 * (at_0["zeros"][0] - at_0["poles"][0]))


def slope(lists, w):
    """d/dw of ln |H(jw)|^2: zero at a peak."""
    total = 0.0
    for side, sign in (("zeros", 1.0), ("poles", -1.0)):
        r = np.asarray(lists["real_" + side], dtype=float)
        c = np.asarray(lists["complex_" + side], dtype=complex)
        a2, b = c.real ** 2, c.imag
        total += sign * (np.sum(2.0 * w / (w * w + r * r))
                         + np.sum(2.0 * (w - b) / ((w - b) ** 2 + a2)
                                  + 2.0 * (w + b) / ((w + b) ** 2 + a2)))
    return float(total)


def peak(lists, band_hz, points=120):
    """(frequency in Hz, height in dB over DC) of the highest maximum in the
    band: the best grid point, refined to the zero of the slope."""
    f = np.logspace(math.log10(band_hz[0]), math.log10(band_hz[1]), points)
    db = db_rel_dc(lists, TWO_PI * f)
    i = int(np.argmax(db))
    if i == 0 or i == len(f) - 1:
        return f[i], db[i]
    lo, hi = TWO_PI * f[i - 1], TWO_PI * f[i + 1]
    if slope(lists, lo) <= 0.0 or slope(lists, hi) >= 0.0:
        return f[i], db[i]
    w = optimize.brentq(lambda x: slope(lists, x), lo, hi, xtol=1e-6, rtol=1e-15)
    return w / TWO_PI, float(db_rel_dc(lists, [w])[0])


def measure(model, gain, lists):
    """The response figures that a row gives, plus the peak."""
    out = {"dc_gain": dc_gain(gain, lists)}
    if model == "frl":
        out["gain_6ghz_db"] = float(db_rel_dc(lists, [TWO_PI * 6.0 * GHZ])[0])
    else:
        out["boost_3ghz_db"] = float(db_rel_dc(lists, [TWO_PI * 3.0 * GHZ])[0])
    f_peak, h_peak = peak(lists, PEAK_SEARCH_HZ)
    out["peak_ghz"] = f_peak / GHZ
    out["peak_db"] = h_peak
    return out


# ------------------------------------------------------------- table rows

class Row:
    """One row of the tables: counts, gain, response targets, maybe lists.

    targets maps a response key to (value, half a unit of its last printed
    digit): a figure is met when it rounds to the printed text."""

    def __init__(self, bank, name, gain, counts, targets, given=None):
        self.bank = bank
        self.name = name
        self.index = int(name[1:])
        self.gain = gain
        self.counts = counts
        self.targets = targets
        self.given = given


def target(text):
    return (tables.number(text), 0.5 * 10.0 ** -tables.decimals(text))


def to_lists(raw):
    """Table lists -> real lists and lists of complex numbers."""
    return {
        "real_poles": list(raw["real_poles"]),
        "complex_poles": [complex(a, b) for a, b in raw["complex_poles"]],
        "real_zeros": list(raw["real_zeros"]),
        "complex_zeros": [complex(a, b) for a, b in raw["complex_zeros"]],
    }


def frl_rows():
    response = {r[0]: r[1:] for r in tables.table_rows(tables.FRL_RESPONSE)}
    rows = []
    for cells in tables.table_rows(tables.FRL_COUNTS):
        name, gain = cells[0], tables.number(cells[1])
        counts = tuple(int(c) for c in cells[2:6])
        dc, g6, fpk, hpk = response[name]
        targets = {"dc_gain": target(dc), "gain_6ghz_db": target(g6),
                   "peak_ghz": target(fpk), "peak_db": target(hpk)}
        given = None
        if name in tables.FRL_GIVEN:
            given_gain, block = tables.FRL_GIVEN[name]
            assert tables.number(given_gain) == gain
            given = to_lists(tables.frl_given_lists(block))
        rows.append(Row("CTLE_Nom_12G", name, gain, counts, targets, given))
    return sorted(rows, key=lambda r: r.index)


def tmds_rows():
    rows = []
    for cells in tables.table_rows(tables.TMDS_ROWS):
        bank, name, gain = cells[0], cells[1], tables.number(cells[2])
        counts = tuple(int(c) for c in cells[3:7])
        targets = {"dc_gain": target(cells[7]), "boost_3ghz_db": target(cells[8])}
        given = None
        if (bank, name) in tables.TMDS_GIVEN:
            given_gain, raw = tables.tmds_given_lists(tables.TMDS_GIVEN[(bank, name)])
            assert given_gain == gain
            given = to_lists(raw)
        rows.append(Row(bank, name, gain, counts, targets, given))
    order = {"Subnetwork1": 0, "CTLE_Nom_SIIR": 1}
    return sorted(rows, key=lambda r: (order[r.bank], r.index))


def counts_of(lists):
    return tuple(len(lists[k]) for k in KINDS)


# -------------------------------------------------- parameters and morphing

def bounds_for(lay):
    """Bounds of the parameters of layout.Layout."""
    lows, highs = [], []
    for kind, n in zip(KINDS, lay.counts):
        per = [LOG_MAG_BOUNDS] if kind.startswith("real") else [LOG_MAG_BOUNDS, LOG_SLOPE_BOUNDS]
        for _ in range(n):
            for lo, hi in per:
                lows.append(lo)
                highs.append(hi)
    return np.array(lows), np.array(highs)


def complex_root(magnitude, damping):
    return complex(-magnitude * damping, -magnitude * math.sqrt(1.0 - damping * damping))


def edit_plan(have, want):
    """Counts of the edits that turn counts `have` into `want`:
    n_real (+ adds, - removes a real pole with a real zero beside it),
    n_cplx (the same with a complex pole pair and a complex zero pair),
    m_pole (+ splits a complex pole pair into two real poles, - merges two),
    m_zero (the same for zeros). The cheapest plan wins."""
    d = [w - h for w, h in zip(want, have)]
    best = None
    for m_pole in range(-12, 13):
        n_real = d[0] - 2 * m_pole
        n_cplx = d[1] + m_pole
        m_zero2 = d[2] - n_real
        if m_zero2 % 2:
            continue
        m_zero = m_zero2 // 2
        if n_cplx - m_zero != d[3]:
            continue
        cost = abs(n_real) + abs(n_cplx) + 2 * (abs(m_pole) + abs(m_zero))
        if best is None or cost < best[0]:
            best = (cost, n_real, n_cplx, m_pole, m_zero)
    if best is None:
        raise ValueError("no edit plan from %s to %s" % (have, want))
    return best[1:]


# Far-off doublets added where a filter needs more roots than its seed, the
# pole below its zero and both well damped, so that the response only levels
# off a little up there; successive additions take successive places so that
# none coincide.
REAL_DOUBLET_RAD_S = (2.2e11, 3.1e11, 4.3e11, 6.0e11, 8.4e11)
CPLX_DOUBLET_RAD_S = (1.6e11, 2.5e11, 3.6e11, 5.0e11, 7.0e11)


def copy_lists(lists):
    return {k: list(v) for k, v in lists.items()}


def removals(lists, kind):
    """Every way to drop one pole and one zero of a kind ('real' or
    'complex')."""
    poles, zeros = lists[kind + "_poles"], lists[kind + "_zeros"]
    for i in range(len(poles)):
        for j in range(len(zeros)):
            out = copy_lists(lists)
            del out[kind + "_poles"][i], out[kind + "_zeros"][j]
            yield out


def splits(lists, side):
    """Every way to turn one complex pair of a side into two real roots of
    the same magnitude's neighbourhood."""
    for i, c in enumerate(lists["complex_" + side]):
        out = copy_lists(lists)
        del out["complex_" + side][i]
        out["real_" + side] += [-abs(c) * 1.25, -abs(c) / 1.25]
        yield out


def merges(lists, side):
    """Every way to turn two real roots of a side into one damped pair."""
    reals = lists["real_" + side]
    for i in range(len(reals)):
        for j in range(i + 1, len(reals)):
            out = copy_lists(lists)
            a, b = reals[i], reals[j]
            out["real_" + side] = [v for k, v in enumerate(reals) if k not in (i, j)]
            out["complex_" + side].append(complex_root(math.sqrt(a * b), 0.95))
            yield out


def least_harm(lists, candidates):
    """The candidate whose response stays closest to that of lists (the
    first of equals, so the choice is deterministic)."""
    w = TWO_PI * SHAPE_GRID_HZ
    before = db_rel_dc(lists, w)
    scored = [(float(np.sum(((db_rel_dc(c, w) - before) * SHAPE_WEIGHT) ** 2)), k, c)
              for k, c in enumerate(candidates)]
    return min(scored, key=lambda t: t[:2])[2]


def morph(lists, counts):
    """Turns a neighbour's roots into a start with exactly `counts`: each
    removal, split or merge is the one that changes the response least, and
    missing roots come as far-off doublets."""
    lists = copy_lists(lists)
    n_real, n_cplx, m_pole, m_zero = edit_plan(counts_of(lists), counts)
    for _ in range(-n_real):
        lists = least_harm(lists, removals(lists, "real"))
    for _ in range(-n_cplx):
        lists = least_harm(lists, removals(lists, "complex"))
    for side, m in (("poles", m_pole), ("zeros", m_zero)):
        for _ in range(m):
            lists = least_harm(lists, splits(lists, side))
        for _ in range(-m):
            lists = least_harm(lists, merges(lists, side))
    for k in range(n_real):
        w = REAL_DOUBLET_RAD_S[k]
        lists["real_poles"].append(-w)
        lists["real_zeros"].append(-w * 1.1)
    for k in range(n_cplx):
        w = CPLX_DOUBLET_RAD_S[k]
        lists["complex_poles"].append(complex_root(w, 0.9))
        lists["complex_zeros"].append(complex_root(w * 1.1, 0.9))
    assert counts_of(lists) == tuple(counts)
    return lists


# ------------------------------------------------------------------ design

class Family:
    """Reference responses of one model: the given filters' responses in dB
    over DC, blended by where a row's boost lies between theirs."""

    def __init__(self, model, ends):
        self.key = "gain_6ghz_db" if model == "frl" else "boost_3ghz_db"
        self.ends = []
        for row in ends:
            boost = measure(model, row.gain, row.given)[self.key]
            self.ends.append((boost, db_rel_dc(row.given, TWO_PI * SHAPE_GRID_HZ)))
        self.ends.sort(key=lambda e: e[0])

    def reference(self, row):
        (b0, r0), (b1, r1) = self.ends
        t = (row.targets[self.key][0] - b0) / (b1 - b0)
        return (1.0 - t) * r0 + t * r1


# Natural scale of each figure for the optimiser, so that its misses weigh
# alike; the acceptance test uses the printed precision.
MISS_UNIT = {"dc_gain": 0.01, "gain_6ghz_db": 1.0, "boost_3ghz_db": 1.0,
             "peak_ghz": 1.0, "peak_db": 1.0}
# Weight of the misses against the shape while the design settles, and of
# the pull towards the settled design while the misses are polished away.
MISS_WEIGHT = 300.0
POLISH_PULL = 1e-3
FIXED_POINT_HZ = {"gain_6ghz_db": 6.0 * GHZ, "boost_3ghz_db": 3.0 * GHZ}


def figures(lay, x, gain, keys):
    """The row's response figures at x, in the order of keys, and their
    Jacobian."""
    values, rows = [], []
    need_peak = "peak_ghz" in keys or "peak_db" in keys
    if need_peak:
        w, h, dw, dh = lay.peak(x, (TWO_PI * PEAK_SEARCH_HZ[0], TWO_PI * PEAK_SEARCH_HZ[1]))
    for key in keys:
        if key == "dc_gain":
            v, j = lay.dc_gain(x, gain)
        elif key == "peak_ghz":
            v, j = w / TWO_PI / GHZ, dw / TWO_PI / GHZ
        elif key == "peak_db":
            v, j = h, dh
        else:
            v, j = lay.db(x, [TWO_PI * FIXED_POINT_HZ[key]])
            v, j = v[0], j[0]
        values.append(v)
        rows.append(j)
    return np.array(values), np.array(rows)


def design(model, row, seed, family):
    """Roots with the row's counts that meet its targets, with the response
    near the family reference and the roots near the seed.

    First a least-squares fit of the shape with the misses weighted heavily,
    then a polish that drives the misses to the centre of the printed
    precision while moving the roots as little as it can."""
    lay = layout.Layout(row.counts)
    lb, ub = bounds_for(lay)
    x0 = np.clip(lay.pack(morph(seed, row.counts)), lb, ub)
    reference = family.reference(row)
    keys = sorted(row.targets)
    want = np.array([row.targets[k][0] for k in keys])
    unit = np.array([MISS_UNIT[k] for k in keys])
    precision = np.array([row.targets[k][1] for k in keys])
    shape_scale = (SHAPE_WEIGHT / math.sqrt(len(SHAPE_GRID_HZ)))[:, None]
    pull = math.sqrt(PARAM_PULL)

    def rises(x):
        db, jac = lay.db(x, TWO_PI * FALL_GRID_HZ)
        step = np.diff(db) + FALL_MARGIN_DB
        active = (step > 0.0)[:, None]
        return (FALL_WEIGHT * np.maximum(step, 0.0),
                FALL_WEIGHT * np.where(active, np.diff(jac, axis=0), 0.0))

    def settle(x):
        db, db_jac = lay.db(x, TWO_PI * SHAPE_GRID_HZ)
        fall, fall_jac = rises(x)
        got, got_jac = figures(lay, x, row.gain, keys)
        value = np.concatenate([(db - reference) * shape_scale[:, 0], pull * (x - x0), fall,
                                MISS_WEIGHT * (got - want) / unit])
        jac = np.vstack([db_jac * shape_scale, pull * np.eye(lay.size), fall_jac,
                         MISS_WEIGHT * got_jac / unit[:, None]])
        return value, jac

    settled = least_squares(settle, x0, lb, ub, 400)

    def polish(x):
        fall, fall_jac = rises(x)
        got, got_jac = figures(lay, x, row.gain, keys)
        value = np.concatenate([(got - want) / precision, POLISH_PULL * (x - settled), fall])
        jac = np.vstack([got_jac / precision[:, None], POLISH_PULL * np.eye(lay.size), fall_jac])
        return value, jac

    final = least_squares(polish, settled, lb, ub, 200)
    got, _ = figures(lay, final, row.gain, keys)
    miss = np.max(np.abs(got - want) / precision)
    if miss > 0.2:
        raise RuntimeError("%s %s: targets missed by %.3g of their precision"
                           % (row.bank, row.name, miss))
    return lay.unpack(final)


def least_squares(fun_and_jac, x0, lb, ub, evaluations):
    """scipy's bounded least squares on a function that returns its value
    and Jacobian together."""
    cache = {}

    def both(x):
        key = x.tobytes()
        if key not in cache:
            cache.clear()
            cache[key] = fun_and_jac(x)
        return cache[key]

    result = optimize.least_squares(lambda x: both(x)[0], x0, jac=lambda x: both(x)[1],
                                    bounds=(lb, ub), method="trf", max_nfev=evaluations)
    return result.x


def design_bank(model, rows, family):
    """Designs every row of a bank without given roots, nearest to a given
    filter first, each from its already designed or given neighbour, so that
    the bank changes step by step from its given filters outwards."""
    roots = {r.index: r.given for r in rows if r.given is not None}
    given = sorted(roots)
    todo = sorted((r for r in rows if r.given is None),
                  key=lambda r: (min(abs(r.index - g) for g in given), r.index))
    for row in todo:
        seed = min((abs(row.index - k), k) for k in roots)[1]
        roots[row.index] = design(model, row, roots[seed], family)
    return roots


# -------------------------------------------------------------- checks/out

def check(model, row, lists):
    """The rules every filter of the tables obeys; raises on a breach."""
    where = "%s %s" % (row.bank, row.name)
    assert counts_of(lists) == row.counts, where + ": counts"
    for kind in KINDS:
        for v in lists[kind]:
            assert complex(v).real < 0.0, where + ": right half plane"
            if kind.startswith("complex"):
                assert v.imag < 0.0, where + ": imaginary part not negative"
    got = measure(model, row.gain, lists)
    for key, (value, half) in row.targets.items():
        assert abs(got[key] - value) <= half, "%s: %s %.6g vs %.6g" % (where, key, got[key], value)
    # one peak, and the response falls from there on
    f = np.logspace(6, 12, 6001)
    db = db_rel_dc(lists, TWO_PI * f)
    i = int(np.argmax(db))
    assert abs(db[i] - got["peak_db"]) < 1e-3, where + ": peak outside the search band"
    assert np.all(np.diff(db[i:]) < 1e-9), where + ": rises again above its peak"
    return got


def filter_json(model, row, lists, origin):
    """One filter of the JSON tables (layout: FORMAT.md), after its check."""
    got = check(model, row, lists)
    entry = {"bank": row.bank, "name": row.name, "index": row.index, "origin": origin,
             "m_dGain": row.gain}
    for kind in KINDS:
        values = lists[kind]
        if kind.startswith("complex"):
            entry[JSON_KEYS[kind]] = [[v.real, v.imag] for v in values]
        else:
            entry[JSON_KEYS[kind]] = list(values)
    entry["row"] = {k: v[0] for k, v in sorted(row.targets.items())}
    entry["row"].update(zip(ROW_COUNT_KEYS, row.counts))
    entry["response"] = {k: float("%.6g" % v) for k, v in sorted(got.items())}
    return entry


def build(model):
    rows = frl_rows() if model == "frl" else tmds_rows()
    family = Family(model, [r for r in rows if r.given is not None])
    out = []
    for bank in dict.fromkeys(r.bank for r in rows):
        bank_rows = [r for r in rows if r.bank == bank]
        roots = design_bank(model, bank_rows, family)
        for r in bank_rows:
            origin = "given" if r.given is not None else "designed"
            out.append(filter_json(model, r, roots[r.index], origin))
    return {"model": model, "unit": "rad/s", "filters": out}


def dump(table):
    """JSON text with one line per filter field, so that a diff of a redesign
    shows which lists moved."""
    lines = ["{"]
    lines += [' "%s": %s,' % (k, json.dumps(table[k])) for k in ("model", "unit")]
    lines.append(' "filters": [')
    for n, entry in enumerate(table["filters"]):
        fields = ['   "%s": %s' % (k, json.dumps(v)) for k, v in entry.items()]
        closing = "  }," if n + 1 < len(table["filters"]) else "  }"
        lines += ["  {", ",\n".join(fields), closing]
    lines += [" ]", "}"]
    return "\n".join(lines) + "\n"


ROW_COUNT_KEYS = ("real_poles", "complex_pole_pairs", "real_zeros", "complex_zero_pairs")
OUTPUTS = {"frl": "frl_rx_eq.json", "tmds": "tmds_rx_eq.json"}
HERE = os.path.dirname(os.path.abspath(__file__))
# What the tables are made from: this tool and the tables it designs from.
INPUTS = ("design.py", "layout.py", "tables.py")
RECORD = "design.sha256"


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def recorded_files(out):
    """Path of each file the record covers, by its base name: the inputs
    here, the tables in out."""
    files = {name: os.path.join(HERE, name) for name in INPUTS}
    files.update({name: os.path.join(out, name) for name in OUTPUTS.values()})
    return files


def current_hashes(out):
    return {name: sha256_of(path) if os.path.exists(path) else None
            for name, path in recorded_files(out).items()}


def read_record(out):
    record = {}
    path = os.path.join(out, RECORD)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                digest, _, name = line.rstrip("\n").partition("  ")
                record[os.path.basename(name)] = digest
    return record


def write_record(out):
    """Each file under the name sha256sum -c reads in out."""
    lines = ["%s  %s\n" % (sha256_of(path), os.path.relpath(path, out).replace(os.sep, "/"))
             for path in recorded_files(out).values()]
    with open(os.path.join(out, RECORD), "w", encoding="utf-8") as f:
        f.writelines(lines)


def check_tables(out):
    """0 when the committed tables are what the inputs give (rerunning the
    design only when an input changed since the record), else 1."""
    record = read_record(out)
    hashes = current_hashes(out)
    changed = [name for name in INPUTS if record.get(name) != hashes[name]]
    if not changed:
        edited = [name for name in hashes if record.get(name) != hashes[name]]
        for name in edited:
            print("changed since the design wrote it, rerun design.py: " + name, file=sys.stderr)
        return 1 if edited else 0
    print("inputs changed since the record (%s): rerunning the design" % ", ".join(changed),
          file=sys.stderr)
    stale = []
    for model, file_name in OUTPUTS.items():
        path = os.path.join(out, file_name)
        with open(path, encoding="utf-8") as f:
            if f.read() != dump(build(model)):
                stale.append(path)
    for path in stale:
        print("stale, rerun design.py: " + path, file=sys.stderr)
    if not stale:
        print("the tables are current; rerun design.py to refresh " + RECORD, file=sys.stderr)
    return 1


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(HERE, "out"),
                        help="folder of the JSON tables (default: out/ here)")
    parser.add_argument("--check", action="store_true",
                        help="compare with the tables in --out instead of writing them")
    args = parser.parse_args(argv)
    if args.check:
        return check_tables(args.out)
    os.makedirs(args.out, exist_ok=True)
    for model, file_name in OUTPUTS.items():
        text = dump(build(model))
        with open(os.path.join(args.out, file_name), "w", encoding="utf-8") as f:
            f.write(text)
    write_record(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""What the redriver models do to a data pattern, in a few lines: a PRBS-7
NRZ wave (+-0.5 V), optionally through a one-pole channel, is streamed
through a model library by the host program (amihost) at several EQ
settings, and for each the output swing and the eye opening are printed.

    scripts/eye_table.py --host build/bin/amihost --library build/lib/frl_model.so \
        --root Redriver_FRL_Signal_Path --bit-rate 12e9 --tau 1 --eq 0 4 8 12 15 \
        --work build/demo/eye

Swing: peak to peak of the output after the start-up bits. Eye: the output
is lined up with the input bits (the delay that correlates best), and for
each of the samples_per_bit sampling phases the opening is the lowest '1'
sample minus the highest '0' sample; the table gives the best opening (eye
height) and the share of the unit interval where the eye is open (width).
"""

import argparse
import os
import subprocess
import sys

SAMPLES_PER_BIT = 16


def prbs7(bits):
    """PRBS-7 (x^7 + x^6 + 1), all ones to start."""
    state, out = 0x7F, []
    for _ in range(bits):
        bit = ((state >> 6) ^ (state >> 5)) & 1
        state = ((state << 1) | bit) & 0x7F
        out.append(bit)
    return out


def lossy(wave, tau_ui):
    """The wave through a one-pole low-pass of time constant tau_ui unit
    intervals (none for 0): a simple lossy channel ahead of the model."""
    if tau_ui <= 0:
        return wave
    a = 1.0 / (1.0 + tau_ui * SAMPLES_PER_BIT)
    out, y = [], wave[0]
    for x in wave:
        y += a * (x - y)
        out.append(y)
    return out


def best_delay(wave, out, most):
    """The delay in samples (0 to most) at which the output correlates best
    with the input."""
    def corr(d):
        return sum(wave[n] * out[n + d] for n in range(len(wave) - most))
    return max(range(most + 1), key=corr)


def eye(bits, out, delay, skip_bits):
    """(height, width in UI) of the eye, over the bits after skip_bits."""
    heights = []
    for phase in range(SAMPLES_PER_BIT):
        ones, zeros = [], []
        for b in range(skip_bits, len(bits)):
            n = b * SAMPLES_PER_BIT + phase + delay
            if n < len(out):
                (ones if bits[b] else zeros).append(out[n])
        heights.append(min(ones) - max(zeros))
    open_phases = sum(1 for h in heights if h > 0)
    return max(heights), open_phases / SAMPLES_PER_BIT


def run_model(args, params, wave_path, out_path):
    bit_time = 1.0 / args.bit_rate
    cmd = [args.host, args.library, "--params", params, "--bit-time", repr(bit_time),
           "--sample-interval", repr(bit_time / SAMPLES_PER_BIT), "--wave", wave_path,
           "--block", "4096", "--out", out_path]
    if args.wine:
        cmd.insert(0, args.wine)
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(cmd), done.returncode, done.stderr.strip()))
    with open(out_path, encoding="ascii") as f:
        return [float(line) for line in f if line.strip()]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", required=True, help="the amihost program")
    parser.add_argument("--library", required=True, help="the model library")
    parser.add_argument("--root", required=True, help="root of the model's parameter tree")
    parser.add_argument("--bit-rate", type=float, required=True, help="bits per second")
    parser.add_argument("--eq", type=int, nargs="+", required=True, help="EQ settings")
    parser.add_argument("--extra", default="", help="further parameters, e.g. '(VOD 3)'")
    parser.add_argument("--bits", type=int, default=1016, help="bits of PRBS-7 (default 1016)")
    parser.add_argument("--skip", type=int, default=127, help="start-up bits left out")
    parser.add_argument("--tau", type=float, default=0.0,
                        help="channel ahead of the model: one pole, time constant in UI")
    parser.add_argument("--work", required=True, help="folder for the wave files")
    parser.add_argument("--wine", default="", help="run the host under this program")
    args = parser.parse_args(argv)

    os.makedirs(args.work, exist_ok=True)
    bits = prbs7(args.bits)
    wave = lossy([0.5 if b else -0.5 for b in bits for _ in range(SAMPLES_PER_BIT)], args.tau)
    wave_path = os.path.join(args.work, "prbs7.txt")
    with open(wave_path, "w", encoding="ascii") as f:
        f.writelines("%g\n" % v for v in wave)

    print("%s at %g Gb/s, PRBS-7 of 1.0 V peak to peak, %d samples per bit%s"
          % (os.path.basename(args.library), args.bit_rate / 1e9, SAMPLES_PER_BIT,
             ", channel time constant %g UI" % args.tau if args.tau > 0 else ""))
    print("   EQ   swing (V pp)   eye height (V)   eye width (UI)")
    for eq in args.eq:
        params = "(%s (EQ %d) %s)" % (args.root, eq, args.extra)
        out_path = os.path.join(args.work, "%s_eq%d.txt" % (os.path.basename(args.library), eq))
        out = run_model(args, params, wave_path, out_path)
        settled = out[args.skip * SAMPLES_PER_BIT:]
        delay = best_delay(wave, out, 4 * SAMPLES_PER_BIT)
        height, width = eye(bits, out, delay, args.skip)
        print("  %3d   %12.3f   %14.3f   %14.2f" % (eq, max(settled) - min(settled), height, width))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

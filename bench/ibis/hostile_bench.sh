#!/usr/bin/env bash
# The checker over its hostile inputs (hostile_inputs.py), at three sizes,
# the base size, half the large one and the large one (ten times the base):
# input size, output size, peak memory and processor time per input
# megabyte, with the ratios the checker must keep: output at most 10 times
# the input, peak memory at most 30 times the input plus a few megabytes,
# time per megabyte within 1.3 times from the base size to the large one,
# and the size exponent (k where time grows as size^k, from the size
# before) near 1, that is at most 1.3. The last column, over, names the
# bounds a line breaks (out, mem, growth, exp, comma-separated), or is -
# when it breaks none; the time columns, and so growth and exp, hold only
# on a quiet machine.
#
# Memory is the bound that short lines come nearest (23 to 26 times in
# ccall_ports and ccall_convs): a Port_map line of about 20 bytes, or a
# port or node name of 5 to 7 bytes in a list of eight, becomes a record,
# copies of its names and an entry in a name index (32-byte slots, at most
# half of them used, old and new both held while the index doubles), and
# the circuit-call check adds records of each call's ports, converter ports
# and connections: several times the line's own length. Run by hand, on a
# quiet machine:
#
#     bash bench/ibis/hostile_bench.sh [CHECKER] [SCALE]
#
# CHECKER defaults to build/bin/ibis_checker, SCALE (the large size) to 10.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
checker="$(realpath "${1:-$root/build/bin/ibis_checker}")"
scale="${2:-10}"
# The bounds of the header, for the column over: out/in, mem/in, growth, exp.
max_out=10 max_mem=30 max_growth=1.3 max_exp=1.3
work="$(mktemp -d "${TMPDIR:-/tmp}/ibis_hostile.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mid=$((scale / 2 > 1 ? scale / 2 : 2))
for size in 1 "$mid" "$scale"; do
  /usr/bin/python3 "$here/hostile_inputs.py" "$work" "$size" >"$work/cases$size"
done

# The checker's peak resident size, as wait4 gives it (ru_maxrss, kB): a
# child counts from the start the memory it shares with the process that
# forked it, so the checker is started by a small program of its own rather
# than by python3, whose few megabytes would hide the checker's own
# footprint. peak OUT PROGRAM ARGS... runs the program and writes its peak
# to OUT; it fails only when it could not start the program or write.
g++ -O2 -x c++ -o "$work/peak" - <<'CC'
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 2;
    FILE *out = fopen(argv[1], "w");
    if (out == NULL)
        return 2;
    fprintf(out, "%ld\n", usage.ru_maxrss);
    if (fclose(out) != 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127))
        return 2; /* no peak, or the program could not be started */
    return 0;
}
CC

# Input bytes, output bytes, peak resident kB and processor seconds of the
# quickest of five runs: on a shared machine the wall clock also counts the
# waits for a processor, and even processor time varies from run to run.
# The peak is what peak saw of the checker; the processor time comes from
# wait4 on peak (the checker's and the little of its own), in microseconds.
measure() {
  local file="$1"
  (cd "$work" && /usr/bin/python3 - "$work/peak" "$checker" "$file" "$work" <<'PY'
import os, sys
peak, checker, name, work = sys.argv[1:5]
out, mem = os.path.join(work, "out.txt"), os.path.join(work, "mem.txt")
best_secs, peak_kb = None, 0
for _ in range(5):
    with open(out, "wb") as sink:
        pid = os.fork()
        if pid == 0:
            os.dup2(sink.fileno(), 1)
            os.dup2(sink.fileno(), 2)
            os.execv(peak, [peak, mem, checker, name])
        _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("peak could not run %s on %s" % (checker, name))
    secs = usage.ru_utime + usage.ru_stime
    best_secs = secs if best_secs is None else min(best_secs, secs)
    with open(mem) as f:
        peak_kb = max(peak_kb, int(f.read()))
print(os.path.getsize(name), os.path.getsize(out), peak_kb, "%.4f" % best_secs)
PY
  )
}

printf '%-17s %5s %9s %9s %7s %8s %7s %8s %7s %5s %s\n' case size input_kB output_kB out/in peak_MB \
  mem/in s_per_MB growth exp over
# The checker's own footprint, from a file that holds next to nothing: the
# memory ratio is taken over what a file adds to it.
printf '[IBIS Ver] 3.2\n[File Name] tiny.pkg\n[File Rev] 1.0\n[End]\n' >"$work/tiny.pkg"
read -r _ _ base_rss _ < <(measure tiny.pkg)
echo "checker footprint: $((base_rss / 1024)) MB peak on an empty file; mem/in = (peak - footprint) / input"

paste -d' ' "$work/cases1" "$work/cases$mid" "$work/cases$scale" |
  while read -r case small _ _ middle _ _ large _; do
    base_per_mb="" last_in="" last_secs=""
    for file in "$small" "$middle" "$large"; do
      read -r in out rss secs < <(measure "$file")
      per_mb=$(awk -v s="$secs" -v b="$in" 'BEGIN { printf "%.3f", s / (b / 1e6) }')
      growth="-" exponent="-"
      if [ -z "$base_per_mb" ]; then
        base_per_mb="$per_mb"
      else
        growth=$(awk -v a="$per_mb" -v b="$base_per_mb" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
        exponent=$(awk -v t="$secs" -v u="$last_secs" -v i="$in" -v j="$last_in" \
          'BEGIN { printf (t > 0 && u > 0 ? "%.2f" : "-"), log(t / u) / log(i / j) }')
      fi
      last_in=$in last_secs=$secs
      case "$file" in "$small") size=x1 ;; "$middle") size="x$mid" ;; *) size="x$scale" ;; esac
      # A ratio is over its bound as printed: 1.30 is within 1.3. Two sizes
      # of one length (SCALE 2) give no exponent (inf), so none over.
      awk -v c="$case" -v z="$size" -v i="$in" -v o="$out" -v r="$rss" -v f="$base_rss" -v p="$per_mb" \
        -v g="$growth" -v e="$exponent" -v mo="$max_out" -v mm="$max_mem" -v mg="$max_growth" \
        -v me="$max_exp" 'BEGIN {
          oi = sprintf("%.2f", o / i); mi = sprintf("%.2f", (r - f) * 1024 / i); over = ""
          if (oi + 0 > mo) over = over ",out"
          if (mi + 0 > mm) over = over ",mem"
          if (g != "-" && g + 0 > mg) over = over ",growth"
          if (e ~ /^-?[0-9]+\.[0-9]+$/ && e + 0 > me) over = over ",exp"
          printf "%-17s %5s %9.0f %9.0f %7s %8.1f %7s %8s %7s %5s %s\n",
                 c, z, i / 1024, o / 1024, oi, r / 1024, mi, p, g, e, (over == "" ? "-" : substr(over, 2)) }'
    done
  done

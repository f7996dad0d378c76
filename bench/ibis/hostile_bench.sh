#!/usr/bin/env bash
# The checker over its hostile inputs (hostile_inputs.py), at the base size
# and at ten times it: input size, output size, peak memory (/usr/bin/time
# -v) and processor time per input megabyte, with the ratios the checker must keep:
# output at most 10 times the input, peak memory at most 20 times the input
# plus a few megabytes, and time per megabyte within 1.3 times from the base
# size to the large one. Run by hand, on a quiet machine:
#
#     bash bench/ibis/hostile_bench.sh [CHECKER] [SCALE]
#
# CHECKER defaults to build/bin/ibis_checker, SCALE (the large size) to 10.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
checker="$(realpath "${1:-$root/build/bin/ibis_checker}")"
scale="${2:-10}"
work="$(mktemp -d "${TMPDIR:-/tmp}/ibis_hostile.XXXXXX")"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$here/hostile_inputs.py" "$work" 1 >"$work/cases1"
/usr/bin/python3 "$here/hostile_inputs.py" "$work" "$scale" >"$work/cases$scale"

# Input bytes, output bytes, peak resident kB and processor seconds of the
# quickest of five runs: on a shared machine the wall clock also counts the
# waits for a processor, even processor time varies from run to run, and
# /usr/bin/time counts it in hundredths of a second.
measure() {
  local file="$1" rss="" secs="" run_rss run_secs
  for _ in 1 2 3 4 5; do
    (cd "$work" && /usr/bin/time -v -o "$work/time.txt" "$checker" "$file" >"$work/out.txt" 2>&1 || true)
    run_rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    run_secs=$(awk -F': ' '/User time \(seconds\)|System time \(seconds\)/ { s += $2 } END { print s }' \
      "$work/time.txt")
    if [ -z "$secs" ] || awk -v a="$run_secs" -v b="$secs" 'BEGIN { exit !(a < b) }'; then
      secs="$run_secs"
    fi
    if [ -z "$rss" ] || [ "$run_rss" -gt "$rss" ]; then rss="$run_rss"; fi
  done
  echo "$(stat -c %s "$work/$file") $(stat -c %s "$work/out.txt") $rss $secs"
}

printf '%-17s %5s %9s %9s %7s %8s %7s %8s %7s\n' case size input_kB output_kB out/in peak_MB \
  mem/in s_per_MB growth
# The checker's own footprint, from a file that holds next to nothing: the
# memory ratio is taken over what a file adds to it.
printf '[IBIS Ver] 3.2\n[File Name] tiny.pkg\n[File Rev] 1.0\n[End]\n' >"$work/tiny.pkg"
read -r _ _ base_rss _ < <(measure tiny.pkg)
echo "checker footprint: $((base_rss / 1024)) MB peak on an empty file; mem/in = (peak - footprint) / input"

paste -d' ' "$work/cases1" "$work/cases$scale" | while read -r case small _ _ large _; do
  base_per_mb=""
  for file in "$small" "$large"; do
    read -r in out rss secs < <(measure "$file")
    per_mb=$(awk -v s="$secs" -v b="$in" 'BEGIN { printf "%.3f", s / (b / 1e6) }')
    growth="-"
    if [ -z "$base_per_mb" ]; then
      base_per_mb="$per_mb"
    else
      growth=$(awk -v a="$per_mb" -v b="$base_per_mb" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    fi
    size="x1"
    [ "$file" = "$large" ] && size="x$scale"
    awk -v c="$case" -v z="$size" -v i="$in" -v o="$out" -v r="$rss" -v f="$base_rss" -v p="$per_mb" \
      -v g="$growth" 'BEGIN { printf "%-17s %5s %9.0f %9.0f %7.2f %8.1f %7.2f %8s %7s\n",
               c, z, i / 1024, o / 1024, o / i, r / 1024, (r - f) * 1024 / i, p, g }'
  done
done

#!/usr/bin/env bash
# The main command: installs what a fresh machine lacks, builds the Linux and
# Windows trees, and runs the host program (amihost) on a model library in
# both: natively on the .so and under wine on the .dll. The FRL model is the
# one shown when it has been built, the pass-through model otherwise. Then a
# short table per redriver model: output swing and eye opening of a PRBS
# through a lossy channel at several EQ settings.
# Output samples land in build/demo/ and build-windows/demo/; the Windows
# run uses the tree's own wine prefix, which its build makes. The first step
# that fails ends the run, saying which. The installing and the builds write
# their output to a log, so that the results fill the screen: the installing
# says a line, a build its progress (ninja's [done/all]: on a terminal one
# line that changes in place, elsewhere a line every 30 s and one at the
# end); a step that fails shows the log's last lines.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_run
# At its end, whatever ended it, the run removes its temporary folder; a stop
# then changes nothing (finishing).
trap 'finishing; end_run' EXIT

LOG="$ROOT/build/run-demo.log"
mkdir -p "$ROOT/build"
: >"$LOG"
logged() {  # what it does, command...
  local rc=0
  echo "== $1 (its output: ${LOG#"$ROOT"/})"
  "${@:2}" >>"$LOG" 2>&1 || rc=$?
  log_tail "$rc"
}
# A build as a job, its output through progress (in the job's session, so
# that a stop ends it with the build).
build_shown() {  # what it does, preset
  local rc=0
  echo "== $1 (its output: ${LOG#"$ROOT"/})"
  job with_progress "$LOG" cmake_build "$2" || rc=$?
  log_tail "$rc"
}
with_progress() {  # log, command...
  "${@:2}" 2>&1 | progress "$1"
}
# Appends each line to the log and shows ninja's progress.
progress() {  # log
  local line count="" said="" last=$SECONDS
  while IFS= read -r line; do
    printf '%s\n' "$line" >&3
    [[ "$line" =~ ^\[([0-9]+/[0-9]+)\] ]] || continue
    count=${BASH_REMATCH[1]}
    if [ -t 1 ]; then
      printf '\r  [%s]' "$count"
    elif ((SECONDS - last >= 30)); then
      echo "  [$count]"
      said=$count last=$SECONDS
    fi
  done 3>>"$1"
  if [ -t 1 ]; then
    [ -z "$count" ] || echo
  elif [ "$count" != "$said" ]; then
    echo "  [$count]"
  fi
}
log_tail() {  # the step's status
  if [ "$1" -ne 0 ]; then
    echo "The last lines of $LOG:" >&2
    tail -n 20 "$LOG" >&2
  fi
  return "$1"
}

step "installing the packages a fresh machine lacks (scripts/install-deps.sh)" \
  logged "Installing what this machine lacks" install_packages
step "the Linux release build (build/)" build_shown "Building the Linux tree (build/)" linux
step "the Windows build (build-windows/)" build_shown "Building the Windows tree (build-windows/)" windows

# 16 samples per bit at 10 Gb/s: enough for every model.
BIT_TIME=1e-10
SAMPLE_INTERVAL=6.25e-12

pick_model() {
  local m
  for m in frl_model thru_model; do
    if [ -f "$ROOT/build/lib/$m.so" ] && [ -f "$ROOT/build-windows/lib/$m.dll" ]; then
      echo "$m"
      return
    fi
  done
  echo "no model library was built" >&2
  exit 1
}

model=$(pick_model)
# What each model is fed: a PRBS through AMI_GetWave, or an impulse response
# with two aggressors through AMI_Init.
case "$model" in
  frl_model)
    args=(--params "(Redriver_FRL_Signal_Path (EQ 8) (GLOBAL_LINR_EN 0) (TX_AC_EN 0) (TXFFE 0) (VOD 3) (SLEW_8G10G12G 7))"
          --prbs 7 --bits 127 --block 1024) ;;
  *)
    args=(--params "(Thru)" --row-size 64 --aggressors 2) ;;
esac
common=(--bit-time "$BIT_TIME" --sample-interval "$SAMPLE_INTERVAL" "${args[@]}")
mkdir -p "$ROOT/build/demo" "$ROOT/build-windows/demo"

echo "== Linux: $model.so"
step "the Linux host run of $model.so (build/bin/amihost)" \
  job "$ROOT/build/bin/amihost" "$ROOT/build/lib/$model.so" --banner "${common[@]}" \
  --out "$ROOT/build/demo/$model.txt"
echo "== Windows under wine: $model.dll"
step "the Windows host run of $model.dll under wine (build-windows/bin/amihost.exe)" \
  job bash "$ROOT/cmake/wine.sh" run "$WINE_PREFIX" wine "$ROOT/build-windows/bin/amihost.exe" "$ROOT/build-windows/lib/$model.dll" "${common[@]}" \
  --out "$ROOT/build-windows/demo/$model.txt"

echo "== Output samples: build/demo/$model.txt, build-windows/demo/$model.txt ($(wc -l <"$ROOT/build/demo/$model.txt") lines each)"
# The two builds use different C runtimes, whose maths functions may differ
# in the last bits; the largest difference shows how close they are.
largest=$(paste "$ROOT/build/demo/$model.txt" "$ROOT/build-windows/demo/$model.txt" | tr -d '\r' |
  awk '{ for (i = 1; i * 2 <= NF; i++) { d = $i - $(i + NF / 2); if (d < 0) d = -d; if (d > m) m = d } }
       END { printf "%g", m }')
echo "Largest difference between the Linux and Windows samples: $largest"

# What the models do, at a glance: swing and eye of a PRBS-7 through a lossy
# channel (one pole, time constant 1 UI: -10.4 dB at Nyquist) and each model,
# at several EQ settings, the other parameters at their defaults. A job, as
# the host runs are: a Ctrl-C ends it through the script, quietly.
eye_table() {  # model library, root, bit rate, EQ settings...
  local lib="$1" root="$2" rate="$3"; shift 3
  [ -f "$ROOT/build/lib/$lib.so" ] || return 0
  echo
  job python3 "$ROOT/scripts/eye_table.py" --host "$ROOT/build/bin/amihost" \
    --library "$ROOT/build/lib/$lib.so" --root "$root" --bit-rate "$rate" --tau 1 \
    --work "$ROOT/build/demo/eye" --eq "$@"
}
echo
echo "== PRBS-7 through a one-pole channel (-10.4 dB at Nyquist) and the model (Linux build)"
echo "Swing: the output's peak to peak. Eye height: the widest opening between the"
echo "lowest '1' and the highest '0' at one sampling point in the bit. Eye width:"
echo "the share of the bit (unit interval, UI) over which the eye is open."
step "the eye table of frl_model" eye_table frl_model Redriver_FRL_Signal_Path 12e9 0 4 8 12 15
step "the eye table of tmds_model" eye_table tmds_model Redriver_TMDS_Signal_Path 3.4e9 0 5 10 15

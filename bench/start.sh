#!/usr/bin/env bash
# The installer's window, under Xvfb with Mesa's software renderer:
# - start to first frame: halden-installer from exec to its first buffer swap
#   against bench/start/glx_first_frame, which opens an X window, makes a GLX
#   context current, clears and swaps once (the limit). Both run with the
#   same preloaded shim, which notes the clock at the first swap and ends the
#   process there; median of 5 runs each, a fresh home folder for every run.
# - idle cost: the CPU time the installer's process takes over 10 s while its
#   window stands with nothing happening, against the budget of 5 % of one
#   core (0.5 s).
# Every line ends in "ratio X" (above 1: the installer is faster, or within
# the budget); the results go to $HALDEN_BENCH_RESULTS. Quick
# (bench/lib/common.sh): one run each, and 1 s of standing.
set -euo pipefail
build="$(cd "${BUILD:-build-bench}" && pwd)"
src="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  BUILD="$build" exec "$src/scripts/with-display" bash "$0" "$@"
fi
. "$src/bench/lib/common.sh"
installer="$build/halden-installer"
limit="$build/bench/glx_first_frame"
shim="$build/bench/libfirst_swap.so"
work="$(mktemp -d "${TMPDIR:-/tmp}/halden-bench-start.XXXXXX")"
pid=""
trap '[ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; rm -rf "$work"' EXIT

# Sets $seconds: exec of COMMAND to its first swap.
first_frame() { # COMMAND...
  rm -rf "$work/home" "$work/swap"
  mkdir -p "$work/home"
  local t0
  t0=$(bench_now)
  HOME="$work/home" HALDEN_FIRST_SWAP_OUT="$work/swap" LD_PRELOAD="$shim" "$@" >"$work/out" 2>&1 || true
  if [ ! -s "$work/swap" ]; then
    cat "$work/out" >&2
    echo "bench: $1 ended without a frame" >&2
    exit 1
  fi
  seconds=$(awk -v a="$t0" -v b="$(cat "$work/swap")" 'BEGIN { printf "%.4f", b - a }')
}

ours=() theirs=()
first_frame "$limit"   # warm: libraries and the shader cache
first_frame "$installer"
for i in $(seq "$(bench_pick 5 1)"); do
  first_frame "$installer"
  ours+=("$seconds")
  first_frame "$limit"
  theirs+=("$seconds")
done
o=$(bench_median "${ours[@]}")
t=$(bench_median "${theirs[@]}")
echo "start to first frame: halden-installer $o s (runs ${ours[*]}) vs a minimal X11/GLX window" \
  "swapping once $t s (runs ${theirs[*]}) ratio $(bench_ratio "$o" "$t")"
bench_record start_to_first_frame "$o" "$t" -

# CPU seconds (user and system, every thread) of a process so far.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$1/stat"; }

rm -rf "$work/home"
mkdir -p "$work/home"
HOME="$work/home" "$installer" >"$work/out" 2>&1 &
pid=$!
sleep "$(bench_pick 3 1)"   # past start-up
kill -0 "$pid" 2>/dev/null || { cat "$work/out" >&2; echo "bench: the installer ended" >&2; exit 1; }
c0=$(cpu_of "$pid")
t0=$(bench_now)
sleep "$(bench_pick 10 1)"
c1=$(cpu_of "$pid")
t1=$(bench_now)
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
# at least one clock tick, the finest the kernel counts in
used=$(awk -v a="$c0" -v b="$c1" -v tick="$(awk -v hz="$(getconf CLK_TCK)" 'BEGIN { print 1 / hz }')" \
  'BEGIN { u = b - a; printf "%.3f", u < tick ? tick : u }')
span=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
budget=$(awk -v s="$span" 'BEGIN { printf "%.3f", s * 0.05 }')
echo "idle cost: halden-installer's standing window took $used s of CPU in $span s" \
  "($(awk -v u="$used" -v s="$span" 'BEGIN { printf "%.1f", 100 * u / s }') % of one core)" \
  "vs the budget of 5 % ($budget s) ratio $(bench_ratio "$used" "$budget")"
bench_record idle_cost_10s "$used" "$budget" -

#!/usr/bin/env bash
# The update wizard in its window (Xvfb, Mesa's software renderer) installing
# a release of about 1 GB in 2,000 files (no scenery) over an installation of
# a small earlier release (-path takes only an installed copy; every file of
# the large one is fetched) from the private nginx of scripts/run-bench,
# driven by a "--qa_script"
# recording that presses the right-hand bottom button every 1.5 s (CONTINUE
# where it is live, QUIT on the last page). Its install is timed by the log's
# clock from the line that opens the install step to the one that leaves it,
# against 4 parallel curl processes (a kept connection each), unzip per folder
# and md5sum -c over 4 processes on the same files. It also prints the peak RSS of
# the installer, the longest interval between two frames during its install
# (goal under 50 ms; a preloaded shim notes every buffer swap) and the
# headless driver's time on the same release, which shows any cost of the
# frame pacing. Median of 3 runs each (quick, bench/lib/common.sh: one, on a
# release of a few files); every line ends in "ratio X" (above 1: the
# installer is faster, or within the goal).
set -euo pipefail
build="$(cd "${BUILD:-build-bench}" && pwd)"
src="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  BUILD="$build" exec "$src/scripts/with-display" bash "$0" "$@"
fi
. "$src/bench/lib/common.sh"
. "$src/bench/lib/release.sh"
: "${HALDEN_BENCH_PORT:?run it through scripts/run-bench (make bench), which starts the server}"
data="$HALDEN_BENCH_DATA"
www="$HALDEN_BENCH_WWW"
port="$HALDEN_BENCH_PORT"
tool="$src/tools/make_sample_release.py"
release=10.80r1
base_release=10.79r1
work="$(mktemp -d "${TMPDIR:-/tmp}/halden-bench-wizard.XXXXXX")"
pid=""
trap '[ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; rm -rf "$work"' EXIT

# -path takes only an installed copy: the wizard updates an installation of a
# small earlier release, installed the way a user's is, to the large one,
# which fetches every file of it.
generate wizard_base "$base_release" 107901 14 20 --mean-size 2000 --cells 0
generate wizard "$release" 108001 13 "$(bench_pick 2000 20)" --mean-size "$(bench_pick 500000 2000)" --cells 0 \
  --previous "$data/wizard_base/served/$base_release/directory.txt.zip"
ln -sfn "$data/wizard_base/served/$base_release" "$www/$base_release"
ln -sfn "$data/wizard/served/$release" "$www/$release"
# The wizard's own lookup folder, so the other scripts' server list stays as it is.
python3 "$tool" --server-list-only --release "$release" --release-version 108001 \
  --mirror "127.0.0.1:$port/=Bench mirror" --server-list "$www/wizard/_lookup_10_/server_list_10.txt"
md5="$data/wizard/md5.txt"
files=$(wc -l <"$md5")
mb=$(du -sm "$data/wizard/source" | cut -f1)

now() { bench_now; }
settle() { rm -rf "$@"; sync; }
# md5sum -c of the release in DEST over 4 processes; the failures on output.
check_4() { # DEST
  rm -f "$work"/part.*
  split -n l/4 "$md5" "$work/part."
  printf '%s\0' "$work"/part.* |
    xargs -0 -n 1 -P 4 sh -c 'cd "$0" || { echo "$0: FAILED"; exit 0; }
      md5sum --quiet -c "$1" 2>/dev/null || true' "$1"
}
check_all() { # DEST WHO
  [ -z "$(check_4 "$1")" ] || { echo "bench: $2 left $1 unlike the release" >&2; exit 1; }
}

# The earlier release installed once by the headless driver; each run of the
# wizard and of the driver updates a copy of it.
"$build/install_driver" --to="$work/base" --lookup="127.0.0.1:$port/wizard" --release="$base_release" \
  --log="$work/driver.log" >"$work/driver.out" 2>&1 || { cat "$work/driver.out" >&2; echo "bench: the driver failed on $base_release" >&2; exit 1; }
base_files=$(find "$work/base" -type f | wc -l)

# One wizard run on a copy of the installation in $work/inst: sets $seconds
# (the install step), $gap_ms (the longest frame interval within it) and $rss_mb.
log="$work/home/Halden Installer Log.txt"
awk 'BEGIN { print "I\n1 version"; for (i = 0; i < 400; i++) { t = 1.0 + 1.5 * i
  printf "3 %f 0 3 (740 578 0 )\n3 %f 1 3 (740 578 0 )\n", t, t + 0.3 } }' >"$work/presses.txt"
wizard_run() {
  settle "$work/inst" "$work/home" "$work/tmp" "$work/swaps"
  cp -a "$work/base" "$work/inst"
  mkdir -p "$work/home" "$work/tmp"
  HOME="$work/home" TMPDIR="$work/tmp" LANG=en_US.UTF-8 HALDEN_SWAP_LOG="$work/swaps" \
    LD_PRELOAD="$build/bench/libswap_log.so" /usr/bin/time -f %M -o "$work/rss" \
    "$build/halden-installer" -path "$work/inst/" --pref:mount_table=/dev/null --pref:disc_folders= \
    "--pref:lookup_host=127.0.0.1:$port/wizard" "--qa_script=$work/presses.txt" </dev/null >"$work/out" 2>&1 &
  pid=$!
  local t0="" t1="" i
  for i in $(seq 1 30000); do   # 10 minutes at most
    kill -0 "$pid" 2>/dev/null || break
    if [ -z "$t0" ]; then
      grep -q '^.*step -> "Install"' "$log" 2>/dev/null && t0=$(now)
    elif [ -z "$t1" ]; then
      [ "$(sed -n '/step -> "Install"/,$p' "$log" | grep -c 'step -> ')" -lt 2 ] || t1=$(now)
    fi
    sleep 0.02
  done
  local status=0
  wait "$pid" || status=$?
  pid=""
  if [ "$status" -ne 0 ] || [ -z "$t1" ] || ! grep -q '^Complete: yes' "$work/out"; then
    cat "$work/out" >&2
    echo "bench: the update wizard failed (exit $status)" >&2
    exit 1
  fi
  # the log's own clock times the step; the polled times only bound the frames
  seconds=$(sed -n '/step -> "Install"/,$p' "$log" | grep 'step -> ' | head -2 |
    awk '{ split($1, t, ":"); s[NR] = 3600 * t[1] + 60 * t[2] + t[3] } END { printf "%.3f", s[2] - s[1] }')
  gap_ms=$(awk -v a="$t0" -v b="$t1" '$1 >= a && $1 <= b { if (n++ && $1 - p > g) g = $1 - p; p = $1 }
    END { printf "%.1f", 1000 * g }' "$work/swaps")
  rss_mb=$(awk '{ printf "%.0f", $1 / 1024 }' "$work/rss")
}

# What a user would script: 4 curl processes keeping a connection each over a
# quarter of the list, one unzip per folder over 4 processes, md5sum -c over 4.
(cd "$data/wizard/served/$release" && find . -type f ! -name directory.txt.zip | sed 's|^\./||' | sort) |
  python3 "$src/bench/lib/plan.py" --base "http://127.0.0.1:$port/$release" --served "$data/wizard/served/$release" \
    --fetched "$work/fetched" --dest "$work/theirs" --curls 4 --out "$work/plan"
script_install() {
  xargs -0 -r -n 1 -P 4 curl -s -f --create-dirs -K <"$work/plan.curls"
  xargs -0 -r -n 2 -P 4 sh -c 'mkdir -p "$1" && unzip -q -o "$0" -d "$1" >/dev/null 2>&1' <"$work/plan.unzip"
  [ -z "$(check_4 "$work/theirs")" ]
}

find "$data/wizard/served/$release" "$data/wizard/source" -type f -exec cat {} + >/dev/null   # the page cache
ours=() theirs=() drivers=() gaps=() rss=()
for i in $(seq "$(bench_pick 3 1)"); do
  wizard_run
  ours+=("$seconds")
  gaps+=("$gap_ms")
  rss+=("$rss_mb")
  [ "$i" -gt 1 ] || check_all "$work/inst" "the update wizard"

  settle "$work/fetched" "$work/theirs"
  t0=$(now)
  script_install || { echo "bench: the curl script failed" >&2; exit 1; }
  theirs+=("$(awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')")

  settle "$work/driven"
  cp -a "$work/base" "$work/driven"
  t0=$(now)
  "$build/install_driver" --to="$work/driven" --lookup="127.0.0.1:$port/wizard" --release="$release" \
    --log="$work/driver.log" >"$work/driver.out" 2>&1 || { cat "$work/driver.out" >&2; echo "bench: the driver failed" >&2; exit 1; }
  drivers+=("$(awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')")
  [ "$i" -gt 1 ] || check_all "$work/driven" "the headless driver"
done
settle "$work/inst" "$work/fetched" "$work/theirs" "$work/driven" "$work/base"
o=$(bench_median "${ours[@]}")
t=$(bench_median "${theirs[@]}")
d=$(bench_median "${drivers[@]}")
g=$(printf '%s\n' "${gaps[@]}" | sort -g | tail -1)
m=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
echo "update wizard install ($files files, $mb MB, over an installation of $base_files files of $base_release," \
  "--qa_script under Xvfb): installer $o s" \
  "(runs ${ours[*]}; peak RSS $m MB) vs 4 curl -K (a kept connection each) + unzip per folder + md5sum -c," \
  "4 processes $t s (runs ${theirs[*]}) ratio $(bench_ratio "$o" "$t")"
echo "update wizard install: longest frame interval $g ms (runs ${gaps[*]}) vs the goal of 50 ms" \
  "ratio $(bench_ratio "$g" 50)"
echo "update wizard install: installer $o s vs the headless driver on the same release $d s" \
  "(runs ${drivers[*]}; its default frame of 2 ms) ratio $(bench_ratio "$o" "$d")"
bench_record update_wizard_1GB_vs_curl4_script "$o" "$t" "$m"
bench_record update_wizard_1GB_frame_gap_ms "$g" 50 "$m"
bench_record update_wizard_1GB_vs_driver "$o" "$d" "$m"

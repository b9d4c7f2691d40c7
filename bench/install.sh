#!/usr/bin/env bash
# A whole installation over loopback: a release of about 1 GB in 2,000 files
# served by the test mirror, installed by the headless driver, against the
# same job done with standard tools: curl, unzip and md5sum -c one file after
# the other, and with 4 curl processes in parallel. Prints one line per
# comparison ending in "ratio X" (above 1: the installer is faster).
# HALDEN_BENCH_FILES and HALDEN_BENCH_MEAN (bytes) shrink it for a try.
set -euo pipefail
build="${BUILD:-build-bench}"
src="$(cd "$(dirname "$0")/.." && pwd)"
files="${HALDEN_BENCH_FILES:-2000}"
mean="${HALDEN_BENCH_MEAN:-500000}"
work="$(mktemp -d "${TMPDIR:-/tmp}/halden-bench-install.XXXXXX")"
mirror_pid=""
cleanup() {
  if [ -n "$mirror_pid" ]; then
    kill "$mirror_pid" 2>/dev/null || true
    wait "$mirror_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$src/tools/make_sample_release.py" --generate "$work/source" --seed 11 \
  --files "$files" --mean-size "$mean" --cells 4 --out "$work/served" \
  --md5-list "$work/md5.txt" >/dev/null
release=10.50r1
python3 "$src/tools/mirror.py" --root "$work/served" --port-file "$work/port" >/dev/null 2>&1 &
mirror_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(awk '/^PORT/ {print $2}' "$work/port")"
base="http://127.0.0.1:$port/$release"
bytes="$(du -sb "$work/served/$release" | cut -f1)"

now() { date +%s.%N; }
elapsed() { python3 -c "print(f'{$2 - $1:.3f}')"; }

# the downloads, and where each one is unpacked
(cd "$work/served/$release" && find . -type f ! -name directory.txt.zip | sed 's|^\./||' | sort) \
  >"$work/downloads.txt"
unpack_all() { # $1: folder of fetched zips, $2: target
  while IFS= read -r rel; do
    local stem="${rel%.zip}" dest
    if [ -d "$work/source/$stem" ]; then dest="$2/$stem"; else dest="$2/$(dirname "$rel")"; fi
    mkdir -p "$dest"
    unzip -q -o "$1/$rel" -d "$dest"
  done <"$work/downloads.txt"
}
check() { (cd "$1" && md5sum --quiet -c "$work/md5.txt"); }

# the installer
t0=$(now)
"$build/install_driver" --to="$work/ours" --lookup="127.0.0.1:$port" --server="127.0.0.1:$port/" \
  --frame_ms=2 --log="$work/log.txt" >"$work/driver.out" 2>&1
t1=$(now)
grep -q '^result: done' "$work/driver.out" || { cat "$work/driver.out"; exit 1; }
check "$work/ours"
ours=$(elapsed "$t0" "$t1")

# URL and file of every download, NUL-separated, encoded once beforehand
python3 -c 'import sys,urllib.parse
base, folder = sys.argv[2], sys.argv[3]
for line in open(sys.argv[1]):
    rel = line.rstrip("\n")
    print(base + "/" + urllib.parse.quote(rel), folder + "/" + rel, sep="\0", end="\0")' \
  "$work/downloads.txt" "$base" "@FOLDER@" >"$work/pairs"
pairs_for() { sed "s|@FOLDER@|$1|g" "$work/pairs"; }
pairs_for "$work/fetched1" >"$work/pairs1"
pairs_for "$work/fetched4" >"$work/pairs4"

# curl, unzip and md5sum, one file after the other
t0=$(now)
while IFS= read -r -d '' url && IFS= read -r -d '' out; do
  curl -s -f --create-dirs -o "$out" "$url"
done <"$work/pairs1"
unpack_all "$work/fetched1" "$work/seq"
check "$work/seq"
t1=$(now)
seq_time=$(elapsed "$t0" "$t1")

# the same with 4 curl processes
t0=$(now)
xargs -0 -n 2 -P 4 sh -c 'curl -s -f --create-dirs -o "$1" "$0"' <"$work/pairs4"
unpack_all "$work/fetched4" "$work/par"
check "$work/par"
t1=$(now)
par_time=$(elapsed "$t0" "$t1")

mb=$(python3 -c "print(f'{$bytes / 1e6:.0f}')")
echo "install of $files files ($mb MB served): installer $ours s"
python3 -c "print(f'install vs curl+unzip+md5sum sequential: {$seq_time} s ratio {$seq_time / $ours:.2f}')"
python3 -c "print(f'install vs 4 parallel curl+unzip+md5sum: {$par_time} s ratio {$par_time / $ours:.2f}')"

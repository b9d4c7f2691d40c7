#!/usr/bin/env bash
# Whole installations from the private nginx of scripts/run-bench, each side
# on the same data, median of 3 runs:
# - fresh install of two releases (about 1 GB in 2,000 files; 20,000 files
#   of 1 to 4 KB, also from three mirrors) by the headless driver, against the script a user would
#   write (aria2c -j 8, or 8 curl processes keeping a connection each; one
#   unzip per folder over 8 processes; md5sum -c over 8 processes) and
#   against the no-network limit (bench/limit/unpack_limit: the same zips
#   from the page cache, inflated, checked and written by 8 threads in one
#   process); and the same install through the download-URL service (the
#   loopback mirror's service handing out nginx addresses) beside it;
# - update of the 1 GB release to one with 5 % of its files changed and 1 %
#   deleted, against md5sum -c over 8 processes plus the fetch and unpack of
#   what it found changed;
# - the peak memory of installing one file of 1 GiB, and its time against the
#   limit.
# Every line ends in "ratio X" (above 1: the installer is faster); the results
# go to $HALDEN_BENCH_RESULTS. Releases are kept in $HALDEN_BENCH_DATA
# (bench/lib/release.sh). HALDEN_BENCH_ONLY (below) runs a part alone; quick
# (bench/lib/common.sh), each release holds a few files and each side runs once.
set -euo pipefail
build="$(cd "${BUILD:-build-bench}" && pwd)"
src="$(cd "$(dirname "$0")/.." && pwd)"
. "$src/bench/lib/common.sh"
. "$src/bench/lib/release.sh"
: "${HALDEN_BENCH_PORT:?run it through scripts/run-bench (make bench), which starts the server}"
data="$HALDEN_BENCH_DATA"
www="$HALDEN_BENCH_WWW"
port="$HALDEN_BENCH_PORT"
tool="$src/tools/make_sample_release.py"
work="$(mktemp -d "${TMPDIR:-/tmp}/halden-bench-install.XXXXXX")"
runs=$(bench_pick 3 1)
one_bytes=$(bench_pick $((1 << 30)) $((1 << 20)))
service_pid=""
end_all() { # the download-URL service is stopped by its pid
  [ -z "$service_pid" ] || { kill -TERM "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap end_all EXIT

# ------------------------------------------------------------------ releases

# The next release of big: 5 % of its files with new contents, 1 % gone; its
# folders packed as big's manifest packs them.
make_update() {
  local from="$data/big/source" to="$data/update/source" previous="$data/big/served/10.50r1/directory.txt.zip"
  local folder packed=()
  while IFS= read -r folder; do packed+=(--packed "$folder"); done < <(python3 "$src/bench/lib/release.py" packed "$previous")
  cp -al "$from" "$to"
  python3 - "$to" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(5)
files = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root)
               for f in fs if not os.path.islink(os.path.join(d, f)))
picked = rng.sample(files, len(files) * 6 // 100)
for i, rel in enumerate(picked):
    path = os.path.join(root, rel)
    st = os.stat(path)
    os.unlink(path)                       # a hard link to the older release
    if i % 6 == 5:
        continue                          # 1 % gone
    with open(path, "wb") as f:           # 5 % changed
        f.write(rng.randbytes(max(1, st.st_size)))
    os.chmod(path, st.st_mode & 0o7777)
    os.utime(path, (st.st_mtime + 2, st.st_mtime + 2))
PY
  python3 "$tool" --source "$to" --previous "$previous" \
    "${packed[@]}" --release 10.50r2 --release-version 105002 --out "$data/update/served" \
    --md5-list "$data/update/md5.txt"
}

# One file of 1 GiB (text, so packing it takes seconds): memory must not grow
# with the size of one file.
make_one_file() {
  mkdir -p "$data/one/source/Resources"
  python3 - "$data/one/source/Resources/one large file.dat" "$one_bytes" <<'PY'
import random, sys
rng = random.Random(7)
words = [bytes(rng.choice(b"etaoinshrdlu") for _ in range(rng.randrange(2, 9))) for _ in range(500)]
chunk = b"\n".join(b" ".join(rng.choice(words) for _ in range(10)) for _ in range(1 << 15))
with open(sys.argv[1], "wb") as f:
    left = int(sys.argv[2])
    while left > 0:
        part = bytes(rng.randrange(256) for _ in range(16)) + chunk
        f.write(part[:left])
        left -= len(part[:left])
PY
  touch -d "2020-06-15 12:00:00" "$data/one/source/Resources/one large file.dat"
  python3 "$tool" --source "$data/one/source" --release 10.70r1 --release-version 107001 \
    --out "$data/one/served" --md5-list "$data/one/md5.txt"
}

# HALDEN_BENCH_ONLY="20k_small 20k_small_3_mirrors one_1GiB_file 1GB update service"
# (any of them)
# runs those alone, and makes only their releases; the update starts from
# the 1GB install, so it brings that in. "service" adds the install through
# the download-URL service to the fresh installs named with it ("1GB
# service"); alone, to the 20k small files.
want() { [ -z "${HALDEN_BENCH_ONLY:-}" ] || [[ " $HALDEN_BENCH_ONLY " == *" $1 "* ]]; }
only_service() { [ "${HALDEN_BENCH_ONLY:-}" = service ]; }
want_small() { want 20k_small || want 20k_small_3_mirrors || only_service; }
want_big() { want 1GB || want update; }

mkdir -p "$www"
jobs_=()
if want_big; then generate big 10.50r1 105001 11 "$(bench_pick 2000 20)" --mean-size "$(bench_pick 500000 2000)" & jobs_+=($!); fi
if want_small; then generate small 10.60r1 106001 12 "$(bench_pick 20000 20)" --size-range 1024:4096 & jobs_+=($!); fi
if want one_1GiB_file; then
  RECIPE_EXTRA="$(declare -f make_one_file; echo "$one_bytes")" make_release one make_one_file &
  jobs_+=($!)
fi
for job in "${jobs_[@]}"; do wait "$job"; done
if want update; then
  RECIPE_EXTRA="$(cat "$data/big/recipe"; declare -f make_update)" make_release update make_update
  if [ "$(python3 "$src/bench/lib/release.py" packed "$data/big/served/10.50r1/directory.txt.zip")" != \
       "$(python3 "$src/bench/lib/release.py" packed "$data/update/served/10.50r2/directory.txt.zip")" ]; then
    echo "bench: the update release does not pack the folders the release it updates packs" >&2
    exit 1
  fi
fi
for served in big/served/10.50r1 small/served/10.60r1 one/served/10.70r1 update/served/10.50r2; do
  [ ! -d "$data/$served" ] || ln -sfn "$data/$served" "$www/$(basename "$served")"
done
mkdir -p "$www/_lookup_10_"   # the driver is told each release by name
lists=("$data"/*/served/_lookup_10_/server_list_10.txt)
cp "${lists[0]}" "$www/_lookup_10_/"

# ------------------------------------------------------------------ the sides

base="http://127.0.0.1:$port"
downloads_of() { # NAME RELEASE
  (cd "$data/$1/served/$2" && find . -type f ! -name directory.txt.zip | sed 's|^\./||' | sort)
}
plan() { # NAME RELEASE FETCHED DEST OUT [--paths]: the download list on input
  python3 "$src/bench/lib/plan.py" --base "$base/$2" --served "$data/$1/served/$2" \
    --fetched "$3" --dest "$4" --out "$5" ${6:-}
}
warm() { find "$@" -type f -exec cat {} + >/dev/null; } # into the page cache
settle() { rm -rf "$@"; sync; }                          # between runs, not timed
timed() { # COMMAND...: sets $seconds; the command's status
  local t0 t1 status=0
  t0=$(bench_now)
  "$@" || status=$?
  t1=$(bench_now)
  seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  return "$status"
}

# The download-URL service of tools/mirror.py, whose addresses name nginx:
# sets $service_url. The files still come from nginx; only the addresses
# come from the service, one exchange a batch of 200.
start_service() {
  [ -z "$service_pid" ] || return 0
  mkdir -p "$work/service-root"
  python3 "$src/tools/mirror.py" --root "$work/service-root" --url-base "http://127.0.0.1:$port/" \
    --port-file "$work/service-port" >/dev/null &
  service_pid=$!
  local i
  for i in $(seq 1 200); do
    [ -s "$work/service-port" ] && break
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$work/service-port" ] || { echo "bench: the download-URL service did not start" >&2; exit 1; }
  service_url="http://127.0.0.1:$(cut -d' ' -f2 "$work/service-port")/url-service"
}

# Sets $seconds and $rss_mb (peak resident memory) of one driver run; with
# "service", through the download-URL service instead of the mirror.
driver() { # RELEASE DEST [service]
  local source=(--server="127.0.0.1:$port/")
  [ "${3:-}" != service ] || source=(--pref:url_service_address="$service_url")
  if ! timed /usr/bin/time -f %M -o "$work/rss" "$build/install_driver" --to="$2" \
      --lookup="127.0.0.1:$port" "${source[@]}" --release="$1" --frame_ms=2 \
      ${driver_extra:-} --log="$work/driver.log" >"$work/driver.out" 2>&1; then
    cat "$work/driver.out" >&2
    echo "bench: the installer failed on $1" >&2
    exit 1
  fi
  rss_mb=$(awk '{ printf "%.0f", $1 / 1024 }' "$work/rss")
}

# What a user would script: aria2c keeping 8 connections (without its control
# file saves, which cost an fsync a file), or 8 curl processes each keeping
# one connection over its eighth of the list; then one unzip per folder over 8
# processes.
fetch_and_unpack() { # PLAN FETCHED aria2c|curl
  if [ "$3" = aria2c ]; then
    [ ! -s "$1.aria2" ] || aria2c -q -i "$1.aria2" -j 8 -d "$2" --allow-overwrite=true --auto-file-renaming=false \
      --file-allocation=none --auto-save-interval=0 --console-log-level=error
  else
    xargs -0 -r -n 1 -P 8 curl -s -f --create-dirs -K <"$1.curls"
  fi
  xargs -0 -r -n 2 -P 8 sh -c 'mkdir -p "$1" && unzip -q -o "$0" -d "$1" >/dev/null 2>&1' <"$1.unzip"
}
# md5sum -c of a list over 8 processes, in DEST; the failures on output.
check_8() { # LIST DEST
  rm -f "$work"/part.*
  split -n l/8 "$1" "$work/part."
  printf '%s\0' "$work"/part.* |
    xargs -0 -n 1 -P 8 sh -c '[ -s "$1" ] || exit 0
      cd "$0" || { echo "$0: FAILED"; exit 0; }
      md5sum --quiet -c "$1" 2>/dev/null || true' "$2"
}
check_all() { # LIST DEST: fails loudly unless the tree matches
  if [ -n "$(check_8 "$1" "$2")" ]; then
    echo "bench: $2 does not match $1" >&2
    exit 1
  fi
}
echo "page cache: warm (every served and source file is read once before the runs;" \
  "each run's output is removed and synced before the next)"

# ------------------------------------------------------------------ fresh install

script_install() { # NAME RELEASE FETCHED DEST aria2c|curl
  fetch_and_unpack "$work/$1.plan" "$3" "$5"
  [ -z "$(check_8 "$data/$1/md5.txt" "$4")" ] || { echo "bench: the $5 script failed" >&2; exit 1; }
}

fresh() { # NAME RELEASE LABEL [memory]: with memory, no script runs
  local name="$1" release="$2" label="$3" memory="${4:-}" i
  local ours=() theirs=() curls=() limit=() rss=() served=() served_rss=()
  local service=""
  [ -n "$memory" ] || ! want service || { start_service; service=1; }
  local files mb served_mb
  files=$(find "$data/$name/source" -type f -o -type l | wc -l)
  mb=$(du -sm "$data/$name/source" | cut -f1)
  served_mb=$(du -smL "$data/$name/served/$release" | cut -f1)
  downloads_of "$name" "$release" |
    plan "$name" "$release" "$work/fetched" "$work/theirs" "$work/$name.plan"
  warm "$data/$name/served/$release" "$data/$name/source"
  for i in $(seq "$runs"); do
    settle "$work/ours"
    driver "$release" "$work/ours"
    ours+=("$seconds")
    rss+=("$rss_mb")
    [ "$i" -gt 1 ] || check_all "$data/$name/md5.txt" "$work/ours"

    if [ -n "$service" ]; then
      settle "$work/served-install"
      driver "$release" "$work/served-install" service
      served+=("$seconds")
      served_rss+=("$rss_mb")
      [ "$i" -gt 1 ] || check_all "$data/$name/md5.txt" "$work/served-install"
      settle "$work/served-install"
    fi

    if [ -z "$memory" ]; then
      settle "$work/fetched" "$work/theirs"
      timed script_install "$name" "$release" "$work/fetched" "$work/theirs" aria2c
      theirs+=("$seconds")

      settle "$work/fetched" "$work/theirs"
      timed script_install "$name" "$release" "$work/fetched" "$work/theirs" curl
      curls+=("$seconds")
    fi

    settle "$work/limit"
    timed "$build/bench/unpack_limit" --jobs="$work/$name.plan.limit" \
      --md5="$data/$name/md5.txt" --to="$work/limit" >/dev/null
    limit+=("$seconds")
    [ "$i" -gt 1 ] || check_all "$data/$name/md5.txt" "$work/limit"
  done
  local o t c l m
  o=$(bench_median "${ours[@]}")
  l=$(bench_median "${limit[@]}")
  m=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
  if [ -z "$memory" ]; then
    t=$(bench_median "${theirs[@]}")
    c=$(bench_median "${curls[@]}")
    echo "fresh install $label ($files files, $mb MB, $served_mb MB served): installer $o s" \
      "(runs ${ours[*]}; peak RSS $m MB) vs aria2c -j 8 + unzip per folder + md5sum -c," \
      "8 processes $t s (runs ${theirs[*]}) ratio $(bench_ratio "$o" "$t")"
    echo "fresh install $label: installer $o s vs 8 curl -K (a kept connection each) + unzip" \
      "per folder + md5sum -c, 8 processes $c s (runs ${curls[*]}) ratio $(bench_ratio "$o" "$c")"
    bench_record "install_${label}_vs_aria2c_script" "$o" "$t" "$m"
    bench_record "install_${label}_vs_curl8_script" "$o" "$c" "$m"
    if [ -n "$service" ]; then
      local s sm
      s=$(bench_median "${served[@]}")
      sm=$(printf '%s\n' "${served_rss[@]}" | sort -n | tail -1)
      echo "fresh install $label through the download-URL service: installer $s s (runs ${served[*]};" \
        "peak RSS $sm MB)" \
        "vs aria2c -j 8 + unzip per folder + md5sum -c from the mirror $t s ratio $(bench_ratio "$s" "$t")"
      echo "fresh install $label through the download-URL service: installer $s s vs the installer" \
        "from the mirror $o s ratio $(bench_ratio "$s" "$o")"
      bench_record "install_${label}_service_vs_aria2c_script" "$s" "$t" "$sm"
      bench_record "install_${label}_service_vs_mirror" "$s" "$o" "$sm"
    fi
  else
    echo "fresh install $label ($files files, $mb MB, $served_mb MB served): installer $o s" \
      "(runs ${ours[*]}), peak RSS $m MB"
  fi
  echo "fresh install $label: installer $o s vs no-network limit (unpack_limit, 8 threads)" \
    "$l s (runs ${limit[*]}); $(awk -v o="$o" -v l="$l" 'BEGIN { printf "%.2f s (%.0f %%)", o - l, 100 * (o - l) / o }')" \
    "of the installer's time is above the limit ratio $(bench_ratio "$o" "$l")"
  bench_record "install_${label}_vs_limit" "$o" "$l" "$m"
  if [ "$name" = big ]; then
    settle "$work/installed"
    mv "$work/ours" "$work/installed"   # the tree the update starts from
  fi
  settle "$work/ours" "$work/fetched" "$work/theirs" "$work/limit"
}

{ ! want 20k_small && ! only_service; } || fresh small 10.60r1 20k_small
# The same from three mirrors (three names of the one server): the readers
# are capped in all, which must not make a short list slower.
! want 20k_small_3_mirrors || driver_extra="--server_clone=2" fresh small 10.60r1 20k_small_3_mirrors
! want one_1GiB_file || fresh one 10.70r1 one_1GiB_file memory
! want_big || fresh big 10.50r1 1GB

# ------------------------------------------------------------------ update

script_update() { # DEST FETCHED
  local changed="$work/changed"
  check_8 "$data/update/md5.txt" "$1" | sed -n 's/: FAILED.*$//p' | sort >"$changed"
  # files the new list no longer holds
  comm -23 <(cut -c35- "$data/big/md5.txt" | sort) <(cut -c35- "$data/update/md5.txt" | sort) |
    (cd "$1" && tr '\n' '\0' | xargs -0 -r rm -f --)
  plan update 10.50r2 "$2" "$1" "$work/update.plan" --paths <"$changed"
  fetch_and_unpack "$work/update.plan" "$2" aria2c
  grep -F -f "$changed" "$data/update/md5.txt" >"$work/changed.md5" || true
  [ -z "$(check_8 "$work/changed.md5" "$1")" ] || { echo "bench: the update script failed" >&2; exit 1; }
}

update_bench() {
  local ours=() theirs=() rss=() i changed gone
  warm "$data/update/served/10.50r2" "$work/installed"
  for i in $(seq "$runs"); do
    settle "$work/ours"
    cp -a "$work/installed" "$work/ours"
    sync
    driver 10.50r2 "$work/ours"
    ours+=("$seconds")
    rss+=("$rss_mb")
    [ "$i" -gt 1 ] || check_all "$data/update/md5.txt" "$work/ours"

    settle "$work/theirs" "$work/fetched"
    cp -a "$work/installed" "$work/theirs"
    sync
    timed script_update "$work/theirs" "$work/fetched"
    theirs+=("$seconds")
    [ "$i" -gt 1 ] || check_all "$data/update/md5.txt" "$work/theirs"
  done
  changed=$(wc -l <"$work/changed")
  gone=$(comm -23 <(cut -c35- "$data/big/md5.txt" | sort) <(cut -c35- "$data/update/md5.txt" | sort) | wc -l)
  local o t m
  o=$(bench_median "${ours[@]}")
  t=$(bench_median "${theirs[@]}")
  m=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
  echo "update 1GB ($changed files changed, $gone gone): installer $o s (runs ${ours[*]};" \
    "peak RSS $m MB) vs md5sum -c over 8 processes + aria2c + unzip per folder of the" \
    "changed $t s (runs ${theirs[*]}) ratio $(bench_ratio "$o" "$t")"
  bench_record update_1GB_vs_script "$o" "$t" "$m"
}
! want update || update_bench

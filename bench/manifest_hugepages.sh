#!/usr/bin/env bash
# The manifest benchmark again with malloc on transparent huge pages: one
# page fault per 2 MB instead of per 4 KB, so the line shows the reading
# without the cost of first touches of fresh memory. Not in the results file.
set -euo pipefail
GLIBC_TUNABLES=glibc.malloc.hugetlb=1 HALDEN_BENCH_RESULTS="" \
  "${BUILD:-build-bench}/bench/bench_manifest" --benchmark_filter=none 2>/dev/null |
  sed -n 's/^manifest \(.*\)$/manifest (malloc on huge pages) \1/p'

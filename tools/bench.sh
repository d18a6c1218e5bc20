#!/usr/bin/env bash
# Builds the optimised Linux preset and runs every benchmark in bench/, one table per benchmark program.
#   tools/bench.sh                 # all of them
#   tools/bench.sh opening scene   # only bench_opening and bench_scene
#   MIN_TIME=1 tools/bench.sh      # seconds each case runs at least (default 0.3)
# Extra Google Benchmark switches can follow after "--", e.g. tools/bench.sh opening -- --benchmark_filter=Hand
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
B=$ROOT/build/linux-release
names=() extra=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; extra=("$@"); break; fi
  names+=("$1"); shift
done
if [ ${#names[@]} -eq 0 ]; then
  for f in "$ROOT"/bench/*.bench.cpp; do n=$(basename "$f" .bench.cpp); names+=("$n"); done
fi
(cd "$ROOT" && cmake --preset linux-release >/dev/null)
targets=()
for n in "${names[@]}"; do targets+=("bench_$n"); done
cmake --build "$B" -j"${JOBS:-6}" --target "${targets[@]}" >/dev/null
# Debian's Google Benchmark (1.7) takes the minimum time as a plain number of seconds, without the "s"
for n in "${names[@]}"; do
  echo "== bench_$n"
  "$B/bench/bench_$n" --benchmark_min_time="${MIN_TIME:-0.3}" --benchmark_color=false "${extra[@]}" 2>&1 |
    grep -v '^\*\*\*WARNING\*\*\*'
done

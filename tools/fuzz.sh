#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, the fuzz preset: clang with AddressSanitizer and UBSan) and runs
# each for a while on a corpus that starts from the program's own writers and the tree's fixtures.
#   tools/fuzz.sh                 # every target for 10 seconds (the CI smoke run)
#   tools/fuzz.sh 600             # every target for ten minutes
#   tools/fuzz.sh 3600 png        # one target for an hour
# The corpora grow in build/fuzz/corpus/<target>; a failing input is kept as build/fuzz/crash-<target>-*.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
SECS=${1:-10}
shift || true
JOBS=${JOBS:-$(nproc)}
B=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build "$B" -j"$JOBS" --target fuzz_all

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd fuzz && ls ./*.fuzz.cpp | sed 's|^\./||; s|\.fuzz\.cpp$||')
fi

# seeds: the writers' output, then fixtures for what the program only reads
seeds=$B/seeds
rm -rf "$seeds"
# the simulated PC's files stay in the build folder
KORVELIN_DATA=$ROOT/$B/data "$B/fuzz/fuzz_seeds" "$seeds"
fixtures() {  # fixtures <target> <files...>
  local t=$1; shift
  mkdir -p "$seeds/$t"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$seeds/$t/fixture-$(echo "$f" | tr '/' '_')"; done
}
fixtures boosts_journal app/tests/data/boosts.json
fixtures gpu_journal app/tests/data/gpu.json
fixtures relay_list app/tests/data/sdr_config.json
fixtures presentmon app/tests/data/bench/*.csv
fixtures png companion/res/art/*.png
fixtures http_head platform/tests/data/http/*.txt
mapfile -t game_files < <(find platform/sim/games -type f ! -name .gitattributes)
fixtures game_settings "${game_files[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${targets[@]}"; do
  bin=$B/fuzz/fuzz_$t
  [ -x "$bin" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  corpus=$B/corpus/$t
  mkdir -p "$corpus" "$seeds/$t"
  echo "==> fuzz_$t for ${SECS}s"
  if ! "$bin" -max_total_time="$SECS" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$B/crash-$t-" "$corpus" "$seeds/$t" >"$B/$t.log" 2>&1; then
    tail -40 "$B/$t.log"
    failed+=("$t")
  else
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$B/$t.log" | tail -1 || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${SECS}s each"

#!/usr/bin/env bash
# Reports the embedded page: each file's size as compiled into the program (Brotli) and in full, the
# total, the start-up hand-shake's time from the page's `boot` call and from the process start to `ready`
# (called and answered; target: the process start to `ready` under 300 ms),
# measured in Debian's Chromium against the Linux program. Builds the Linux program first when needed.
#   tools/page-report.sh                         # 5 starts of the sanitizer build
#   RUNS=20 tools/page-report.sh
#   PRESET=linux-release tools/page-report.sh    # the optimised build (the start-up target's build)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PRESET=${PRESET:-linux}
case "$PRESET" in linux | linux-release) ;; *) echo "PRESET is linux or linux-release" >&2; exit 2 ;; esac
B=$ROOT/build/$PRESET
[ -f "$B/CMakeCache.txt" ] || (cd "$ROOT" && cmake --preset "$PRESET" >/dev/null)
cmake --build "$B" --target korvelin -j"${JOBS:-6}" >/dev/null
PAGE=$B/app/page
total_br=0 total_raw=0
printf '%-34s %10s %10s\n' "page file" "embedded" "full"
while IFS= read -r rel; do
  [ -n "$rel" ] || continue
  br=$(stat -c %s "$PAGE/$rel.br")
  raw=$(stat -c %s "$ROOT/app/ui/$rel")
  total_br=$((total_br + br)) total_raw=$((total_raw + raw))
  printf '%-34s %10d %10d\n' "$rel" "$br" "$raw"
done < "$PAGE/files.txt"
printf '%-34s %10d %10d   (%d files, bytes)\n' "total" "$total_br" "$total_raw" "$(grep -c . "$PAGE/files.txt")"
echo "program: build/$PRESET"
(cd "$ROOT/app/ui/tests" && KORVELIN_BIN="$B/app/korvelin" npx playwright test --config report.config.js 2>&1) |
  grep -E "^(boot|process start) ->|^browser CPU|passed|failed|Error" || true

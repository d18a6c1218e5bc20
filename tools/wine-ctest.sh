#!/usr/bin/env bash
# Runs ctest for the Windows build under wine64: a private prefix under the build folder and one
# persistent wineserver for the whole run.
#   tools/wine-ctest.sh build/windows [ctest args...]
set -euo pipefail
BUILD=$(cd "${1:?build dir}" && pwd); shift
export WINEPREFIX=${WINEPREFIX:-$BUILD/wine} WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
# tests never show message boxes; the program reads this only in its test build paths
export KORVELIN_NO_DIALOGS=1
WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
if [ ! -d "$WINEPREFIX/drive_c" ]; then      # ~15 s, once per prefix
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w
fi
"$WINESERVER" -p                        # keep one server: ~0.05 s per test process instead of ~3-4 s
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
# start Wine's helper processes now with stdio on /dev/null: if the first Wine process is a test,
# they inherit ctest's pipes and the run waits for them
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$BUILD" --output-on-failure "$@"

#!/usr/bin/env bash
# The opening window under Wine on a virtual X display (the OpeningWindow test of app_tests.exe).
# It uses a Wine prefix and wineserver of its own, so the display's desktop process never mixes with
# the other Wine tests of the run, and ends Wine before the display goes.
#   opening_window_smoke.sh <app_tests.exe> <prefix folder>
# Exit 77 (skipped) with a reason when xvfb-run is missing.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "opening window smoke test skipped: xvfb-run is not installed (Debian package xvfb)"
  exit 77
fi
EXE=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" KORVELIN_DISPLAY_TESTS=1
export WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64 EXE
if [ ! -d "$WINEPREFIX/drive_c" ]; then  # ~15 s, once per build folder
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w
fi
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  rc=0
  "$WINE" "$EXE" --gtest_filter="OpeningWindow.*" --gtest_color=no </dev/null || rc=$?
  "$WINESERVER" -k 2>/dev/null || true
  exit $rc'

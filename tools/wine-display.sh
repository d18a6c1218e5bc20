#!/usr/bin/env bash
# Runs Windows test programs under Wine on a virtual X display of their own, with KORVELIN_DISPLAY_TESTS
# set: a Wine prefix and wineserver of their own, so the display's desktop process never mixes with the
# other Wine tests of the run, and Wine ends before the display goes. The exit code is the first
# failure's (0 when every program passed).
#   wine-display.sh <prefix folder> "<Xvfb arguments>" <test.exe> <gtest filter> [<test.exe> <gtest filter>...]
# Exit 77 (skipped) with a reason when xvfb-run is missing.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "display test skipped: xvfb-run is not installed (Debian package xvfb)"
  exit 77
fi
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" KORVELIN_DISPLAY_TESTS=1
SCREENS=$2
shift 2
export WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
if [ ! -d "$WINEPREFIX/drive_c" ]; then  # ~15 s, once per prefix
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w
fi
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
xvfb-run -a -s "$SCREENS" bash -c '
  rc=0
  while [ $# -ge 2 ]; do
    "$WINE" "$1" --gtest_filter="$2" --gtest_color=no </dev/null || { s=$?; [ "$rc" != 0 ] || rc=$s; }
    shift 2
  done
  "$WINESERVER" -k 2>/dev/null || true
  exit $rc' run "$@"

#!/usr/bin/env bash
# Narvo.exe under Wine on a virtual X display with two monitors (Xinerama, RandR off so that Wine lists
# both heads): the NarvoExe cases of companion_tests.exe and the main program's control of the real
# companion (RealCompanion cases of app_tests.exe). A Wine prefix and wineserver of its own, ended before
# the display goes; the screenshot of a cover lands in build/narvo-shots/wine-cover.png.
#   narvo_display_smoke.sh <companion_tests.exe> <app_tests.exe> <prefix folder>
# Exit 77 (skipped) with a reason when xvfb-run is missing.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "Narvo display smoke test skipped: xvfb-run is not installed (Debian package xvfb)"
  exit 77
fi
export COMPANION_TESTS=$1 APP_TESTS=$2
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" KORVELIN_DISPLAY_TESTS=1
export WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
if [ ! -d "$WINEPREFIX/drive_c" ]; then  # ~15 s, once per build folder
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w
fi
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24 -screen 1 1280x720x24 +xinerama -extension RANDR" bash -c '
  rc=0
  "$WINE" "$COMPANION_TESTS" --gtest_filter="NarvoExe.*" --gtest_color=no </dev/null || rc=$?
  "$WINE" "$APP_TESTS" --gtest_filter="RealCompanion.*" --gtest_color=no </dev/null || rc=$?
  "$WINESERVER" -k 2>/dev/null || true
  exit $rc'

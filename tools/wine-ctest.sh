#!/usr/bin/env bash
# Runs ctest for the Windows build under wine64: a private prefix under the build folder and one
# persistent wineserver for the whole run.
#   tools/wine-ctest.sh build/windows [ctest args...]
set -euo pipefail
BUILD=$(cd "${1:?build dir}" && pwd); shift
export WINEPREFIX=${WINEPREFIX:-$BUILD/wine} WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
# tests never show message boxes; the program reads this only in its test build paths
export KORVELIN_NO_DIALOGS=1
# Wine's Recycle Bin is the Unix user's trash: the tests get one of their own, below the build folder
export XDG_DATA_HOME=$BUILD/wine-xdg KORVELIN_TEST_TRASH=Z:$BUILD/wine-xdg/Trash
WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
if [ ! -d "$WINEPREFIX/drive_c" ]; then      # ~15 s, once per prefix
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w
fi
# windows need a display: one private Xvfb for the run (tests make hidden windows, never show them)
XVFB_PID=
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" </dev/null >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r num <"$fifo"; rm -f "$fifo"
  export DISPLAY=:$num
fi
"$WINESERVER" -p                        # keep one server: ~0.05 s per test process instead of ~3-4 s
trap '"$WINESERVER" -k 2>/dev/null || true; [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true' EXIT
# start Wine's helper processes now with stdio on /dev/null: if the first Wine process is a test,
# they inherit ctest's pipes and the run waits for them
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
# a test process that dies must not wait on Wine's crash dialog
"$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 || true
# Wine now and then fails to start a test program at all (it ends at once, with no output, when
# many start together); a failed test runs once more, and one that fails twice fails the run
ctest --test-dir "$BUILD" --output-on-failure --repeat until-pass:2 "$@"

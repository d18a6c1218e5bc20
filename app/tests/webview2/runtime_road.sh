#!/usr/bin/env bash
# Korvelin.exe under Wine with the stand-in WebView2 runtime installed the way the real one is: its
# registration in the registry and its versioned folder with the client library. Runs in a Wine prefix
# of its own (the registration must not reach the other Windows tests) on a virtual X display.
#   runtime_road.sh <case> <Korvelin.exe> <stand-in EmbeddedBrowserWebView.dll> <prefix folder> <work folder>
# Cases: machine, machine-narvo, user, stale-machine, old, fixed, fixed-missing, none.
set -euo pipefail
CASE=$1 EXE=$2 DLL=$3
export WINEPREFIX=$4
WORK=$5
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" KORVELIN_NO_DIALOGS=1
export XDG_DATA_HOME=$WINEPREFIX/xdg  # what Wine writes for the desktop stays in the prefix
export WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
unset WEBVIEW2_BROWSER_EXECUTABLE_FOLDER WEBVIEW2_USER_DATA_FOLDER KORVELIN_STANDIN_FAIL

if [ -z "${DISPLAY:-}" ] && [ -z "${RUNTIME_ROAD_DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "skipped: xvfb-run is not installed (Debian package xvfb)"
    exit 77
  fi
  exec env RUNTIME_ROAD_DISPLAY=1 xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

if [ ! -d "$WINEPREFIX/drive_c" ]; then  # ~15 s, once per build folder
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w
fi
"$WINESERVER" -p
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true

fail() { echo "FAILED: $*"; exit 1; }

KEY='HKLM\SOFTWARE\Microsoft\EdgeUpdate'
USER_KEY='HKCU\SOFTWARE\Microsoft\EdgeUpdate'
CLIENT='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
reg() { "$WINE" reg "$@" </dev/null >/dev/null 2>&1; }

# a clean PC: no registration and no runtime folder from an earlier case
reg delete "$KEY" /f /reg:32 || true
reg delete "$USER_KEY" /f || true
PF="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/EdgeWebView"
WUSER=${USER:-$(id -un)}
USER_RT="$WINEPREFIX/drive_c/users/$WUSER/AppData/Local/Microsoft/EdgeWebView"
FIXED="$WORK/fixed-runtime"
rm -rf "$PF" "$USER_RT" "$FIXED"

# install <unix runtime folder>: the client library where the runtime keeps it
install_at() { mkdir -p "$1/EBWebView/x64" && cp "$DLL" "$1/EBWebView/x64/EmbeddedBrowserWebView.dll"; }
MACHINE_WIN='C:\Program Files (x86)\Microsoft\EdgeWebView\Application'
USER_WIN="C:\\users\\$WUSER\\AppData\\Local\\Microsoft\\EdgeWebView\\Application"
register_machine() {  # <version>
  reg add "$KEY\\ClientState\\$CLIENT" /v EBWebView /t REG_SZ /d "$MACHINE_WIN\\$1" /f /reg:32
  reg add "$KEY\\Clients\\$CLIENT" /v pv /t REG_SZ /d "$1" /f /reg:32
}
register_user() {
  reg add "$USER_KEY\\ClientState\\$CLIENT" /v EBWebView /t REG_SZ /d "$USER_WIN\\$1" /f
  reg add "$USER_KEY\\Clients\\$CLIENT" /v pv /t REG_SZ /d "$1" /f
}

ARGS=()
expect=road
from=
case "$CASE" in
  machine) install_at "$PF/Application/120.0.2210.91"; register_machine 120.0.2210.91; from='EdgeWebView\\Application\\120.0.2210.91' ;;
  machine-narvo) install_at "$PF/Application/120.0.2210.91"; register_machine 120.0.2210.91; ARGS=(--narvo-app) ;;
  user) install_at "$USER_RT/Application/121.0.2277.83"; register_user 121.0.2277.83; from='AppData\\Local\\Microsoft' ;;
  stale-machine)  # a machine registration whose folder is gone: the user's runtime serves
    register_machine 119.0.2151.97
    install_at "$USER_RT/Application/121.0.2277.83"; register_user 121.0.2277.83; from='AppData\\Local\\Microsoft' ;;
  old) install_at "$PF/Application/80.0.361.48"; register_machine 80.0.361.48; expect=missing ;;
  fixed)
    install_at "$FIXED"; export WEBVIEW2_BROWSER_EXECUTABLE_FOLDER="$FIXED"
    # a registered runtime is not looked at while the variable names a folder
    install_at "$PF/Application/120.0.2210.91"; register_machine 120.0.2210.91; from='fixed-runtime' ;;
  fixed-missing) export WEBVIEW2_BROWSER_EXECUTABLE_FOLDER="$FIXED"
    install_at "$PF/Application/120.0.2210.91"; register_machine 120.0.2210.91; expect=missing ;;
  none) expect=missing ;;
  *) fail "unknown case $CASE" ;;
esac

DATA="$WORK/data-$CASE"
rm -rf "$DATA"; mkdir -p "$DATA"
export KORVELIN_DATA="$DATA"
rc=0
out=$(timeout 90 "$WINE" "$EXE" "${ARGS[@]}" </dev/null 2>&1) || rc=$?
LOG="$DATA/WebView2/standin.log"
show() { echo "--- exit code $rc; output:"; echo "$out"; [ ! -f "$LOG" ] || { echo "--- $LOG:"; cat "$LOG"; }; }
[ "$rc" = 0 ] || { show; fail "Korvelin.exe ended with $rc"; }
[ ! -f "$DATA/crash.txt" ] || { show; cat "$DATA/crash.txt"; fail "a crash note was written"; }
if [ "$expect" = missing ]; then
  grep -q "needs Microsoft WebView2, which this PC does not have yet" <<<"$out" || { show; fail "no information text"; }
  [ ! -f "$LOG" ] || { show; fail "the runtime was started"; }
  echo "no usable runtime: the information path"
  exit 0
fi
[ -f "$LOG" ] || { show; fail "the runtime was never started"; }
grep -qx 'entry: runtime, kind [01]' "$LOG" || { show; fail "not started through the runtime's entry point"; }
if [ "$CASE" = fixed ]; then want='entry: runtime, kind 1'; else want='entry: runtime, kind 0'; fi
grep -qx "$want" "$LOG" || { show; fail "expected '$want'"; }
[ -z "$from" ] || grep -q "^loaded from: .*$from" "$LOG" || { show; fail "the client library was not loaded from $from"; }
if [ "$CASE" = machine-narvo ]; then
  grep -qx 'window title: Narvo · Korvelin' "$LOG" || { show; fail "the Narvo-only window's title"; }
else
  grep -qx 'window title: Korvelin' "$LOG" || { show; fail "the window's title"; }
fi
grep -q '^standin: passed [0-9]* checks$' "$LOG" || { show; fail "the stand-in runtime's checks"; }
tail -n 1 "$LOG"

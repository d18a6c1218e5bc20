#!/usr/bin/env bash
# Under Wine: system DLLs planted beside the program are never loaded, neither by the start of
# Korvelin.exe nor by its delay-loaded calls. Copies of Korvelin.exe and platform_tests.exe go into a
# folder that also holds a planted DLL under the name of every system DLL the program delay-loads, and
# Wine is told to prefer a DLL file it finds over its own (which is what Windows does with every DLL).
#   planted_dlls.sh <wine> <folder> <planted.dll> <platform_tests.exe> <Korvelin.exe> <dll name>...
set -euo pipefail
WINE=$1 DIR=$2 PLANTED=$3 TESTS=$4 KORVELIN=$5
shift 5
rm -rf "$DIR"
mkdir -p "$DIR/data"
cp "$TESTS" "$KORVELIN" "$DIR/"
names=
for dll in "$@"; do
  cp "$PLANTED" "$DIR/$dll.dll"
  names="$names${names:+,}$dll"
done
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}$names=n,b" KORVELIN_DATA="$DIR/data"
fail=0
run() {  # run <what> <command...>: the command must end with 0
  local what=$1 rc=0
  shift
  "$@" </dev/null >"$DIR/out.txt" 2>&1 || rc=$?
  if [ "$rc" != 0 ]; then
    echo "FAIL: $what ended with $rc"; cat "$DIR/out.txt"; fail=1
  fi
}
# a delay-loaded call takes its DLL from the system folder (the test checks where it came from)
run "the delay-load test" "$WINE" "$DIR/$(basename "$TESTS")" --gtest_filter='SystemDlls.*' --gtest_color=no
# the program starts (no WebView2 under Wine: the information path), and its checkup calls into
# several delay-loaded DLLs
run "Korvelin.exe" "$WINE" "$DIR/$(basename "$KORVELIN")"
run "Korvelin.exe --report" "$WINE" "$DIR/$(basename "$KORVELIN")" --report "$DIR/report.json"
[ -s "$DIR/report.json" ] || { echo "FAIL: --report wrote nothing"; fail=1; }
for marker in "$DIR"/*.loaded; do
  [ -e "$marker" ] || continue
  echo "FAIL: the planted $(basename "${marker%.loaded}") was loaded"; fail=1
done
exit $fail

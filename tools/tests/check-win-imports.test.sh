#!/usr/bin/env bash
# tools/check-win-imports.sh on small programs: imports of Known DLLs pass, a static import of a system
# DLL that is not Known is refused with its name, and the same DLL delay-loaded passes.
#   check-win-imports.test.sh <check-win-imports.sh> <known.exe> <static.exe> <delayed.exe>
set -euo pipefail
CHECK=$1 KNOWN=$2 STATIC=$3 DELAYED=$4
fails=0
"$CHECK" "$KNOWN" || { echo "FAIL: a program with Known DLLs only was refused"; fails=1; }
"$CHECK" "$DELAYED" || { echo "FAIL: a program that delay-loads version.dll was refused"; fails=1; }
if out=$("$CHECK" "$KNOWN" "$STATIC"); then
  echo "FAIL: a static import of version.dll was accepted"; fails=1
elif [[ $out != "$STATIC imports version.dll, which is not a Known DLL" ]]; then
  echo "FAIL: unexpected report: $out"; fails=1
fi
if "$CHECK" "$KNOWN.missing" >/dev/null; then echo "FAIL: a missing file was accepted"; fails=1; fi
exit $fails

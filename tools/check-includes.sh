#!/usr/bin/env bash
# The include rules of the tree (the Layout section of the README):
#   - every quoted include is a path from the repository root to a file that exists (no "../",
#     no names relative to the including file);
#   - nothing in app/src includes the entry folder app/src/main/, except app/src/main itself;
#   - cmd/ and core/ include only each other, lib/ and platform/os/;
#   - lib/ and companion/ include nothing from app/; platform/ includes only platform/;
#   - only the two entry points (app/src/main/entry*, companion/src/narvo/main.cpp), tests and benchmarks
#     reach behind the seam (platform/sim/, platform/win32/).
#   tools/check-includes.sh [root]     (default: the repository this script sits in)
set -euo pipefail
ROOT=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$ROOT"
bad=0
fail() { echo "$1: includes \"$2\": $3"; bad=1; }
while IFS= read -r -d '' file; do
  while IFS= read -r inc; do
    [ -f "$inc" ] || { fail "$file" "$inc" "not a path from the repository root"; continue; }
    case $file in */tests/* | bench/*) tests=1 ;; *) tests=0 ;; esac
    case $file:$inc in
      app/src/main/*) ;;
      app/src/*:app/src/main/*) fail "$file" "$inc" "only app/src/main includes the entry folder" ;;
    esac
    case $file in
      app/src/cmd/* | app/src/core/*)
        case $inc in
          app/src/cmd/* | app/src/core/* | lib/* | platform/os/*) ;;
          *) fail "$file" "$inc" "cmd/ and core/ include only cmd/, core/, lib/ and platform/os/" ;;
        esac ;;
      lib/* | companion/*)
        case $inc in app/*) fail "$file" "$inc" "the shared libraries and Narvo include nothing from app/" ;; esac ;;
      platform/*)
        case $inc in platform/*) ;; *) fail "$file" "$inc" "platform/ includes only platform/" ;; esac ;;
    esac
    if [ $tests = 0 ] && [[ $file != app/src/main/entry* && $file != companion/src/narvo/main.cpp && $file != platform/* ]]; then
      case $inc in platform/sim/* | platform/win32/*) fail "$file" "$inc" "only the entry points, tests and benchmarks reach behind the seam" ;; esac
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find app lib platform companion bench \( -name node_modules -prune \) -o \
              -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 2>/dev/null)
exit $bad

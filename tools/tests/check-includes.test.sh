#!/usr/bin/env bash
# tools/check-includes.sh on small trees: a tree that keeps the rules passes, and each broken rule is
# refused with its reason.
set -euo pipefail
CHECK=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/check-includes.sh
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
tree() {  # a fresh tree that keeps every rule
  rm -rf "$tmp/t"; mkdir -p "$tmp/t"; cd "$tmp/t"
  mkdir -p app/src/main app/src/cmd app/src/core app/src/boost app/tests lib/config platform/os platform/sim companion/src/narvo
  echo '#pragma once' > platform/os/files.h
  echo '#pragma once' > platform/sim/machine.h
  printf '#pragma once\n#include "platform/os/files.h"\n' > lib/config/config.h
  printf '#pragma once\n#include "lib/config/config.h"\n' > app/src/core/fatal.h
  printf '#pragma once\n#include "app/src/core/fatal.h"\n' > app/src/cmd/dispatch.h
  printf '#include "app/src/cmd/dispatch.h"\n#include <vector>\n' > app/src/boost/commands.cpp
  printf '#include "app/src/boost/commands.cpp"\n#include "platform/sim/machine.h"\n' > app/src/main/entry.cpp
  printf '#include "app/src/main/entry.cpp"\n#include "platform/sim/machine.h"\n' > app/tests/entry.test.cpp
  printf '#include "lib/config/config.h"\n' > companion/src/narvo/main.cpp
}
fails=0
# case: file, the line added to it, the reason expected in the output
while IFS='|' read -r file line reason; do
  tree
  echo "$line" >> "$file"
  if out=$("$CHECK" "$tmp/t"); then
    echo "FAIL: $file with $line was accepted"; fails=1
  elif [[ $out != *"$reason"* ]]; then
    echo "FAIL: $file with $line: expected \"$reason\", got: $out"; fails=1
  fi
done <<'CASES'
app/src/boost/commands.cpp|#include "../cmd/dispatch.h"|not a path from the repository root
app/src/boost/commands.cpp|#include "commands.h"|not a path from the repository root
lib/config/config.h|  #  include "config.h"|not a path from the repository root
app/src/boost/commands.cpp|#include "app/src/main/entry.cpp"|only app/src/main includes the entry folder
app/src/core/fatal.h|#include "app/src/boost/commands.cpp"|cmd/ and core/ include only
lib/config/config.h|#include "app/src/core/fatal.h"|include nothing from app/
companion/src/narvo/main.cpp|#include "app/src/core/fatal.h"|include nothing from app/
platform/os/files.h|#include "lib/config/config.h"|platform/ includes only platform/
app/src/boost/commands.cpp|#include "platform/sim/machine.h"|reach behind the seam
CASES
tree
"$CHECK" "$tmp/t" || { echo "FAIL: a tree that keeps the rules was refused"; fails=1; }
exit $fails

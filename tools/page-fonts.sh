#!/usr/bin/env bash
# Takes the page's fonts again from their npm packages (pinned versions) into app/ui/fonts/: the latin
# woff2 subsets of the weights the page uses and each family's SIL Open Font License text. The files
# are committed, so builds need neither npm nor the network; run this only to move to new versions.
#   tools/page-fonts.sh
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=$ROOT/app/ui/fonts
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
take() {  # take <package> <version> <family file prefix> <weights...>
  local pkg=$1 ver=$2 name=$3; shift 3
  (cd "$TMP" && npm pack --silent "$pkg@$ver" >/dev/null)
  local tgz=$TMP/$(echo "${pkg#@}" | tr / -)-$ver.tgz
  mkdir -p "$TMP/$name" && tar xzf "$tgz" -C "$TMP/$name"
  for w in "$@"; do
    cp "$TMP/$name/package/files/$name-latin-$w-normal.woff2" "$OUT/$name-$w.woff2"
  done
  cp "$TMP/$name/package/LICENSE" "$OUT/$name-LICENSE.txt"
}
mkdir -p "$OUT"
take @fontsource/figtree 5.3.0 figtree 400 500 600 700
take @fontsource/gabarito 5.3.0 gabarito 500 600 700
take @fontsource/pixelify-sans 5.3.0 pixelify-sans 500
ls -l "$OUT"

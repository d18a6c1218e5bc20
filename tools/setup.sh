#!/usr/bin/env bash
# Idempotent set-up shared by ./run and ./test: installs the Debian packages the builds and tests use
# (only those missing), then the page tests' npm packages when the lock file changed.
#   tools/setup.sh           # everything ./test needs
#   tools/setup.sh --run     # only what ./run needs (Linux build and a browser)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

LINUX_PKGS=(g++ cmake ninja-build pkgconf git ca-certificates
  nlohmann-json3-dev libasio-dev libspng-dev zlib1g-dev libfreetype-dev libcairo2-dev libsodium-dev
  libbrotli-dev brotli woff2 libcurl4-openssl-dev libcpp-httplib-dev libssl-dev openssl
  googletest libgtest-dev libgmock-dev libbenchmark-dev chromium)
TEST_PKGS=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 xvfb xauth
  autoconf automake libtool dpkg-dev xz-utils patch nodejs npm)

pkgs=("${LINUX_PKGS[@]}")
[ "${1:-}" = --run ] || pkgs+=("${TEST_PKGS[@]}")

# node and npm may come from outside Debian (a machine image's own Node.js): take them as they are
skip='^$'
command -v node >/dev/null && command -v npm >/dev/null && skip='^(nodejs|npm)$'
mapfile -t missing < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${pkgs[@]}" 2>&1 |
  awk '$1 != "ii" {print $NF}' | sed 's/^.*package //; s/[^a-z0-9.+-]//g' | grep -v -E "$skip" | sort -u || true)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ "${1:-}" != --run ] && [ -f "$ROOT/app/ui/tests/package-lock.json" ]; then
  d=$ROOT/app/ui/tests
  stamp=$d/node_modules/.korvelin-lock
  if ! cmp -s "$d/package-lock.json" "$stamp" 2>/dev/null; then
    echo "setup: npm ci (page tests)"
    (cd "$d" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$d/package-lock.json" "$stamp"
  fi
fi

#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests) in build-package/, and makes
# the Debian package build-package/packages/keifuna_*.deb, then checks it
# (scripts/check-package.sh). Install it with
#   sudo apt-get install ./build-package/packages/keifuna_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Shares compiled objects with build/ and with clones elsewhere through the compiler cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
build="$root/build-package"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/packages/keifuna_*.deb
(cd "$build" && cpack -G DEB -B "$build/packages")
"$root/scripts/check-package.sh" "$build"/packages/keifuna_*.deb

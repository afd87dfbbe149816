#!/usr/bin/env bash
# Installs what is missing and builds everything into build/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Lets build folders and clean clones in other places share the compiler cache (also for
# objects with debug information, whose folder would otherwise count).
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j"$(nproc)"

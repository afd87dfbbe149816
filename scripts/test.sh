#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; then builds everything once
# more with clang under AddressSanitizer and UBSan, runs the tests again there, and runs each
# fuzz target for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Lets build folders and clean clones in other places share the compiler cache (also for
# objects with debug information, whose folder would otherwise count).
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs="$(nproc)"
"$root/scripts/build.sh"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs"

cmake -S "$root" -B "$root/build-check" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
  -DKEIFUNA_SANITIZE=ON -DKEIFUNA_FUZZ=ON -DKEIFUNA_BENCH=OFF
cmake --build "$root/build-check" -j"$jobs"
cd "$root/build-check"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs"

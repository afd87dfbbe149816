#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package build/packages/keifuna_*.deb,
# then checks it (scripts/check-package.sh). Install it with
#   sudo apt-get install ./build/packages/keifuna_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
rm -f "$root"/build/packages/keifuna_*.deb
(cd "$root/build" && cpack -G DEB -B "$root/build/packages")
"$root/scripts/check-package.sh" "$root"/build/packages/keifuna_*.deb

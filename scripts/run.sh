#!/usr/bin/env bash
# Installs what is missing, builds, and starts ケイフナ. The family files live in the folder
# "DataBase" under the directory this command is started from.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
exec "$root/build/src/app/keifuna"

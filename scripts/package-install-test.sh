#!/usr/bin/env bash
# Makes and checks the Debian package, installs it on this system with apt-get, starts the
# installed program, removes the package again and shows that none of its files is left and
# that a family file the user made is still there. Installs system-wide: run it on a machine
# or container meant for it, not as part of the tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
if dpkg-query -W -f='${Status}' keifuna 2>/dev/null | grep -q "install ok installed"; then
  echo "keifuna is installed already; remove it first" >&2
  exit 1
fi

"$root/scripts/package.sh"
deb="$(ls "$root"/build-package/packages/keifuna_*.deb)"
files="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./|/|')"

# A user's family folder, as the program makes it, before the package comes and goes.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/ドキュメント/ケイフナ"
printf 'family' >"$home/ドキュメント/ケイフナ/佐藤家.mdb"

"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
command -v keifuna | grep -qx /usr/bin/keifuna
HOME="$home" /usr/bin/keifuna --version
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y keifuna

left=0
while IFS= read -r file; do
  if [ -e "$file" ]; then
    echo "left behind: $file" >&2
    left=1
  fi
done <<<"$files"
[ "$left" -eq 0 ] && echo "no file of the package is left ($(wc -l <<<"$files") files checked)"
test "$(cat "$home/ドキュメント/ケイフナ/佐藤家.mdb")" = family
echo "the family file is still there: $home/ドキュメント/ケイフナ/佐藤家.mdb"
exit "$left"

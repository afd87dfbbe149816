#!/usr/bin/env bash
# Checks a Debian package of ケイフナ without installing it: what it holds and where, the
# dependencies read from the binary, the launcher, the AppStream metadata, the manual page,
# the copyright file, and lintian's verdict.
#   scripts/check-package.sh keifuna_1.0.0_amd64.deb
#   scripts/check-package.sh --build build     (makes the package from a built tree first)
set -euo pipefail

if [ "${1:-}" = "--build" ]; then
  build="$(cd "$2" && pwd)"
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
  (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
  deb="$(ls "$out"/keifuna_*.deb)"
else
  deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

contents="$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')"
for file in /usr/bin/keifuna \
  /usr/share/applications/keifuna.desktop \
  /usr/share/icons/hicolor/scalable/apps/keifuna.svg \
  /usr/share/icons/hicolor/48x48/apps/keifuna.png \
  /usr/share/icons/hicolor/256x256/apps/keifuna.png \
  /usr/share/metainfo/io.github.keifuna.Keifuna.metainfo.xml \
  /usr/share/man/man1/keifuna.1.gz \
  /usr/share/doc/keifuna/copyright \
  /usr/share/doc/keifuna/changelog.gz \
  /usr/share/doc/keifuna/THIRD-PARTY.md; do
  grep -qx "$file" <<<"$contents" || fail "missing $file"
done
# Everything under /usr, nothing of the build machine's folders.
if grep -v '^/usr\(/\|$\)' <<<"$contents" | grep -v '^/$'; then
  fail "files outside /usr"
fi
# No maintainer script: removing the package touches nothing but its own files, so the
# families a user made stay where they are.
control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)"
if grep -E 'preinst|postinst|prerm|postrm' <<<"$control"; then
  fail "maintainer scripts in the package"
fi

depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt6widgets6 libsqlite3-0 libkakasi2 libc6 fonts-ipafont-gothic; do
  grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done

root="$out/root"
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"
grep -qx 'Exec="/usr/bin/keifuna" --from-desktop-menu %f' \
  "$root/usr/share/applications/keifuna.desktop" || fail "launcher does not start /usr/bin/keifuna"
desktop-file-validate "$root/usr/share/applications/keifuna.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.keifuna.Keifuna.metainfo.xml" ||
  fail "appstreamcli validate"
grep -q '<summary xml:lang="ja">' "$root/usr/share/metainfo/io.github.keifuna.Keifuna.metainfo.xml" ||
  fail "no Japanese summary"

version="$(dpkg-deb -f "$deb" Version)"
about="$("$root/usr/bin/keifuna" --version)"
grep -qx "ケイフナ (keifuna) $version" <<<"$about" || fail "--version does not say $version"
grep -q "GPL-3.0-or-later" <<<"$about" || fail "--version names no licence"
manual="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/keifuna.1.gz" 2>/dev/null)"
grep -q "keifuna - " <<<"$manual" || fail "manual page has no NAME line for keifuna"
grep -q -- "--export-gedcom" <<<"$manual" || fail "manual page lacks the options of --help"

copyright="$root/usr/share/doc/keifuna/copyright"
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright file is not in Debian's machine-readable format"
for license in GPL-3+ CC-BY-SA-4.0 Unicode-DFS-2016; do
  grep -qx "License: $license" "$copyright" || fail "copyright lacks the text of $license"
done

# Warnings are shown; an error fails the check.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed for $deb" >&2
  exit 1
fi
echo "package ok: $deb"

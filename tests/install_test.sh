#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there:
# the program, a valid desktop entry with its icons at every size, valid
# AppStream metadata and a manual page that renders cleanly.
set -euo pipefail
build_dir=${1:?usage: install_test.sh BUILD_DIR}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

echo "installing into $prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }

[[ -x $prefix/bin/combsweep ]] || fail "no executable $prefix/bin/combsweep"

desktop=$prefix/share/applications/combsweep.desktop
[[ -f $desktop ]] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
grep -qx 'Exec=combsweep' "$desktop" || fail "desktop entry does not start combsweep"

grep -qx 'Icon=combsweep' "$desktop" || fail "desktop entry names no icon"
for size in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/combsweep.png
  [[ -f $icon ]] || fail "no ${size}x${size} icon"
  [[ $(identify -format '%wx%h' "$icon") == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $(identify -format '%wx%h' "$icon")"
done
[[ -f $prefix/share/icons/hicolor/scalable/apps/combsweep.svg ]] || fail "no scalable icon"

metainfo=$prefix/share/metainfo/org.combsweep.combsweep.metainfo.xml
[[ -f $metainfo ]] || fail "no AppStream metadata"
appstreamcli validate --pedantic --no-net "$metainfo" >/dev/null || fail "the AppStream metadata does not validate"

page=$prefix/share/man/man1/combsweep.1
[[ -f $page ]] || fail "no manual page"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "the manual page renders with warnings: $warnings"
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
for needed in 'EXIT STATUS' 'Escape' 'allegro.cfg' '255'; do
  grep -qF "$needed" <<<"$text" || fail "the manual page does not mention '$needed'"
done

echo "installed: bin/combsweep, the desktop entry, its icons, the AppStream metadata and the manual page"

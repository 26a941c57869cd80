#!/usr/bin/env bash
# The deb-src entry that the scripts add for Allegro's source package mirrors
# the first binary entry of apt's sources, one-line or deb822, with its
# archive, first suite, the components of every entry for that suite (Ubuntu
# keeps universe in a line of its own) and its own Signed-By: never Debian's
# keyring or component on another distribution's archive. Each
# tests/apt_sources/NAME.list or NAME.sources is a case, NAME.expected what it
# must give (empty: no entry at all).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
fail=0

for sources in "$here"/apt_sources/*.list "$here"/apt_sources/*.sources; do
  name=$(basename "${sources%.*}")
  got=$(deb_src_entry "$sources")
  if [[ $got == "$(cat "$here/apt_sources/$name.expected")" ]]; then
    echo "ok: $name"
  else
    echo "FAIL: $name gives:" >&2
    printf '%s\n' "$got" >&2
    fail=1
  fi
done

# Across files, the first binary entry is the one mirrored.
got=$(deb_src_entry "$here/apt_sources/no-binary-entry.list" "$here/apt_sources/ubuntu-noble.sources" \
  "$here/apt_sources/debian-bookworm.sources")
if [[ $got == "$(cat "$here/apt_sources/ubuntu-noble.expected")" ]]; then
  echo "ok: the first binary entry of several files"
else
  echo "FAIL: of several files, gives:" >&2
  printf '%s\n' "$got" >&2
  fail=1
fi
exit "$fail"

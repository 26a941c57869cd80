#!/usr/bin/env bash
# The deb-src entry that the scripts add for Allegro's source package, and the
# archive that they make Debian systems from, mirror the entry of apt's
# sources, one-line or deb822, for the distribution's own archive of this
# machine's release (here bookworm: the first entry that lists it with the
# component main, never a third party's beside it, as Docker's "bookworm
# stable"), else the first binary entry (another release's, Ubuntu's), with
# its archive, its suite, the components of every entry for that suite
# (Ubuntu keeps universe in a line of its own) and its own Signed-By: never
# Debian's keyring or component on another distribution's archive. Each
# tests/apt_sources/NAME.list or NAME.sources is a case, NAME.expected what it
# must give (empty: no entry at all).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
fail=0

for sources in "$here"/apt_sources/*.list "$here"/apt_sources/*.sources; do
  name=$(basename "${sources%.*}")
  got=$(deb_src_entry --suite bookworm "$sources")
  if [[ $got == "$(cat "$here/apt_sources/$name.expected")" ]]; then
    echo "ok: $name"
  else
    echo "FAIL: $name gives:" >&2
    printf '%s\n' "$got" >&2
    fail=1
  fi
done

# Across files: the first binary entry, where none is of the release; the release's own, where
# another's comes first.
for want in "noble ubuntu-noble" "bookworm docker-beside-debian"; do
  read -r suite expected <<<"$want"
  got=$(deb_src_entry --suite "$suite" "$here/apt_sources/no-binary-entry.list" \
    "$here/apt_sources/docker-beside-debian.list" "$here/apt_sources/ubuntu-noble.sources" \
    "$here/apt_sources/debian-bookworm.sources")
  if [[ $got == "$(cat "$here/apt_sources/$expected.expected")" ]]; then
    echo "ok: of several files, for $suite"
  else
    echo "FAIL: of several files, for $suite, gives:" >&2
    printf '%s\n' "$got" >&2
    fail=1
  fi
done
got=$(deb_src_entry "$here/apt_sources/ubuntu-noble.sources" "$here/apt_sources/debian-bookworm.sources")
if [[ $got == "$(cat "$here/apt_sources/ubuntu-noble.expected")" ]]; then
  echo "ok: with no release named, the first binary entry of several files"
else
  echo "FAIL: with no release named, of several files, gives:" >&2
  printf '%s\n' "$got" >&2
  fail=1
fi
exit "$fail"

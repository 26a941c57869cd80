#!/usr/bin/env bash
# The release is reproducible: scripts/release, run in two clean clones of
# SOURCE_DIR in different directories, with a different TZ, LC_ALL and umask
# and at a different time, makes the same files with the same SHA-256, every
# one, and sha256sum -c passes in each dist/VERSION. Both reuse the library
# builds in CACHE_DIR.
#
#   release_test.sh SOURCE_DIR WORK_DIR CACHE_DIR
set -euo pipefail
source_dir=${1:?usage: release_test.sh SOURCE_DIR WORK_DIR CACHE_DIR}
work=${2:?usage: release_test.sh SOURCE_DIR WORK_DIR CACHE_DIR}
cache=${3:?usage: release_test.sh SOURCE_DIR WORK_DIR CACHE_DIR}
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
trap 'rm -rf "$work"' EXIT
first=$work/first/combsweep
second=$work/somewhere/else/combsweep-again
git clone --quiet "$source_dir" "$first"
git clone --quiet "$source_dir" "$second"

echo "releasing in $first (TZ=UTC, LC_ALL=C, umask 022)"
(cd "$first" && umask 022 && TZ=UTC LC_ALL=C COMBSWEEP_CACHE_DIR=$cache bash scripts/release) >"$work/first.log" 2>&1 ||
  { tail -n 40 "$work/first.log" >&2; fail "the first release failed"; }
echo "releasing in $second (TZ=Pacific/Kiritimati, LC_ALL=C.UTF-8, umask 077)"
(cd "$second" && umask 077 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 COMBSWEEP_CACHE_DIR=$cache bash scripts/release) \
  >"$work/second.log" 2>&1 || { tail -n 40 "$work/second.log" >&2; fail "the second release failed"; }

# The release names its directory for the version.
version=$(ls "$first/dist")
a=$first/dist/$version
b=$second/dist/$version
expected="SHA256SUMS combsweep-$version-notes.md combsweep-$version-web.zip combsweep-$version-windows-x64.zip
combsweep-$version.tar.gz combsweep_${version}_amd64.deb"
[[ $(cd "$a" && LC_ALL=C ls | paste -sd' ') == "$(echo $expected)" ]] || fail "the first release holds: $(ls "$a")"
[[ $(cd "$b" && LC_ALL=C ls | paste -sd' ') == "$(echo $expected)" ]] || fail "the second release holds: $(ls "$b")"
for dir in "$a" "$b"; do
  (cd "$dir" && sha256sum --check --quiet SHA256SUMS) || fail "sha256sum -c fails in $dir"
done
differing=()
for file in $expected; do
  cmp -s "$a/$file" "$b/$file" || differing+=("$file")
done
((${#differing[@]} == 0)) || fail "the two releases differ in: ${differing[*]} (diffoscope tells how)"
echo "both releases made the same $(wc -l <"$a/SHA256SUMS") files, byte for byte:"
sed 's/^/  /' "$a/SHA256SUMS"

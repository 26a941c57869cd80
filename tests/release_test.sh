#!/usr/bin/env bash
# The release is reproducible, and made of the commit alone: scripts/release,
# run in two clean clones of SOURCE_DIR in different directories, makes the
# same files with the same SHA-256, every one, and sha256sum -c passes in each
# dist/VERSION. The second is made as differently as a builder can: another
# TZ, LC_ALL and umask, a later time, git's core.autocrlf and tar.umask set,
# CFLAGS, CXXFLAGS, LDFLAGS, EMCC_CFLAGS and GZIP in its environment, a change
# to a tracked file that git status does not show (skip-worktree) and an extra
# patch that git ignores; and with a cache of its own, so that both static
# libraries are built again. The first reuses those in CACHE_DIR. When the
# releases differ, WORK_DIR is kept to compare them.
#
#   release_test.sh SOURCE_DIR WORK_DIR CACHE_DIR
set -euo pipefail
source_dir=${1:?usage: release_test.sh SOURCE_DIR WORK_DIR CACHE_DIR}
work=${2:?usage: release_test.sh SOURCE_DIR WORK_DIR CACHE_DIR}
cache=${3:?usage: release_test.sh SOURCE_DIR WORK_DIR CACHE_DIR}
fail() {
  echo "FAIL: $*" >&2
  echo "kept $work to compare (diffoscope tells how files differ)" >&2
  trap - EXIT
  exit 1
}

if ((EUID != 0)); then
  echo "skipped: a release cross-builds its ARM packages in a Debian system of its own, which needs root"
  exit 77
fi
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
first=$work/first/combsweep
second=$work/somewhere/else/combsweep-again
git clone --quiet "$source_dir" "$first"
git clone --quiet "$source_dir" "$second"

# What the second builder has that must not reach the release.
git -C "$second" config core.autocrlf true
git -C "$second" config tar.umask 0077
echo "/* not committed */" >>"$second/web/page/page.css"
git -C "$second" update-index --skip-worktree web/page/page.css
echo "windows/patches/99-*.patch" >>"$second/.git/info/exclude"
printf 'Description: not committed\n--- a/readme.txt\n+++ b/readme.txt\n@@ -1 +1 @@\n-x\n+y\n' \
  >"$second/windows/patches/99-extra.patch"
[[ -z $(git -C "$second" status --porcelain) ]] || fail "the second clone's changes show in git status"
# Its own cache: the library's source package (checked by its SHA-256 anyway), no library built.
second_cache=$work/second-cache
mkdir -p "$second_cache"
cp -r "$cache/download" "$second_cache/"

echo "releasing in $first (TZ=UTC, LC_ALL=C, umask 022)"
(cd "$first" && umask 022 && TZ=UTC LC_ALL=C COMBSWEEP_CACHE_DIR=$cache bash scripts/release) >"$work/first.log" 2>&1 ||
  { tail -n 40 "$work/first.log" >&2; fail "the first release failed"; }
echo "releasing in $second (TZ=Pacific/Kiritimati, LC_ALL=C.UTF-8, umask 077, its own cache, flags set)"
(cd "$second" && umask 077 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 COMBSWEEP_CACHE_DIR=$second_cache \
  CFLAGS=-O0 CXXFLAGS="-O0 -g3" LDFLAGS=-Wl,--build-id=sha1 EMCC_CFLAGS=-O0 GZIP=-1 bash scripts/release) \
  >"$work/second.log" 2>&1 || { tail -n 40 "$work/second.log" >&2; fail "the second release failed"; }
grep -q "building the static Allegro for Windows" "$work/second.log" &&
  grep -q "building the static Allegro for the browser" "$work/second.log" ||
  fail "the second release did not build both static libraries itself"

# The release names its directory for the version, and holds nothing else.
version=$(ls "$first/dist")
a=$first/dist/$version
b=$second/dist/$version
expected="SHA256SUMS combsweep-$version-notes.md combsweep-$version-toolchain.txt combsweep-$version-web.zip
combsweep-$version-windows-x64.zip combsweep-$version.tar.gz combsweep_${version}_amd64.deb
combsweep_${version}_arm64.deb combsweep_${version}_armhf.deb"
[[ $(cd "$a" && LC_ALL=C ls | paste -sd' ') == "$(echo $expected)" ]] || fail "the first release holds: $(ls "$a")"
[[ $(cd "$b" && LC_ALL=C ls | paste -sd' ') == "$(echo $expected)" ]] || fail "the second release holds: $(ls "$b")"
for dir in "$a" "$b"; do
  (cd "$dir" && sha256sum --check --quiet SHA256SUMS) || fail "sha256sum -c fails in $dir"
done
grep -q "^emscripten " "$a/combsweep-$version-toolchain.txt" || fail "the toolchain record names no Emscripten"
for arch in arm64 armhf; do
  for library in libx11-dev libwayland-dev; do
    grep -q "^$library:$arch " "$a/combsweep-$version-toolchain.txt" ||
      fail "the toolchain record names no $library for $arch, which its Allegro is built with"
  done
  [[ $(dpkg-deb -f "$a/combsweep_${version}_$arch.deb" Architecture) == "$arch" ]] ||
    fail "combsweep_${version}_$arch.deb is not for $arch"
done
for file in $expected; do
  [[ $file == *-notes.md ]] || grep -qF "\`$file\`" "$a/combsweep-$version-notes.md" ||
    fail "the release notes do not list $file"
done
differing=()
for file in $expected; do
  cmp -s "$a/$file" "$b/$file" || differing+=("$file")
done
((${#differing[@]} == 0)) || fail "the two releases differ in: ${differing[*]}"
echo "both releases made the same $(wc -l <"$a/SHA256SUMS") files, byte for byte:"
sed 's/^/  /' "$a/SHA256SUMS"

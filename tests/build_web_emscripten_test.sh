#!/usr/bin/env bash
# scripts/build-web builds with whichever Emscripten is there, refusing none by
# its version; when the build fails, it says which Emscripten it was and where
# to look, ends with 1 and keeps no half-built library. The Emscripten here is
# a stand-in emcc on the PATH that says it is a version, or no version at all,
# and an emcmake that configures nothing; the build uses a cache of its own,
# with the checked source package of this tree's cache.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

download=$cache_dir/download
ls "$download"/allegro4.4_*.dsc >/dev/null 2>&1 || fail "no source package in $download: run scripts/build-web first"
mkdir -p "$scratch/cache" "$scratch/bin"
cp -r "$download" "$scratch/cache/"

# Each case: what the stand-in emcc prints for --version, and how the script must name it.
check() {
  local prints=$1 names=$2 output status=0
  cat >"$scratch/bin/emcc" <<EOF
#!/bin/sh
case "\$*" in *--version*|-v) echo "$prints"; exit 0 ;; esac
echo "emcc: the stand-in compiles nothing" >&2
exit 1
EOF
  printf '#!/bin/sh\necho "emcmake: the stand-in configures nothing" >&2\nexit 1\n' >"$scratch/bin/emcmake"
  chmod +x "$scratch/bin/emcc" "$scratch/bin/emcmake"
  output=$(PATH=$scratch/bin:$PATH COMBSWEEP_CACHE_DIR=$scratch/cache COMBSWEEP_WEB_DIR=$scratch/web \
    bash "$here/../scripts/build-web" 2>&1) || status=$?
  ((status == 1)) || fail "with an emcc that prints '$prints', scripts/build-web ended with $status: $output"
  [[ $output == *"building with $names"* ]] || fail "it did not build with $names: $output"
  [[ $output == *"$names could not build Allegro with the browser port."*"docs/browser.md names the Emscripten"* ]] ||
    fail "it did not say what failed with which Emscripten: $output"
  [[ $output != *"made for"* ]] || fail "it refused the version: $output"
  [[ -z $(ls "$scratch/cache" | grep -v '^download$') ]] || fail "it left a library in the cache: $(ls "$scratch/cache")"
  echo "ok: $(grep -F 'could not build' <<<"$output")"
}
check "emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 9.9.9 ()" "Emscripten 9.9.9"
check "emcc, of no version it tells" "an emcc that says no version"

#!/usr/bin/env bash
# scripts/build-web refuses an Emscripten other than the one the browser port is
# made for (its page side replaces two of Emscripten's internals), saying which
# it was made for, before it builds anything. The Emscripten here is a stand-in
# emcc on the PATH that says it is another version, or no version at all.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each case: what the stand-in emcc prints, and what the script must say of it.
check() {
  local prints=$1 says=$2 output status=0
  mkdir -p "$scratch/bin"
  printf '#!/bin/sh\necho "%s"\n' "$prints" >"$scratch/bin/emcc"
  chmod +x "$scratch/bin/emcc"
  output=$(PATH=$scratch/bin:$PATH COMBSWEEP_WEB_DIR=$scratch/web bash "$here/../scripts/build-web" 2>&1) || status=$?
  ((status == 1)) || fail "with an emcc that prints '$prints', scripts/build-web ended with $status: $output"
  [[ $output == *"the browser port is made for Emscripten 3.1.6"*"$says"* ]] || fail "it said: $output"
  [[ ! -e $scratch/web && ! -e $scratch/web-cmake ]] || fail "it built something first"
  echo "ok: $(grep -F 'made for Emscripten' <<<"$output")"
}
check "emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.45 ()" "but this is Emscripten 3.1.45"
check "emcc, of no version it tells" "but this is an emcc that says no version"

#!/usr/bin/env bash
# Every script of scripts/ answers --help with what it does, its options and
# its statuses, and refuses an argument it does not know with status 2, saying
# so, before it installs or builds anything: the commands that install and
# build are stand-ins here that note each call, and none may be called.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../scripts
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$scratch/bin"
for command in apt-get dpkg dpkg-query dpkg-buildpackage debootstrap sudo cmake make emcc git npm node lintian Xvfb; do
  printf '#!/bin/sh\necho %s >>"%s/called"\nexit 1\n' "$command" "$scratch" >"$scratch/bin/$command"
  chmod +x "$scratch/bin/$command"
done

# Runs scripts/NAME with ARGS... with the stand-ins first on the PATH; sets `status`, `said`, `called`.
run_script() {
  local name=$1
  shift
  rm -f "$scratch/called"
  status=0
  said=$(PATH=$scratch/bin:$PATH COMBSWEEP_BUILD_DIR=$scratch/build COMBSWEEP_CACHE_DIR=$scratch/cache \
    COMBSWEEP_WEB_DIR=$scratch/web COMBSWEEP_WINDOWS_DIR=$scratch/windows bash "$scripts/$name" "$@" 2>&1) || status=$?
  called=$(cat "$scratch/called" 2>/dev/null | paste -sd' ' || true)
}

# The run did nothing: no stand-in called, nothing made.
expect_nothing_done() {
  [[ -z $called ]] || fail "$1: called $called"
  for made in build cache web windows; do
    [[ ! -e $scratch/$made ]] || fail "$1: made $made/"
  done
}

for name in run test package build-web build-windows release bench; do
  run_script "$name" --help
  ((status == 0)) || fail "scripts/$name --help ended with $status: $said"
  [[ $said == *"scripts/$name"* ]] || fail "scripts/$name --help does not show how it is called: $said"
  flat=$(tr -s ' \n' '  ' <<<"$said")
  [[ $flat == *"Ends with"* && $flat == *"2 on a usage error"* ]] || fail "scripts/$name --help names no statuses: $said"
  expect_nothing_done "scripts/$name --help"
  echo "ok: scripts/$name --help"

  for wrong in --no-such-option no-such-argument; do
    run_script "$name" "$wrong"
    ((status == 2)) || fail "scripts/$name $wrong ended with $status: $said"
    want="unknown argument '$wrong'"
    # The one script that takes a word: how many runs it measures.
    [[ $name == bench && $wrong != -* ]] && want="RUNS must be a number of runs, not '$wrong'"
    [[ $said == *"scripts/$name: $want (see --help)"* ]] || fail "scripts/$name $wrong said: $said"
    expect_nothing_done "scripts/$name $wrong"
    echo "ok: scripts/$name $wrong: $said"
  done
done

# The architectures of scripts/package, and what it says of one it cannot build.
for arguments in "--arch sparc" "--arch amd6" "--arch" "--arch arm64 --fast"; do
  # shellcheck disable=SC2086
  run_script package $arguments
  ((status == 2)) || fail "scripts/package $arguments ended with $status: $said"
  expect_nothing_done "scripts/package $arguments"
  echo "ok: scripts/package $arguments: $said"
done
run_script package --arch sparc
[[ $said == *"cannot build the package for 'sparc': the architectures it builds for are amd64 arm64 armhf"* ]] ||
  fail "scripts/package --arch sparc said: $said"

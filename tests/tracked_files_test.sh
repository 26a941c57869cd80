#!/usr/bin/env bash
# The style checks of scripts/test run over the files that git lists: when git
# fails, or lists nothing, the list fails rather than handing the checks no
# files (clang-format would then read its standard input and pass).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tracked_files found '*.cpp' || fail "the project's own files could not be listed"
[[ " ${found[*]} " == *" main.cpp "* ]] || fail "main.cpp is not among the files listed: ${found[*]}"
echo "ok: ${#found[@]} files of the project listed"

# Each case: a directory and pathspecs that must make tracked_files fail, and what it says.
check_refused() {
  local what=$1 dir=$2 says=$3 said
  shift 3
  if said=$(top=$dir tracked_files found "$@" 2>&1); then
    fail "$what: listed ${#found[@]} files"
  fi
  [[ $said == *"$says"* ]] || fail "$what: said '$said'"
  echo "ok: $what: $said"
}
check_refused "not a git repository" "$scratch" "git could not list the files of $scratch" '*.cpp'
git -C "$scratch" init --quiet
check_refused "no file matches" "$scratch" "git tracks no file in $scratch that matches *.cpp" '*.cpp'

#!/usr/bin/env bash
# scripts/release refuses, with a sentence saying why and making nothing, a
# working tree with changes that are not committed, and a version that a file
# states otherwise than CMake's project version does. Run in a clean clone of
# SOURCE_DIR, so that the refusals come before anything is built.
#
#   release_refusal_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=${1:?usage: release_refusal_test.sh SOURCE_DIR WORK_DIR}
work=${2:?usage: release_refusal_test.sh SOURCE_DIR WORK_DIR}
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
trap 'rm -rf "$work"' EXIT
clone=$work/combsweep
git clone --quiet "$source_dir" "$clone"

# Runs the release in the clone; expects status 1, `said` in what it says, and no dist/.
expect_refusal() {
  local said=$1 output status=0
  output=$(cd "$clone" && bash scripts/release 2>&1) || status=$?
  ((status == 1)) || fail "scripts/release ended with $status, not 1: $output"
  grep -qF -- "$said" <<<"$output" || fail "scripts/release did not say '$said': $output"
  [[ ! -e $clone/dist ]] || fail "scripts/release made dist/ although it refused"
  echo "refused, saying: $(grep -F -- "$said" <<<"$output" | head -n 1)"
}

echo "# a change that is not committed"
echo "# more news" >>"$clone/NEWS.md"
expect_refusal "refusing to release: the working tree has changes that are not committed"
git -C "$clone" checkout --quiet NEWS.md

echo "# a version stated otherwise, committed"
sed -i 's/<release version="[^"]*"/<release version="9.9.9"/' "$clone/data/combsweep.metainfo.xml"
git -C "$clone" -c user.name=test -c user.email=test@example.invalid commit --quiet -am "a release of another version"
expect_refusal "the AppStream <release> in data/combsweep.metainfo.xml says '9.9.9'"

#!/usr/bin/env bash
# scripts/release refuses, with a sentence saying why and making nothing, a
# working tree with changes that are not committed, and a version that a file
# states otherwise than CMake's project version does. Run in a clean clone of
# SOURCE_DIR, so that the refusals come before anything is built. A release
# that fails part-way (here at a patch of the browser build that does not
# apply, once the tarball and the Windows zip are made) leaves no dist/ and
# nothing of its own behind. The library builds come from CACHE_DIR.
#
#   release_refusal_test.sh SOURCE_DIR WORK_DIR CACHE_DIR
set -euo pipefail
source_dir=${1:?usage: release_refusal_test.sh SOURCE_DIR WORK_DIR CACHE_DIR}
work=${2:?usage: release_refusal_test.sh SOURCE_DIR WORK_DIR CACHE_DIR}
export COMBSWEEP_CACHE_DIR=${3:?usage: release_refusal_test.sh SOURCE_DIR WORK_DIR CACHE_DIR}
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
trap 'rm -rf "$work"' EXIT
clone=$work/combsweep
git clone --quiet "$source_dir" "$clone"

# Runs the release in the clone; expects a failure, `said` in what it says, no dist/ and
# no scratch directory of the release.
expect_refusal() {
  local said=$1 output status=0
  output=$(cd "$clone" && bash scripts/release 2>&1) || status=$?
  ((status != 0)) || fail "scripts/release ended with 0: $output"
  grep -qF -- "$said" <<<"$output" || fail "scripts/release did not say '$said': $output"
  [[ ! -e $clone/dist ]] || fail "scripts/release made dist/ although it failed: $(ls -R "$clone/dist")"
  ! compgen -G "$clone/build-release*" >/dev/null || fail "scripts/release left $(echo "$clone"/build-release*)"
  echo "failed with $status, saying: $(grep -F -- "$said" <<<"$output" | head -n 1)"
}

echo "# a change that is not committed"
echo "# more news" >>"$clone/NEWS.md"
expect_refusal "refusing to release: the working tree has changes that are not committed"
git -C "$clone" checkout --quiet NEWS.md

echo "# a version stated otherwise, committed"
sed -i 's/<release version="[^"]*"/<release version="9.9.9"/' "$clone/data/combsweep.metainfo.xml"
git -C "$clone" -c user.name=test -c user.email=test@example.invalid commit --quiet -am "a release of another version"
expect_refusal "the AppStream <release> in data/combsweep.metainfo.xml says '9.9.9'"
git -C "$clone" reset --quiet --hard HEAD~1

echo "# a failure part-way: a patch of the browser build that does not apply, committed"
printf 'Description: does not apply\n--- a/no-such-file.c\n+++ b/no-such-file.c\n@@ -1 +1 @@\n-a\n+b\n' \
  >"$clone/web/patches/99-does-not-apply.patch"
git -C "$clone" add web/patches/99-does-not-apply.patch
git -C "$clone" -c user.name=test -c user.email=test@example.invalid commit --quiet -m "a patch that does not apply"
expect_refusal "the patch 99-does-not-apply.patch does not apply"
! compgen -G "$COMBSWEEP_CACHE_DIR/allegro-web-*/src" >/dev/null || fail "the failed library build was left in the cache"

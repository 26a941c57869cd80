#!/usr/bin/env bash
# scripts/run on the bare Debian 13 that system.sh made in DIR, as its README
# says, with no display: it installs what it needs, builds, saves the finished
# picture and ends with combsweep's status 0. The picture must be exact, as
# the probe's PICTURE_CHECK judges it; one that a busy machine held up
# (caught up) is made again, as the probe's rerun EXACT_RUNS decides
# (tests/exact_runs.sh).
#
#   run_test.sh DIR PICTURE_CHECK EXACT_RUNS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../exact_runs.sh"
dir=${1:?usage: run_test.sh DIR PICTURE_CHECK EXACT_RUNS}
check=${2:?usage: run_test.sh DIR PICTURE_CHECK EXACT_RUNS}
decide=${3:?usage: run_test.sh DIR PICTURE_CHECK EXACT_RUNS}
png=$dir/root/root/combsweep.png

# One run: scripts/run there, then the judgement of its picture, which ends with the tool's status.
run_there() {
  local status=0
  rm -f "$png"
  bash "$here/system.sh" run "$dir" "env -u DISPLAY scripts/run --png /root/combsweep.png" >&2 || status=$?
  ((status == 77)) && { echo "skipped: the system needs root"; return 77; }
  ((status == 0)) || { echo "scripts/run ended with $status"; return 1; }
  "$check" "$png"
}

exact_runs "$decide" run_there

#!/usr/bin/env bash
# scripts/run on the bare Debian 13 that system.sh made in DIR, as its README
# says, with no display: it installs what it needs, builds, saves the finished
# picture and ends with combsweep's status 0. The picture must be exact, as
# the probe's PICTURE_CHECK judges it; one that a busy machine held up
# (caught up) is made again, at most five times in all.
#
#   run_test.sh DIR PICTURE_CHECK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:?usage: run_test.sh DIR PICTURE_CHECK}
check=${2:?usage: run_test.sh DIR PICTURE_CHECK}
png=$dir/root/root/combsweep.png
attempts=5

for ((attempt = 1; attempt <= attempts; attempt++)); do
  rm -f "$png"
  status=0
  bash "$here/system.sh" run "$dir" "env -u DISPLAY scripts/run --png /root/combsweep.png" || status=$?
  if ((status != 0)); then
    echo "FAIL: scripts/run ended with $status" >&2
    exit 1
  fi
  verdict=0
  report=$("$check" "$png") || verdict=$?
  case $verdict in
    0) echo "exact in run $attempt (of at most $attempts): $report"; exit 0 ;;
    3) echo "run $attempt $report; the machine was busy: running it again" ;;
    *) echo "FAIL: run $attempt: $report" >&2; exit 1 ;;
  esac
done
echo "FAIL: none of $attempts runs left the exact picture: each one caught up after it was held up" >&2
exit 1

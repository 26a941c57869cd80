#!/usr/bin/env bash
# On a fractional scale, in the bare Debian 13 that system.sh made in DIR: its
# sway (which offers wp_fractional_scale_v1, as Debian 12's does not) at scale
# 1.5, and scripts/run there, as a user with a laptop's screen runs it
# (fractional_session.sh). Each picture of the output is judged as it comes
# with PICTURE_CHECK --scale 1.5: the window's 640x480 shown in the output's
# 960x720 pixels, pixel for pixel, never smoothed. The first that shows the
# finished sweep (exact, or caught up on a busy machine) ends the session,
# which must end with scripts/run's status 0; none within the bound fails,
# with the last judgement.
#
#   fractional_test.sh DIR PICTURE_CHECK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:?usage: fractional_test.sh DIR PICTURE_CHECK}
check=${2:?usage: fractional_test.sh DIR PICTURE_CHECK}
inside=/root/fractional-shots
shots=$dir/root$inside
exact=0 caught_up=3 skipped=77

rm -rf "$shots"
bash "$here/system.sh" run "$dir" "bash tests/debian13/fractional_session.sh $inside" &
session=$!
trap 'kill "$session" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$shots"' EXIT

judgement="no picture of the output came"
finished=0
while kill -0 "$session" 2>/dev/null; do
  newest=$(find "$shots" -name 'shot-*.png' 2>/dev/null | sort | tail -n 1 || true)
  if [[ -n $newest ]]; then
    status=0
    judgement=$("$check" --scale 1.5 "$newest" 2>&1) || status=$?
    if ((status == exact || status == caught_up)); then
      finished=1
      touch "$shots/done"
      break
    fi
  fi
  sleep 0.5
done

status=0
wait "$session" || status=$?
trap 'rm -rf "$shots"' EXIT
((status == skipped)) && { echo "skipped: the system needs root"; exit "$skipped"; }
echo "the last picture: ${judgement%%$'\n'*}"
((finished)) || { echo "no picture of the finished sweep at scale 1.5: $judgement"; exit 1; }
((status == 0)) || { echo "scripts/run ended with $status"; exit 1; }

#!/usr/bin/env bash
# Inside the Debian 13 system: a headless sway whose output is 960x720 pixels
# at scale 1.5 (a laptop's fractional scale), and in it what a user there runs,
# scripts/run, which installs what it needs, builds and opens its window on the
# compositor. Pictures of the output (grim) are saved in SHOTS, each whole as
# it appears, numbered, until the file SHOTS/done appears (the caller has
# judged one finished) or BOUND seconds pass; then Escape (wtype) ends the
# program, and this script ends with scripts/run's status. sway refuses root:
# it runs as nobody.
#
#   fractional_session.sh SHOTS [BOUND]
set -euo pipefail
shots=${1:?usage: fractional_session.sh SHOTS [BOUND]}
bound=${2:-600}
cd "$(dirname "$0")/../.."

echo "installing sway, grim and wtype"
apt-get install -y --no-install-recommends sway grim wtype >/dev/null

runtime=$(mktemp -d)
sway_pid=
run_pid=
cleanup() {
  [[ -n $run_pid ]] && kill "$run_pid" 2>/dev/null
  [[ -n $sway_pid ]] && kill "$sway_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
cat >"$runtime/config" <<'CONFIG'
xwayland disable
output HEADLESS-1 mode --custom 960x720@60Hz scale 1.5
default_border none
default_floating_border none
CONFIG
chown -R nobody:nogroup "$runtime"
setpriv --reuid=nobody --regid=nogroup --clear-groups env -i XDG_RUNTIME_DIR="$runtime" HOME="$runtime" \
  PATH=/usr/bin:/bin WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$runtime/config" >"$runtime/sway.log" 2>&1 &
sway_pid=$!
for ((i = 0; i < 300; i++)); do
  [[ -S $runtime/wayland-1 ]] && break
  sleep 0.1
done
[[ -S $runtime/wayland-1 ]] || { echo "sway did not start:"; cat "$runtime/sway.log"; exit 1; }
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=wayland-1

echo "scripts/run on sway at scale 1.5"
scripts/run &
run_pid=$!
mkdir -p "$shots"
deadline=$((SECONDS + bound))
for ((n = 1; SECONDS < deadline; n++)); do
  [[ -e $shots/done ]] && break
  kill -0 "$run_pid" 2>/dev/null || break
  grim "$shots/.shot.png" 2>/dev/null && mv "$shots/.shot.png" "$shots/shot-$(printf %05d "$n").png"
  sleep 0.2
done
wtype -k Escape || true
status=0
wait "$run_pid" || status=$?
run_pid=
exit "$status"

#!/usr/bin/env bash
# Measuring in a Wayland session, at scale factor 1 and 2: weston without hardware, a private
# session bus with the tests' stand-in Screenshot portal, and the program's windows driven
# from inside (no input reaches a Wayland client from outside). "&Messen" shows the portal's
# picture full screen and one to one, the keys draw a line of 100 device pixels with the key
# cursor, F2 saves it (read back by mensolde-cli), and the portal's file is gone afterwards.
# $1: the folder of the built mensolde program; MENSOLDE_FAKE_PORTAL and
# MENSOLDE_WAYLAND_MEASURING: the stand-in portal and the driving program.
set -euo pipefail

bindir=$(cd "${1:?folder of the mensolde program}" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
portal=${MENSOLDE_FAKE_PORTAL:?the stand-in portal}
driver=${MENSOLDE_WAYLAND_MEASURING:?the program that drives the windows}
source "$(dirname "$0")/common.bash"
need_tools weston weston-screenshooter dbus-daemon convert
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "missing Qt's Wayland platform (qt6-wayland, see scripts/install-deps.sh)"; exit 1; }

bus=""
# The session bus lives on from one round to the next; it goes last.
trap 'cleanup_all' EXIT
cleanup_all() {
  stop_helpers
  [ -z "$bus" ] || kill "$bus" 2>/dev/null || true
  cleanup
}

private_home
unset DISPLAY QT_QPA_PLATFORMTHEME QT_WAYLAND_SHELL_INTEGRATION

# A private session bus: only the stand-in portal serves on it.
dbus-daemon --config-file="$repo/tests/portal/bus.conf" --address="unix:path=$tmp/bus" --print-address --nofork \
  >"$tmp/bus.address" 2>/dev/null &
bus=$!
wait_for 10 test -s "$tmp/bus.address" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$tmp/bus.address")

# A desktop picture without repeats, the size of weston's output in its pixels.
width=1920 height=1080
convert -seed 7 -size "${width}x${height}" plasma: -depth 8 "$tmp/desktop.png"

for scale in 1 2; do
  fail_context="scale $scale"
  rm -rf "$tmp/work" "$tmp/shots" "$XDG_CONFIG_HOME" "$tmp/figures.txt"
  mkdir -p "$tmp/shots"
  prepare_converter "$repo"
  rm -f "$store"  # the program's own first start

  socket=mensolde-$$-$scale
  # weston takes the size in logical pixels: the output keeps its device pixels at every scale.
  weston --backend=headless-backend.so --socket="$socket" --scale=$scale \
    --width=$((width / scale)) --height=$((height / scale)) --use-pixman --idle-time=0 --debug >"$tmp/weston.log" 2>&1 &
  pids+=($!)
  wait_for 20 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start"

  "$portal" --picture "$tmp/desktop.png" --dir "$tmp/shots" >"$tmp/portal.log" 2>&1 &
  pids+=($!)
  wait_for 20 grep -q ready "$tmp/portal.log" || fail "the stand-in portal did not start"

  (cd "$tmp/work" &&
    WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland XDG_SESSION_TYPE=wayland \
    QT_QPA_FONTDIR=/usr/share/fonts/truetype/dejavu MENSOLDE_E2E_PICTURE="$tmp/desktop.png" \
    MENSOLDE_E2E_FIGURES="$tmp/figures.txt" timeout 180 "$driver" >"$tmp/driver.log" 2>&1) ||
    fail "measuring under weston failed"

  # In pixels, whatever scale the file keeps.
  "$bindir/mensolde-cli" figures --factor 1 "$tmp/figures.txt" > "$tmp/figures.out" || fail "mensolde-cli could not read the figures"
  grep -qP '^Länge :\t100\.00$' "$tmp/figures.out" || { cat "$tmp/figures.out"; fail "the saved line does not measure 100"; }
  [ -z "$(ls -A "$tmp/shots")" ] || fail "the portal's picture file was left behind: $(ls "$tmp/shots")"

  stop_helpers
  rm -f "$tmp"/*.log
  echo "e2e measuring under Wayland at scale $scale: OK"
done
